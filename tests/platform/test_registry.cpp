/*
 * Drives a file-backed registry store through writes, reads, listings and deletions and checks the
 * results through the store's own queries and, in one place, the raw file text. Each test works on
 * a fresh file in its own temporary folder, often with a second store object on the same path, so
 * the file is the state they share. The later tests cover parallel writers, paths that cannot be
 * written, and the default store from which the suite root is read.
 */
#include "platform/RegistryStore.h"
#include "suite/settings/IniFile.h"
#include "suite/settings/SuiteHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QStandardPaths>
#include <QTemporaryDir>

using platform::RegistryHive;
using platform::RegistryStore;

namespace {
class RegistryTest : public ::testing::Test {
protected:
    // Must stay before store: members are built in declaration order, and the initializer of store
    // calls dir.path(). Destruction runs in reverse, so the folder also outlives the store.
    QTemporaryDir dir;
    RegistryStore store{dir.path() + "/registry.ini"};
};

TEST_F(RegistryTest, ValuesRoundTripWhateverTheyHold)
{
    const QString key = QStringLiteral("Folder\\shell\\") + QChar(0x00D6) + QStringLiteral("&ffnen als qv-Projekt");
    struct Case {
        QString name;
        QString value;
    };
    // The names and values contain characters that have a meaning in an ini file: "=", brackets,
    // ";", "%", line ends and outer blanks. The empty name is the default value of the key, and a
    // value really named "@" must stay separate from it.
    const Case cases[] = {
        {QString(), "default value"},
        {"zu2022.ini", "/opt/vireon"},
        {"a=b", "x=y"},
        {"[sec]", "[not a section]"},
        {";comment", ";value"},
        {"@", "not the default"},
        {"100%", "%41 stays as typed, 100%"},
        {"command", "dossier \"%1\" %%20"},
        {"  padded  ", "  blanks kept  "},
        {"Путь", "C:\\Программы\\qv"},
        {"line", "one\ntwo\r\n"},
        {"emoji \U0001F600", "\U0001F600"},
        {"empty", QString()},
    };
    for (const Case& c : cases) ASSERT_TRUE(store.writeString(RegistryHive::ClassesRoot, key, c.name, c.value));
    // A second object on the same path, so the values have to come from the file and not from
    // anything held in store.
    const RegistryStore again(store.filePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Starts with a text that no case uses; otherwise the "empty" case would pass even if
        // readString returned true without assigning.
        QString value = "unset";
        ASSERT_TRUE(again.readString(RegistryHive::ClassesRoot, key.toUpper(), c.name, value));
        EXPECT_EQ(value, c.value);
    }
    // A command line stays readable in the file.
    EXPECT_TRUE(testsupport::readAll(store.filePath()).contains("command=dossier \"%1\" %%2520\n"));
    // Names come back in the order of writing, with the default value listed as an empty name.
    QStringList names;
    for (const Case& c : cases) names << c.name;
    EXPECT_EQ(again.valueNames(RegistryHive::ClassesRoot, key), names);
    QString value;
    EXPECT_FALSE(again.readString(RegistryHive::CurrentUser, key, QString(), value));   // another hive
    // No value was written to this key itself; it exists because a deeper key does, and it is
    // found in any letter case.
    EXPECT_TRUE(again.keyExists(RegistryHive::ClassesRoot, "folder\\SHELL"));
    EXPECT_EQ(again.subKeys(RegistryHive::ClassesRoot, "Folder\\shell"),
              QStringList{QChar(0x00D6) + QStringLiteral("&ffnen als qv-Projekt")});
}

TEST_F(RegistryTest, KeysAndDeleteKeyTree)
{
    ASSERT_TRUE(store.writeString(RegistryHive::ClassesRoot, ".qvp", QString(), "qv.Projekt"));
    ASSERT_TRUE(store.createKey(RegistryHive::ClassesRoot, ".qvp\\ShellNew"));
    ASSERT_TRUE(store.writeString(RegistryHive::ClassesRoot, "qv.Projekt\\shell\\open\\command", QString(), "dossier %1"));
    ASSERT_TRUE(store.writeString(RegistryHive::ClassesRoot, "qv.Projekt\\DefaultIcon", QString(), "icon"));
    ASSERT_TRUE(store.writeString(RegistryHive::ClassesRoot, "qv.ProjektX", "keep", "1"));   // a prefix, not a child
    ASSERT_TRUE(store.writeString(RegistryHive::CurrentUser, "qv.Projekt", "keep", "1"));    // other hive

    EXPECT_TRUE(store.keyExists(RegistryHive::ClassesRoot, ".QVP\\shellnew"));
    EXPECT_TRUE(store.keyExists(RegistryHive::ClassesRoot, "qv.Projekt\\shell"));   // only through its sub-key
    // Direct children only, in order of first writing: "open" and "command" lie deeper and are not
    // listed.
    EXPECT_EQ(store.subKeys(RegistryHive::ClassesRoot, "qv.projekt"), (QStringList{"shell", "DefaultIcon"}));
    // An empty path stands for the top of the hive. "qv.Projekt" appears once although two writes
    // went below it.
    EXPECT_EQ(store.subKeys(RegistryHive::ClassesRoot, QString()), (QStringList{".qvp", "qv.Projekt", "qv.ProjektX"}));

    // An empty path or a lone separator would mean the whole hive, so both are refused.
    EXPECT_FALSE(store.deleteKeyTree(RegistryHive::ClassesRoot, QString()));
    EXPECT_FALSE(store.deleteKeyTree(RegistryHive::ClassesRoot, "\\"));
    EXPECT_TRUE(store.deleteKeyTree(RegistryHive::ClassesRoot, "QV.PROJEKT"));
    EXPECT_FALSE(store.keyExists(RegistryHive::ClassesRoot, "qv.Projekt"));
    EXPECT_FALSE(store.keyExists(RegistryHive::ClassesRoot, "qv.Projekt\\shell\\open\\command"));
    EXPECT_TRUE(store.keyExists(RegistryHive::ClassesRoot, "qv.ProjektX"));
    EXPECT_TRUE(store.keyExists(RegistryHive::CurrentUser, "qv.Projekt"));
    EXPECT_TRUE(store.keyExists(RegistryHive::ClassesRoot, ".qvp"));
    EXPECT_TRUE(store.deleteKeyTree(RegistryHive::ClassesRoot, "qv.Projekt"));   // already gone

    // Taking away the only value of ".qvp" must not take its sub-key along.
    ASSERT_TRUE(store.deleteValue(RegistryHive::ClassesRoot, ".qvp", QString()));
    QString value;
    EXPECT_FALSE(store.readString(RegistryHive::ClassesRoot, ".qvp", QString(), value));
    EXPECT_TRUE(store.keyExists(RegistryHive::ClassesRoot, ".qvp\\ShellNew"));
}

// Six tasks each write eight values through their own store on one file. A writer that put back an
// outdated copy of the file would drop values of another task, and a count below would fall under
// 8.
TEST_F(RegistryTest, ConcurrentChangesAreNotLost)
{
    QList<QFuture<bool>> writers;
    for (int t = 0; t < 6; ++t)
        writers << QtConcurrent::run([path = store.filePath(), t] {
            RegistryStore own(path);
            // In the loop the write stands left of "&& ok", so a failure does not short-circuit
            // the writes after it.
            bool ok = true;
            for (int i = 0; i < 8; ++i)
                ok = own.writeString(RegistryHive::CurrentUser, QString("Software\\T%1").arg(t), QString::number(i), "v") && ok;
            return ok;
        });
    // result() blocks until the task has ended, so the counts are taken after the last write.
    for (QFuture<bool>& writer : writers) EXPECT_TRUE(writer.result());
    for (int t = 0; t < 6; ++t) EXPECT_EQ(store.valueNames(RegistryHive::CurrentUser, QString("Software\\T%1").arg(t)).size(), 8);
}

TEST_F(RegistryTest, UnwritableStoreReportsFailure)
{
    // The path needs "file" to be a folder, but it is a regular file, so neither a write nor a new
    // key can reach the disk.
    ASSERT_TRUE(testsupport::writeAll(dir.path() + "/file", "x"));
    RegistryStore broken(dir.path() + "/file/registry.ini");
    EXPECT_FALSE(broken.writeString(RegistryHive::CurrentUser, "Software\\Vireon", QString(), "/x"));
    EXPECT_FALSE(broken.createKey(RegistryHive::CurrentUser, "Software\\Vireon"));
    // Here the store's own path is a folder, which cannot be opened for writing as a file.
    QDir().mkpath(dir.path() + "/folder.ini");
    RegistryStore folder(dir.path() + "/folder.ini");
    EXPECT_FALSE(folder.writeString(RegistryHive::CurrentUser, "Software\\Vireon", QString(), "/x"));
}

TEST_F(RegistryTest, DefaultStoreNamesTheSuiteRoot)
{
    EXPECT_EQ(RegistryStore::defaultFilePath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/vireon/registry.ini");
    const QString root = dir.path() + "/suite";
    ASSERT_TRUE(RegistryStore().writeString(RegistryHive::CurrentUser, "Software\\Vireon", QString(), root));
    // The root is the default value of this key. The same call gives another result once the key
    // is deleted, so suiteRoot() may not hold on to its first answer.
    EXPECT_EQ(suite::suiteRoot(), root);
    ASSERT_TRUE(RegistryStore().deleteKeyTree(RegistryHive::CurrentUser, "Software\\Vireon"));
    EXPECT_EQ(suite::suiteRoot(), suite::defaultSuiteRoot());
}

} // namespace

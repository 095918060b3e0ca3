// The file types in the registry store and in the desktop's files, and their removal.
#include "app/ShellRegistration.h"
#include "app/TemplateSlots.h"
#include "platform/RegistryStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>

using platform::RegistryHive;

namespace {

// Checks that file types are written to a registry store and to the desktop's files, and that
// removal takes back exactly what registration wrote. The fixture tests share one store in a
// temporary folder and pass the same template strings to registering and unregistering, with
// foreign keys put in beforehand where they have to survive. The other tests call the path,
// quoting and install functions directly, on temporary folders or on the user's data folder.
// Registration has to come before the removal that is checked against it.
QStringList firstTemplates()
{
    QStringList strings;
    for (int i = 0; i < kTemplatesBeforeShellRegistration; ++i)
        strings.append(QString::fromUtf8(templateSlots()[i].documentString));
    return strings;
}

// Turns a failed read into "<missing>", so an absent value can be told from one that exists and is
// empty, as NullFile is below. With no name given it reads the key's default value.
QString value(const platform::RegistryStore& store, const QString& key, const QString& name = QString())
{
    QString v;
    return store.readString(RegistryHive::ClassesRoot, key, name, v) ? v : QString("<missing>");
}

// The store's path is built from dir, so dir has to be declared first; it is also destroyed last,
// after the store. Each test gets its own fixture and so begins with an empty store. The program
// path has no blank, which is why the expected commands show it without quotes.
struct ShellRegistrationTest : ::testing::Test {
    QTemporaryDir dir;
    platform::RegistryStore store{dir.path() + "/registry.ini"};
    const QString program = "/opt/vireon/bin/dossier";
};

} // namespace

TEST_F(ShellRegistrationTest, WritesTheKeysOfEachFileType)
{
    ASSERT_TRUE(app::RegisterShellFileTypes(store, firstTemplates(), program, true));
    struct Expect {
        const char* key;
        const char* valueName;
        QString value;
    };
    // The verb's key name comes from the same function that the removal test uses, so both look at
    // the same key.
    const QString verb = "Directory\\shell\\" + app::folderVerbKeyName() + "\\command";
    // An empty valueName stands for the key's default value. The extension keys hold only the name
    // of a type key, and the open command hangs below that type: .dsp leads to
    // qvDossierBackupCabFormat, whose command starts the program.
    const Expect expected[] = {
        {"qv.Projekt", "", "qv-Projekt"},
        {"qv.Projekt\\DefaultIcon", "", "/opt/vireon/bin/dossier,0"},
        {"qv.Projekt\\shell\\open\\command", "", "/opt/vireon/bin/dossier \"%1\""},
        {".qvp", "", "qv.Projekt"},
        {".qvp\\ShellNew", "NullFile", ""},
        {".qvp\\ShellNew", "Command", "/opt/vireon/bin/dossier /n \"%1\""},
        {"qvDossierBackup", "", "qv Dossier backup"},
        {".dsb", "", "qvDossierBackup"},
        {"qvDossierBackupCabFormat\\shell\\open\\command", "", "/opt/vireon/bin/dossier \"%1\""},
        {".dsp", "", "qvDossierBackupCabFormat"},
    };
    for (const Expect& e : expected) EXPECT_EQ(value(store, e.key, e.valueName), e.value) << e.key << " " << e.valueName;
    EXPECT_EQ(value(store, verb), "/opt/vireon/bin/dossier \"%1\"");
    // The key name carries an ampersand inside the word; the Name of the desktop's folder action,
    // checked further down, is the same text without it.
    EXPECT_EQ(app::folderVerbKeyName(), QString::fromUtf8("Ö&ffnen als qv-Projekt"));
    // Without compat: no icons, no "New" entry, no folder verb.
    platform::RegistryStore plain(dir.path() + "/plain.ini");
    // A second store file is needed here: the keys written to the first one would still be there
    // and the absence checks could not hold.
    ASSERT_TRUE(app::RegisterShellFileTypes(plain, firstTemplates(), program, false));
    EXPECT_FALSE(plain.keyExists(RegistryHive::ClassesRoot, "qv.Projekt\\DefaultIcon"));
    EXPECT_FALSE(plain.keyExists(RegistryHive::ClassesRoot, ".qvp\\ShellNew"));
    EXPECT_FALSE(plain.keyExists(RegistryHive::ClassesRoot, verb));
}

TEST_F(ShellRegistrationTest, ForeignExtensionIsLeftAloneAndUnregisteringRemovesOnlyOurs)
{
    // Both values have to be there before registering: one occupies an extension that the
    // registration wants, the other is a neighbour of the folder verb under the same parent key.
    store.writeString(RegistryHive::ClassesRoot, ".qvp", QString(), "Other.Program");
    store.writeString(RegistryHive::ClassesRoot, "Directory\\shell\\find", QString(), "keep me");
    ASSERT_TRUE(app::RegisterShellFileTypes(store, firstTemplates(), program, true));
    EXPECT_EQ(value(store, ".qvp"), "Other.Program");
    // An extension owned by another program gets no "New" entry either, but the type key itself is
    // still written, since it belongs to us alone.
    EXPECT_FALSE(store.keyExists(RegistryHive::ClassesRoot, ".qvp\\ShellNew"));
    EXPECT_EQ(value(store, "qv.Projekt"), "qv-Projekt");

    ASSERT_TRUE(app::UnregisterShellFileTypes(store, firstTemplates()));
    EXPECT_EQ(value(store, ".qvp"), "Other.Program");
    EXPECT_EQ(value(store, "Directory\\shell\\find"), "keep me");
    // .qvp is not in this list because it still belongs to Other.Program and has to stay.
    for (const char* gone : {"qv.Projekt", "qvDossierBackup", "qvDossierBackupCabFormat", ".dsb", ".dsp"})
        EXPECT_FALSE(store.keyExists(RegistryHive::ClassesRoot, gone)) << gone;
    EXPECT_FALSE(store.keyExists(RegistryHive::ClassesRoot, "Directory\\shell\\" + app::folderVerbKeyName()));
}

TEST_F(ShellRegistrationTest, UnregisteringAFreshRegistrationLeavesAnEmptyStore)
{
    ASSERT_TRUE(app::RegisterShellFileTypes(store, firstTemplates(), program, true));
    ASSERT_TRUE(app::UnregisterShellFileTypes(store, firstTemplates()));
    // Directory and shell were created only as parents of the folder verb. Nothing else lives
    // below them here, so they have to go too, or Directory would show up among the top keys. A
    // failure prints the keys that were left.
    EXPECT_TRUE(store.subKeys(RegistryHive::ClassesRoot, QString()).isEmpty())
        << store.subKeys(RegistryHive::ClassesRoot, QString()).join(',').toStdString();
}

TEST(ShellIcons, IndexRule)
{
    // With the flag set, 1 and 3 keep their number and 2 becomes 4; with it cleared, 2 falls back
    // to 0.
    EXPECT_EQ(app::DefaultIconIndex(1, true), 1);
    EXPECT_EQ(app::DefaultIconIndex(2, true), 4);
    EXPECT_EQ(app::DefaultIconIndex(3, true), 3);
    EXPECT_EQ(app::DefaultIconIndex(2, false), 0);
}

TEST(DesktopFiles, ExecKeepsAnyProgramPathOneArgument)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // Two layers of escaping add up. Inside quotes a quote, dollar or backslash gets a backslash,
    // and the desktop file's string format then doubles every backslash. So a quote ends up behind
    // two backslashes, and one backslash becomes four. A percent sign is doubled because it would
    // start a field code, and that alone needs no quotes.
    const Case cases[] = {
        {"/usr/bin/dossier", "/usr/bin/dossier"},
        {"/opt/my suite/dossier", "\"/opt/my suite/dossier\""},
        {"/opt/a\"b/dossier", "\"/opt/a\\\\\"b/dossier\""},
        {"/opt/$HOME/dossier", "\"/opt/\\\\$HOME/dossier\""},
        {"/opt/100%/dossier", "/opt/100%%/dossier"},
        {"/opt/back\\slash/dossier", "\"/opt/back\\\\\\\\slash/dossier\""},
    };
    for (const Case& c : cases) EXPECT_EQ(app::desktopExecProgram(c.path), c.exec) << c.path;
    // A line break would end the Exec line, so such a path gives an empty result instead of a
    // broken entry.
    EXPECT_TRUE(app::desktopExecProgram("/opt/line\nbreak").isEmpty());
    EXPECT_EQ(app::registryProgram("/opt/my suite/dossier"), "\"/opt/my suite/dossier\"");
}

TEST(DesktopFiles, InstallAndRemoveExactlyOurFiles)
{
    QTemporaryDir dataHome;
    const QString other = dataHome.path() + "/applications/other.desktop";
    // The foreign entry is there before the installation, so the removal has to pick single files
    // and may not clear the folder.
    ASSERT_TRUE(testsupport::writeAll(other, "[Desktop Entry]\nName=Other\n"));
    const QString program = "/opt/my suite/bin/dossier";
    QString error;
    ASSERT_TRUE(app::InstallDesktopFiles(dataHome.path(), program, &error)) << error.toStdString();

    const app::DesktopFiles files = app::desktopFilePaths(dataHome.path());
    const QString entry = QString::fromUtf8(testsupport::readAll(files.desktopEntry));
    // The field code stands outside the quotes and keeps its single percent sign, unlike a percent
    // sign that is part of the program's path.
    EXPECT_TRUE(entry.contains("Exec=\"/opt/my suite/bin/dossier\" %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("MimeType=application/x-qv-project;application/x-qv-dossier-backup;"
                               "application/x-qv-dossier-backup-cab;"));
    const QString mime = QString::fromUtf8(testsupport::readAll(files.mimePackage));
    for (const char* part : {"*.qvp", "*.dsb", "*.dsp", "application/vnd.ms-cab-compressed"})
        EXPECT_TRUE(mime.contains(part)) << part;
    const QString action = QString::fromUtf8(testsupport::readAll(files.folderAction));
    EXPECT_TRUE(action.contains("MimeType=inode/directory;"));
    EXPECT_TRUE(action.contains(QString::fromUtf8("Name=Öffnen als qv-Projekt")));
    // Writing the text alone does not make a file executable, so the installation has to set this
    // permission itself.
    EXPECT_TRUE(QFileInfo(files.folderAction).isExecutable());

    ASSERT_TRUE(app::RemoveDesktopFiles(dataHome.path()));
    for (const QString& path : {files.mimePackage, files.desktopEntry, files.folderAction})
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST(DesktopFiles, MimeDatabaseKnowsOurTypesByName)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The files go to the user's data folder because QMimeDatabase reads its types there, and they
    // have to be in place before the first lookup.
    ASSERT_TRUE(app::InstallDesktopFiles(dataHome, "/usr/bin/dossier"));
    QMimeDatabase mime;
    struct Case {
        const char* file;
        const char* type;
    };
    // MatchExtension looks at the name alone, so these files need not exist. The upper-case DSP
    // shows that case does not matter.
    for (const Case& c : {Case{"/p/Neu.qvp", "application/x-qv-project"}, Case{"/p/a.dsb", "application/x-qv-dossier-backup"},
                          Case{"/p/a.DSP", "application/x-qv-dossier-backup-cab"}})
        EXPECT_EQ(mime.mimeTypeForFile(c.file, QMimeDatabase::MatchExtension).name(), c.type) << c.file;
    // A cabinet is ours by content only with the reserved header area that holds the archive record.
    EXPECT_TRUE(app::mimePackageXml().contains(
        "<match type=\"string\" offset=\"0\" value=\"MSCF\">\n"
        "        <match type=\"little16\" offset=\"30\" value=\"0x0004\" mask=\"0x0004\"/>"));
}

TEST(DesktopFiles, SystemWideFilesCountOnlyBesideTheProgramAndWhereTheDesktopReads)
{
    QTemporaryDir dir;
    const QString prefix = dir.path() + "/usr";
    const QString program = prefix + "/bin/dossier";
    ASSERT_TRUE(testsupport::writeAll(program, "#!/bin/sh\n"));
    // This folder really exists, so the case that uses it is refused for being the wrong place and
    // not for being absent.
    QDir().mkpath(dir.path() + "/elsewhere/share");
    // The link points to the prefix, so linked/share and usr/share are one folder under two
    // spellings; comparing plain path texts would miss that.
    ASSERT_TRUE(QFile::link(prefix, dir.path() + "/linked"));
    const QString entry = app::desktopFilePaths(prefix + "/share").desktopEntry;

    struct Case {
        bool entryThere;
        QStringList dataDirs;
        bool installed;
    };
    const Case cases[] = {
        {true, {"/usr/share", prefix + "/share"}, true},
        {true, {prefix + "/share/"}, true},               // as the variable may spell it
        {true, {dir.path() + "/linked/share"}, true},     // the same folder by another path
        {true, {"/usr/share", dir.path() + "/elsewhere/share"}, false},   // a prefix the desktop does not read
        {false, {prefix + "/share"}, false},              // a build folder without the entry
    };
    for (const Case& c : cases) {
        // Each case starts without the entry, whatever the one before it wrote. By the last case
        // the share folder itself exists, so only the missing entry can make the answer false.
        QFile::remove(entry);
        if (c.entryThere) {
            ASSERT_TRUE(testsupport::writeAll(entry, app::desktopEntryText("dossier").toUtf8()));
        }
        EXPECT_EQ(app::systemDesktopFilesInstalled(program, c.dataDirs), c.installed) << c.dataDirs.join(':').toStdString();
    }
}

TEST(DesktopFiles, DataDirsFollowTheVariableOrItsDefault)
{
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the restore at the end depends on that difference.
    const QByteArray saved = qgetenv("XDG_DATA_DIRS");
    // The relative folder and the empty part between the two colons are dropped, and the order of
    // the others is kept. A variable that is set but empty counts like an unset one and gives the
    // two default folders.
    qputenv("XDG_DATA_DIRS", "/opt/a/share:relative/share::/usr/share");
    EXPECT_EQ(app::systemDataDirs(), (QStringList{"/opt/a/share", "/usr/share"}));
    qputenv("XDG_DATA_DIRS", "");
    EXPECT_EQ(app::systemDataDirs(), (QStringList{"/usr/local/share", "/usr/share"}));
    if (saved.isNull())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", saved);
}

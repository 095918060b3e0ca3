// Files and paths: wildcard listings, atomic copies, renames that never replace, name checks.
#include "suite/runtime/FileIO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using testsupport::readAll;
using testsupport::writeAll;

namespace {

// Keeps the order of the listing, so comparing with a fixed list checks the sorting as well.
QStringList names(const QList<FioEntry>& entries)
{
    QStringList out;
    for (const FioEntry& e : entries) out << e.name;
    return out;
}

class FileIOTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running without a valid folder.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString path(const QString& name) const { return tmp.path() + '/' + name; }
    QTemporaryDir tmp;
};

} // namespace

TEST_F(FileIOTest, ListdirPatterns)
{
    // A1.dat and a1.dat must be two files, so the test needs a file system that tells case apart.
    for (const char* f : {"A1.dat", "A1.idx", "A1", "A10.dat", "a1.dat", "B2.dat", "B2.txt", "notes.txt",
                          ".hidden", "x.y.z", "Проект.dat"})
        ASSERT_TRUE(writeAll(path(f), "x"));
    // A folder named like a data file: "*.dat" may find it in mode 2, which lists folders too, but
    // not in mode 1.
    ASSERT_EQ(fio_mkdir(path("sub.dat")), 0);
    ASSERT_EQ(fio_mkdir(path("Folder")), 0);

    struct Case {
        const char* pattern;
        int mode;
        QStringList expected;
    };
    // The expected names are in character code order: the dot first, capitals before small
    // letters, Cyrillic last. A "?" stands for exactly one character, so "A?.dat" leaves out
    // A10.dat, while "*.*" also finds A1, which has no dot.
    const Case cases[] = {
        {"*.dat", 1, {"A1.dat", "A10.dat", "B2.dat", "a1.dat", "Проект.dat"}},   // "*.%s" form, exact case
        {"A1.*", 1, {"A1", "A1.dat", "A1.idx"}},                                    // "%s.*" also finds the bare name
        {"A?.dat", 1, {"A1.dat"}},
        {"?1*", 1, {"A1", "A1.dat", "A1.idx", "A10.dat", "a1.dat"}},
        {"*.*", 1, {".hidden", "A1", "A1.dat", "A1.idx", "A10.dat", "B2.dat", "B2.txt", "a1.dat", "notes.txt",
                    "x.y.z", "Проект.dat"}},
        {"*.dat", 2, {"A1.dat", "A10.dat", "B2.dat", "a1.dat", "sub.dat", "Проект.dat"}},
        {"*", 2, {".hidden", "A1", "A1.dat", "A1.idx", "A10.dat", "B2.dat", "B2.txt", "Folder", "a1.dat",
                  "notes.txt", "sub.dat", "x.y.z", "Проект.dat"}},
        {"F*", 2, {"Folder"}},
        {"F*", 1, {}},
        {"*.none", 1, {}},
        {"x.*", 1, {"x.y.z"}},
    };
    for (const Case& c : cases) {
        QList<FioEntry> entries;
        ASSERT_EQ(fio_listdir(tmp.path(), QString::fromUtf8(c.pattern), c.mode, entries), 0) << c.pattern;
        EXPECT_EQ(names(entries), c.expected) << c.pattern << " mode " << c.mode;
    }

    QList<FioEntry> entries;
    ASSERT_EQ(fio_listdir(tmp.path(), "*", 2, entries), 0);
    for (const FioEntry& e : entries) {
        EXPECT_EQ(e.attributes, QFileInfo(path(e.name)).isDir() ? FioFolder : FioFile) << e.name.toStdString();
        EXPECT_TRUE(e.time.isValid());
    }
    // The list still holds the entries of the listing above, so finding it empty shows that a
    // failed call clears it.
    EXPECT_NE(fio_listdir(path("missing"), "*", 1, entries), 0);
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_NE(fio_listdir(path("A1.dat"), "*", 1, entries), 0);
}

TEST_F(FileIOTest, CopyReplacesTargetWithCompleteCopy)
{
    // The odd 17 bytes keep the size off any round block size, so a copy that drops a short last
    // block would fail.
    const QByteArray big(3 * 1024 * 1024 + 17, 'q');
    ASSERT_TRUE(writeAll(path("src"), big));
    ASSERT_TRUE(writeAll(path("dst"), "old"));
    const QDateTime stamp = QDateTime::currentDateTime().addDays(-3);
    {
        // A time three days back tells a kept time from that of a fresh copy. The block closes the
        // file before it is copied.
        QFile f(path("src"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
    ASSERT_EQ(fio_copy(path("src"), path("dst")), 0);
    EXPECT_EQ(readAll(path("dst")), big);
    // Compared in whole seconds, as file systems differ in how finely they store times.
    EXPECT_EQ(QFileInfo(path("dst")).lastModified().toSecsSinceEpoch(), stamp.toSecsSinceEpoch());
    // No temporary file is left behind.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"dst", "src"}));
}

TEST_F(FileIOTest, FailedCopyKeepsOldTarget)
{
    ASSERT_TRUE(writeAll(path("dst"), "old"));
    // The answer tells the sides apart: 1 when the source cannot be read, 2 when the target cannot
    // be written.
    EXPECT_EQ(fio_copy(path("missing"), path("dst")), 1);
    EXPECT_EQ(fio_copy(tmp.path(), path("dst")), 1);   // a folder is no source
    EXPECT_EQ(readAll(path("dst")), "old");

    ASSERT_TRUE(writeAll(path("src"), "new"));
    EXPECT_EQ(fio_copy(path("src"), path("nofolder/dst")), 2);
    ASSERT_EQ(fio_mkdir(path("dir")), 0);
    EXPECT_EQ(fio_copy(path("src"), path("dir")), 2);   // never over a folder
    EXPECT_TRUE(QFileInfo(path("dir")).isDir());

    EXPECT_EQ(readAll(path("dst")), "old");
    // Failed copies leave no temporary file behind.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"dst", "src"}));
}

TEST_F(FileIOTest, RenameNeverReplaces)
{
    ASSERT_TRUE(writeAll(path("a"), "A"));
    ASSERT_TRUE(writeAll(path("b"), "B"));
    EXPECT_NE(fio_rename(path("a"), path("b")), 0);
    EXPECT_EQ(readAll(path("a")), "A");
    EXPECT_EQ(readAll(path("b")), "B");
    EXPECT_EQ(fio_rename(path("a"), path("c")), 0);
    EXPECT_FALSE(QFileInfo::exists(path("a")));
    EXPECT_EQ(readAll(path("c")), "A");
    EXPECT_NE(fio_rename(path("missing"), path("d")), 0);
    // Creates f1 and deep in one call, so the rename below has to move a folder together with its
    // content.
    ASSERT_EQ(fio_mkdir(path("f1/deep")), 0);
    EXPECT_EQ(fio_rename(path("f1"), path("f2")), 0);
    EXPECT_TRUE(fio_ispath(path("f2/deep")));
}

TEST_F(FileIOTest, PurgeMkdirRmdirExist)
{
    ASSERT_TRUE(writeAll(path("f"), "x"));
    EXPECT_NE(fio_exist(tmp.path(), "f"), 0);
    EXPECT_NE(fio_exist(tmp.path(), ""), 0);   // the folder itself
    EXPECT_EQ(fio_exist(tmp.path(), "g"), 0);
    EXPECT_EQ(fio_purge(path("f")), 0);
    EXPECT_EQ(fio_exist(tmp.path(), "f"), 0);
    EXPECT_EQ(fio_purge(path("f")), 0);   // not there counts as done

    EXPECT_EQ(fio_mkdir(path("p/q")), 0);
    // A folder that already exists counts as success, but a file in its place, as further below,
    // is an error.
    EXPECT_EQ(fio_mkdir(path("p/q")), 0);
    EXPECT_NE(fio_purge(path("p")), 0);   // purge deletes files only
    EXPECT_NE(fio_rmdir(path("p")), 0);   // not empty
    EXPECT_EQ(fio_rmdir(path("p/q")), 0);
    EXPECT_EQ(fio_rmdir(path("p")), 0);
    ASSERT_TRUE(writeAll(path("file"), "x"));
    EXPECT_NE(fio_mkdir(path("file")), 0);
    // Something exists under this name, but it is not a folder.
    EXPECT_EQ(fio_ispath(path("file")), 0);
}

TEST(FileIO, PathsAndNames)
{
    EXPECT_EQ(fio_makepath("", "/a/b", "c.txt"), "/a/b/c.txt");
    // A slash at the end of the folder is not doubled, and an empty folder adds none.
    EXPECT_EQ(fio_makepath("", "/a/b/", "c.txt"), "/a/b/c.txt");
    EXPECT_EQ(fio_makepath("", "", "c.txt"), "c.txt");
    QString drive, folder, name;
    fio_divide("/a/b/c.txt", drive, folder, name);
    EXPECT_EQ(folder, "/a/b");
    EXPECT_EQ(name, "c.txt");
    EXPECT_EQ(fio_makepath(drive, folder, name), "/a/b/c.txt");
    // Directly below the root the folder stays "/". An empty one would turn the file into the
    // relative name "c" when the parts are joined again.
    fio_divide("/c", drive, folder, name);
    EXPECT_EQ(folder, "/");
    EXPECT_EQ(name, "c");
    fio_divide("c", drive, folder, name);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(name, "c");

    // The answer is the index of the last dot: 2 in "A1.dat", 5 in "a.tar.gz". It is negative
    // without one, and a dot in a folder name does not count.
    EXPECT_EQ(fio_get_extention_pos("A1.dat"), 2);
    EXPECT_EQ(fio_get_extention_pos("a.tar.gz"), 5);
    EXPECT_LT(fio_get_extention_pos("A1"), 0);
    EXPECT_LT(fio_get_extention_pos("dir.d/A1"), 0);

    struct NameCase {
        QString name;
        bool valid;
    };
    // The limit is 255 bytes in UTF-8, not 255 characters: 255 times x just fits, while 128
    // Cyrillic letters of two bytes each make 256 and do not.
    const NameCase names[] = {
        {"A1.dat", true}, {"Позиция 1", true}, {".hidden", true}, {QString(255, 'x'), true},
        {QString(128, QChar(0x0416)), false},   // 256 bytes in UTF-8
        {"", false}, {".", false}, {"..", false}, {"a/b", false}, {QString("a") + QChar(0) + "b", false},
        {QString(256, 'x'), false},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(fio_test_filename(c.name) == 0, c.valid) << c.name.left(20).toStdString();

    QTemporaryDir tmp;
    const QString t1 = fio_tmpnam(tmp.path(), "qv_");
    EXPECT_TRUE(t1.startsWith(tmp.path() + "/qv_"));
    EXPECT_FALSE(QFileInfo::exists(t1));
    // The first name was never created as a file, so a second call must differ by itself and not
    // because the name is taken.
    EXPECT_NE(t1, fio_tmpnam(tmp.path(), "qv_"));
    EXPECT_FALSE(fio_gethostname().isEmpty());
}

/*
 * Runs the ini_ functions and suite::IniDocument against small files in a temporary folder and
 * checks both the values returned and the exact bytes left on disk. Tables of cases fix the
 * look-up and rewrite rules: names match without regard to case, the first section of a name is
 * the one read, and a rewrite touches only the entry concerned. Further tests cover code page
 * files, damaged input, targets that cannot be written, number parsing, changes made by others
 * between two reads, and writers running at the same time. A return code of 0 means success
 * throughout, and a failed read must leave the caller's variable as it was.
 */
#include "base/CodePage.h"
#include "base/AtomicFile.h"
#include "base/IniDocument.h"
#include "suite/settings/IniFile.h"
#include "suite/settings/SuiteHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QFile>
#include <QTemporaryDir>

using testsupport::readAll;
using testsupport::writeAll;

namespace {
// gtest builds a new fixture object for each test, so every test starts with its own empty folder,
// which goes away with the object. Tests that loop over cases share one test.ini and must write it
// anew each time.
class IniTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("test.ini")) const { return dir.path() + '/' + name; }
    QTemporaryDir dir;
};

struct LookupCase {
    const char* what;
    QByteArray content;
    const char* section;
    const char* key;
    const char* expected;   // null: missing
};

TEST_F(IniTest, LookupFollowsWindowsRules)
{
    // An empty section name addresses the lines before the first header. Headers end at the last
    // bracket, so "[a]b]" names "a]b". In "[A]\nk=1\n[a]\nj=3\n" the second header counts as the
    // same name, so j is not found although the file holds it.
    const LookupCase cases[] = {
        {"case of names", "[Fenster]\nFensterState=3\n", "fenster", "FENSTERSTATE", "3"},
        {"cyrillic names without case", "[Пути]\nПапка=C:\\x\n", "пУТИ", "ПАПКА", "C:\\x"},
        {"blanks trimmed", "  [ Optionen ]  \n  NewWindow =  1  \n", "Optionen", "NewWindow", "1"},
        {"first key wins", "[A]\nk=1\nk=2\n", "A", "k", "1"},
        {"first section wins", "[A]\nk=1\n[B]\n[a]\nk=2\nj=3\n", "A", "k", "1"},
        {"second section of a name is not read", "[A]\nk=1\n[a]\nj=3\n", "A", "j", nullptr},
        {"CR LF like LF", "[A]\r\nk=v\r\n[B]\r\nk=w\r\n", "B", "k", "w"},
        {"value holds =", "[A]\ncmd=x=y\n", "A", "cmd", "x=y"},
        {"empty value is found", "[A]\nk=\n", "A", "k", ""},
        {"comment is no key", "[A]\n;k=1\n", "A", ";k", nullptr},
        {"line without = is no key", "[A]\nk\n", "A", "k", nullptr},
        {"key of another section", "[A]\nk=1\n[B]\n", "B", "k", nullptr},
        {"name with ] inside", "[a]b]\nk=1\n", "a]b", "k", "1"},
        {"entries before the first section", "k=1\n[A]\n", "", "k", "1"},
        {"no final line end", "[A]\nk=last", "A", "k", "last"},
        {"unterminated header", "[A\nk=1\n", "A", "k", nullptr},
        {"byte order mark", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "1"},
        {"section ends at the next header", "[A]\n[B]\nk=1\n", "A", "k", nullptr},
        {"top area ends at the first header", "[A]\nk=1\n", "", "k", nullptr},
        {"unterminated header is no entry", "[A]\n[k=1\n", "A", "[k", nullptr},
        {"CR inside a value stays", "[A]\nk=a\rb\r\n", "A", "k", "a\rb"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAll(path(), c.content));
        // A marker value that no case contains: it shows that a failed read leaves the output
        // alone, and it tells an entry that is found but empty from one that is missing.
        QString value = QStringLiteral("untouched");
        const int rc = ini_read_string(path(), QString::fromUtf8(c.section), QString::fromUtf8(c.key), value);
        if (c.expected) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(value, QString::fromUtf8(c.expected));
        } else {
            EXPECT_NE(rc, 0);
            EXPECT_EQ(value, QStringLiteral("untouched"));
        }
        // The look-up in the text without lines (many files, one value each) reads alike.
        const std::optional<QString> inText = suite::IniDocument::valueInText(
            platform::decodeLegacyText(c.content).text, QString::fromUtf8(c.section), QString::fromUtf8(c.key));
        // Both ways of reading must agree on whether the entry exists, or the same file would give
        // different answers depending on the caller.
        EXPECT_EQ(inText.has_value(), c.expected != nullptr);
        if (c.expected && inText) {
            EXPECT_EQ(*inText, QString::fromUtf8(c.expected));
        }
    }
}

// Callers list a section's keys and then read each: every key listed must be readable, also when
// the section's name occurs twice (only the first occurrence is read).
TEST_F(IniTest, KeysListedAreTheKeysRead)
{
    // Four headers, but A, a and the last A are one name. Only k=1 belongs to the section that is
    // read; j, K and last stand in later copies and must be neither listed nor found.
    const suite::IniDocument doc =
        suite::IniDocument::fromBytes("[A]\nk=1\n[B]\nx=0\n[a]\nj=3\nK=2\n[A]\nlast=4\n");
    EXPECT_EQ(doc.keys("A"), QStringList{"k"});
    for (const QString& section : doc.sectionNames())
        for (const QString& key : doc.keys(section)) {
            SCOPED_TRACE(QString(section + "/" + key).toStdString());
            EXPECT_TRUE(doc.value(section, key).has_value());
        }
    EXPECT_FALSE(doc.value("A", "j").has_value());
}

// One rewrite: the bytes before, the entry to set or delete, and the exact bytes expected
// afterwards. An empty before means that the file does not exist at all.
struct RewriteCase {
    const char* what;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;   // null: delete the entry
    QByteArray after;
};

TEST_F(IniTest, RewriteChangesOnlyTheEntry)
{
    // A replaced value keeps the indent and the blanks around the equals sign, but everything
    // after them goes, including "; not a comment", which was part of the value. A new key goes
    // directly below the last entry, ahead of blank lines and comments that lead to the next
    // header. Added lines take the file's own line ending, and a last line without an end gets one
    // first.
    const RewriteCase cases[] = {
        {"value replaced, comments and CR LF kept", "; suite\r\n[A]\r\n  k = old  ; not a comment\r\nx=1\r\n\r\n[B]\r\n",
         "a", "K", "new", "; suite\r\n[A]\r\n  k = new\r\nx=1\r\n\r\n[B]\r\n"},
        {"new key after the last entry", "[A]\nk=1\n\n; about B\n[B]\nj=2\n", "A", "n", "v",
         "[A]\nk=1\nn=v\n\n; about B\n[B]\nj=2\n"},
        {"new key in an empty section", "[A]\n[B]\n", "B", "n", "v", "[A]\n[B]\nn=v\n"},
        {"new section, file without final end", "[A]\r\nk=1", "Neu", "n", "v", "[A]\r\nk=1\r\n\r\n[Neu]\r\nn=v\r\n"},
        {"new file", "", "A", "k", "1", "[A]\nk=1\n"},
        {"unknown lines kept", "garbage line\n[A]\n=no key\nk=1\n[\n", "A", "k", "2",
         "garbage line\n[A]\n=no key\nk=2\n[\n"},
        {"cyrillic value", "[A]\nk=1\n", "A", "k", "Расчёт", "[A]\nk=Расчёт\n"},
        {"delete every occurrence", "[A]\nk=1\nj=2\nK=3\n", "A", "k", nullptr, "[A]\nj=2\n"},
        {"delete the last line without end", "[A]\nj=2\nk=1", "A", "k", nullptr, "[A]\nj=2"},
        {"delete a missing entry", "[A]\nj=2\n", "A", "k", nullptr, "[A]\nj=2\n"},
    };
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the previous case left behind; otherwise the "new file" case would find an
        // old file and test something else.
        QFile::remove(path());
        if (!c.before.isEmpty()) {
            ASSERT_TRUE(writeAll(path(), c.before));
        }
        const QString section = QString::fromUtf8(c.section), key = QString::fromUtf8(c.key);
        // A null value selects deletion. Deleting an entry that is not there also returns 0 and
        // leaves the content the same.
        const int rc = c.value ? ini_write_string(path(), section, key, QString::fromUtf8(c.value))
                               : ini_delete_entry(path(), section, key);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(readAll(path()), c.after);
    }
}

TEST_F(IniTest, DeleteSectionRemovesEveryCopyAndKeepsTheRest)
{
    // Both A and a go with their entries, and so does the blank line that closed the first one.
    // The comment above the first header belongs to no section and stays.
    ASSERT_TRUE(writeAll(path(), "; top\n[A]\nk=1\n\n[B]\nj=1\n[a]\nk=2\n[C]\n"));
    EXPECT_EQ(ini_delete_section(path(), "A"), 0);
    EXPECT_EQ(readAll(path()), QByteArray("; top\n[B]\nj=1\n[C]\n"));
}

// A rewrite of a UTF-8 file keeps every line it does not change byte for byte, whatever the lines hold.
TEST_F(IniTest, UnchangedUtf8LinesAreWrittenBackByteForByte)
{
    const QByteArray cases[] = {
        "\xEF\xBB\xBF\xEF\xBB\xBF[A]\n",   // a byte order mark as text after the file's own
        "[A]\n\xEF\xBB\xBFk=1\n",            // one starting a later line
        "[A]\nk=a\0b\n\0\n",                  // zero bytes
        "[A]\nk=1\r\r\n\r",                 // lone carriage returns
    };
    for (const QByteArray& text : cases) {
        SCOPED_TRACE(text.toHex().toStdString());
        ASSERT_TRUE(writeAll(path(), text));
        // Section Z is in none of the cases, so the write can only add lines at the end, and the
        // old text must survive as an exact prefix.
        ASSERT_EQ(ini_write_string(path(), "Z", "n", "v"), 0);
        EXPECT_TRUE(readAll(path()).startsWith(text));
        // Parsing and writing back without any change must give the same bytes too, so that
        // nothing is lost in the document class itself.
        EXPECT_EQ(suite::IniDocument::fromBytes(text).toBytes(), text);
    }
}

TEST_F(IniTest, Windows1251FileIsReadAndWrittenBackUtf8)
{
    const QString title = QStringLiteral("Проект №1 «Мост»");
    ASSERT_TRUE(writeAll(path(), platform::encodeWindows1251(QStringLiteral("[Проект]\r\nTitel=") + title + "\r\n")));
    // Guards the test's own premise: if these bytes happened to be valid UTF-8, the code page path
    // would not be exercised.
    ASSERT_FALSE(platform::isValidUtf8(readAll(path())));
    QString value;
    ASSERT_EQ(ini_read_string(path(), QStringLiteral("проект"), "titel", value), 0);
    EXPECT_EQ(value, title);
    // Any write turns the whole file into UTF-8, not just the line added. The new entry follows
    // Titel and takes over the CR LF ending.
    ASSERT_EQ(ini_write_long(path(), QStringLiteral("Проект"), "Nr", 7), 0);
    EXPECT_EQ(readAll(path()), (QStringLiteral("[Проект]\r\nTitel=") + title + "\r\nNr=7\r\n").toUtf8());

    // A line added in the code page to a UTF-8 file does not spoil the others.
    ASSERT_TRUE(writeAll(path(), readAll(path()) + platform::encodeWindows1251(QStringLiteral("Autor=Иванов\r\n"))));
    // The file now mixes encodings: Titel is UTF-8 and Autor is in the code page. Decoding the
    // file as a whole in either one would garble the other line, so both values are read back.
    ASSERT_EQ(ini_read_string(path(), QStringLiteral("Проект"), "Autor", value), 0);
    EXPECT_EQ(value, QStringLiteral("Иванов"));
    ASSERT_EQ(ini_read_string(path(), QStringLiteral("Проект"), "Titel", value), 0);
    EXPECT_EQ(value, title);
}

TEST_F(IniTest, BadFilesNeitherCrashNorHang)
{
    QByteArray huge(20 * 1024 * 1024, 'x');
    huge.prepend("[A]\nk=");
    QByteArray binary;
    // The factor is odd, so each run of 256 values of i yields every byte value once, in a
    // scattered order starting 0, 239, 222. The 4096 bytes therefore hold each value 16 times.
    for (int i = 0; i < 4096; ++i) binary.append(static_cast<char>((i * 7919) & 0xFF));
    // The third case passes its length of 17 so that the zero bytes inside and at the end are
    // kept; without it the array would stop at the first one.
    const QByteArray cases[] = {
        huge,
        binary,
        QByteArray("[A]\nk=1\0\0\0[B]\nj=\0", 17),
        QByteArray("[A]\nk=1\n[B"),   // cut in the middle of a header
        QByteArray("\xEF\xBB"),        // cut in the middle of a byte order mark
    };
    for (const QByteArray& content : cases) {
        SCOPED_TRACE(content.left(16).toHex().toStdString());
        ASSERT_TRUE(writeAll(path(), content));
        QString value;
        // The result does not matter here, as some of these files have no such entry; the call
        // only has to return. What must work on every file is adding an entry and reading it back.
        ini_read_string(path(), "A", "k", value);
        ASSERT_EQ(ini_write_string(path(), "Z", "z", "1"), 0);
        ASSERT_EQ(ini_read_string(path(), "Z", "z", value), 0);
        EXPECT_EQ(value, "1");
    }
    ASSERT_TRUE(writeAll(path(), huge));
    QString value;
    // The limit counts one place more than the characters returned, like a C buffer with its
    // terminator: 11 gives 10 characters out of the 20 MiB value. The cut still counts as success.
    ASSERT_EQ(ini_read_string(path(), "A", "k", value, 11), 0);
    EXPECT_EQ(value, QString(10, 'x'));
}

TEST_F(IniTest, UnwritableTargetFailsAndKeepsTheOldContent)
{
    // CI runs as root, so permissions cannot make a write fail: the target is a folder, or the
    // folder that should hold it is a file.
    ASSERT_TRUE(QDir().mkpath(path("folder.ini")));
    ASSERT_TRUE(writeAll(path("plain"), "[A]\nk=1\n"));
    // Three ways to fail: the target itself is a folder, its parent is a plain file, and its
    // parent does not exist. The last one shows that writing does not create missing folders.
    for (const QString& target : QStringList{path("folder.ini"), path("plain") + "/x.ini", path("missing/x.ini")}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_NE(ini_write_string(target, "A", "k", "2"), 0);
        if (target == path("folder.ini")) {
            EXPECT_NE(ini_delete_entry(target, "A", "k"), 0);
        }
        QString value;
        EXPECT_NE(ini_read_string(target, "A", "k", value), 0);
    }
    EXPECT_TRUE(QFileInfo(path("folder.ini")).isDir());
    EXPECT_EQ(readAll(path("plain")), QByteArray("[A]\nk=1\n"));
    // A line break in a value would start a second line in the file, so the write is refused with
    // 1 before anything is created.
    EXPECT_EQ(ini_write_string(path(), "A", "k", "two\nlines"), 1);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(IniTest, Numbers)
{
    // Commas and blanks both separate numbers, and the empty place in "30,,40" is skipped rather
    // than read as zero.
    ASSERT_TRUE(writeAll(path(), "[N]\nlist= 10, -20 30,,40\nbad=1,x,3\none=-42 \nword=abc\nbig=99999999999999999999\n"));
    QList<long> values;
    ASSERT_EQ(ini_read_longs(path(), "N", "list", values), 0);
    EXPECT_EQ(values, (QList<long>{10, -20, 30, 40}));
    ASSERT_EQ(ini_read_longs(path(), "N", "list", values, 2), 0);
    EXPECT_EQ(values, (QList<long>{10, -20}));
    // The list still holds two numbers from the call before, so the single 1 also shows that each
    // read replaces the old content instead of adding to it.
    ASSERT_EQ(ini_read_longs(path(), "N", "bad", values), 0);
    EXPECT_EQ(values, (QList<long>{1}));   // the numbers up to the first that is none
    long n = 0;
    ASSERT_EQ(ini_read_long(path(), "N", "one", n), 0);
    EXPECT_EQ(n, -42);
    // Text that is no number fails and leaves n at -42, whereas a number too large for a long
    // succeeds and is held at the largest long.
    EXPECT_NE(ini_read_long(path(), "N", "word", n), 0);
    EXPECT_EQ(n, -42);
    ASSERT_EQ(ini_read_long(path(), "N", "big", n), 0);
    EXPECT_EQ(n, std::numeric_limits<long>::max());

    ASSERT_EQ(ini_write_longs(path(), "Fenster", "FensterNormalPosition", {1, 2, -3, 4}), 0);
    QString text;
    ASSERT_EQ(ini_read_string(path(), "Fenster", "FensterNormalPosition", text), 0);
    EXPECT_EQ(text, "1,2,-3,4");
}

TEST_F(IniTest, EmptyFileNameIsTheSuitesQvIni)
{
    suite::setSuiteRootOverride(dir.path());
    EXPECT_EQ(ini_write_string(QString(), "Gruppen", "Test", "/data/test"), 0);
    EXPECT_EQ(readAll(path("qv.ini")), QByteArray("[Gruppen]\nTest=/data/test\n"));
    // The override is shared by the whole process and the temporary folder is about to go, so it
    // has to be taken back here.
    suite::setSuiteRootOverride(QString());
}

TEST_F(IniTest, ReadSeesEveryOutsideChange)
{
    // Same size, same folder, rewritten in place and replaced: the read cache must notice both.
    for (const char* content : {"[A]\nk=1\n", "[A]\nk=2\n", "[A]\nk=3\n"}) {
        ASSERT_TRUE(writeAll(path(), content));
        QString value;
        ASSERT_EQ(ini_read_string(path(), "A", "k", value), 0);
        // Index 6 is the digit after "[A]\nk=", so the expected value comes from the content just
        // written.
        EXPECT_EQ(value, QString::fromLatin1(content).mid(6, 1));
    }
    ASSERT_TRUE(suite::writeFileAtomically(path(), "[A]\nk=4\n"));
    QString value;
    ASSERT_EQ(ini_read_string(path(), "A", "k", value), 0);
    EXPECT_EQ(value, "4");
}

TEST_F(IniTest, ChangesAtTheSameTimeAreAllKept)
{
    QList<QFuture<bool>> writers;
    for (int t = 0; t < 6; ++t)
        writers << QtConcurrent::run([file = path(), t] {
            bool ok = true;
            // The call stands left of &&, so it runs even after an earlier failure and every
            // writer attempts all eight of its keys.
            for (int i = 0; i < 8; ++i) ok = ini_write_long(file, QString("T%1").arg(t), QString::number(i), i) == 0 && ok;
            return ok;
        });
    for (QFuture<bool>& writer : writers) EXPECT_TRUE(writer.result());
    suite::IniDocument doc;
    ASSERT_TRUE(doc.load(path()));
    // Each write reads, changes and replaces the whole file. If two overlapped, the later one
    // would drop the other's entry, so all 6 times 8 keys must be there.
    for (int t = 0; t < 6; ++t) EXPECT_EQ(doc.keys(QString("T%1").arg(t)).size(), 8);
}

TEST_F(IniTest, AtomicWriteKeepsPermissionsAndRefusesFolders)
{
    ASSERT_TRUE(writeAll(path(), "old"));
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    // Read back from the disk rather than taken from the call above, since Qt also reports the
    // current user's rights, which were not named there.
    const QFileDevice::Permissions before = QFile::permissions(path());
    ASSERT_TRUE(suite::writeFileAtomically(path(), "new"));
    EXPECT_EQ(readAll(path()), QByteArray("new"));
    EXPECT_EQ(QFile::permissions(path()), before);
    EXPECT_FALSE(QFile::permissions(path()) & QFileDevice::ReadOther);
    QString error;
    EXPECT_FALSE(suite::writeFileAtomically(dir.path(), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"});   // no temporary left
}

} // namespace

// The contents file of a calculation section: reading and writing its tree, exact position names
// on a tree that compares without case, the editor's lock, and a rewrite that never destroys the
// old file.
#include "Vt_8/VT8ProjContent.h"
#include "base/CodePage.h"
#include "platform/MessageService.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using Lines = QList<CVT8ContentLine>;

// Drives CVT8ProjContent on real content.ini files in temporary folders. A session runs from
// OpenContent through reading and writing lines to CloseContent, and the tests look at the bytes
// on disk or open the file again to see what was kept. Opening without a mode means editing: it
// creates a missing file and holds a lock that turns other editors away. Mode::Read works beside
// an editor and sees the last saved state. Refused openings are checked through the scripted
// messages.
QString folderWith(QTemporaryDir& dir, const QByteArray& content)
{
    // Null means no file at all; an array that is empty but not null would still create an empty
    // file.
    if (!content.isNull()) testsupport::writeAll(dir.filePath("content.ini"), content);
    return dir.path();
}

QStringList texts(const Lines& lines)
{
    QStringList out;
    // Cells and flag joined by bars: a disabled line with only its third cell set to z becomes
    // "||z|0".
    for (const CVT8ContentLine& l : lines) out.append(QStringLiteral("%1|%2|%3|%4").arg(l.c1, l.c2, l.c3).arg(l.enabled));
    return out;
}

TEST(Contents, ReadsTheTreeOfEveryFileAlike)
{
    platform::installScriptedMessages();
    struct Case {
        const char* what;
        QByteArray file;         // null: no file
        const char* position;
        // Expected lines in the form that texts() gives.
        QStringList before, after;
        int enabled;
    };
    // A missing Enable counts as 1, for a position as for a line. The first group has no number
    // and the next is @2, so Before followed by Before@3 yields one line: the search stops at the
    // missing @2.
    const Case cases[] = {
        {"no file: enabled, no comments", QByteArray(), "A1", {}, {}, 1},
        {"LF", "[A1]\nEnable=0\n[A1\\Before]\nC1=x\nC2=y\n[A1\\After]\nC3=z\nEnable=0\n", "A1", {"x|y||1"}, {"||z|0"}, 0},
        {"CR LF reads the same", "[A1]\r\nEnable=0\r\n[A1\\Before]\r\nC1=x\r\nC2=y\r\n[A1\\After]\r\nC3=z\r\nEnable=0\r\n", "A1",
         {"x|y||1"}, {"||z|0"}, 0},
        {"a gap ends a group", "[A1]\n[A1\\Before]\nC1=1\n[A1\\Before@3]\nC1=3\n", "A1", {"1|||1"}, {}, 1},
        {"numbered from 2", "[A1]\n[A1\\After]\nC1=1\n[A1\\After@2]\nC1=2\n[A1\\After@3]\nC1=3\n", "A1", {}, {"1|||1", "2|||1", "3|||1"}, 1},
        {"a position without an entry", "[B1]\nEnable=0\n", "A1", {}, {}, 1},
        {"names are exact", "[a1]\nEnable=0\n[a1\\Before]\nC1=lower\n[A1]\n[A1\\Before]\nC1=upper\n", "A1", {"upper|||1"}, {}, 1},
        {"Windows-1251", platform::encodeWindows1251(QString::fromUtf8("[A1]\n[A1\\Before]\nC2=Перекрытия\n")), "A1",
         {QString::fromUtf8("|Перекрытия||1")}, {}, 1},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        CVT8ProjContent content;
        ASSERT_TRUE(content.OpenContent(folderWith(dir, c.file), CVT8ProjContent::Mode::Read)) << c.what;
        Lines lines;
        content.ReadContentLines(c.position, lines, true);
        EXPECT_EQ(texts(lines), c.before) << c.what;
        // The same list is used again, so the call has to replace its contents; lines left from
        // the first call would fail the comparison.
        content.ReadContentLines(c.position, lines, false);
        EXPECT_EQ(texts(lines), c.after) << c.what;
        EXPECT_EQ(content.IsPosEnabled(c.position), c.enabled) << c.what;
        // Closed without saving before the file is compared, so the comparison covers the closing
        // as well.
        content.CloseContent(false);
        // A report creates nothing and changes nothing.
        EXPECT_EQ(QFile::exists(dir.filePath("content.ini")), !c.file.isNull()) << c.what;
        if (!c.file.isNull()) {
            EXPECT_EQ(testsupport::readAll(dir.filePath("content.ini")), c.file) << c.what;
        }
    }
}

TEST(Contents, WritesGroupsNumberedWithCrLfAndCellsOfOneLine)
{
    platform::installScriptedMessages();
    QTemporaryDir dir;
    {
        CVT8ProjContent content;
        ASSERT_TRUE(content.OpenContent(dir.path()));
        EXPECT_TRUE(QFile::exists(dir.filePath("content.ini")));   // the editor creates it
        // Three lines become the groups After, After@2 and After@3. The middle one is disabled, to
        // show that the flag belongs to the line and does not end the sequence.
        EXPECT_TRUE(content.WriteContentLines("A1", {{"a", "", "", 1}, {"b", "", "", 0}, {"c", "", "", 1}}, false));
        // The cells hold a character outside ASCII, blanks at both ends and a line break, which
        // would split an entry of the file if it were written as it is.
        EXPECT_TRUE(content.WriteContentLines("A1", {{"—", "   с отступом  ", "two\nlines", 1}}, true));
        EXPECT_TRUE(content.SetPosEnabled("A1", 0));
        ASSERT_TRUE(content.CloseContent(true));
    }
    const QByteArray bytes = testsupport::readAll(dir.filePath("content.ini"));
    // The counts are equal only if each line feed has a carriage return before it.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << bytes.constData();
    for (const char* name : {"[A1\\After]", "[A1\\After@2]", "[A1\\After@3]", "[A1\\Before]"})
        EXPECT_TRUE(bytes.contains(name)) << name;
    CVT8ProjContent content;
    ASSERT_TRUE(content.OpenContent(dir.path(), CVT8ProjContent::Mode::Read));
    Lines lines;
    EXPECT_EQ(content.ReadContentLines("A1", lines, false), 3);
    EXPECT_EQ(texts(lines), (QStringList{"a|||1", "b|||0", "c|||1"}));
    content.ReadContentLines("A1", lines, true);
    // What is stored is what the editor shows: trimmed, and a line break became a blank.
    EXPECT_EQ(texts(lines), (QStringList{QString::fromUtf8("—|с отступом|two lines|1")}));
    EXPECT_EQ(content.IsPosEnabled("A1"), 0);
}

TEST(Contents, CaseEqualNamesKeepEntriesOfTheirOwn)
{
    platform::installScriptedMessages();
    QTemporaryDir dir;
    testsupport::writeAll(dir.filePath("content.ini"), "[A1]\nEnable=1\n[A1\\Before]\nC1=upper\n");
    {
        CVT8ProjContent content;
        ASSERT_TRUE(content.OpenContent(dir.path()));
        // Saving "a1" as the editor does: delete, then write anew.
        content.DeletePosContent("a1");
        EXPECT_TRUE(content.SetPosEnabled("a1", 0));
        EXPECT_TRUE(content.WriteContentLines("a1", {{"lower", "", "", 1}}, true));
        // Switching "a1" off must not reach "A1", although the two differ only in case.
        EXPECT_EQ(content.IsPosEnabled("A1"), 1);
        ASSERT_TRUE(content.CloseContent(true));
    }
    {
        CVT8ProjContent content;
        // Opened anew, so the entries are read from the saved file and not from the memory of the
        // object that wrote them.
        ASSERT_TRUE(content.OpenContent(dir.path()));
        Lines lines;
        content.ReadContentLines("A1", lines, true);
        EXPECT_EQ(texts(lines), QStringList{"upper|||1"});
        content.ReadContentLines("a1", lines, true);
        EXPECT_EQ(texts(lines), QStringList{"lower|||1"});
        EXPECT_EQ(content.IsPosEnabled("a1"), 0);
        // Deleting one leaves the other.
        content.DeletePosContent("A1");
        content.ReadContentLines("A1", lines, true);
        EXPECT_TRUE(lines.isEmpty());
        content.ReadContentLines("a1", lines, true);
        EXPECT_EQ(texts(lines), QStringList{"lower|||1"});
        // A name that cannot name an entry takes no comments and deletes nothing.
        EXPECT_FALSE(content.WriteContentLines(" a1", {{"x", "", "", 1}}, true));
        // The backslash separates the position from its group, as in [A1\Before], so a name
        // containing one could not be told apart from a group.
        EXPECT_FALSE(content.WriteContentLines("a\\1", {{"x", "", "", 1}}, true));
        ASSERT_TRUE(content.CloseContent(true));
    }
    // A renamed position: its old entry stays, the new name starts without lines.
    CVT8ProjContent content;
    ASSERT_TRUE(content.OpenContent(dir.path(), CVT8ProjContent::Mode::Read));
    Lines lines;
    EXPECT_EQ(content.ReadContentLines("A1-neu", lines, true), 0);
    // Besides the kept entry, this shows that the deletion of "A1" and the refused names above
    // left "a1" whole in the saved file.
    EXPECT_EQ(content.ReadContentLines("a1", lines, true), 1);
}

TEST(Contents, OneEditorAtATimeAndReportsReadTheLastSavedState)
{
    platform::ScriptedMessages& messages = platform::installScriptedMessages();
    QTemporaryDir dir;
    CVT8ProjContent editor;
    ASSERT_TRUE(editor.OpenContent(dir.path()));
    editor.WriteContentLines("A1", {{"new", "", "", 1}}, true);
    // The lock is an flock of its own open file: a second opening conflicts as one of another
    // process does.
    CVT8ProjContent second;
    EXPECT_FALSE(second.OpenContent(dir.path()));
    // Exactly one message for the refused editor.
    ASSERT_EQ(messages.shownIds(), QList<int>{79});
    EXPECT_TRUE(messages.shown.first().text.contains(dir.filePath("content.ini")));
    CVT8ProjContent report;
    // Reading is not held up by the editor's lock.
    ASSERT_TRUE(report.OpenContent(dir.path(), CVT8ProjContent::Mode::Read));
    Lines lines;
    EXPECT_EQ(report.ReadContentLines("A1", lines, true), 0);   // not saved yet
    report.CloseContent(false);
    ASSERT_TRUE(editor.CloseContent(true));
    // The reader is closed and opened again to pick up what the editor has saved in between.
    ASSERT_TRUE(report.OpenContent(dir.path(), CVT8ProjContent::Mode::Read));
    EXPECT_EQ(report.ReadContentLines("A1", lines, true), 1);
    // The lock went with the editor.
    EXPECT_TRUE(second.OpenContent(dir.path()));
}

TEST(Contents, AFileThatCannotBeReadIsNeverRewritten)
{
    platform::ScriptedMessages& messages = platform::installScriptedMessages();
    QTemporaryDir dir;
    // A folder in the file's place makes opening fail in both modes, without depending on file
    // permissions, which would not stop a test run as root.
    QDir().mkpath(dir.filePath("content.ini"));   // not a file
    CVT8ProjContent content;
    EXPECT_FALSE(content.OpenContent(dir.path()));
    EXPECT_FALSE(content.OpenContent(dir.path(), CVT8ProjContent::Mode::Read));
    // One message for each of the two attempts, reading included.
    EXPECT_EQ(messages.shownIds(), (QList<int>{79, 79}));
}

TEST(Contents, AFullDiskLeavesTheOldFileAsItWas)
{
    platform::installScriptedMessages();
    testsupport::SmallFileSystem disk(256);
    // Where the small file system cannot be mounted, the test is skipped and not failed.
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    const QByteArray old = "[A1]\r\nEnable=0\r\n";
    testsupport::writeAll(disk.path() + "/content.ini", old);
    CVT8ProjContent content;
    ASSERT_TRUE(content.OpenContent(disk.path()));
    QList<CVT8ContentLine> many;
    // 2000 lines of 200 characters are 400,000 characters before any group headers, far more than
    // the old file's few bytes.
    for (int i = 0; i < 2000; ++i) many.append({QString(200, 'x'), QString(), QString(), 1});
    ASSERT_TRUE(content.WriteContentLines("A1", many, true));
    // The disk is filled only after opening and writing have succeeded, so the shortage strikes
    // while CloseContent saves.
    disk.fill();
    EXPECT_FALSE(content.CloseContent(true));
    // Compared byte for byte: a failed save must leave neither a shortened nor a partly new file.
    EXPECT_EQ(testsupport::readAll(disk.path() + "/content.ini"), old);
}

TEST(Contents, AnEditorInAnotherProcessHoldsTheFileAndAReportReadsWhatItSaved)
{
    platform::ScriptedMessages& messages = platform::installScriptedMessages();
    QTemporaryDir dir;
    QProcess other;
    other.start(CONTENTS_EDITOR_PATH, {dir.path()});
    ASSERT_TRUE(other.waitForStarted());
    // The helper prints "open" only after its opening has succeeded, so once this line arrives the
    // lock is known to be held.
    ASSERT_TRUE(other.waitForReadyRead(30000));
    ASSERT_EQ(other.readLine().trimmed(), "open");
    CVT8ProjContent editor;
    EXPECT_FALSE(editor.OpenContent(dir.path()));
    EXPECT_EQ(messages.shownIds(), QList<int>{79});
    CVT8ProjContent report;
    ASSERT_TRUE(report.OpenContent(dir.path(), CVT8ProjContent::Mode::Read));
    QList<CVT8ContentLine> lines;
    // The helper has already written its comment but not saved it, so a report finds no line yet.
    EXPECT_EQ(report.ReadContentLines("A1", lines, true), 0);
    report.CloseContent(false);
    // The end of its input is the helper's signal to save and exit. Waiting for it to finish makes
    // sure the file is complete before the report opens it again.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(other.readAll().trimmed(), "saved");
    ASSERT_TRUE(report.OpenContent(dir.path(), CVT8ProjContent::Mode::Read));
    EXPECT_EQ(report.ReadContentLines("A1", lines, true), 1);
    report.CloseContent(false);
    // The other editor is gone, and its lock with it.
    EXPECT_TRUE(editor.OpenContent(dir.path()));
}

} // namespace

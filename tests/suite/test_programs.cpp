// Finding the suite's files through qv.ini and starting programs without a shell.
#include "suite/runtime/Programs.h"
#include "suite/settings/SuiteHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

using testsupport::readAll;
using testsupport::writeAll;

namespace {

// Runs command line splitting, program starts and file lookup, mostly against a suite root inside
// a temporary folder that the fixture sets as an override before each test. Started programs are a
// small helper at ARGDUMP_PATH, which writes its current folder and then its arguments, one per
// line, to the file named first on its command line. As it runs detached, a test polls for that
// file before comparing. The lookup tests write their own qv.ini under the root and check both the
// return code and the path handed back.
class SuiteRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + "/suite";
        suite::setSuiteRootOverride(root);
    }
    // The override lives outside the fixture; left in place, it would still name this test's
    // folder after tmp has deleted it.
    void TearDown() override { suite::setSuiteRootOverride(QString()); }
    QTemporaryDir tmp;
    QString root;
};

// Waits for the helper's output file; the helper runs detached.
QStringList waitForDump(const QString& file)
{
    // Bounds the wait to 20 seconds, so a helper that never writes leads to a failed comparison
    // instead of a hanging run.
    QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(file) && !deadline.hasExpired()) QThread::msleep(20);
    QStringList lines = QString::fromUtf8(readAll(file)).split('\n');
    // Text ending in a newline splits into one extra empty item. Only that one is removed, so an
    // empty last argument survives: "a\n\n" gives "a" and "".
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

TEST(Programs, SplitCommandLine)
{
    struct Case {
        QString line;
        QStringList expected;
    };
    // Blanks split only outside double quotes, and quotes may open in mid-word: a"b c"d is one
    // argument. A doubled quote inside quotes stands for one quote. A backslash is special only
    // before a quote, so a\b stays as it is. Single quotes and shell signs are ordinary text.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog a b", {"prog", "a", "b"}},
        {"  prog   a\tb  ", {"prog", "a", "b"}},
        {"\"/opt/my prog/run\" \"/p/Проект 1\"", {"/opt/my prog/run", "/p/Проект 1"}},
        {"prog \"\"", {"prog", ""}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
        {"prog \\\"x", {"prog", "\"x"}},
        {"prog \"C:\\dir\\\\\" next", {"prog", "C:\\dir\\", "next"}},
        {"prog a\\b", {"prog", "a\\b"}},
        {"prog 'a b' $(x) `y` ;|&", {"prog", "'a", "b'", "$(x)", "`y`", ";|&"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(suite::splitCommandLine(c.line), c.expected) << c.line.toStdString();
}

TEST_F(SuiteRootTest, WinExecPassesArgumentsLiterallyAndSetsChildFolder)
{
    const QString work = tmp.path() + "/work dir";
    ASSERT_TRUE(QDir().mkpath(work));
    const QString dump = tmp.path() + "/dump.txt";
    const QString before = QDir::currentPath();
    // The backquoted part has no double quotes around it and so arrives as two arguments, split at
    // the blank. A shell would have run touch, which the check for "pwned" below would notice.
    const QString line = QStringLiteral("\"%1\" \"%2\" \"a;b $(x)\" `touch %3/pwned` \"x > y\" *")
                             .arg(ARGDUMP_PATH, dump, tmp.path());
    // Follows the Windows WinExec convention: values above 31 mean the program was started, lower
    // ones are error codes.
    EXPECT_GT(qv_WinExec(line, 5, work), 31);
    EXPECT_EQ(waitForDump(dump),
              (QStringList{QFileInfo(work).canonicalFilePath(), "a;b $(x)", "`touch", tmp.path() + "/pwned`",
                           "x > y", "*"}));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/pwned"));
    EXPECT_EQ(QDir::currentPath(), before);   // the child's folder, never ours
}

TEST_F(SuiteRootTest, WinExecFindsBareNamesOnPath)
{
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFileInfo(ARGDUMP_PATH).absolutePath().toLocal8Bit() + ':' + oldPath);
    const QString dump = tmp.path() + "/dump2.txt";
    const int rc = qv_WinExec(QFileInfo(ARGDUMP_PATH).fileName() + " \"" + dump + "\" one", 1);
    // Restored before the first expectation, so the changed PATH cannot leak into later tests
    // whatever the outcome.
    qputenv("PATH", oldPath);
    EXPECT_GT(rc, 31);
    // Item 0 is the child's folder, so the first argument is item 1; value() gives an empty string
    // if the list is too short.
    EXPECT_EQ(waitForDump(dump).value(1), "one");
}

TEST_F(SuiteRootTest, WinExecFailures)
{
    ASSERT_TRUE(writeAll(tmp.path() + "/plain.txt", "not a program"));
    struct Case {
        QString line;
        QString folder;
        int expected;
    };
    // The rows keep the causes apart: 0 for nothing to run, 2 for a program not found, 5 for a
    // file that exists but is not a program, 3 for a missing work folder even though the program
    // exists.
    const Case cases[] = {
        {"", {}, 0},
        {"   ", {}, 0},
        {"no-such-program-dossier-test arg", {}, 2},
        {tmp.path() + "/missing/prog", {}, 2},
        {"\"" + tmp.path() + "/plain.txt\"", {}, 5},
        {QString(ARGDUMP_PATH), tmp.path() + "/no such folder", 3},
    };
    for (const Case& c : cases) {
        const int rc = qv_WinExec(c.line, 5, c.folder);
        EXPECT_EQ(rc, c.expected) << c.line.toStdString();
        EXPECT_LE(rc, 31);
    }
}

TEST_F(SuiteRootTest, StartProgramKeepsEveryArgumentAsGiven)
{
    // No second splitting: a file name with blanks, quotes and backslashes arrives as one argument.
    const QString work = tmp.path() + "/Раздел 1";
    ASSERT_TRUE(QDir().mkpath(work));
    // The copy lets "./argdump" be found only in the work folder, which shows that a relative
    // program name is resolved there and not in the test's own folder.
    ASSERT_TRUE(QFile::copy(ARGDUMP_PATH, work + "/argdump"));
    ASSERT_TRUE(QFile::setPermissions(work + "/argdump", QFile::permissions(ARGDUMP_PATH)));
    const QString dump = tmp.path() + "/dump3.txt";
    const QStringList arguments{"Модель \"A\" 1.fem", "", "a\\b\\", "$(x); rm -rf ~"};
    // The child inherits this variable, and the helper then adds a VIREON_HOME line, which must
    // carry the overridden root.
    qputenv("ARGDUMP_SHOW_HOME", "1");
    const int rc = suite::StartProgram(QStringList{"./argdump", dump} + arguments, work);
    qunsetenv("ARGDUMP_SHOW_HOME");
    // Stops here on a failed start, which would otherwise spend the full wait on a file that never
    // comes.
    ASSERT_EQ(rc, 33);
    EXPECT_EQ(waitForDump(dump),
              QStringList{QFileInfo(work).canonicalFilePath()} + arguments + QStringList{"VIREON_HOME=" + root});
    EXPECT_EQ(suite::StartProgram({}, work), 0);
    EXPECT_EQ(suite::StartProgram({"./argdump"}, tmp.path() + "/missing"), 3);
    EXPECT_EQ(suite::StartProgram({"./no-such-program"}, work), 2);
}

TEST_F(SuiteRootTest, SucheDateiSearchesTheListInOrder)
{
    const QString abs = tmp.path() + "/elsewhere";
    // Entries are separated by semicolons and trimmed; relative ones count from the root, absolute
    // ones are used as they are. "missing" does not exist and is passed over.
    ASSERT_TRUE(writeAll(root + "/qv.ini",
                         ("[RadezozAzuvuzi]\nstart = missing ; cfg ;" + abs + "\nexe=bin\n"
                          "[Empty]\nstart=\n").toUtf8()));
    ASSERT_TRUE(writeAll(root + "/cfg/dossier.ini", ""));
    ASSERT_TRUE(writeAll(abs + "/dossier.ini", ""));
    ASSERT_TRUE(writeAll(abs + "/dsfem.cfg", ""));

    struct Case {
        QString section, key, file;
        int rc;
        QString path;
    };
    const Case cases[] = {
        {"RadezozAzuvuzi", "start", "dossier.ini", 0, root + "/cfg/dossier.ini"},   // first hit wins
        {"radezozazuvuzi", "START", "dsfem.cfg", 0, abs + "/dsfem.cfg"},              // names without case
        {"RadezozAzuvuzi", "start", "nothing.cfg", 2, ""},
        {"RadezozAzuvuzi", "exe", "dossier.ini", 2, ""},
        {"RadezozAzuvuzi", "start", "cfg", 2, ""},   // a folder is not a file
        {"NoSection", "start", "dossier.ini", 2, ""},
        {"Empty", "start", "dossier.ini", 2, ""},
        {"", "", "", 0, root + "/qv.ini"},
    };
    for (const Case& c : cases) {
        // Preset so that the failing rows, which expect an empty path, prove that the result is
        // cleared.
        QString path = "stale";
        // Only zero or nonzero is compared, so the 2 in the table stands for any failure.
        EXPECT_EQ(qv_suche_datei(c.section, c.key, c.file, path) == 0, c.rc == 0) << c.file.toStdString();
        EXPECT_EQ(path, c.path) << c.file.toStdString();
    }

    QString path;
    QFile::remove(root + "/qv.ini");
    // Empty section, key and file ask for qv.ini itself, which worked in the last row above and
    // must fail once the file is gone.
    EXPECT_NE(qv_suche_datei("", "", "", path), 0);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_NE(qv_suche_datei("RadezozAzuvuzi", "start", "dossier.ini", path), 0);
}

TEST_F(SuiteRootTest, SuchePfadFindsTheFirstExistingFolder)
{
    ASSERT_TRUE(writeAll(root + "/qv.ini", "[RadezozAzuvuzi]\nstart = missing ; cfg\nexe=bin\n"));
    ASSERT_TRUE(QDir().mkpath(root + "/cfg"));
    QString path;
    EXPECT_EQ(qv_suche_pfad("RadezozAzuvuzi", "start", path), 0);
    EXPECT_EQ(path, root + "/cfg");
    EXPECT_NE(qv_suche_pfad("RadezozAzuvuzi", "exe", path), 0);   // bin does not exist
    // path held the cfg folder from the first search, so a failed search must have emptied it.
    EXPECT_TRUE(path.isEmpty());
    EXPECT_NE(qv_suche_pfad("NoSection", "start", path), 0);
}

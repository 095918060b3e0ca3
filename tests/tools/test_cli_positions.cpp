// dossier-cli positions: the calculation section's list in stored order.
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>

using testsupport::CliRun;
using testsupport::runCli;

// Checks what the positions command of dossier-cli prints for a calculation section and when it
// refuses. Small sections are built in this process through the suite's services, large ones by
// the demo command, and the command under test then reads the same folders from a separate
// process. The in-process calls need the suite root override, while the command gets its root
// through --home. Beyond the normal listing, the tests compare the list with the single position
// files and replace the list file by damaged bytes, a FIFO and an empty file.
TEST(CliPositions, ListsInStoredOrderAndRefusesWhatIsMissing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path() + "/suite";
    QDir().mkpath(root);
    // The service calls run in this process and must work on the root that the command later
    // receives; the override is taken back once the data is in place.
    suite::setSuiteRootOverride(root);
    const QString group = tmp.path() + "/Gruppe";
    QDir().mkpath(group);
    QvProjectRecord record;
    record.name = "Haus1";
    record.sectionMask = QvTypeCalc;
    QString error;
    ASSERT_TRUE(qvproj_CreateProject(group, record, error)) << error.toStdString();
    // The section folder is made before the first position is created in it.
    QDir().mkpath(suite::calculationSectionFolder(group, "Haus1"));
    // The names are created in an order that no sort by name would give, so the listing can show
    // that it keeps the stored order.
    ASSERT_EQ(suite::createPosition(group, "Haus1", "B1", "Колонна К-1", "s1", 3), AtlsrvDone);
    ASSERT_EQ(suite::createPosition(group, "Haus1", "A10", "Балка", "  v10"), AtlsrvDone);
    ASSERT_EQ(suite::createPosition(group, "Haus1", "A2", "", "v8"), AtlsrvDone);
    ASSERT_TRUE(atlsrv_SetPosStartPageNum(group, "Haus1", "A10", "25"));
    ASSERT_EQ(suite::setBatchMark(group, "Haus1", "A2", true), AtlsrvDone);
    suite::setSuiteRootOverride(QString());

    const CliRun run = runCli({"--home", root, "positions", group, "Haus1"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // B1, A10, A2 is the order of creation. The 3 given for B1 returns in the third column, the
    // batch mark turns the fourth to 4 for A2, and the start page 25 stands in the fifth. The
    // leading blanks of "  v10" are kept, and an empty title leaves an empty last cell.
    EXPECT_EQ(run.out.toStdString(), "B1\ts1\t3\t0\t\tКолонна К-1\n"
                                     "A10\t  v10\t0\t0\t25\tБалка\n"
                                     "A2\tv8\t0\t4\t\t\n");

    // A project that does not exist gives 1 and a message; leaving the project out is a usage
    // error and gives 2.
    const CliRun missing = runCli({"--home", root, "positions", group, "NoSuch"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(missing.err.isEmpty());
    EXPECT_EQ(runCli({"--home", root, "positions", group}).exitCode, 2);
}

// Walks from groups to projects to positions using only the first column of each listing, the way
// a script would.
TEST(CliPositions, DemoGivesCalculationSectionsTheirPositions)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path() + "/suite";
    const CliRun demo = runCli({"--home", root, "demo", "--projects", "3"});
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();

    int sections = 0;
    for (const QString& groupLine : runCli({"--home", root, "groups"}).out.split('\n', Qt::SkipEmptyParts)) {
        const QString group = groupLine.section('\t', 0, 0);
        for (const QString& projectLine : runCli({"--home", root, "projects", group}).out.split('\n', Qt::SkipEmptyParts)) {
            const CliRun run = runCli({"--home", root, "positions", group, projectLine.section('\t', 0, 0)});
            const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
            // Either a failure or an empty list skips the project. The count of sections at the
            // end keeps the test from passing when all of them were skipped.
            if (run.exitCode != 0 || lines.isEmpty()) continue;   // a project without such a section
            ++sections;
            QStringList names;
            int batch = 0, reserved = 0;
            for (const QString& line : lines) {
                const QStringList f = line.split('\t');
                // Splitting keeps empty cells, so a row without title or page still has six
                // fields. The assertion also guards the access to f[3] that follows.
                ASSERT_EQ(f.size(), 6) << line.toStdString();
                names.append(f[0]);
                // The comparison adds 0 or 1 for a row. The inner parentheses are needed because &
                // binds more weakly than != in C++.
                batch += (f[3].toInt() & AtlsrvAccessBatch) != 0;
                reserved += (f[3].toInt() & AtlsrvAccessReserved) != 0;
            }
            // A text sort would put A10 before A2, so this order shows that the list is not sorted
            // that way.
            EXPECT_EQ(names.mid(0, 4), (QStringList{"A1", "A2", "A10", "B1"}));
            EXPECT_EQ(batch, 1);
            EXPECT_EQ(reserved, 1);
        }
    }
    EXPECT_GE(sections, 2);
}

// Creates 250 positions and compares, for each name printed, what the list says with what the
// position's own file says.
TEST(CliPositions, DemoMakesALargeSectionWhoseFilesMatchItsList)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path() + "/suite";
    const CliRun demo = runCli({"--home", root, "demo", "--projects", "1", "--positions", "250"});
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();

    // The override stays on through the whole comparison, since the lookups of list entry, folder
    // and file run in this process.
    suite::setSuiteRootOverride(root);
    QString group, project, folder;
    // The loops keep the last project they meet, which is the one wanted because the demo was told
    // to make a single project.
    for (const QString& groupLine : runCli({"--home", root, "groups"}).out.split('\n', Qt::SkipEmptyParts))
        for (const QString& line : runCli({"--home", root, "projects", groupLine.section('\t', 0, 0)}).out.split('\n', Qt::SkipEmptyParts)) {
            group = groupLine.section('\t', 0, 0);
            project = line.section('\t', 0, 0);
        }
    ASSERT_FALSE(project.isEmpty());
    const QStringList lines = runCli({"--home", root, "positions", group, project}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 250);
    QSet<QString> names;
    for (const QString& line : lines) {
        const QString name = line.section('\t', 0, 0);
        names.insert(name);
        // The name goes in as the key; the call fills the other fields used here and reports the
        // file name separately.
        AtlsrvPosInfo info;
        info.name = name;
        QString fileName;
        ASSERT_TRUE(atlsrv_GetPosInfo_Ex(group, project, info, 1, fileName)) << name.toStdString();
        suite::PositionRecord fromFile;
        // The file is read on its own, without the list, so a disagreement between the two would
        // show in the comparisons of name, title and state.
        ASSERT_TRUE(suite::PositionStore::readPositionFile(suite::calculationSectionFolder(group, project) + '/' + fileName, fromFile));
        EXPECT_EQ(fromFile.name, name);
        EXPECT_EQ(fromFile.title, info.title);
        EXPECT_EQ(fromFile.state, info.state);
    }
    // The set drops duplicates: 250 rows and 250 distinct names mean that no position is listed
    // twice.
    EXPECT_EQ(names.size(), 250);
    suite::setSuiteRootOverride(QString());

    // A second run keeps the project as it is; nonsense counts are refused.
    const CliRun again = runCli({"--home", root, "demo", "--projects", "1", "--positions", "250"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.contains("projects kept\t1")) << again.out.toStdString();
    EXPECT_EQ(runCli({"--home", root, "positions", group, project}).out.count('\n'), 250);
    // Zero, a negative number and a word are all usage errors, so the exit code is 2 and not 1.
    for (const char* bad : {"0", "-3", "many"})
        EXPECT_EQ(runCli({"--home", root, "demo", "--positions", bad}).exitCode, 2) << bad;
}

// Takes one section with two positions through three states of its list file: damaged, not a
// regular file, and empty. Only the last may be listed.
TEST(CliPositions, AListFileThatIsNoListIsRefusedAndLeftAsItIs)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path() + "/suite";
    QDir().mkpath(root);
    suite::setSuiteRootOverride(root);
    const QString group = tmp.path() + "/Gruppe";
    QDir().mkpath(group);
    QvProjectRecord record;
    record.name = "Haus1";
    record.sectionMask = QvTypeCalc;
    QString error;
    ASSERT_TRUE(qvproj_CreateProject(group, record, error)) << error.toStdString();
    const QString folder = suite::calculationSectionFolder(group, "Haus1");
    QDir().mkpath(folder);
    ASSERT_EQ(suite::createPosition(group, "Haus1", "A1", "Stütze", "v8"), AtlsrvDone);
    ASSERT_EQ(suite::createPosition(group, "Haus1", "A2", "Träger", "v8"), AtlsrvDone);
    suite::setSuiteRootOverride(QString());
    const QString list = folder + "/projekt.ini";
    const QStringList args{"--home", root, "positions", group, "Haus1"};

    // Random bytes over it: damage, not an empty section.
    const QByteArray damaged = QByteArray::fromHex("d1c3f7005a9e1b0a82ff10ee4c6d") + "\x01\x02 noise\r\n";
    ASSERT_TRUE(testsupport::writeAll(list, damaged));
    CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 1);
    // Nothing on stdout and exit code 1 keep a script from taking the damaged list for an empty
    // section.
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("is damaged")) << run.err.toStdString();
    // The bytes are compared in full, because a listing must not rewrite or rebuild a list it
    // could not read.
    EXPECT_EQ(testsupport::readAll(list), damaged);

    // A FIFO in its place: refused at once, not waited on.
    ASSERT_TRUE(QFile::remove(list));
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so the command has to look at the file type first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
    run = runCli(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("is not a regular file")) << run.err.toStdString();

    // The empty marker of a new section with position files beside it: the list is made from them.
    ASSERT_TRUE(QFile::remove(list));
    // A list of zero length is treated differently from a damaged one: the files of A1 and A2 are
    // found beside it, and two rows come out.
    ASSERT_TRUE(testsupport::writeAll(list, QByteArray()));
    run = runCli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count('\n'), 2) << run.out.toStdString();
}

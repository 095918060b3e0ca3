// The position service of a calculation section on a temporary suite home: the requests, the
// list calls, repair, two real processes on one section, and the calculation start.
#include "suite/settings/AtIni.h"
#include "suite/positions/Calculation.h"
#include "suite/positions/DemoPositions.h"
#include "base/Diagnostics.h"
#include "suite/settings/EnvTree.h"
#include "suite/settings/IniFile.h"
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

using suite::PositionList;
using suite::PositionRecord;
using suite::PositionStore;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

// Polls every 10 ms until the file is there or the time is up. It serves as the signal from
// another process, which cannot be waited on in any other way while it still runs.
bool waitForFile(const QString& path, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!QFileInfo::exists(path) && !deadline.hasExpired()) QThread::msleep(10);
    // Looks once more after the loop, so a file that came during the last pause still counts.
    return QFileInfo::exists(path);
}

// Gives each test a project with a calculation section of four positions, made through the service
// itself. The tests then work on that section both through the service calls and directly on its
// files: projekt.ini, which is the list, and one .vt8 file for each position.
class PositionServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + "/suite";
        QDir().mkpath(root);
        // Set before the first service call, so that nothing touches the suite home of the user
        // who runs the tests.
        suite::setSuiteRootOverride(root);
        // A group given by its folder; the blank and the shell characters prove that no shell
        // ever sees a path.
        group = tmp.path() + "/Gruppe $(x);y";
        QDir().mkpath(group);
        QvProjectRecord record;
        record.name = project;
        record.title = "Wohnhaus";
        record.sectionMask = QvTypeCalc;
        QString error;
        ASSERT_TRUE(qvproj_CreateProject(group, record, error)) << error.toStdString();
        folder = suite::calculationSectionFolder(group, project);
        // Stops here on an empty folder, because folder + "/projekt.ini" would otherwise name a
        // file in the root directory.
        ASSERT_FALSE(folder.isEmpty());
        QDir().mkpath(folder);
        // The order of creation is the order of the list, and many tests compare against it. A10
        // stands after A2, which tells an order by number from one by characters.
        for (const char* name : {"A1", "A2", "A10", "B1"})
            ASSERT_EQ(suite::createPosition(group, project, name, QString("Titel ") + name, "v8"), AtlsrvDone) << name;
        suite::diagnostics::clearRecorded();
    }
    void TearDown() override { suite::setSuiteRootOverride(QString()); }

    // The names in list order, read afresh from the service at each call. The count starts at -1,
    // so a call that never sets it fails the comparison even for an empty list.
    QStringList names()
    {
        QList<AtlsrvPosInfo> entries;
        int count = -1;
        EXPECT_TRUE(atlsrv_GetPosList_Ex(group, project, entries, count, nullptr));
        QStringList list;
        for (const AtlsrvPosInfo& e : entries) list.append(e.name);
        EXPECT_EQ(count, list.size());
        return list;
    }
    // An unknown name fails the expectation but not the whole test; the caller then gets an entry
    // with little more than the name in it.
    AtlsrvPosInfo info(const QString& name)
    {
        AtlsrvPosInfo i;
        i.name = name;
        EXPECT_TRUE(atlsrv_GetPosInfo(group, project, i)) << name.toStdString();
        return i;
    }
    AtlsrvPosRequest request(const QString& name) { return {group, project, name, {}, {}, {}}; }
    // Writes a reservation of a user on another machine straight into the list, since the service
    // would enter this process as the holder. The name must be listed, as the record found is used
    // at once.
    void holdElsewhere(const QString& name)
    {
        PositionStore(folder).modify([&](PositionList& list, bool& changed) {
            PositionRecord* r = list.find(name);
            // Adds the bit instead of setting the value, so a batch mark already on the position
            // stays. The release test needs A1 with both.
            r->access |= AtlsrvAccessReserved;
            r->user = "petrov";
            r->holder = "petrov@statik-07:99";
            // Tells the store that the list has to be written back.
            changed = true;
            return int(AtlsrvDone);
        });
    }

    QTemporaryDir tmp;
    QString root;
    QString group;
    QString project = "Haus1";
    QString folder;
};

// Runs each request code with its good and its refused uses. The rows do not depend on each other,
// because the list file is put back after each one.
TEST_F(PositionServiceTest, RequestCodes)
{
    // A position file that the list does not know, as left by copying one into the section. Code
    // 10 enters it under a name given by the request.
    ASSERT_TRUE(writeAll(folder + "/copy.vt8", "[Position]\nPos=C1\nTitel=Kopie\nProg=s1\n"));
    struct Case {
        const char* what;
        int code;
        QString name;
        bool heldElsewhere;   // A1 is reserved by another holder first
        QString fileName;     // for code 10
        QString title;        // for codes 10 and 11
        int answer;           // 0 done, -1 any refusal other than "in use"
    } cases[] = {
        {"reserve", 1, "A1", false, {}, {}, 0},
        {"reserve held elsewhere", 1, "A1", true, {}, {}, 1},
        {"reserve unknown", 1, "Z9", false, {}, {}, -1},
        {"locate", 4, "A2", false, {}, {}, 0},
        {"locate unknown", 4, "Z9", false, {}, {}, -1},
        {"release free", 5, "A1", false, {}, {}, 0},
        {"release held elsewhere", 5, "A1", true, {}, {}, 1},
        {"remove", 9, "A2", false, {}, {}, 0},
        {"remove held elsewhere", 9, "A1", true, {}, {}, 1},
        {"enter copied file", 10, "C1", false, "copy.vt8", {}, 0},
        {"enter existing name", 10, "A1", false, "copy.vt8", {}, -1},
        {"enter missing file", 10, "C2", false, "none.vt8", {}, -1},
        {"enter file outside", 10, "C3", false, "../copy.vt8", {}, -1},
        {"enter bad name", 10, "C-1", false, "copy.vt8", {}, -1},
        {"title changed", 11, "A2", false, {}, "Neuer Titel", 0},
        {"title too long", 11, "A2", false, {}, QString(51, 't'), -1},
        {"unknown code", 7, "A1", false, {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the foreign reservation is written, so that putting it back at the end of
        // the row also removes that reservation.
        const QByteArray before = readAll(folder + "/projekt.ini");
        if (c.heldElsewhere) holdElsewhere("A1");
        AtlsrvPosRequest r = request(c.name);
        r.fileName = c.fileName;
        r.title = c.title;
        // The request arrives with the folder of another section. The service must not take it
        // over: after success the folder has to be that of the section addressed by group and
        // project.
        if (c.code == 10) r.folder = tmp.path() + "/Quelle/Statik";   // left by the locate in the source
        const int answer = atlsrv_PosRequest(c.code, r);
        // Rows with -1 accept any answer except 0 and 1, because only done and in use are fixed
        // for the caller here.
        if (c.answer >= 0) EXPECT_EQ(answer, c.answer);
        else EXPECT_TRUE(answer != 0 && answer != 1) << answer;

        // Apart from a removal, a request that succeeds hands back where the position's file lies,
        // and that file must exist.
        if (answer == 0 && c.code != 9) {
            EXPECT_EQ(QDir::cleanPath(r.folder), folder);
            EXPECT_TRUE(QFileInfo(folder + '/' + r.fileName).isFile()) << r.fileName.toStdString();
        }
        // Takes the position a second time as the same holder and then releases it once: a single
        // release is enough, the reservations are not counted.
        if (c.code == 1 && answer == 0) {
            EXPECT_EQ(info(c.name).access, AtlsrvAccessReserved);
            EXPECT_FALSE(info(c.name).user.isEmpty());
            AtlsrvPosRequest again = request(c.name);
            EXPECT_EQ(atlsrv_PosRequest(1, again), 0) << "the holder may take it again";
            EXPECT_EQ(atlsrv_PosRequest(5, again), 0);
            EXPECT_EQ(info(c.name).access, 0);
        }
        if (c.heldElsewhere) {
            EXPECT_EQ(info("A1").user, "petrov") << "a refusal leaves the holder";
        }
        // Only the entry leaves the list. As A2.vt8 stays, putting the list back is enough for the
        // later rows that use A2.
        if (c.code == 9 && answer == 0) {
            EXPECT_FALSE(names().contains(c.name));
            EXPECT_TRUE(QFileInfo::exists(folder + "/A2.vt8")) << "the caller deletes the file";
        }
        // The new entry goes to the end of the list, and its title and program come from the file:
        // Kopie and s1.
        if (c.code == 10 && answer == 0) {
            EXPECT_EQ(names().last(), "C1");
            EXPECT_EQ(info("C1").title, "Kopie");
            EXPECT_EQ(info("C1").program, "s1");
        }
        if (c.code == 11 && answer == 0) {
            EXPECT_EQ(info(c.name).title, c.title);
        }
        // Compares the list byte for byte. Rows with a foreign holder are left out, since
        // holdElsewhere itself changed the file after it was read.
        if (answer != 0 && !c.heldElsewhere) {
            EXPECT_EQ(readAll(folder + "/projekt.ini"), before) << "a refusal changes nothing";
        }
        // The next row starts again from the four positions, all of them free.
        ASSERT_TRUE(writeAll(folder + "/projekt.ini", before));
    }
}

TEST_F(PositionServiceTest, ListEntriesAndFileNames)
{
    // Each mark goes to a different position, so the checks below also show that no value slips
    // into a neighbour's entry: page on A2, state on A10, batch mark on B1.
    ASSERT_TRUE(atlsrv_SetPosStartPageNum(group, project, "A2", "17"));
    ASSERT_EQ(suite::setPositionState(group, project, "A10", 2), AtlsrvDone);
    ASSERT_EQ(suite::setBatchMark(group, project, "B1", true), AtlsrvDone);

    QList<AtlsrvPosInfo> entries;
    QStringList files;
    int count = 0;
    ASSERT_TRUE(atlsrv_GetPosList_Ex(group, project, entries, count, &files));
    ASSERT_EQ(count, 4);
    // The file names run parallel to the entries: files[i] belongs to entries[i].
    EXPECT_EQ(files, (QStringList{"A1.vt8", "A2.vt8", "A10.vt8", "B1.vt8"}));
    EXPECT_EQ(entries[0].name, "A1");
    EXPECT_EQ(entries[0].program, "v8");
    EXPECT_EQ(entries[0].title, "Titel A1");
    EXPECT_EQ(entries[1].page, "17");
    EXPECT_EQ(entries[2].state, 2);
    EXPECT_EQ(entries[3].access, AtlsrvAccessBatch);

    QString page;
    ASSERT_TRUE(atlsrv_GetPosStartPageNum(group, project, "A2", page));
    EXPECT_EQ(page, "17");
    EXPECT_FALSE(atlsrv_SetPosStartPageNum(group, project, "Z9", "1"));
    // The list keeps one line for each position, so a page with a line break in it is refused
    // rather than written.
    EXPECT_FALSE(atlsrv_SetPosStartPageNum(group, project, "A2", "1\n2"));

    AtlsrvPosInfo i;
    // The name in the structure says which position is wanted; the call fills in the rest.
    i.name = "A10";
    QString fileName;
    ASSERT_TRUE(atlsrv_GetPosInfo_Ex(group, project, i, 1, fileName));
    EXPECT_EQ(fileName, "A10.vt8");
    EXPECT_EQ(i.title, "Titel A10");
    i.name = "Z9";
    EXPECT_FALSE(atlsrv_GetPosInfo(group, project, i));
    EXPECT_FALSE(atlsrv_GetPosList_Ex(group, "NoSuch", entries, count, &files));
    // The count still held 4 from the call above. A failed call sets it to 0, so a caller that
    // loops by it does nothing.
    EXPECT_EQ(count, 0);

    // The position's data tree carries its name and title.
    EnvHandle tree = nullptr;
    // Opens the position file itself, not the list entry. The handle belongs to the caller and is
    // closed below.
    ASSERT_TRUE(abenv_open_env_position(group, project, "A10", tree));
    QString value;
    // An answer below 0 means that the entry could not be read.
    EXPECT_GE(env_get_string(tree, atlsrv_NormalInfoSectName(), "Pos", 1, value), 0);
    EXPECT_EQ(value, "A10");
    EXPECT_GE(env_get_string(tree, atlsrv_InfoSectName("Titel", "x"), "Titel", 1, value), 0);
    EXPECT_EQ(value, "Titel A10");
    env_close(tree);
    EXPECT_FALSE(abenv_open_env_position(group, project, "Z9", tree));
}

// After a rename the name and the file name differ: A5 lives in A2.vt8. The file of a position
// must therefore be taken from the list and never be built from the name.
TEST_F(PositionServiceTest, RenameKeepsTheFileAndTheOrder)
{
    AtlsrvPosRequest r = request("A2");
    ASSERT_TRUE(atlsrv_RenamePosition(r, "A5"));
    EXPECT_EQ(r.fileName, "A2.vt8");
    EXPECT_EQ(QDir::cleanPath(r.folder), folder);
    // The entry keeps its second place instead of moving to the end.
    EXPECT_EQ(names(), (QStringList{"A1", "A5", "A10", "B1"}));

    // Three refusals follow: a name that is already listed, a name with a slash, and a position
    // held by someone else. The list is compared once after all of them.
    AtlsrvPosRequest taken = request("A5");
    EXPECT_FALSE(atlsrv_RenamePosition(taken, "B1"));
    EXPECT_FALSE(atlsrv_RenamePosition(taken, "B/1"));
    holdElsewhere("A10");
    AtlsrvPosRequest held = request("A10");
    EXPECT_FALSE(atlsrv_RenamePosition(held, "A11"));
    EXPECT_EQ(names(), (QStringList{"A1", "A5", "A10", "B1"}));
}

TEST_F(PositionServiceTest, ReorderKeepsPositionsNotNamed)
{
    // ghost is not in the list and is dropped, while A2 is not named and goes to the end, which
    // gives B1, A10, A1, A2. A caller with an outdated list thus loses no position that was added
    // meanwhile.
    ASSERT_TRUE(atlsrv_ReorderProject(group, project, 3, {"B1", "ghost", "A10", "A1"}));
    EXPECT_EQ(names(), (QStringList{"B1", "A10", "A1", "A2"}));
    // A count of 0 names nothing, so every position counts as not named and the order stays.
    ASSERT_TRUE(atlsrv_ReorderProject(group, project, 0, {}));
    EXPECT_EQ(names(), (QStringList{"B1", "A10", "A1", "A2"}));
}

// The same calls take the section folder or the project name as their second argument, and both
// forms are used here. With a count above 0 only that many names are treated; a count of 0 means
// all positions.
TEST_F(PositionServiceTest, ReleaseAndBatchMarksBySectionFolderOrProject)
{
    for (const char* name : {"A1", "A2", "B1"}) ASSERT_EQ(suite::setBatchMark(group, project, name, true), AtlsrvDone);
    // A1 now carries both the batch mark and a foreign reservation, A10 only the reservation.
    holdElsewhere("A1");
    holdElsewhere("A10");

    // Two names with a count of 1: A2 loses its mark and B1 keeps it.
    ASSERT_TRUE(atlsrv_ClearStapelLock(group, folder, 1, {"A2", "B1"}));
    EXPECT_EQ(info("A2").access, 0);
    EXPECT_EQ(info("B1").access, AtlsrvAccessBatch) << "only the first name counts";

    // Only what the next call records is to be counted below.
    suite::diagnostics::clearRecorded();
    // Unlike request 5, this call also frees what another holder has reserved.
    ASSERT_TRUE(atlsrv_FreePositions(group, folder, 1, {"A1"}));
    EXPECT_EQ(info("A1").access, AtlsrvAccessBatch) << "releasing keeps the batch mark";
    // the log says who gave free what another program held
    QStringList released;
    for (const DiagnosticRecord& r : suite::diagnostics::recorded())
        if (r.kind == DiagnosticRecord::Info && r.text == "Position released") released.append(r.detail1 + ' ' + r.detail2);
    // Exactly one record, and its details name both sides: the position with its former holder,
    // and the user who released it.
    ASSERT_EQ(released.size(), 1);
    EXPECT_TRUE(released[0].contains("A1: petrov@statik-07:99") && released[0].contains(PositionStore::currentUser()))
        << released[0].toStdString();
    EXPECT_TRUE(info("A1").user.isEmpty());
    // A10 was not named, so its foreign reservation stays until the call for all positions further
    // down.
    EXPECT_EQ(info("A10").access, AtlsrvAccessReserved);

    ASSERT_TRUE(atlsrv_FreePositions(group, project, 0, {}));
    EXPECT_EQ(info("A10").access, 0);
    ASSERT_TRUE(atlsrv_ClearStapelLock(group, project, 0, {}));
    for (const char* name : {"A1", "A2", "A10", "B1"}) EXPECT_EQ(info(name).access, 0) << name;
    EXPECT_FALSE(atlsrv_ClearStapelLock(group, "NoSuch", 0, {}));
}

// Damages the list in three ways and repairs it each time. What a readable line still says is
// kept; the rest comes from the position files, and what only the list knew is lost.
TEST_F(PositionServiceTest, RepairRebuildsFromThePositionFiles)
{
    const QString list = folder + "/projekt.ini";
    // An order that no sorting would give, so the result shows whether it came from the old list
    // or from the files.
    ASSERT_TRUE(atlsrv_ReorderProject(group, project, 4, {"B1", "A10", "A2", "A1"}));
    ASSERT_TRUE(atlsrv_SetPosStartPageNum(group, project, "A1", "9"));
    ASSERT_EQ(suite::createPosition(group, project, "Z1", "Letzte", "x1"), AtlsrvDone);
    // Changes the program in the list only, while B1.vt8 was made with v8. Getting the blanks and
    // v9 back after a repair proves that the value was read from the old list.
    PositionStore(folder).modify([](PositionList& l, bool& changed) {
        l.find("B1")->program = "  v9";   // leading blanks change the calculation mode
        changed = true;
        return int(AtlsrvDone);
    });
    // The undamaged list that each case starts from, with B1, A10, A2, A1, Z1 in this order.
    const QByteArray whole = readAll(list);

    struct Case {
        const char* what;
        std::function<void()> damage;
        // Truncated cuts one character into the file name of A2: B1 and A10 are whole, A2 is torn,
        // A1 and Z1 are gone, yet all five come back in the old order. With no line left the order
        // is by name, numbers by value, so A2 stands before A10.
        QStringList expected;
    } cases[] = {
        {"deleted", [&] { QFile::remove(list); }, {"A1", "A2", "A10", "B1", "Z1"}},
        {"truncated", [&] { writeAll(list, whole.left(whole.indexOf("A2\t") + 4)); },
         {"B1", "A10", "A2", "A1", "Z1"}},
        {"emptied", [&] { writeAll(list, QByteArray()); }, {"A1", "A2", "A10", "B1", "Z1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAll(list, whole));
        c.damage();
        QList<int> calls;
        // The callback reports the progress. The context pointer is handed through unchanged and
        // here leads to the list that collects the values.
        ASSERT_TRUE(atlsrv_RepairProject(
            group, folder, [](int value, void* context) { static_cast<QList<int>*>(context)->append(value); }, &calls));
        // The expected calls for five positions: first the number 5, then -1 five times, and -2 at
        // the end, seven in all.
        QList<int> protocol{5};
        for (int i = 0; i < 5; ++i) protocol.append(-1);
        protocol.append(-2);
        EXPECT_EQ(calls, protocol);
        EXPECT_EQ(names(), c.expected);
        EXPECT_EQ(info("Z1").title, "Letzte");
        EXPECT_EQ(info("Z1").program, "x1");
        EXPECT_TRUE(info("A1").page.isEmpty()) << "pages are lost by a repair";
        // Only the truncated case begins with B1, and only there did the line of B1 survive. In
        // the other two its program has to come from the file.
        if (c.expected.first() == "B1") {
            EXPECT_EQ(info("B1").program, "  v9") << "what the old list still says is kept exactly";
        }
    }
}

TEST_F(PositionServiceTest, DamagedFilesAreReadWithoutLosingTheRest)
{
    // A position file that is no data tree at all still gives a position (its file's name).
    ASSERT_TRUE(writeAll(folder + "/A2.vt8", QByteArray("\0\xff\xfe[[[\n=\n", 9)));
    ASSERT_TRUE(atlsrv_RepairProject(group, folder, {}, nullptr));
    // A2 keeps its place although nothing in its file can be read; the name is taken from A2.vt8.
    EXPECT_EQ(names(), (QStringList{"A1", "A2", "A10", "B1"}));
    EXPECT_EQ(info("A1").title, "Titel A1");

    // A list file with a damaged line: the other positions stay, and the damage is reported.
    QByteArray content = readAll(folder + "/projekt.ini");
    // Replaces the name in the second line by control characters, which cannot be part of a name.
    // The rest of the line stays as it was.
    content.replace("2=A2\t", "2=\x01\x02\t");
    ASSERT_TRUE(writeAll(folder + "/projekt.ini", content));
    // The repair above may have left records of its own; only those of the next reading are
    // wanted.
    suite::diagnostics::clearRecorded();
    EXPECT_EQ(names(), (QStringList{"A1", "A10", "B1"}));
    EXPECT_FALSE(suite::diagnostics::recorded().isEmpty());

    // A missing list in a folder with position files is rebuilt when it is read.
    QFile::remove(folder + "/projekt.ini");
    // A2 is back as well: its damaged line went with the list file, and the rebuilding goes by the
    // position files in the folder.
    EXPECT_EQ(names(), (QStringList{"A1", "A2", "A10", "B1"}));
    // The rebuilt list is also written to disk, not only returned to the reader.
    EXPECT_TRUE(QFileInfo::exists(folder + "/projekt.ini"));
}

// The helper is a real second process, because a reservation may be taken again by its own holder
// and one process could not show the conflict. The two keep step through files in the signal
// folder: reserved, release and released.
TEST_F(PositionServiceTest, TwoProcessesReserveOnePosition)
{
    const QString signal = tmp.path() + "/signal";
    QDir().mkpath(signal);
    QProcess helper;
    // The suite home goes along as an argument, since the override holds only in this process.
    helper.start(POSITIONS_HELPER_PATH, {"reserve", root, group, project, "A1", signal});
    ASSERT_TRUE(helper.waitForStarted());
    ASSERT_TRUE(waitForFile(signal + "/reserved"));
    // The file carries the answer code that the helper got for its request.
    EXPECT_EQ(readAll(signal + "/reserved"), "0");

    AtlsrvPosRequest r = request("A1");
    EXPECT_EQ(atlsrv_PosRequest(AtlsrvReserve, r), AtlsrvInUse);
    EXPECT_NE(atlsrv_PosRequest(AtlsrvRelease, r), 0) << "another holder's reservation is not released by request 5";
    EXPECT_EQ(info("A1").access, AtlsrvAccessReserved);
    AtlsrvPosRequest other = request("A2");
    EXPECT_EQ(atlsrv_PosRequest(AtlsrvReserve, other), 0) << "other positions stay free";

    // Lets the helper go on: it releases A1, writes its own answer and ends.
    writeAll(signal + "/release", "");
    ASSERT_TRUE(helper.waitForFinished(30000));
    EXPECT_EQ(readAll(signal + "/released"), "0");
    // The position can be had at once after the other process has released it.
    EXPECT_EQ(atlsrv_PosRequest(AtlsrvReserve, r), 0);
    EXPECT_EQ(atlsrv_PosRequest(AtlsrvRelease, r), 0);
}

// Both processes rewrite the same list file, the helper for A1 and this one for B1. If one wrote
// back a list read before the other's change, that change would vanish.
TEST_F(PositionServiceTest, ConcurrentChangesFromTwoProcessesAreNotLost)
{
    constexpr int kChanges = 40;
    QProcess helper;
    helper.start(POSITIONS_HELPER_PATH, {"pages", root, group, project, "A1", QString::number(kChanges)});
    ASSERT_TRUE(helper.waitForStarted());
    for (int i = 1; i <= kChanges; ++i) {
        ASSERT_TRUE(atlsrv_SetPosStartPageNum(group, project, "B1", QString::number(i)));
        // Reading goes on while the helper writes, so an unfinished file would show here as fewer
        // than four names.
        ASSERT_EQ(names().size(), 4) << "a reader never sees a part of the list";
    }
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_EQ(helper.exitCode(), 0);
    // The last page of both sides must be there, 40 for A1 and 40 for B1.
    EXPECT_EQ(info("A1").page, QString::number(kChanges));
    EXPECT_EQ(info("B1").page, QString::number(kChanges));
    EXPECT_EQ(names(), (QStringList{"A1", "A2", "A10", "B1"}));
}

// Both processes create R1 to R25 at the same time. For each name one of them gets done and the
// other exists, and no two entries may end up with the same file.
TEST_F(PositionServiceTest, TwoProcessesCreatingTheSameNamesShareNoFile)
{
    constexpr int kCount = 25;
    QProcess helper;
    helper.start(POSITIONS_HELPER_PATH, {"create", root, group, project, "R", QString::number(kCount)});
    ASSERT_TRUE(helper.waitForStarted());
    for (int i = 1; i <= kCount; ++i) {
        const int answer = suite::createPosition(group, project, "R" + QString::number(i), "Test", "v8");
        // Either answer is right, depending on which process came first; anything else is a
        // failure.
        ASSERT_TRUE(answer == AtlsrvDone || answer == AtlsrvExists) << answer;
    }
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_EQ(helper.exitCode(), 0);

    QList<AtlsrvPosInfo> entries;
    QStringList files;
    int count = 0;
    ASSERT_TRUE(atlsrv_GetPosList_Ex(group, project, entries, count, &files));
    // The four positions of the fixture and 25 new ones, 29 in all: no name is listed twice.
    ASSERT_EQ(count, 4 + kCount);
    for (int i = 0; i < count; ++i) {
        EnvHandle tree = nullptr;
        ASSERT_TRUE(abenv_open_env_position(group, project, entries[i].name, tree)) << entries[i].name.toStdString();
        QString inFile;
        env_get_string(tree, atlsrv_NormalInfoSectName(), "Pos", 1, inFile);
        env_close(tree);
        // The name inside the file must match the entry, otherwise the other process has written
        // over it or the entry points to a foreign file.
        EXPECT_EQ(inFile, entries[i].name) << files[i].toStdString();
    }
    // A set drops duplicates, so its size equals the count only if all file names differ.
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()).size(), count);
}

// The helper stands in as the calculation program and writes down its working directory, its
// arguments and the project values it reads, which are then compared line by line.
TEST_F(PositionServiceTest, CalculationStartsTheConfiguredProgramWithoutAShell)
{
    ASSERT_EQ(ini_write_string(QString(), "Programme", kCalculationProgramKey, POSITIONS_HELPER_PATH), 0);
    atini_SetType(1);
    // These four values have to be stored before the start; the program finds them again as the
    // last four lines of its report.
    ASSERT_EQ(atini_WriteString(group, "Projekt", "Gruppe"), 0);
    ASSERT_EQ(atini_WriteString(project, "Projekt", "Bezeichnung"), 0);
    ASSERT_EQ(atini_WriteString("Wohnhaus", "Projekt", "Titel"), 0);
    ASSERT_EQ(atini_WriteString("A10", "Projekt", "Position"), 0);

    const QString run = root + "/calc-run.txt";
    // One bad name refuses the whole start, although A1 alone would be fine. An unknown project
    // and a count of 0 are refused too.
    EXPECT_FALSE(abenv_StartCalculation(nullptr, group, project, 2, {"A1", "A1;touch x"}, 1));
    EXPECT_FALSE(abenv_StartCalculation(nullptr, group, "NoSuch", 1, {"A1"}, 1));
    EXPECT_FALSE(abenv_StartCalculation(nullptr, group, project, 0, {"A1"}, 1));

    // Three names with a count of 2: A10 and B1 are passed on, A1 is not. The 9 arrives as an
    // argument of its own before the names.
    ASSERT_TRUE(abenv_StartCalculation(nullptr, group, project, 2, {"A10", "B1", "A1"}, 9));
    // The call returns without waiting for the program, so its report has to be waited for.
    ASSERT_TRUE(waitForFile(run));
    const QStringList lines = QString::fromUtf8(readAll(run)).split('\n', Qt::SkipEmptyParts);
    // The working directory is compared in canonical form, as a process sees its directory with
    // symbolic links resolved. The group folder with its blank and shell characters must arrive as
    // one argument, unchanged.
    EXPECT_EQ(lines, (QStringList{"cwd=" + QFileInfo(folder).canonicalFilePath(), "arg=" + group, "arg=" + project,
                                  "arg=9", "arg=A10", "arg=B1", "Gruppe=" + group, "Bezeichnung=" + project,
                                  "Titel=Wohnhaus", "Position=A10"}));

    ASSERT_EQ(ini_delete_entry(QString(), "Programme", kCalculationProgramKey), 0);
    // Without a configured program nothing can be started, even for a valid position.
    EXPECT_FALSE(abenv_StartCalculation(nullptr, group, project, 1, {"A1"}, 1));
}

TEST_F(PositionServiceTest, DemoPositionsAreVariedAndCanBeAddedAgain)
{
    QvProjectRecord record;
    record.name = "Demo";
    record.sectionMask = QvTypeCalc;
    QString error;
    ASSERT_TRUE(qvproj_CreateProject(group, record, error)) << error.toStdString();
    // The second run meets the positions of the first one and has to succeed all the same.
    for (int run = 0; run < 2; ++run) ASSERT_TRUE(suite::addDemoPositions(group, "Demo", 7, error)) << error.toStdString();

    QList<AtlsrvPosInfo> entries;
    QStringList files;
    int count = 0;
    ASSERT_TRUE(atlsrv_GetPosList_Ex(group, "Demo", entries, count, &files));
    QStringList shown;
    int batch = 0, reserved = 0, paged = 0;
    QSet<int> states;
    // Counts what the demo is meant to show. A reservation counts only if it also names a user.
    for (const AtlsrvPosInfo& e : entries) {
        shown.append(e.name);
        batch += (e.access & AtlsrvAccessBatch) != 0;
        reserved += (e.access & AtlsrvAccessReserved) != 0 && !e.user.isEmpty();
        paged += !e.page.isEmpty();
        states.insert(e.state);
        EXPECT_FALSE(e.title.isEmpty()) << e.name.toStdString();
    }
    EXPECT_EQ(shown.mid(0, 4), (QStringList{"A1", "A2", "A10", "B1"}));
    // Still exactly one batch mark and one reservation after two runs, so the second run adds no
    // further ones.
    EXPECT_EQ(batch, 1);
    EXPECT_EQ(reserved, 1);
    EXPECT_GE(paged, 3);
    EXPECT_GE(states.size(), 3);
    QString companion;
    // Derives the name of a companion file from the position file; the check after it shows that
    // the demo really put that file on disk.
    abenv_GetVEBFileName(suite::calculationSectionFolder(group, "Demo") + '/' + files.first(), 0, companion);
    EXPECT_TRUE(QFileInfo::exists(companion)) << companion.toStdString();
}

} // namespace

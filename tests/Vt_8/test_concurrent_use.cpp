// Two programs on one calculation section at once: the test works through the section's document
// and the transfer engine, a second process (helpers/section_worker.cpp) through the same code.
#include "Vt_8/Vt8prjdc.h"
#include "platform/MessageService.h"
#include "sections/Placer.h"
#include "suite/positions/Calculation.h"
#include "suite/positions/PositionService.h"
#include "suite/settings/SuiteHome.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {

// Lets two processes work on one calculation section and checks that neither loses, doubles or
// mixes up positions. The fixture builds sections under a suite root of its own, and startWorker
// passes that root on, so both processes resolve the same folders. The reserve and copy tests
// start both sides together by creating a file the worker polls for; the rename test simply
// refreshes for as long as the worker runs. Results are judged by the answers of both sides and by
// what the section then lists and holds on disk.
class ConcurrentUse : public ::testing::Test {
protected:
    void SetUp() override
    {
        suite::setSuiteRootOverride(suite.root());
        suite.addGroup("Bau");
        messages = &platform::installScriptedMessages();
    }
    void TearDown() override { suite::setSuiteRootOverride(QString()); }

    QString section(const QString& project)
    {
        suite.addProject("Bau", project, QvTypeCalc);
        return suite::calculationSectionFolder("Bau", project);
    }
    // A position with both companion files, each naming the position and its title.
    void addPosition(const QString& project, const QString& name, const QString& title)
    {
        QString file;
        // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
        // without the position.
        ASSERT_EQ(suite::createPosition("Bau", project, name, title, "VT", 0, &file), AtlsrvDone);
        const QString folder = suite::calculationSectionFolder("Bau", project);
        for (int index : {0, 1}) {
            QString companion;
            abenv_GetVEBFileName(file, index, companion);
            // The text is name and title, such as "P3 eins", so a companion file shows which
            // position and which source section it came from.
            testsupport::writeAll(folder + '/' + companion, (name + ' ' + title).toUtf8());
        }
    }
    QProcess* startWorker(const QStringList& args)
    {
        auto* worker = new QProcess;
        worker->setParent(nullptr);
        workers.emplace_back(worker);
        // The root and group are slipped in behind the command: {"reserve", "Halle", "R0", go}
        // becomes reserve ROOT Bau Halle R0 go, the six arguments the worker insists on.
        worker->start(SECTION_WORKER_PATH, QStringList{args[0], suite.root(), "Bau"} + args.mid(1));
        EXPECT_TRUE(worker->waitForStarted(10000));
        return worker;
    }
    // Loops because a read may bring only part of a line. If no data comes in time or the process
    // has ended, the result is "<nothing>", which toInt() turns into 0.
    static QString readLine(QProcess& process)
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(30000)) return "<nothing>";
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }

    testsupport::SuiteFixture suite;
    platform::ScriptedMessages* messages = nullptr;
    // Declared after suite and therefore destroyed before it: a QProcess still running is killed
    // and waited for while the suite's files are still in place.
    std::vector<std::unique_ptr<QProcess>> workers;
};

TEST_F(ConcurrentUse, OneOfTwoProgramsReservingAPositionAtOnceGetsIt)
{
    section("Halle");
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const QString name = QString("R%1").arg(round);
        addPosition("Halle", name, "T");
        // Each round needs a go file of its own, since one left from the round before would
        // release the worker at once.
        const QString go = suite.path(QString("go%1").arg(round));
        QProcess* worker = startWorker({"reserve", "Halle", name, go});
        testsupport::writeAll(go, QByteArray());
        AtlsrvPosRequest request{"Bau", "Halle", name, {}, {}, {}};
        // The test makes its own request before it waits for the worker's answer; reading first
        // would turn the race into a sequence.
        const int mine = atlsrv_PosRequest(AtlsrvReserve, request);
        const int theirs = readLine(*worker).toInt();
        EXPECT_EQ(QList<int>({mine, theirs}).count(AtlsrvDone), 1) << mine << ' ' << theirs;
        EXPECT_EQ(mine + theirs, AtlsrvInUse) << "the other one is told that the position is in use";

        // The section shows the holder's reservation; the loser cannot take it while it holds.
        CVT8ProjDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(suite::calculationSectionFolder("Bau", "Halle"), "Halle", "Bau"));
        CProjPos* pos = doc.FindPosition(name);
        ASSERT_TRUE(pos);
        AtlsrvPosInfo info;
        info.name = name;
        ASSERT_TRUE(atlsrv_GetPosInfo("Bau", "Halle", info));
        // Only the reserved bit is compared, so other access bits may be set.
        EXPECT_EQ(info.access & AtlsrvAccessReserved, AtlsrvAccessReserved);
        EXPECT_FALSE(info.user.isEmpty());
        if (theirs == AtlsrvDone) {
            // The worker still holds the position here, because it keeps it until its input is
            // closed below.
            EXPECT_FALSE(doc.IsPositionFree(pos));
            EXPECT_EQ(atlsrv_PosRequest(AtlsrvReserve, request), AtlsrvInUse);
        } else {
            EXPECT_EQ(atlsrv_PosRequest(AtlsrvRelease, request), AtlsrvDone);
        }
        worker->closeWriteChannel();
        EXPECT_TRUE(worker->waitForFinished(10000));
    }
}

TEST_F(ConcurrentUse, RenamingWhileTheOtherRefreshesLosesAndDoublesNothing)
{
    const QString folder = section("Halle");
    QStringList fixed;
    for (int i = 1; i <= 20; ++i) {
        fixed.append(QString("A%1").arg(i));
        addPosition("Halle", fixed.last(), "fest");
    }
    addPosition("Halle", "W", "wandert");
    CVT8ProjDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(folder, "Halle", "Bau"));
    // 150 rounds there and back are 300 renames, and the last one ends on "W" again.
    QProcess* worker = startWorker({"rename", "Halle", "W", "150"});
    int refreshes = 0;
    // The second condition gives at least one refresh even if the worker has already finished.
    while (worker->state() != QProcess::NotRunning || refreshes == 0) {
        doc.RefreshKeepSelection();   // the section's refresh command
        ++refreshes;
        QStringList names;
        for (CProjPos* p = doc.m_pFirstPos; p; p = p->m_pNext) names.append(p->m_szName);
        // 20 fixed positions and the moving one. A refresh that caught a rename halfway would show
        // 20 if it saw neither name, or 22 if it saw both.
        ASSERT_EQ(names.size(), 21) << names.join(' ').toStdString();
        ASSERT_EQ(names.mid(0, 20), fixed) << names.join(' ').toStdString();
        ASSERT_TRUE(names[20] == "W" || names[20] == "WX") << names[20].toStdString();
        // Besides pausing for up to a millisecond, this lets QProcess notice that the worker has
        // ended. No event loop runs here, so state() would otherwise not change and the loop would
        // not end.
        worker->waitForFinished(1);
    }
    EXPECT_EQ(worker->exitCode(), 0) << worker->readAllStandardError().toStdString();
    // The last refresh in the loop may have read "WX" just before the final rename, so the list is
    // read once more.
    doc.RefreshKeepSelection();
    ASSERT_TRUE(doc.FindPosition("W"));
    QString file;
    AtlsrvPosInfo info;
    info.name = "W";
    ASSERT_TRUE(atlsrv_GetPosInfo_Ex("Bau", "Halle", info, 1, file));
    EXPECT_TRUE(QFileInfo::exists(folder + '/' + file));
    EXPECT_EQ(info.title, "wandert");
    EXPECT_GT(refreshes, 1);
}

TEST_F(ConcurrentUse, TwoCopiesIntoOneSectionAtOnceEnterEveryPositionOnceWithItsFiles)
{
    section("Quelle1");
    section("Quelle2");
    const QString target = section("Ziel");
    QStringList names;
    for (int i = 1; i <= 15; ++i) {
        names.append(QString("P%1").arg(i));
        // Both sources hold the same 15 names, so every one is contested, and the title tells
        // afterwards which source won.
        addPosition("Quelle1", names.last(), "eins");
        addPosition("Quelle2", names.last(), "zwei");
    }
    addPosition("Ziel", "Z", "bleibt");
    const QByteArray before = testsupport::readAll(target + "/Z.vt8");

    const QString go = suite.path("go");
    QProcess* worker = startWorker({"copy", "Quelle2", "Ziel", go});
    CVT8ProjDoc source, into;
    // Both documents are opened before the go file exists, so the target's list does not yet hold
    // anything the worker copies.
    ASSERT_TRUE(source.OnOpenDocument(suite::calculationSectionFolder("Bau", "Quelle1"), "Quelle1", "Bau"));
    ASSERT_TRUE(into.OnOpenDocument(target, "Ziel", "Bau"));
    QThread::msleep(300);   // the worker has read its lists too
    testsupport::writeAll(go, QByteArray());
    CPlacer placer(nullptr);
    QStringList mine;
    for (CProjPos* p = source.m_pFirstPos; p; p = p->m_pNext)
        if (placer.TransferPos(&source, &into, p)) mine.append(p->m_szName);
    ASSERT_TRUE(worker->waitForFinished(60000));
    const QStringList theirs = QString::fromLocal8Bit(worker->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    // Every name copied by one of them; each refused one was told (message 13).
    for (const QString& name : names) EXPECT_TRUE(mine.contains(name) || theirs.contains(name)) << name.toStdString();
    // One message for each name this side failed to copy: with 9 of 15 copied, 6 are expected.
    EXPECT_EQ(messages->shownIds().count(13), names.size() - mine.size());

    QList<AtlsrvPosInfo> entries;
    int count = 0;
    QStringList files;
    ASSERT_TRUE(atlsrv_GetPosList_Ex("Bau", "Ziel", entries, count, &files));
    QStringList listed;
    for (const AtlsrvPosInfo& e : entries) listed.append(e.name);
    EXPECT_EQ(listed.size(), names.size() + 1) << listed.join(' ').toStdString();
    EXPECT_EQ(listed.count("Z"), 1);
    EXPECT_EQ(testsupport::readAll(target + "/Z.vt8"), before);
    // Starts with the section's own three files. Each of the 16 entries adds its position file and
    // two companions, 51 names in all.
    QStringList expectedFiles{"projekt.ini", "projekt.ini.idx", "projekt.ini.lck"};
    for (int i = 0; i < entries.size(); ++i) {
        const QString name = entries[i].name;
        EXPECT_EQ(listed.count(name), 1) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(target + '/' + files[i])) << name.toStdString();
        const QString title = entries[i].title;
        EXPECT_TRUE(title == "eins" || title == "zwei" || name == "Z") << title.toStdString();
        expectedFiles.append(files[i]);
        for (int index : {0, 1}) {
            QString companion;
            abenv_GetVEBFileName(files[i], index, companion);
            // Name and title come from the section's list, so an entry titled "eins" beside a
            // companion reading "P3 zwei" would show files of two copies mixed.
            EXPECT_EQ(testsupport::readAll(target + '/' + companion), (name + ' ' + title).toUtf8()) << name.toStdString();
            expectedFiles.append(companion);
        }
    }
    // Nothing left behind by the copy that lost.
    QStringList present = QDir(target).entryList(QDir::Files | QDir::Hidden);
    // This file may or may not be there; it is left out of the comparison.
    present.removeAll("qvanwen.ini");
    std::sort(present.begin(), present.end());
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(present, expectedFiles);
}

} // namespace

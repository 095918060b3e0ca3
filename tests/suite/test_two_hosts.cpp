// Two workstations on one group folder: a second process acts as another host through the test
// hooks (host name and boot id), this process as a third where a test says so. Every meeting of
// the two programs happens at a named point of their work (pause-at / mark-at), never by timing.
#include "platform/MessageService.h"
#include "suite/positions/LockView.h"
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"
#include "suite/projects/OpenMark.h"
#include "suite/projects/ProjectLock.h"
#include "suite/runtime/TestHooks.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using suite::ProjectLock;
using testsupport::SuiteFixture;

namespace {

// A program of another host (tests/suite/helpers/host_helper.cpp).
struct OtherHost {
    QProcess process;

    OtherHost(const QByteArray& hooks)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DOSSIER_TEST_HOOKS", QString::fromLatin1(hooks));
        process.setProcessEnvironment(env);
    }
    void start(const QStringList& args) { process.start(HOST_HELPER_PATH, args); }
    QString line()
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(30000)) return QStringLiteral("<nothing>");
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    bool end(const char* how = "release\n")
    {
        process.write(how);
        process.closeWriteChannel();
        return process.waitForFinished(30000);
    }
    ~OtherHost()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

// Waits for a point's file that the other process writes when it gets there.
bool reached(const QString& path)
{
    const QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(2);
    }
    return true;
}

class TwoHosts : public ::testing::Test {
protected:
    void SetUp() override
    {
        suite.addGroup("G");
        suite.addProject("G", "P", QvTypeCalc | QvTypeFem);
        statik = suite.path("G/P/Statik");
        fem = suite.path("G/P/FEM");
        messages = &platform::installScriptedMessages();
        // this process is the workstation "beta"
        suite::setTestHooks("host=beta,boot-id=boot-beta");
    }
    void TearDown() override
    {
        suite::setTestHooks(QByteArray());
        platform::setMessagePresenter(nullptr);
    }
    QStringList helperArgs(const QString& what, const QString& last) const { return {what, suite.root(), "G", "P", last}; }

    SuiteFixture suite;
    QString statik;
    QString fem;
    platform::ScriptedMessages* messages = nullptr;
};

} // namespace

TEST_F(TwoHosts, ALockOfTheOtherHostIsNeverTakenForStale)
{
    // alpha locks the FEM section and goes away without giving it back: on alpha that lock is
    // stale now, but from here nothing can be known about alpha's processes.
    {
        OtherHost alpha("host=alpha,boot-id=boot-alpha");
        alpha.start(helperArgs("lock", QString::number(QvTypeFem)));
        ASSERT_EQ(alpha.line(), "locked");
        ASSERT_TRUE(alpha.end("crash\n"));
    }
    ASSERT_TRUE(QFileInfo::exists(fem + "/#lock.qvs"));
    suite::LockOwner owner;
    EXPECT_EQ(ProjectLock::inspect(fem, &owner), ProjectLock::Held);
    EXPECT_EQ(owner.host, "alpha");
    EXPECT_EQ(suite::holderState(owner), suite::HolderState::Elsewhere);   // its pid is gone here too
    QString folder;
    EXPECT_EQ(qvproj_LockProject("G", "P", QvTypeFem, folder), QvLockHeld);
    EXPECT_TRUE(messages->shown.isEmpty());   // not even offered for a take-over
    EXPECT_FALSE(ProjectLock::takeOver(fem));

    QList<suite::LockEntry> locks;
    ASSERT_TRUE(suite::listLocks("G", "P", locks));
    ASSERT_EQ(locks.size(), 1);
    EXPECT_EQ(locks[0].state, suite::LockState::Elsewhere);
    EXPECT_EQ(suite::releaseRule(locks[0]), suite::ReleaseRule::AfterWarning);

    // The same workstation after a restart (another boot id) knows that lock is stale.
    suite::setTestHooks("host=alpha,boot-id=boot-alpha-2");
    EXPECT_EQ(ProjectLock::inspect(fem), ProjectLock::Stale);
    ASSERT_TRUE(suite::listLocks("G", "P", locks));
    EXPECT_EQ(locks.value(0).state, suite::LockState::Stale);
}

TEST_F(TwoHosts, AReservationOfTheOtherHostHoldsUntilItsHolderGivesItBack)
{
    ASSERT_EQ(suite::createPosition("G", "P", "A1", "T", "v8"), AtlsrvDone);
    OtherHost alpha("host=alpha,boot-id=boot-alpha");
    alpha.start(helperArgs("reserve", "A1"));
    ASSERT_EQ(alpha.line(), "0");
    AtlsrvPosRequest request{"G", "P", "A1", {}, {}, {}};
    EXPECT_EQ(atlsrv_PosRequest(AtlsrvReserve, request), AtlsrvInUse);
    EXPECT_EQ(atlsrv_PosRequest(AtlsrvRelease, request), AtlsrvInUse);   // not ours to give back
    QList<suite::LockEntry> locks;
    ASSERT_TRUE(suite::listLocks("G", "P", locks));
    ASSERT_EQ(locks.size(), 1);
    EXPECT_EQ(locks[0].kind, suite::LockKind::Position);
    EXPECT_EQ(locks[0].owner.host, "alpha");
    EXPECT_EQ(locks[0].owner.pid, alpha.process.processId());
    EXPECT_EQ(locks[0].state, suite::LockState::Elsewhere);
    EXPECT_GE(suite::lockAgeSeconds(locks[0]), 0);
    ASSERT_TRUE(alpha.end());
    EXPECT_EQ(atlsrv_PosRequest(AtlsrvReserve, request), AtlsrvDone);
    EXPECT_EQ(atlsrv_PosRequest(AtlsrvRelease, request), AtlsrvDone);
}

TEST_F(TwoHosts, TwoProgramsChangingOneSectionAtOnceLoseNoPosition)
{
    ASSERT_EQ(suite::createPosition("G", "P", "A0", "T", "v8"), AtlsrvDone);
    QTemporaryDir points;
    const QString dir = points.path();
    // alpha has read the list and stops before writing it; beta then wants to change it too.
    OtherHost alpha("host=alpha,boot-id=boot-alpha,pause-dir=" + dir.toLocal8Bit() + ",pause-at=position-list-read");
    alpha.start(helperArgs("create", "A1"));
    ASSERT_TRUE(reached(dir + "/position-list-read"));
    QList<suite::LockEntry> locks;
    ASSERT_TRUE(suite::listLocks("G", "P", locks));
    ASSERT_EQ(locks.size(), 1);   // the writer lock, held while alpha changes the list
    EXPECT_EQ(locks[0].kind, suite::LockKind::List);
    EXPECT_EQ(locks[0].owner.pid, alpha.process.processId());
    EXPECT_EQ(suite::releaseRule(locks[0]), suite::ReleaseRule::Never);
    EXPECT_FALSE(suite::releaseLock(locks[0]));

    OtherHost gamma("host=gamma,boot-id=boot-gamma,pause-dir=" + dir.toLocal8Bit() + ",mark-at=position-list-busy");
    gamma.start(helperArgs("create", "C1"));
    ASSERT_TRUE(reached(dir + "/position-list-busy"));   // gamma waits for alpha's change
    testsupport::writeAll(dir + "/position-list-read.go", QByteArray());
    EXPECT_EQ(alpha.line(), "0");
    EXPECT_EQ(gamma.line(), "0");
    ASSERT_TRUE(alpha.process.waitForFinished(30000));
    ASSERT_TRUE(gamma.process.waitForFinished(30000));

    suite::PositionStore::forgetCachedLists();
    const suite::PositionSnapshot list = suite::PositionStore(statik).read();
    ASSERT_TRUE(list);
    QStringList names;
    for (const suite::PositionRecord& r : list->records()) names.append(r.name);
    EXPECT_EQ(names, (QStringList{"A0", "A1", "C1"}));
}

TEST_F(TwoHosts, ARestoreIsRefusedWhileTheOtherHostHasTheSectionOpen)
{
    ASSERT_EQ(suite::createPosition("G", "P", "A1", "alt", "v8"), AtlsrvDone);
    const QString archive = suite.path("statik.dsp");
    testsupport::CliRun run = testsupport::runCli({"pack", "G", "P", archive, "--section", "1"}, QString(), suite.root());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(suite::createPosition("G", "P", "A2", "neu", "v8"), AtlsrvDone);
    const QByteArray before = testsupport::readAll(statik + "/projekt.ini");

    const auto restore = [&] {
        qputenv("DOSSIER_TEST_HOOKS", "host=beta,boot-id=boot-beta");
        testsupport::CliRun r = testsupport::runCli({"restore", archive, "G", "P", "--yes"}, QString(), suite.root());
        qunsetenv("DOSSIER_TEST_HOOKS");
        return r;
    };
    {
        OtherHost alpha("host=alpha,boot-id=boot-alpha");
        alpha.start(helperArgs("open", QString::number(QvTypeCalc)));
        ASSERT_EQ(alpha.line(), "open");
        run = restore();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("alpha")) << run.err.toStdString();
        EXPECT_EQ(testsupport::readAll(statik + "/projekt.ini"), before);   // nothing replaced
        ASSERT_TRUE(alpha.end("crash\n"));   // alpha goes down with the window open
    }
    // Its mark stays: from here alpha cannot be checked. The lock view lists it, and after the
    // warning it can be released; then the restore goes ahead.
    run = restore();
    EXPECT_EQ(run.exitCode, 1);
    run = testsupport::runCli({"locks", "G", "P"}, QString(), suite.root());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.lines().size(), 1);
    const QStringList columns = run.lines()[0].split('\t');
    ASSERT_EQ(columns.size(), 7);
    EXPECT_EQ(columns[0], "open");
    EXPECT_EQ(columns[3], "alpha");
    EXPECT_EQ(columns[6], "elsewhere");
    run = testsupport::runCli({"unlock", "G", "P", columns[1]}, QString(), suite.root());
    EXPECT_EQ(run.exitCode, 1);   // held elsewhere: only with --yes
    run = testsupport::runCli({"unlock", "G", "P", columns[1], "--yes"}, QString(), suite.root());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = restore();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    suite::PositionStore::forgetCachedLists();
    const suite::PositionSnapshot list = suite::PositionStore(statik).read();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 1);   // the archive's list
}

TEST_F(TwoHosts, WindowsOfThisUserOnThisHostAreToldAndMarksOfGoneProgramsDoNotCount)
{
    // A window of the same user on the same workstation does not refuse: the running program is
    // told about the replacement (the announcement of the restore). A mark that a program of this
    // host left when it ended is stale and counts for nothing.
    suite::setTestHooks(QByteArray());
    QString holder;
    {
        OtherHost here{QByteArray()};
        here.start(helperArgs("open", QString::number(QvTypeCalc)));
        ASSERT_EQ(here.line(), "open");
        EXPECT_FALSE(suite::foreignLockIn(statik, holder)) << holder.toStdString();
        ASSERT_TRUE(here.end("crash\n"));
    }
    ASSERT_EQ(suite::OpenMark::list(statik).size(), 1);
    EXPECT_FALSE(suite::foreignLockIn(statik, holder));
    // another user's window on this host is refused: no notification reaches that user
    {
        OtherHost other{QByteArray()};
        QProcessEnvironment env = other.process.processEnvironment();
        env.insert("USER", "kollege");
        other.process.setProcessEnvironment(env);
        other.start(helperArgs("open", QString::number(QvTypeCalc)));
        ASSERT_EQ(other.line(), "open");
        EXPECT_TRUE(suite::foreignLockIn(statik, holder));
        EXPECT_TRUE(holder.contains("kollege")) << holder.toStdString();
        ASSERT_TRUE(other.end());
    }
    // the next window here removes the stale mark on its way in, and its own goes with it
    suite::OpenMark mine;
    ASSERT_TRUE(mine.enter(statik));
    EXPECT_EQ(suite::OpenMark::list(statik).size(), 1);
    mine.leave();
    EXPECT_FALSE(QFileInfo::exists(statik + "/.#open"));
}

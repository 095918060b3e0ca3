// The project lock across processes: a lock held by a second real process is refused, a lock left by
// a process that is gone is recognised as stale and taken over only when the user agrees.
#include "platform/MessageService.h"
#include "suite/projects/ProjectLock.h"
#include "suite/projects/ProjectServices.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

using suite::ProjectLock;
using testsupport::SuiteFixture;

namespace {

// Checks the project lock against a real second process and against lock files written by hand.
// The lock is the file #lock.qvs in the folder of the locked section, or in the project folder
// when the project itself is locked. The helper process reports with one line that it has the
// lock, so a test goes on only when the file is in place. The helper ends on a written line or by
// a kill, which gives the released and the abandoned case. The handmade texts change host, pid,
// boot id and start value one by one to show which of them decides the state.
struct Holder {
    QProcess process;

    bool start(const QString& root, const QString& group, const QString& project, quint32 type)
    {
        process.start(LOCK_HOLDER_PATH, {root, group, project, QString::number(type)});
        if (!process.waitForStarted(10000)) return false;
        // Output may arrive in pieces, so this waits for a whole line. The 20 seconds count anew
        // for each piece, and silence or an early end of the helper gives false.
        while (!process.canReadLine())
            if (!process.waitForReadyRead(20000)) return false;
        return process.readLine().startsWith("locked ");
    }
    ~Holder()
    {
        // Reached with a running process when a test leaves early through a failed ASSERT. The
        // wait after the kill keeps the helper from outliving the test with its lock.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

QByteArray lockText(const QString& host, qint64 pid, const QString& boot, qint64 start)
{
    // Since is the same in every text, so a difference in the resulting state comes from the four
    // arguments and not from the age of the lock.
    return QStringLiteral("[Lock]\nUser=someone\nHost=%1\nPid=%2\nBoot=%3\nStart=%4\nSince=2024-01-01T10:00:00Z\n")
        .arg(host)
        .arg(pid)
        .arg(boot)
        .arg(start)
        .toUtf8();
}

} // namespace

TEST(ProjectLock, SecondProcessIsRefusedUntilReleased)
{
    SuiteFixture suite;
    suite.addGroup("G");
    suite.addProject("G", "P", QvTypeCalc | QvTypeWord);

    // Declared after the fixture and so destroyed before it: the helper has ended by the time the
    // fixture goes.
    Holder holder;
    ASSERT_TRUE(holder.start(suite.root(), "G", "P", QvTypeCalc));
    QString folder;
    EXPECT_EQ(qvproj_LockProject("G", "P", QvTypeCalc, folder), QvLockHeld);
    // A refused lock hands out no folder, so a caller cannot go on working in it by mistake.
    EXPECT_TRUE(folder.isEmpty());
    suite::LockOwner owner;
    EXPECT_EQ(ProjectLock::inspect(suite.path("G/P/Statik"), &owner), ProjectLock::Held);
    EXPECT_EQ(owner.pid, holder.process.processId());
    EXPECT_FALSE(qvproj_ReleaseProject("G", "P", QvTypeCalc));   // not ours: left alone
    EXPECT_TRUE(QFileInfo::exists(suite.path("G/P/Statik/#lock.qvs")));

    // another section of the same project is free
    EXPECT_EQ(qvproj_LockProject("G", "P", QvTypeWord, folder), QvLocked);
    EXPECT_EQ(folder, suite.path("G/P/Dokumente"));
    EXPECT_EQ(qvproj_LockProject("G", "P", QvTypeWord, folder), QvLocked);   // again: still ours
    EXPECT_TRUE(qvproj_ReleaseProject("G", "P", QvTypeWord));

    holder.process.write("release\n");
    // The helper gives the lock back on its own time; locking before it has ended could still meet
    // its file.
    ASSERT_TRUE(holder.process.waitForFinished(20000));
    EXPECT_EQ(qvproj_LockProject("G", "P", QvTypeCalc, folder), QvLocked);
    EXPECT_EQ(folder, suite.path("G/P/Statik"));
    EXPECT_TRUE(qvproj_ReleaseProject("G", "P", QvTypeCalc));
    EXPECT_FALSE(QFileInfo::exists(suite.path("G/P/Statik/#lock.qvs")));
}

TEST(ProjectLock, LockOfAProcessThatIsGoneIsStaleAndTakenOverOnlyWhenAgreed)
{
    SuiteFixture suite;
    suite.addGroup("G");
    suite.addProject("G", "P", QvTypeCalc);
    const QString lockFile = suite.path("G/P/Statik/#lock.qvs");
    {
        Holder holder;
        ASSERT_TRUE(holder.start(suite.root(), "G", "P", QvTypeCalc));
        holder.process.kill();   // dies holding the lock
        // As long as the killed process has not ended, its pid still belongs to a running program
        // and the lock would not yet count as stale.
        ASSERT_TRUE(holder.process.waitForFinished(20000));
    }
    ASSERT_TRUE(QFileInfo::exists(lockFile));
    // Kept to prove that the answer No leaves the lock file unchanged to the byte.
    const QByteArray left = testsupport::readAll(lockFile);
    EXPECT_EQ(ProjectLock::inspect(suite.path("G/P/Statik")), ProjectLock::Stale);

    platform::ScriptedMessages& messages = platform::installScriptedMessages();
    // The answer must be in place before the call, because the question is asked inside it. No
    // gives QvLockStale, which a caller can tell from the QvLockHeld of a living holder.
    messages.answer(platform::IdNo);
    QString folder;
    EXPECT_EQ(qvproj_LockProject("G", "P", QvTypeCalc, folder), QvLockStale);
    EXPECT_EQ(messages.shown.size(), 1);   // asked, not taken silently
    EXPECT_EQ(testsupport::readAll(lockFile), left);

    messages.answer(platform::IdYes);
    EXPECT_EQ(qvproj_LockProject("G", "P", QvTypeCalc, folder), QvLocked);
    EXPECT_EQ(ProjectLock::inspect(suite.path("G/P/Statik")), ProjectLock::Ours);
    EXPECT_TRUE(qvproj_ReleaseProject("G", "P", QvTypeCalc));
    // The presenter is shared by the process, so the scripted one must not stay for later tests.
    platform::setMessagePresenter(nullptr);
}

TEST(ProjectLock, HoldersThatCannotBeCheckedStayHeld)
{
    SuiteFixture suite;
    suite.addGroup("G");
    // Type 0 makes a project without sections, which the Word check at the end relies on.
    const QString folder = suite.addProject("G", "P", 0);
    const suite::LockOwner me = ProjectLock::currentOwner();
    // The pid of the two stale cases is that of this running test, so a living pid alone proves
    // nothing. With the same host and boot id but a start value 1000 higher, the lock belongs to
    // another process that had the same pid. A foreign host stays held whatever the rest says, and
    // so does content that names no holder.
    const struct {
        const char* what;
        QByteArray content;
        ProjectLock::State expected;
    } cases[] = {
        {"this process", lockText(me.host, me.pid, me.bootId, me.startTicks), ProjectLock::Ours},
        {"another machine", lockText("other-machine.example", 1, "x", 1), ProjectLock::Held},
        {"unreadable content", QByteArray("\x01\x02garbage", 9), ProjectLock::Held},
        {"empty file", QByteArray(), ProjectLock::Held},
        {"this host before a restart", lockText(me.host, me.pid, "another-boot", me.startTicks), ProjectLock::Stale},
        {"a pid used again by a newer process", lockText(me.host, me.pid, me.bootId, me.startTicks + 1000), ProjectLock::Stale},
    };
    for (const auto& c : cases) {
        testsupport::writeAll(folder + "/#lock.qvs", c.content);
        EXPECT_EQ(ProjectLock::inspect(folder), c.expected) << c.what;
        if (c.expected == ProjectLock::Held) {
            // Even a direct take-over must refuse a held lock and leave its content as it was.
            EXPECT_FALSE(ProjectLock::takeOver(folder)) << c.what;
            EXPECT_EQ(testsupport::readAll(folder + "/#lock.qvs"), c.content) << c.what;
        }
    }
    // locking needs a project and an existing section
    QString out;
    // The last case left a stale file in the project folder, which the project lock below would
    // otherwise run into.
    QFile::remove(folder + "/#lock.qvs");
    EXPECT_EQ(qvproj_LockProject("G", "P", QvTypeWord, out), QvLockFailed);
    EXPECT_EQ(qvproj_LockProject("G", "Nope", QvTypeProject, out), QvLockFailed);
    // QvTypeProject locks the project folder itself, so this works without any section.
    EXPECT_EQ(qvproj_LockProject("G", "P", QvTypeProject, out), QvLocked);
    EXPECT_EQ(out, folder);
    EXPECT_TRUE(qvproj_ReleaseProject("G", "P", QvTypeProject));
}

// The lock view of a project and of a group: every kind of lock with its holder and state, and the
// release rules (live never, stale after a question, elsewhere after the warning), each release
// removing exactly the lock that was seen and leaving a line in the log.
#include "base/Diagnostics.h"
#include "suite/positions/LockView.h"
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"
#include "suite/projects/OpenMark.h"
#include "suite/projects/ProjectLock.h"
#include "suite/runtime/TestHooks.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include <sys/wait.h>
#include <unistd.h>

using suite::LockEntry;
using suite::LockKind;
using suite::LockState;
using suite::ProjectLock;
using testsupport::SuiteFixture;

namespace {

// A pid that no process has any longer.
qint64 goneProcess()
{
    // The child leaves through _exit, so it neither runs the test program's exit handlers nor
    // flushes its copied buffers. The wait that follows is needed too: until the parent has
    // collected it, an ended child still occupies its pid.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Builds a made-up owner from the current one, so fields not set here keep realistic values. The
// age goes into since: 30 hours put it 108000 seconds back.
suite::LockOwner holder(const QString& user, const QString& host, qint64 pid, int hoursAgo)
{
    suite::LockOwner o = ProjectLock::currentOwner();
    o.user = user;
    o.host = host;
    o.pid = pid;
    o.startTicks = 1;
    o.since = QDateTime::currentDateTimeUtc().addSecs(-hoursAgo * 3600);
    return o;
}

// Puts a holder on a position as the position service records it.
void hold(const QString& section, const QString& name, const suite::LockOwner& owner)
{
    // The changed flag is set only once the record has been altered; for an unknown name the
    // callback returns early and leaves it alone.
    suite::PositionStore(section).modify([&](suite::PositionList& list, bool& changed) {
        suite::PositionRecord* r = list.find(name);
        if (!r) return int(AtlsrvNotFound);
        r->holder = suite::PositionStore::holderText(owner);
        r->user = owner.user;
        // Adds the reservation bit and keeps any other access bits the record already has.
        r->access |= AtlsrvAccessReserved;
        changed = true;
        return int(AtlsrvDone);
    });
}

// Paths are compared by their end because the suite lies in a temporary folder. The result points
// into the list, so it is valid only until the list is filled again or destroyed; without a match
// it is null.
const LockEntry* find(const QList<LockEntry>& locks, LockKind kind, const QString& pathEnd)
{
    for (const LockEntry& l : locks)
        if (l.kind == kind && l.path.endsWith(pathEnd)) return &l;
    return nullptr;
}

// Group G gets project P with three kinds of section and four positions, and a second project Q
// for the listing of a whole group. A1 is never locked, so it must not turn up in any list.
class LockView : public ::testing::Test {
protected:
    void SetUp() override
    {
        suite.addGroup("G");
        project = suite.addProject("G", "P", QvTypeCalc | QvTypeFem | QvTypeWord);
        suite.addProject("G", "Q", QvTypeCalc);
        for (const char* name : {"A1", "A2", "A3", "A4"}) ASSERT_EQ(suite::createPosition("G", "P", name, "T", "v8"), AtlsrvDone);
        statik = project + "/Statik";
    }
    // The member has the same name as the namespace. Both work side by side, because a name before
    // :: is looked up only among namespaces and types.
    SuiteFixture suite;
    QString project;
    QString statik;
};

} // namespace

TEST_F(LockView, ListsEveryKindWithItsHolderAndState)
{
    const qint64 gone = goneProcess();
    const suite::LockOwner me = ProjectLock::currentOwner();
    // Own user and own host, but a process that has ended: only on the same host can that be found
    // out, which makes the lock stale. Locks from other hosts count as elsewhere whatever their
    // pid.
    ASSERT_TRUE(ProjectLock::writeLock(project + "/FEM", holder(me.user, me.host, gone, 30)));            // stale
    ASSERT_TRUE(ProjectLock::writeLock(project + "/Dokumente", holder("petrov", "cad-07", 812, 2)));     // elsewhere
    ASSERT_EQ(ProjectLock::acquire(project), ProjectLock::Ours);                                       // live, ours
    hold(statik, "A2", holder("ivanova", "statik-02", 4711, 5));                                        // elsewhere
    hold(statik, "A3", holder(me.user, me.host, gone, 1));                                              // stale
    // a reservation bit without a holder (written by a program that keeps none): unknown holder
    suite::PositionStore(statik).modify([](suite::PositionList& list, bool& changed) {
        list.find("A4")->access = AtlsrvAccessCalculation;
        changed = true;
        return int(AtlsrvDone);
    });
    // a window open elsewhere, and one of this process, which the view leaves out
    testsupport::writeAll(statik + "/.#open/cad-07-812-1", suite::lockRecord(holder("petrov", "cad-07", 812, 1)));
    suite::OpenMark mine;
    ASSERT_TRUE(mine.enter(project + "/FEM"));

    QList<LockEntry> locks;
    QString error;
    ASSERT_TRUE(suite::listLocks("G", "P", locks, &error)) << error.toStdString();
    // One project lock, two section locks, three positions and one foreign window make seven. The
    // window entered through mine is the eighth mark on disk and is not counted.
    ASSERT_EQ(locks.size(), 7);
    // A null user or host is not compared, while an empty one must be empty in the entry. Hours of
    // -1 stand for an unknown age, as for A4, whose record names no holder and so no time.
    const struct {
        LockKind kind;
        const char* path;
        LockState state;
        const char* user;
        const char* host;
        int hours;
    } expected[] = {
        {LockKind::Project, "/P/#lock.qvs", LockState::Live, nullptr, nullptr, 0},
        {LockKind::Section, "/P/FEM/#lock.qvs", LockState::Stale, nullptr, nullptr, 30},
        {LockKind::Section, "/P/Dokumente/#lock.qvs", LockState::Elsewhere, "petrov", "cad-07", 2},
        {LockKind::Position, "/P/Statik/A2.vt8", LockState::Elsewhere, "ivanova", "statik-02", 5},
        {LockKind::Position, "/P/Statik/A3.vt8", LockState::Stale, nullptr, nullptr, 1},
        {LockKind::Position, "/P/Statik/A4.vt8", LockState::Elsewhere, "", "", -1},
        {LockKind::Open, "/P/Statik/.#open/cad-07-812-1", LockState::Elsewhere, "petrov", "cad-07", 1},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.path);
        const LockEntry* l = find(locks, e.kind, e.path);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->state, e.state);
        if (e.user) {
            EXPECT_EQ(l->owner.user, e.user);
        }
        if (e.host) {
            EXPECT_EQ(l->owner.host, e.host);
        }
        const qint64 age = suite::lockAgeSeconds(*l);
        if (e.hours < 0) {
            EXPECT_EQ(age, -1);
        } else {
            // The ages were set when the locks were written, so two minutes of slack cover the
            // time the test itself takes.
            EXPECT_NEAR(double(age), e.hours * 3600.0, 120.0);
        }
    }
    EXPECT_TRUE(find(locks, LockKind::Project, "/P/#lock.qvs")->ours);
    EXPECT_EQ(find(locks, LockKind::Position, "A2.vt8")->position, "A2");

    // The group: both projects, in folder order; private folders are no projects.
    QDir().mkpath(suite.path("G/.#copy-X-1234/Statik"));
    testsupport::writeAll(suite.path("G/.#copy-X-1234/qv_proj.ini"), "[Projekt]\n");
    // The private folder gets a project file and a lock like a real project, so only its name can
    // keep it out of the list.
    ProjectLock::writeLock(suite.path("G/.#copy-X-1234"), holder("x", "y", 1, 1));
    ProjectLock::writeLock(suite.path("G/Q/Statik"), holder("petrov", "cad-07", 9, 1));
    ASSERT_TRUE(suite::listLocks("G", QString(), locks));
    // The seven from P and the one just written in Q/Statik. The lock in the private copy would
    // make nine.
    ASSERT_EQ(locks.size(), 8);
    EXPECT_EQ(locks.last().project, "Q");
    EXPECT_TRUE(ProjectLock::release(project));

    EXPECT_FALSE(suite::listLocks("G", "Nope", locks, &error));
    EXPECT_FALSE(suite::listLocks("NoGroup", QString(), locks, &error));
}

TEST_F(LockView, ReleaseFollowsTheRulesAndRemovesOnlyWhatWasSeen)
{
    const qint64 gone = goneProcess();
    const suite::LockOwner me = ProjectLock::currentOwner();
    ASSERT_TRUE(ProjectLock::writeLock(project + "/FEM", holder(me.user, me.host, gone, 3)));
    ASSERT_TRUE(ProjectLock::writeLock(project + "/Dokumente", holder("petrov", "cad-07", 812, 2)));
    hold(statik, "A2", holder("ivanova", "statik-02", 4711, 5));
    ASSERT_EQ(ProjectLock::acquire(project), ProjectLock::Ours);
    QList<LockEntry> locks;
    ASSERT_TRUE(suite::listLocks("G", "P", locks));
    // These are copies, not pointers: the list is filled again further down, and the old entries
    // are still needed to try releasing locks that have changed since.
    const LockEntry stale = *find(locks, LockKind::Section, "/FEM/#lock.qvs");
    const LockEntry elsewhere = *find(locks, LockKind::Section, "/Dokumente/#lock.qvs");
    const LockEntry position = *find(locks, LockKind::Position, "A2.vt8");
    const LockEntry live = *find(locks, LockKind::Project, "/P/#lock.qvs");

    EXPECT_EQ(suite::releaseRule(stale), suite::ReleaseRule::AfterQuestion);
    EXPECT_EQ(suite::releaseRule(elsewhere), suite::ReleaseRule::AfterWarning);
    EXPECT_EQ(suite::releaseRule(position), suite::ReleaseRule::AfterWarning);
    EXPECT_EQ(suite::releaseRule(live), suite::ReleaseRule::Never);
    // the warning names host, user and age and says what may be lost
    const QString warning = suite::releaseText(elsewhere);
    EXPECT_TRUE(warning.contains("cad-07") && warning.contains("petrov") && warning.contains("2 ч"))
        << warning.toStdString();
    EXPECT_TRUE(warning.contains("потеряны")) << warning.toStdString();
    EXPECT_TRUE(suite::releaseText(live).contains(QString::number(me.pid)));
    QString why;
    // A live lock is refused by the release itself, not only by the rule shown to the user, and
    // its file must stay.
    EXPECT_FALSE(suite::releaseLock(live, &why));
    EXPECT_TRUE(QFileInfo::exists(project + "/#lock.qvs"));

    // Changed between the look and the release (another program took it over): left alone.
    ASSERT_TRUE(QFile::remove(project + "/Dokumente/#lock.qvs"));
    ASSERT_TRUE(ProjectLock::writeLock(project + "/Dokumente", holder("sidorov", "cad-09", 77, 0)));
    const QByteArray taken = testsupport::readAll(project + "/Dokumente/#lock.qvs");
    // The entry still names petrov on cad-07 while the file now names sidorov on cad-09. The
    // release must notice the difference and leave every byte of the new lock alone.
    EXPECT_FALSE(suite::releaseLock(elsewhere, &why));
    EXPECT_EQ(testsupport::readAll(project + "/Dokumente/#lock.qvs"), taken);
    // User, host and pid are the same as before and only the time differs, five hours ago against
    // now. That alone makes it another lock than the one seen.
    hold(statik, "A2", holder("ivanova", "statik-02", 4711, 0));   // reserved again meanwhile
    EXPECT_FALSE(suite::releaseLock(position, &why));

    // Empties the record so that the refused attempts above cannot add to the lines counted below.
    // The fresh list then supplies entries that match what is on disk.
    suite::diagnostics::clearRecorded();
    ASSERT_TRUE(suite::listLocks("G", "P", locks));
    for (const LockEntry* l : {find(locks, LockKind::Section, "/FEM/#lock.qvs"), find(locks, LockKind::Section, "/Dokumente/#lock.qvs"),
                               find(locks, LockKind::Position, "A2.vt8")}) {
        ASSERT_TRUE(l);
        EXPECT_TRUE(suite::releaseLock(*l, &why)) << why.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(project + "/FEM/#lock.qvs"));
    EXPECT_FALSE(QFileInfo::exists(project + "/Dokumente/#lock.qvs"));
    suite::PositionRecord a2;
    ASSERT_TRUE(suite::PositionStore(statik).find("A2", a2));
    EXPECT_TRUE(a2.holder.isEmpty());
    // Releasing a position clears its holder and also the reservation bit; the record itself stays
    // in the list.
    EXPECT_EQ(a2.access, 0);
    // who released what, one line each
    QStringList logged;
    for (const DiagnosticRecord& r : suite::diagnostics::recorded())
        if (r.kind == DiagnosticRecord::Info && r.text == "Lock released") logged.append(r.detail1 + " | " + r.detail2);
    ASSERT_EQ(logged.size(), 3);
    // The locks were released in the order FEM, Dokumente, A2, so index 1 is the Dokumente lock.
    // Its line must name both the user who released it and the holder who lost it.
    EXPECT_TRUE(logged[1].contains("Dokumente/#lock.qvs") && logged[1].contains(me.user + '@' + me.host)
                && logged[1].contains("sidorov@cad-09"))
        << logged[1].toStdString();
    // The releases above must not have touched this process's own project lock, so giving it back
    // still succeeds.
    EXPECT_TRUE(ProjectLock::release(project));
}

TEST_F(LockView, AListThatIsNoListShowsNoPositions)
{
    // Overwrites the position list made in SetUp with binary content that ends in something shaped
    // like a record with a holder. The length of 30 takes in the literal's closing zero byte. The
    // listing must still succeed and must not make a lock out of it.
    testsupport::writeAll(statik + "/projekt.ini", QByteArray("\x01\x02 random bytes\tA\t1\t\t3\t\tx@y:1", 30));
    QList<LockEntry> locks;
    ASSERT_TRUE(suite::listLocks("G", "P", locks));
    EXPECT_TRUE(locks.isEmpty());
}

// dossier-cli locks / unlock / path-map: the columns, the refusals and the exit codes that
// scripts rely on.
#include "suite/projects/ProjectLock.h"
#include "suite/projects/ProjectServices.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/wait.h>
#include <unistd.h>

using suite::ProjectLock;
using testsupport::CliRun;
using testsupport::runCli;

namespace {
// Runs dossier-cli against throwaway suite homes and checks the exit codes and tab-separated
// output that its lock and path-map commands give. The lock test plants lock files through
// ProjectLock, with owners that holder() derives from the current process by replacing user, host,
// pid and age; the command then reads them from disk in a process of its own. Refused and allowed
// releases follow each other on the same locks, so the steps depend on their order. The path-map
// test likewise builds on mappings that earlier runs stored, and the last test lets the demo
// command leave the locks.
suite::LockOwner holder(const QString& user, const QString& host, qint64 pid, int minutesAgo)
{
    suite::LockOwner o = ProjectLock::currentOwner();
    o.user = user;
    o.host = host;
    o.pid = pid;
    o.startTicks = 1;
    // The age is turned into a UTC time in the past: 60 minutes ago is 3600 seconds back, which
    // the age column is checked against later.
    o.since = QDateTime::currentDateTimeUtc().addSecs(-minutesAgo * 60);
    return o;
}
} // namespace

TEST(CliLocks, ListsEveryLockAndReleasesOnlyWhatTheRulesAllow)
{
    testsupport::SuiteFixture suite;
    suite.addGroup("G");
    const QString p = suite.addProject("G", "P", QvTypeCalc | QvTypeFem | QvTypeWord);
    const QString home = suite.root();
    // The child ends at once and is reaped by waitpid, so its pid belongs to no running process;
    // an unreaped child would still occupy it. _exit skips the exit handlers and buffered output
    // copied from the test program.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const suite::LockOwner me = ProjectLock::currentOwner();
    // This lock and the next two each produce another state: this host with an ended pid is stale,
    // a foreign host is elsewhere, and the one acquired by this running test is live.
    ASSERT_TRUE(ProjectLock::writeLock(p + "/FEM", holder(me.user, me.host, child, 10)));
    ASSERT_TRUE(ProjectLock::writeLock(p + "/Dokumente", holder("petrov", "cad-07", 812, 60)));
    ASSERT_EQ(ProjectLock::acquire(p), ProjectLock::Ours);   // live: this test's process

    CliRun run = runCli({"--home", home, "locks", "G"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.lines();
    // The project's own lock comes first, then Dokumente, then FEM, although FEM was written
    // first.
    ASSERT_EQ(lines.size(), 3);
    const QStringList live = lines[0].split('\t');
    // The columns are kind, lock file, user, host, pid, age in seconds and state, so index 5 is
    // the age and index 6 the state.
    ASSERT_EQ(live.size(), 7);
    EXPECT_EQ(live[0], "project");
    EXPECT_EQ(live[1], p + "/#lock.qvs");
    EXPECT_EQ(live[2], me.user);
    EXPECT_EQ(live[3], me.host);
    EXPECT_EQ(live[4], QString::number(me.pid));
    EXPECT_EQ(live[6], "live");
    const QStringList elsewhere = lines[1].split('\t');
    EXPECT_EQ(elsewhere.mid(2, 3), (QStringList{"petrov", "cad-07", "812"}));
    // The tolerance of 120 seconds absorbs the time between writing the lock and listing it.
    EXPECT_NEAR(elsewhere[5].toDouble(), 3600, 120);
    EXPECT_EQ(elsewhere[6], "elsewhere");
    const QStringList stale = lines[2].split('\t');
    EXPECT_EQ(stale[0], "section");
    EXPECT_EQ(stale[6], "stale");
    // The same locks for the project alone; the ages (AGE_S) may have moved on by a second.
    auto withoutAges = [](QStringList listed) {
        // The list was passed by value, so editing its lines through a reference leaves the
        // caller's list alone. A line without exactly seven fields keeps them all and so shows up
        // as a difference.
        for (QString& line : listed) {
            QStringList fields = line.split('\t');
            if (fields.size() == 7) fields.removeAt(5);
            line = fields.join('\t');
        }
        return listed;
    };
    EXPECT_EQ(withoutAges(runCli({"--home", home, "locks", "G", "P"}).lines()), withoutAges(lines));

    // live: refused whatever is given, with the holder on stderr
    run = runCli({"--home", home, "unlock", "G", "P", "#lock.qvs", "--yes"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString::number(me.pid))) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(p + "/#lock.qvs"));
    // stale and elsewhere: only with --yes (the path as listed, relative, or the locked folder)
    run = runCli({"--home", home, "unlock", "G", "P", "FEM/#lock.qvs"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("--yes")) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(p + "/FEM/#lock.qvs"));
    run = runCli({"--home", home, "unlock", "G", "P", "FEM", "--yes"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(p + "/FEM/#lock.qvs"));
    // The path column of the listing is handed back unchanged, so a script can feed the output of
    // locks to unlock.
    run = runCli({"--home", home, "unlock", "G", "P", elsewhere[1], "--yes"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(p + "/Dokumente/#lock.qvs"));
    // the log of the program that released them says who released what
    const QByteArray log = testsupport::readAll(qEnvironmentVariable("XDG_STATE_HOME") + "/dossier/dossier.log");
    EXPECT_TRUE(log.contains("Lock released")) << log.toStdString();
    EXPECT_TRUE(log.contains("petrov@cad-07"));

    // The Dokumente lock went in the step before, so the same folder is now refused even with
    // --yes. Names that lead to nothing give 1, missing arguments give 2.
    EXPECT_EQ(runCli({"--home", home, "unlock", "G", "P", "Dokumente", "--yes"}).exitCode, 1);   // no lock there
    EXPECT_EQ(runCli({"--home", home, "locks", "Nope"}).exitCode, 1);
    EXPECT_EQ(runCli({"--home", home, "locks", "G", "Nope"}).exitCode, 1);
    EXPECT_EQ(runCli({"--home", home, "locks"}).exitCode, 2);
    EXPECT_EQ(runCli({"--home", home, "unlock", "G", "P"}).exitCode, 2);
    // A successful release shows that the refused unlock left the lock with this process.
    EXPECT_TRUE(ProjectLock::release(p));
}

// Registers a group under a Windows path that cannot be reached until a mapping exists, then adds,
// lists and removes mappings. The runs share the stored map, so each expectation depends on the
// runs before it.
TEST(CliLocks, PathMapListAddRemoveAndTheUnreachableGroup)
{
    testsupport::SuiteFixture suite;
    const QString home = suite.root();
    const QString mounted = suite.path("mnt");
    QDir().mkpath(mounted + "/Mosty");
    testsupport::writeAll(mounted + "/Mosty/qvgruppe.ini", "[GruppeInfo]\nName=Mosty\n");
    // The old contents are read and written back with the new section at the end, so the fixture's
    // own settings stay. The doubled backslashes are single ones in the file.
    testsupport::writeAll(home + "/qv.ini", testsupport::readAll(home + "/qv.ini") + "[Gruppen]\nMosty=P:\\Projekte\\Mosty\n");

    // Listing groups still succeeds and shows the path as stored, with the complaint on stderr;
    // the commands that need the group's folder fail with 1.
    CliRun run = runCli({"--home", home, "groups"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines(), QStringList{"Mosty\tP:\\Projekte\\Mosty"});
    EXPECT_TRUE(run.err.contains("нет соответствия пути")) << run.err.toStdString();
    run = runCli({"--home", home, "locks", "Mosty"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("нет соответствия пути")) << run.err.toStdString();
    EXPECT_EQ(runCli({"--home", home, "projects", "Mosty"}).exitCode, 1);

    // No --home is given here, yet later runs with --home use the mapping.
    EXPECT_EQ(runCli({"path-map", "add", "p:/projekte", mounted}).exitCode, 0);
    EXPECT_EQ(runCli({"path-map", "add", "\\\\server\\daten", "/srv/daten"}).exitCode, 0);
    run = runCli({"path-map", "list"});
    EXPECT_EQ(run.exitCode, 0);
    // The forward slash given for the drive prefix comes back as a backslash, and the server entry
    // is listed first though it was added second.
    EXPECT_EQ(run.lines(), (QStringList{"\\\\server\\daten\t/srv/daten", "p:\\projekte\t" + mounted}));
    // P:\Projekte\Mosty matches the prefix p:\projekte despite the different case; the rest,
    // Mosty, is appended to the mounted folder.
    EXPECT_EQ(runCli({"--home", home, "groups"}).lines(), QStringList{"Mosty\t" + mounted + "/Mosty"});
    EXPECT_EQ(runCli({"--home", home, "locks", "Mosty"}).exitCode, 0);

    // A prefix with neither a drive nor a server share is refused with 1 and a message, not
    // treated as a usage error.
    run = runCli({"path-map", "add", "Projekte", "/mnt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.isEmpty());
    // Removal ignores case too. The second, identical call finds nothing left and gives 1.
    EXPECT_EQ(runCli({"path-map", "remove", "P:\\PROJEKTE"}).exitCode, 0);
    EXPECT_EQ(runCli({"path-map", "remove", "P:\\PROJEKTE"}).exitCode, 1);
    EXPECT_EQ(runCli({"path-map", "list"}).lines(), QStringList{"\\\\server\\daten\t/srv/daten"});
    EXPECT_EQ(runCli({"path-map"}).exitCode, 2);
    EXPECT_EQ(runCli({"path-map", "add", "P:\\x"}).exitCode, 2);
    EXPECT_EQ(runCli({"path-map", "remove", "\\\\server\\daten"}).exitCode, 0);
}

// The demo process has ended by the time the locks are listed, so a section lock it leaves shows
// as stale, and a position lock shows as held elsewhere.
TEST(CliLocks, TheDemoLeavesALockOfAProgramThatEnded)
{
    testsupport::SuiteFixture suite;
    const QString home = suite.root();
    ASSERT_EQ(runCli({"--home", home, "demo", "--projects", "2"}).exitCode, 0);
    CliRun run = runCli({"--home", home, "locks", "Мосты"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList states;
    // Joins kind and state of a row, such as "section stale". The checks ask only whether a pair
    // occurs, so the order and number of the rows stay open.
    for (const QString& line : run.lines()) states.append(line.section('\t', 0, 0) + ' ' + line.section('\t', 6, 6));
    EXPECT_TRUE(states.contains("section stale")) << run.out.toStdString();
    EXPECT_TRUE(states.contains("position elsewhere")) << run.out.toStdString();
}

// The lock view dialog: its list and sorting, the reading again while it is open, and the
// question that each kind of release asks.
#include "platform/MessageService.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectLock.h"
#include "suite/ui/LockDialog.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <sys/wait.h>
#include <unistd.h>

using suite::ProjectLock;
using suite::ui::LockDialog;

namespace {

// Starts from this process's own owner record, so fields not set here keep real values. The age is
// turned into a start time: 90 minutes become 5400 seconds before now, in UTC.
suite::LockOwner holder(const QString& user, const QString& host, qint64 pid, int minutesAgo)
{
    suite::LockOwner o = ProjectLock::currentOwner();
    o.user = user;
    o.host = host;
    o.pid = pid;
    o.startTicks = 1;
    o.since = QDateTime::currentDateTimeUtc().addSecs(-minutesAgo * 60);
    return o;
}

// Gives the pid of a process that has already ended. waitpid() matters here: until the child is
// reaped it stays in the process table and its pid would still look alive.
qint64 goneProcess()
{
    const pid_t child = ::fork();
    // _exit() ends the child without running the exit handlers or flushing the buffers it copied
    // from the test program.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Returns the first row whose lock path has this ending, or -1. The ending must be long enough to
// be unique: "FEM/#lock.qvs" fits a lock of either project once the whole group is listed,
// "Q/FEM/#lock.qvs" only one.
int rowOf(const LockDialog& dialog, const QString& pathEnd)
{
    for (int r = 0; r < dialog.list()->topLevelItemCount(); ++r)
        if (dialog.lockAt(r) && dialog.lockAt(r)->path.endsWith(pathEnd)) return r;
    return -1;
}

// The row must exist, since topLevelItem() gives null for -1 and the item is used directly.
void select(LockDialog& dialog, int row)
{
    QTreeWidgetItem* item = dialog.list()->topLevelItem(row);
    dialog.list()->setCurrentItem(item);
    item->setSelected(true);
}

// Each test starts with four locks: in project P one left by an ended process, one from another
// host and one held by this process, and in project Q one from a third host. The counts in the
// tests build on this.
class LockDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        suite.addGroup("G");
        project = suite.addProject("G", "P", QvTypeCalc | QvTypeFem | QvTypeWord);
        suite.addProject("G", "Q", QvTypeFem);
        messages = &platform::installScriptedMessages();
        const suite::LockOwner me = ProjectLock::currentOwner();
        // Own user and host but the pid of an ended process: this is the lock the tests expect to
        // be Stale.
        ASSERT_TRUE(ProjectLock::writeLock(project + "/FEM", holder(me.user, me.host, goneProcess(), 90)));
        ASSERT_TRUE(ProjectLock::writeLock(project + "/Dokumente", holder("petrov", "cad-07", 812, 200)));
        // Taken with acquire() instead of being written by hand, so this process really holds it
        // and TearDown has to release it.
        ASSERT_EQ(ProjectLock::acquire(project), ProjectLock::Ours);
        ASSERT_TRUE(ProjectLock::writeLock(suite.path("G/Q/FEM"), holder("sidorov", "cad-09", 77, 5)));
    }
    void TearDown() override
    {
        ProjectLock::release(project);
        platform::setMessagePresenter(nullptr);
    }
    testsupport::SuiteFixture suite;
    QString project;
    platform::ScriptedMessages* messages = nullptr;
};

} // namespace

TEST_F(LockDialogTest, ListsTheProjectOrTheGroupSortedByAnyColumnAndReadsAgainWhileOpen)
{
    // Only P's three locks are expected here; the one in Q appears when the whole group is asked
    // for.
    LockDialog dialog("G", "P");
    dialog.refreshNow();
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 3);
    // the oldest first: sorted by age
    EXPECT_TRUE(dialog.lockAt(0)->path.endsWith("Dokumente/#lock.qvs"));
    EXPECT_TRUE(dialog.lockAt(2)->path.endsWith("P/#lock.qvs"));
    const QTreeWidgetItem* stale = dialog.list()->topLevelItem(rowOf(dialog, "FEM/#lock.qvs"));
    EXPECT_EQ(stale->text(LockDialog::ColState), LockDialog::stateText(suite::LockState::Stale, false));
    EXPECT_EQ(stale->text(LockDialog::ColAge), "1 ч 30 мин");
    EXPECT_EQ(dialog.list()->topLevelItem(rowOf(dialog, "P/#lock.qvs"))->text(LockDialog::ColState), "работает (эта программа)");
    dialog.list()->sortByColumn(LockDialog::ColUser, Qt::AscendingOrder);
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(LockDialog::ColUser), "petrov");
    // Ascending age turns the opening order round: the lock just acquired comes before those of 90
    // and 200 minutes.
    dialog.list()->sortByColumn(LockDialog::ColAge, Qt::AscendingOrder);
    EXPECT_TRUE(dialog.lockAt(0)->path.endsWith("P/#lock.qvs"));

    // a lock taken while the dialog is open shows up with the next reading, the selection stays
    select(dialog, rowOf(dialog, "Dokumente/#lock.qvs"));
    ASSERT_TRUE(ProjectLock::writeLock(project + "/Statik", holder("ivanova", "statik-02", 4711, 1)));
    // wait() runs the event loop until the signal comes. refreshNow() is deliberately absent, so
    // the new row can only come from the dialog's own repeated reading.
    QSignalSpy refreshed(&dialog, &LockDialog::refreshed);
    ASSERT_TRUE(refreshed.wait(20000));
    EXPECT_EQ(dialog.list()->topLevelItemCount(), 4);
    ASSERT_TRUE(dialog.list()->currentItem());
    // The row is looked up again from the current item, because a new lock may have moved the
    // others.
    EXPECT_TRUE(dialog.lockAt(dialog.list()->indexOfTopLevelItem(dialog.list()->currentItem()))->path.endsWith("Dokumente/#lock.qvs"));

    dialog.wholeGroupBox()->setChecked(true);
    dialog.refreshNow();
    // P's four locks, including the one just written, and the one in Q.
    EXPECT_EQ(dialog.list()->topLevelItemCount(), 5);
    EXPECT_GE(rowOf(dialog, "Q/FEM/#lock.qvs"), 0);
}

// Goes through the live, the stale and the foreign lock on one dialog. The order counts: each
// release removes a file, and the last check expects only the live lock to remain.
TEST_F(LockDialogTest, EachReleaseAsksAsItsRuleSaysAndALiveLockIsNeverReleased)
{
    LockDialog dialog("G", "P");
    dialog.refreshNow();

    // live: no question, the button is off and the line under the list says who holds it
    select(dialog, rowOf(dialog, "P/#lock.qvs"));
    EXPECT_FALSE(dialog.releaseButton()->isEnabled());
    EXPECT_TRUE(dialog.detailLabel()->text().contains(QString::number(ProjectLock::currentOwner().pid)));
    // Called directly, past the disabled button, so the method itself has to refuse a live lock.
    dialog.releaseSelected();
    EXPECT_TRUE(QFileInfo::exists(project + "/#lock.qvs"));

    // stale: one question; No keeps it, Yes releases it
    select(dialog, rowOf(dialog, "FEM/#lock.qvs"));
    EXPECT_TRUE(dialog.releaseButton()->isEnabled());
    messages->shown.clear();
    // The answer must be set beforehand, because the question is asked and answered inside
    // releaseSelected().
    messages->answer(platform::IdNo);
    dialog.releaseSelected();
    ASSERT_EQ(messages->shownIds(), QList<int>{61820});
    EXPECT_EQ(messages->shown[0].defaultButton, platform::IdNo);
    EXPECT_TRUE(QFileInfo::exists(project + "/FEM/#lock.qvs"));
    messages->answer(platform::IdYes);
    dialog.releaseSelected();
    dialog.refreshNow();
    EXPECT_FALSE(QFileInfo::exists(project + "/FEM/#lock.qvs"));
    EXPECT_EQ(rowOf(dialog, "FEM/#lock.qvs"), -1);
    // no other lock is chosen in its place
    EXPECT_TRUE(dialog.list()->selectedItems().isEmpty());
    EXPECT_FALSE(dialog.releaseButton()->isEnabled());

    // elsewhere: the warning names host, user and age and what may be lost
    select(dialog, rowOf(dialog, "Dokumente/#lock.qvs"));
    // Drops the earlier questions, so that shownIds() and shown[0] speak of this release alone.
    messages->shown.clear();
    messages->answer(platform::IdYes);
    dialog.releaseSelected();
    ASSERT_EQ(messages->shownIds(), QList<int>{61821});
    const QString warning = messages->shown[0].text;
    // The lock was written as 200 minutes old, which the text must give as 3 hours 20 minutes.
    EXPECT_TRUE(warning.contains("cad-07") && warning.contains("petrov") && warning.contains("3 ч 20 мин") && warning.contains("потеряны"))
        << warning.toStdString();
    EXPECT_EQ(messages->shown[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_FALSE(QFileInfo::exists(project + "/Dokumente/#lock.qvs"));
    dialog.refreshNow();
    EXPECT_EQ(dialog.list()->topLevelItemCount(), 1);
}

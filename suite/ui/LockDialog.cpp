/*
 * Shows the locks that listLocks() finds in a table and releases the selected one after a
 * question. startRefresh() hands the reading to a worker thread, the watcher's finished signal
 * brings the result back to the dialog's thread, and showLocks() merges it into the existing rows.
 * Rows and m_locks belong together: a row carries the index of its entry, so the two have to be
 * renewed or cleared in one go. updateDetail() and releaseSelected() both go from the selected row
 * through lockAt() to the entry and let releaseRule() decide what may be done with it.
 */
#include "suite/ui/LockDialog.h"

#include "platform/HelpService.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace suite::ui {
namespace {

constexpr int kRefreshMs = 2000;
constexpr int kLockRole = Qt::UserRole;       // index into the dialog's locks
constexpr int kSortRole = Qt::UserRole + 1;   // what a column sorts by when its text does not

// Numbers and times sort as numbers, texts without case.
class LockItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares as numbers only when both cells carry kSortRole, otherwise by the shown text.
    // Process 900 thus comes before 12000 in ascending order, while as text "12000" would come
    // before "900".
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(column, kSortRole);
        const QVariant b = other.data(column, kSortRole);
        if (a.isValid() && b.isValid()) return a.toLongLong() < b.toLongLong();
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

// Identifies a lock across two readings, since its index may differ from one to the next. The kind
// is part of the key so that locks of different kinds on one path keep separate rows.
QString keyOf(const LockEntry& l) { return lockKindName(l.kind) + '\t' + l.path; }

// The readings run here, never in the global pool: a reading that hangs on a dead file server
// must keep neither the dialog's closing nor the program's exit waiting. Never destroyed.
QThreadPool* readingPool()
{
    // The pool is left undestroyed because the destructor of QThreadPool waits for its threads. A
    // dialog has at most one reading under way, so the four threads are used up only when readings
    // of several dialogs, closed ones included, hang at once; further readings then wait in the
    // queue.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(4);
        return p;
    }();
    return pool;
}

} // namespace

// The flag for this program changes the text of a live lock only. A value outside the enumerators
// falls past the switch and gives an empty text, as in kindText().
QString LockDialog::stateText(LockState state, bool ours)
{
    switch (state) {
    case LockState::Live: return ours ? QCoreApplication::translate("LockDialog", "работает (эта программа)") : QCoreApplication::translate("LockDialog", "работает");
    case LockState::Stale: return QCoreApplication::translate("LockDialog", "осталась (процесс завершён)");
    case LockState::Elsewhere: return QCoreApplication::translate("LockDialog", "на другом компьютере");
    }
    return {};
}

QString LockDialog::kindText(LockKind kind)
{
    switch (kind) {
    case LockKind::Project: return QCoreApplication::translate("LockDialog", "проект");
    case LockKind::Section: return QCoreApplication::translate("LockDialog", "раздел");
    case LockKind::List: return QCoreApplication::translate("LockDialog", "запись списка позиций");
    case LockKind::Position: return QCoreApplication::translate("LockDialog", "позиция");
    case LockKind::Open: return QCoreApplication::translate("LockDialog", "открыт в окне");
    }
    return {};
}

LockDialog::LockDialog(const QString& group, const QString& project, QWidget* parent)
    : QDialog(parent), m_group(group), m_project(project)
{
    setWindowTitle(QCoreApplication::translate("LockDialog", "Блокировки"));
    platform::setHelpPage(this, platform::help::kLocks);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_scope = new QLabel(this);
    m_scope->setObjectName("scope");
    top->addWidget(m_scope, 1);
    m_wholeGroup = new QCheckBox(QCoreApplication::translate("LockDialog", "Все проекты группы"), this);
    m_wholeGroup->setObjectName("wholeGroup");
    // Without a project there is nothing to narrow the list to, so the box is ticked and locked.
    // This happens before toggled is connected and therefore starts no reading.
    m_wholeGroup->setChecked(project.isEmpty());
    m_wholeGroup->setEnabled(!project.isEmpty());
    top->addWidget(m_wholeGroup);
    layout->addLayout(top);

    m_list = new QTreeWidget(this);
    m_list->setObjectName("locks");
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({QCoreApplication::translate("LockDialog", "Что"), QCoreApplication::translate("LockDialog", "Вид"), QCoreApplication::translate("LockDialog", "Пользователь"),
                             QCoreApplication::translate("LockDialog", "Компьютер"), QCoreApplication::translate("LockDialog", "Процесс"), QCoreApplication::translate("LockDialog", "Начало"),
                             QCoreApplication::translate("LockDialog", "Возраст"), QCoreApplication::translate("LockDialog", "Состояние")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(true);
    // Starts with the oldest lock on top. A negative age, shown as an empty cell, sorts below all
    // known ages in this order.
    m_list->sortByColumn(ColAge, Qt::DescendingOrder);
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);

    m_detail = new QLabel(this);
    m_detail->setObjectName("detail");
    m_detail->setWordWrap(true);
    // Room for three lines from the start, so that short and longer texts in turn do not make the
    // list above jump.
    m_detail->setMinimumHeight(3 * fontMetrics().lineSpacing());
    m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_detail);

    auto* buttons = new QDialogButtonBox(this);
    m_release = buttons->addButton(QCoreApplication::translate("LockDialog", "Снять блокировку..."), QDialogButtonBox::ActionRole);
    m_release->setObjectName("release");
    auto* refresh = buttons->addButton(QCoreApplication::translate("LockDialog", "Обновить"), QDialogButtonBox::ActionRole);
    auto* close = buttons->addButton(QCoreApplication::translate("LockDialog", "Закрыть"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(m_release, &QPushButton::clicked, this, &LockDialog::releaseSelected);
    connect(refresh, &QPushButton::clicked, this, &LockDialog::startRefresh);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &LockDialog::updateDetail);
    // The rows go together with m_locks, because their index data would otherwise point into an
    // emptied list. The old scope's rows are also not left standing while the new reading runs.
    connect(m_wholeGroup, &QCheckBox::toggled, this, [this] {
        m_list->clear();
        m_locks.clear();
        startRefresh();
    });
    connect(&m_reading, &QFutureWatcher<Reading>::finished, this, [this] {
        const Reading r = m_reading.result();
        showLocks(r.locks, r.error);
        // The flag is cleared before the restart, so however many requests came in during the
        // reading, they lead to one further reading.
        if (std::exchange(m_again, false)) startRefresh();
    });

    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &LockDialog::startRefresh);
    m_timer->start();
    resize(1200, 460);
    // The first reading starts at once instead of after the first timer interval. It runs in the
    // worker, so the dialog can appear with a list that is still empty.
    startRefresh();
}

// The handler of the finished signal uses the list and labels, so it is cut off before the members
// go. The worker may outlive the dialog because its function holds copies of the names and no
// pointer to the dialog.
LockDialog::~LockDialog()
{
    m_timer->stop();
    // a reading still under way ends on its own; its result is dropped with the watcher
    m_reading.disconnect(this);
}

void LockDialog::startRefresh()
{
    // Readings of one dialog never overlap. When a reading takes 10 seconds, the timer asks about
    // five times meanwhile, but only m_again is set.
    if (m_reading.isRunning()) {
        m_again = true;
        return;
    }
    const QString group = m_group;
    const QString project = m_wholeGroup->isChecked() ? QString() : m_project;
    // Written anew at each start, which also removes the error or the "no locks" remark that
    // showLocks() appended to the previous text.
    m_scope->setText(project.isEmpty() ? QCoreApplication::translate("LockDialog", "Группа %1").arg(group)
                                       : QCoreApplication::translate("LockDialog", "Проект %1 (%2)").arg(project, group));
    // Group and project are captured by value, as the worker must not touch widgets or members of
    // the dialog. Locks and error text travel back together in one Reading.
    m_reading.setFuture(QtConcurrent::run(readingPool(), [group, project] {
        Reading r;
        listLocks(group, project, r.locks, &r.error);
        return r;
    }));
}

void LockDialog::refreshNow()
{
    // The finished notice of the awaited reading is still queued as an event at this point.
    // Delivering it now lets the older result be shown first, so it cannot arrive later and
    // replace the fresh one.
    m_reading.waitForFinished();
    QCoreApplication::sendPostedEvents(&m_reading);
    m_again = false;
    Reading r;
    listLocks(m_group, m_wholeGroup->isChecked() ? QString() : m_project, r.locks, &r.error);
    showLocks(r.locks, r.error);
}

// The row is a position in the current sort order, not an index into m_locks: after sorting, row 0
// may carry index 5. The pointer is valid only until m_locks is next replaced or cleared; a row
// without a matching entry gives null.
const LockEntry* LockDialog::lockAt(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item) return nullptr;
    const int index = item->data(ColWhat, kLockRole).toInt();
    return index >= 0 && index < m_locks.size() ? &m_locks[index] : nullptr;
}

void LockDialog::showLocks(const QList<LockEntry>& locks, const QString& error)
{
    // The same lines stay selected and in their sort order; only what changed is rewritten.
    QString selected;
    // The key has to be taken while m_locks still holds the previous reading, to which the row's
    // index refers. The same applies to the map of old rows below.
    if (const QTreeWidgetItem* item = m_list->currentItem(); item && item->isSelected())
        selected = keyOf(m_locks.value(item->data(ColWhat, kLockRole).toInt()));
    // With sorting on, each changed cell could move its row while the loops are still walking and
    // filling the list.
    m_list->setSortingEnabled(false);
    QHash<QString, QTreeWidgetItem*> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        rows.insert(keyOf(m_locks.value(item->data(ColWhat, kLockRole).toInt())), item);
    }
    m_locks = locks;
    QSet<QTreeWidgetItem*> kept;
    QTreeWidgetItem* stillSelected = nullptr;
    for (int i = 0; i < m_locks.size(); ++i) {
        const LockEntry& l = m_locks[i];
        QTreeWidgetItem* item = rows.value(keyOf(l));
        // A lock not seen before gets a LockItem, since a plain item would sort its numbers as
        // text. The constructor adds it to the tree, which then owns it.
        if (!item) item = new LockItem(m_list);
        kept.insert(item);
        const qint64 age = lockAgeSeconds(l);
        // Reused rows need the new index as well: when an earlier lock disappears, the entries
        // after it move up by one.
        item->setData(ColWhat, kLockRole, i);
        item->setText(ColWhat, lockSubject(l));
        item->setToolTip(ColWhat, l.path);
        item->setText(ColKind, kindText(l.kind));
        item->setText(ColUser, l.owner.user.isEmpty() ? QStringLiteral("?") : l.owner.user);
        item->setText(ColHost, l.owner.host.isEmpty() ? QStringLiteral("?") : l.owner.host);
        item->setText(ColProcess, l.owner.pid > 0 ? QString::number(l.owner.pid) : QStringLiteral("?"));
        // The raw number is stored even where the cell shows "?" or nothing, so the column still
        // sorts by number throughout. An invalid start time counts as 0 and sorts before the real
        // dates in ascending order.
        item->setData(ColProcess, kSortRole, l.owner.pid);
        item->setText(ColSince, l.owner.since.isValid() ? l.owner.since.toLocalTime().toString("dd.MM.yyyy HH:mm") : QString());
        item->setData(ColSince, kSortRole, l.owner.since.isValid() ? l.owner.since.toSecsSinceEpoch() : 0);
        item->setText(ColAge, age >= 0 ? lockAgeText(age) : QString());
        item->setData(ColAge, kSortRole, age);
        item->setText(ColState, stateText(l.state, l.ours));
        const QColor tone = l.state == LockState::Stale ? QColor(0xb0, 0x50, 0x00)
                            : l.state == LockState::Live ? QColor(0x1e, 0x6e, 0x1e)
                                                         : m_list->palette().color(QPalette::Text);
        item->setForeground(ColState, tone);
        if (!selected.isEmpty() && keyOf(l) == selected) stillSelected = item;
    }
    // These rows belong to locks missing from the new reading. Deleting a tree item also takes it
    // out of the tree.
    for (QTreeWidgetItem* item : std::as_const(rows))
        if (!kept.contains(item)) delete item;
    // Switching sorting back on sorts once by the column and direction the user had chosen.
    m_list->setSortingEnabled(true);
    // A lock that went takes its selection along: no other line is chosen in its place.
    m_list->clearSelection();
    m_list->setCurrentItem(stillSelected);
    if (stillSelected) stillSelected->setSelected(true);
    // The state column is left out because the last section stretches over the remaining width.
    for (int c = 0; c < ColState; ++c) m_list->resizeColumnToContents(c);
    if (!error.isEmpty()) m_scope->setText(m_scope->text() + QStringLiteral(": ") + error);
    else if (m_locks.isEmpty()) m_scope->setText(m_scope->text() + QCoreApplication::translate("LockDialog", ": блокировок нет"));
    updateDetail();
    Q_EMIT refreshed();
}

void LockDialog::updateDetail()
{
    // The current item can be unselected, for instance after the selection was cleared, and then
    // counts as no choice.
    const QTreeWidgetItem* item = m_list->currentItem();
    const LockEntry* lock = item && item->isSelected() ? lockAt(m_list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item))) : nullptr;
    m_release->setEnabled(lock && releaseRule(*lock) != ReleaseRule::Never);
    if (!lock) {
        m_detail->setText(QCoreApplication::translate("LockDialog", "Выберите блокировку в списке."));
        return;
    }
    if (releaseRule(*lock) == ReleaseRule::Never) {
        m_detail->setText(releaseText(*lock));
        return;
    }
    // Both places are filled by one arg() call, so a "%2" occurring in the path is not taken for a
    // placeholder.
    m_detail->setText(QStringLiteral("%1\n%2").arg(lock->path, lock->state == LockState::Stale
                                                                   ? QCoreApplication::translate("LockDialog", "Процесс, который её поставил, завершён: блокировку можно снять.")
                                                                   : QCoreApplication::translate("LockDialog", "Держит программа на компьютере %1: снять можно только после предупреждения.").arg(lock->owner.host.isEmpty() ? QStringLiteral("?") : lock->owner.host)));
}

void LockDialog::releaseSelected()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected()) return;
    const LockEntry* current = lockAt(m_list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)));
    if (!current) return;
    const LockEntry lock = *current;   // the list may be read again while the question is open
    // The rule is determined from the copy, so the question, its icon and the release below all
    // refer to the same lock. The Never case is checked here too, since this method is public and
    // can be called without the button.
    const ReleaseRule rule = releaseRule(lock);
    if (rule == ReleaseRule::Never) {
        platform::ShowMessageText(0, releaseText(lock), platform::MsgButtons::Ok, platform::MsgIcon::Information);
        return;
    }
    platform::MessageRequest question;
    question.id = rule == ReleaseRule::AfterWarning ? 61821 : 61820;
    question.text = releaseText(lock);
    question.caption = QCoreApplication::translate("LockDialog", "Блокировки");
    question.buttons = platform::MsgButtons::YesNo;
    question.icon = rule == ReleaseRule::AfterWarning ? platform::MsgIcon::Exclamation : platform::MsgIcon::Question;
    // Pressing Enter without reading keeps the lock.
    question.defaultButton = platform::IdNo;
    // The list stays as the user saw it while the question is open.
    m_timer->stop();
    const int answer = platform::ShowRequest(question);
    // Restarted before the answer is looked at, because the early return for a refusal would
    // otherwise leave the list without further readings.
    m_timer->start();
    if (answer != platform::IdYes) return;
    QString error;
    if (!releaseLock(lock, &error))
        platform::ShowMessageText(0, QCoreApplication::translate("LockDialog", "Блокировка не снята: %1.").arg(error), platform::MsgButtons::Ok,
                                  platform::MsgIcon::Stop);
    // Read again after a failure as well, as the lock may have changed or gone in the meantime.
    startRefresh();
}

void installQtLockDialog()
{
    // The dialog lives on the stack for the duration of exec(). A parent that is not a widget
    // becomes null, and the dialog then opens without a parent window.
    setLockViewBackend([](QObject* parent, const QString& group, const QString& project) {
        LockDialog dialog(group, project, qobject_cast<QWidget*>(parent));
        dialog.exec();
    });
}

} // namespace suite::ui

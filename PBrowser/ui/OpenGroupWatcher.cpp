/*
 * Keeps the rows of opened groups in step with their folders. Changes in the tree lead to sync,
 * which compares the open groups with m_open and adjusts what is watched or polled. A folder event
 * or a poll tick fills m_due, and listDue passes its folders to list, which reads them in a pool
 * thread and merges the result in this object's own thread. The worker gets only a copy of the
 * request, so the sets and the tree need no lock.
 */
#include "PBrowser/ui/OpenGroupWatcher.h"

#include "suite/runtime/FileIO.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/vfs.h>

namespace {
// The pool in which the groups are listed again: never destroyed, so that a listing of a dead
// server holds neither a dialog's closing nor the program's end.
QThreadPool& relistPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // Up to four listings can hang at the same time; further ones wait in the pool's queue.
        p->setMaxThreadCount(4);
        return p;
    }();
    return *pool;
}
} // namespace

COpenGroupWatcher::COpenGroupWatcher(ProjectTree* tree, QWidget* window) : QObject(window), m_tree(tree), m_window(window)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(300);
    m_poll.setInterval(5000);
    connect(&m_delay, &QTimer::timeout, this, &COpenGroupWatcher::listDue);
    connect(&m_poll, &QTimer::timeout, this, &COpenGroupWatcher::pollNow);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &COpenGroupWatcher::folderChanged);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(tree, signal, this, &COpenGroupWatcher::scheduleSync);
    connect(tree, &QAbstractItemModel::dataChanged, this, &COpenGroupWatcher::scheduleSync);
    connect(tree, &QAbstractItemModel::modelReset, this, &COpenGroupWatcher::scheduleSync);
}

bool COpenGroupWatcher::isNetworkFolder(const QString& folder)
{
    struct statfs fs {};
    if (::statfs(fio_encodeName(folder).constData(), &fs) != 0) return true;   // cannot tell: look again
    // Where f_type is a signed 32 bit number, a value such as 0xFF534D42 is negative; the cast
    // makes it match its case label.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:       // NFS
    case 0x517BUL:       // SMB
    case 0xFF534D42UL:   // CIFS
    case 0xFE534D42UL:   // SMB2
    case 0x65735546UL:   // FUSE (sshfs, ...)
    case 0x01021997UL:   // 9P
    case 0x00C36400UL:   // Ceph
    case 0x5346414FUL:   // AFS
    case 0x73757245UL:   // Coda
        return true;
    default:
        return false;
    }
}

void COpenGroupWatcher::scheduleSync()
{
    // One action in the tree can emit several signals. The flag folds them into a single sync, run
    // from the event loop once the model has finished its change.
    if (m_syncPending) return;
    m_syncPending = true;
    QTimer::singleShot(0, this, [this] {
        m_syncPending = false;
        sync();
    });
}

// The open group nodes now: their folders are watched (or polled), the others no longer.
void COpenGroupWatcher::sync()
{
    QHash<QString, int> open;
    for (int r = 0; r < m_tree->rowCount(); ++r) {
        const BrowseItem* node = m_tree->item(r);
        if (node->m_bOpened && node->m_nKind == BrowseItem::KindGroup && node->m_szUnreachable.isEmpty()
            && !node->m_szPath.isEmpty())
            open.insert(node->m_szPath, node->m_nLevel);
    }
    // Folders no longer open. Taking them out of m_due cancels a listing that has not begun;
    // m_running is left alone, because a running listing removes its own entry when it finishes.
    for (auto it = m_open.constBegin(); it != m_open.constEnd(); ++it) {
        if (open.contains(it.key())) continue;
        m_watcher.removePath(it.key());
        m_polled.remove(it.key());
        m_due.remove(it.key());
    }
    for (auto it = open.constBegin(); it != open.constEnd(); ++it) {
        if (m_open.contains(it.key())) continue;
        // addPath stands last because it has the side effect: the tests before it keep a folder
        // from being watched at all. A network folder that accepts the watch is polled as well, so
        // it can be in both sets.
        const bool watched = !m_pollOnly && fio_isExactName(it.key()) && m_watcher.addPath(it.key());
        if (!watched || isNetworkFolder(it.key())) m_polled.insert(it.key());
    }
    // Replaced as a whole, so that a folder that stayed open also gets its present level.
    m_open = open;
    if (m_polled.isEmpty()) m_poll.stop();
    else if (!m_poll.isActive()) m_poll.start();
}

void COpenGroupWatcher::folderChanged(const QString& folder)
{
    if (!m_open.contains(folder)) return;
    m_due.insert(folder);
    // start() restarts a running timer: with 300 ms, events at 0, 200 and 400 ms give one listing
    // at 700 ms.
    m_delay.start();   // a burst of changes (a copy arriving) is listed once, after it
}

void COpenGroupWatcher::pollNow()
{
    if (!m_window || !m_window->isVisible()) return;
    for (const QString& folder : std::as_const(m_polled)) m_due.insert(folder);
    listDue();
}

void COpenGroupWatcher::listDue()
{
    const QSet<QString> due = std::exchange(m_due, {});
    for (const QString& folder : due)
        if (m_open.contains(folder)) list(folder, m_open.value(folder));
}

void COpenGroupWatcher::list(const QString& folder, int level)
{
    if (m_running.contains(folder)) {
        m_again.insert(folder);
        return;
    }
    // Rows may have moved since the last sync, so the node is searched for again by folder and
    // level.
    int row = -1;
    for (int r = 0; r < m_tree->rowCount() && row < 0; ++r) {
        const BrowseItem* node = m_tree->item(r);
        if (node->m_bOpened && node->m_nLevel == level && node->m_szPath == folder) row = r;
    }
    const ProjectTree::ListingRequest request = m_tree->relistRequest(row);
    // Returning before m_running is marked matters: an entry without a running listing would block
    // this folder for good.
    if (request.path.isEmpty()) return;
    m_running.insert(folder);
    auto* watcher = new QFutureWatcher<ProjectTree::Listing>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, folder, level] {
        watcher->deleteLater();
        // Removed before the repeated call below, which would otherwise only put the folder back
        // into m_again. However many changes came during the run, one further listing covers them.
        m_running.remove(folder);
        if (m_tree->mergeListing(folder, level, watcher->result())) Q_EMIT merged(folder);
        if (m_again.remove(folder)) list(folder, level);
    });
    watcher->setFuture(QtConcurrent::run(&relistPool(), [request] { return ProjectTree::listChildren(request); }));
}

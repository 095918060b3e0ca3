#pragma once
// Live listings of the browser's open groups: when another workstation creates, renames or
// deletes a project in a group that the browser shows opened, the rows follow without the user
// closing and opening the group. The group folders are watched (inotify through
// QFileSystemWatcher); a change is taken after a pause of 300 ms, the folder is listed again in a
// worker and the listing merged into the tree (ProjectTree::mergeListing: selection and focus stay
// on the rows that stay). Folders on network file systems, which report no changes made by other
// machines, and folders that cannot be watched are listed again every 5 s while the window is
// visible. A listing that does not come back (a dead server) holds no window and is not started a
// second time while it runs.
#include "PBrowser/ProjectTree.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

class QWidget;

class COpenGroupWatcher : public QObject {
    Q_OBJECT
public:
    COpenGroupWatcher(ProjectTree* tree, QWidget* window);

    void setDelay(int milliseconds) { m_delay.setInterval(milliseconds); }
    void setPollInterval(int milliseconds) { m_poll.setInterval(milliseconds); }
    // Every open group is polled and none watched (tests; a site whose file server gives no events
    // even for a local mount). Takes effect for the groups opened afterwards.
    void setPollOnly(bool on) { m_pollOnly = on; }
    // The open groups' folders now watched, and those that are polled (tests).
    QStringList watched() const { return m_watcher.directories(); }
    QStringList polled() const { return QStringList(m_polled.begin(), m_polled.end()); }
    bool listing() const { return !m_running.isEmpty(); }
    // Whether the file system of folder reports no changes that other machines make.
    static bool isNetworkFolder(const QString& folder);

Q_SIGNALS:
    // A group's listing was merged into the tree.
    void merged(const QString& folder);

private:
    void scheduleSync();
    void sync();
    void folderChanged(const QString& folder);
    void listDue();
    void list(const QString& folder, int level);
    void pollNow();

    ProjectTree* m_tree;
    QWidget* m_window;
    QFileSystemWatcher m_watcher;
    QTimer m_delay;
    QTimer m_poll;
    bool m_syncPending = false;
    bool m_pollOnly = false;
    QHash<QString, int> m_open;   // folder -> level of its opened group node
    QSet<QString> m_polled;
    QSet<QString> m_due;
    QSet<QString> m_running;
    QSet<QString> m_again;        // changed again while its listing ran
};

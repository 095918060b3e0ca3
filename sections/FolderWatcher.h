#pragma once
// Watches one folder for files that appear, disappear, are renamed or change their size or time,
// and tells a target about it on the UI thread. Sections that show a folder's files (documents,
// profile drawings) use it to refresh their list without F5.
//
// - Local folders: QFileSystemWatcher (inotify) on the calling thread. Its signals are gathered:
//   a change is looked at 250 ms after the last signal, and at most 1 s after the first one while
//   signals keep coming.
// - Network mounts (inotify sees no change made by another machine), or a folder whose watch
//   cannot be added (the inotify watch limit): the folder is looked at every 3 s.
// - Looking at the folder means reading its listing signature (name, size and modification time
//   of each listed file). Only a changed signature calls the target, queued and only while the
//   target lives; so a lock file that the listing leaves out, or a content-only append that no
//   watch reports, costs no refresh.
// - `Pause` (RAII) holds the watcher while the program itself changes the folder; when the last
//   pause ends the current listing becomes the new starting point (the caller refreshes itself).
// - Removing the folder stops the watcher after one last call.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QFileSystemWatcher;
class QTimer;

namespace sections {

class FolderWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 250;
    static constexpr int kMaxDelayMs = 1000;
    static constexpr int kPollMs = 3000;

    // Which directory entries count for the signature (the file name without a folder). Only
    // regular files are ever looked at; without a filter every one counts.
    using Filter = std::function<bool(const QString& name)>;

    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Starts watching folder (stopping any earlier watch). onChange runs on this object's thread,
    // queued, only while target lives. False, and nothing watched, when the folder does not exist.
    bool start(const QString& folder, QObject* target, std::function<void()> onChange, Filter filter = {});
    void stop();

    bool isActive() const { return m_active; }
    // Whether the folder is looked at by the 3 s timer rather than by change notifications.
    bool isPolling() const { return m_polling; }
    bool isPaused() const { return m_pauseCount > 0; }
    QString folder() const { return m_folder; }

    // Looks at the folder now (as the timers do); true when the signature changed and the target
    // was called. Tests use it in place of waiting for a poll.
    bool checkNow();

    // Holds the watcher for its life; pauses nest. A null watcher is allowed.
    class Pause {
    public:
        explicit Pause(FolderWatcher* watcher);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        QPointer<FolderWatcher> m_watcher;
    };

    // The listing signature of folder (0 when it cannot be read). Equal listings give equal values.
    static quint64 listingSignature(const QString& folder, const Filter& filter, bool* readable = nullptr);
    // Whether folder lies on a network file system (NFS, CIFS, sshfs, ...).
    static bool isNetworkFolder(const QString& folder);

    // Test hooks: every watcher started afterwards polls (as on a network mount), at this interval.
    static void setForcePollingForTests(bool force);
    static void setPollIntervalForTests(int milliseconds);

private:
    void onDirectoryChanged();
    void onDebounceTimeout();
    void beginPause();
    void endPause();
    void notifyTarget();

    QString m_folder;
    QPointer<QObject> m_target;
    std::function<void()> m_onChange;
    Filter m_filter;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_debounce = nullptr;
    QTimer* m_poll = nullptr;
    qint64 m_firstSignalMs = -1;
    quint64 m_signature = 0;
    bool m_active = false;
    bool m_polling = false;
    int m_pauseCount = 0;
};

} // namespace sections

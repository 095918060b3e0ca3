#pragma once
// The lock of a project or section folder: the file "#lock.qvs" in the locked folder. It is made
// by an exclusive create (a complete file hard-linked into place where the file system allows, so
// a reader never sees a half-written lock), which works across processes and across machines that
// share the folder. It records who holds it; a lock whose process is gone on this host (or whose
// host was restarted since) is recognised as stale. A stale lock is never taken silently: only
// takeOver() replaces it, and only while it is still the same stale lock.
#include <QDateTime>
#include <QString>

namespace suite {

struct LockOwner {
    QString user;
    QString host;
    qint64 pid = 0;
    QString bootId;        // the host's boot id when the lock was made
    qint64 startTicks = 0; // the holder process's start time (tells a reused pid apart)
    QDateTime since;
    bool readable = false; // false when the file could not be read or parsed

    QString describe() const;   // "user@host, process pid, since ..."
};

class ProjectLock {
public:
    static constexpr const char* fileName = "#lock.qvs";

    enum State {
        Free,       // no lock file
        Ours,       // held by this process
        Held,       // held by a live process, by another host, or unreadable
        Stale,      // held by a process of this host that is gone
    };

    static QString lockPath(const QString& folder);
    static LockOwner currentOwner();   // this process
    static State inspect(const QString& folder, LockOwner* owner = nullptr);

    // Locks folder for this process (re-locking one's own lock succeeds). Answers Ours on success,
    // else the state that refused it. A folder that does not exist or cannot be written: Held with
    // error set.
    static State acquire(const QString& folder, QString* error = nullptr);
    // Replaces a stale lock by one of this process; false when the lock is not (or no longer) stale.
    static bool takeOver(const QString& folder, QString* error = nullptr);
    // Removes this process's lock. True when it was ours (or there was none); a lock of someone else
    // stays and the answer is false.
    static bool release(const QString& folder);
};

} // namespace suite

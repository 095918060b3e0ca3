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

// What can be known about a holder from this machine: a process of this host either runs or is
// gone (also when the host was restarted since: another boot id); of another host nothing can be
// known, and neither of a holder whose record cannot be read.
enum class HolderState {
    Ours,        // this process
    Live,        // another process of this host that runs
    Stale,       // a process of this host that is gone
    Elsewhere,   // another host, or a record that cannot be read
};
HolderState holderState(const LockOwner& owner);
// "[Lock]" User, Host, Pid, Boot, Start, Since: the record of a lock file and of an open mark.
QByteArray lockRecord(const LockOwner& owner);
LockOwner parseLockRecord(const QByteArray& content);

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
    // This process: user, host and boot id (the test hooks "host" and "boot-id" stand in for the
    // machine's), pid and start time; `since` is now.
    static LockOwner currentOwner();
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

    // Removes the lock of another holder that the user chose to release, but only while the file
    // still holds the record `seen` (read before the user was asked) and only when its holder is
    // not a running process of this host. False with the reason otherwise; nothing changes then.
    static bool breakLock(const QString& folder, const QByteArray& seen, QString* error = nullptr);
    // Reads the lock file of folder: false when there is none or it cannot be read.
    static bool readLock(const QString& folder, LockOwner& owner, QByteArray* raw = nullptr);
    // Makes a lock recorded for `owner` (the sample of a lock left behind by a program that ended).
    static bool writeLock(const QString& folder, const LockOwner& owner, QString* error = nullptr);
};

// Removes the file at path when it still holds `seen`: it is renamed aside first, so that of
// several programs removing it at once only one does, and a file that changed meanwhile is put
// back. False with the reason otherwise.
bool removeFileIfUnchanged(const QString& path, const QByteArray& seen, QString* error = nullptr);

} // namespace suite

#pragma once
// Serialises the read-modify-write of one file among the user's processes and threads, so that
// two changes made at the same time are both kept. The lock is an advisory lock (flock) on a file
// named after the target's path in the user's runtime folder, never beside the target; the
// system drops it when a process ends.
#include <QString>

namespace suite {

class FileChangeLock {
public:
    explicit FileChangeLock(const QString& path, int timeoutMs = 10000);
    ~FileChangeLock();
    FileChangeLock(const FileChangeLock&) = delete;
    FileChangeLock& operator=(const FileChangeLock&) = delete;

    // False only when another holder kept the lock past the timeout. Without a usable lock folder
    // the change may go ahead unlocked (true).
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

} // namespace suite

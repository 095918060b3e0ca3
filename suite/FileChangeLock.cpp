/*
 * Gives one process at a time the right to change a file, by an flock on a separate lock file. The
 * lock's name is a hash of the file's resolved path, so different spellings meet at the same lock.
 * The constructor tries until it succeeds or the time runs out, and the destructor closes the
 * descriptor, which ends the lock.
 */
#include "suite/FileChangeLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace suite {
namespace {
// One name for one file however the path is spelled: the real folder and the file name.
QString identity(const QString& path)
{
    const QFileInfo info(path);
    // A folder that does not exist has no canonical path; the cleaned absolute path stands in for
    // it.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + QLatin1Char('/') + info.fileName();
}

QString lockFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    const QString folder = base + QStringLiteral("/dossier-locks");
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}
} // namespace

FileChangeLock::FileChangeLock(const QString& path, int timeoutMs)
{
    const QByteArray hash = QCryptographicHash::hash(identity(path).toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString lockPath = lockFolder() + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".lock");
    m_fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) return;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        // Only a lock held elsewhere or an interrupted call is worth another try; other errors end
        // the wait with m_held not set.
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) return;
        QThread::msleep(2);
    }
}

FileChangeLock::~FileChangeLock()
{
    if (m_fd >= 0) ::close(m_fd);
}

} // namespace suite

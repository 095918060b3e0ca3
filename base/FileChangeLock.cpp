#include "base/FileChangeLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + QLatin1Char('/') + info.fileName();
}

// The user's runtime folder; without one (a cron job, a root shell) a folder of the user's own
// in the temporary folder. QStandardPaths would warn on every call there.
QString lockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = !runtime.isEmpty() && QFileInfo(runtime).isDir()
        ? QString(runtime + QStringLiteral("/dossier-locks"))
        : QString(QDir::tempPath() + QStringLiteral("/dossier-locks-") + QString::number(::getuid()));
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}
} // namespace

FileChangeLock::FileChangeLock(const QString& path, int timeoutMs)
{
    const QByteArray hash = QCryptographicHash::hash(identity(path).toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString lockPath = lockFolder() + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".lock");
    m_fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        // No usable lock folder: the change goes ahead as it would without the lock.
        m_held = true;
        return;
    }
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) return;
        QThread::msleep(2);
    }
}

FileChangeLock::~FileChangeLock()
{
    if (m_fd >= 0) ::close(m_fd);
}

} // namespace suite

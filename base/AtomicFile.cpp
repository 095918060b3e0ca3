/*
 * Replaces a file's whole content through QSaveFile's temporary file and rename.
 * writeFileAtomically checks the path, writes and flushes the bytes, syncs them to disk, commits,
 * and last syncs the folder. Each failure goes through fail, which fills the optional error text.
 * The result of syncFolder is not reported, because the new content is already in place by then.
 */
#include "base/AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace suite {
namespace {
bool fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

// Makes the rename itself durable: without it a crash may bring back the old directory entry.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error)
{
    if (path.isEmpty()) return fail(error, QStringLiteral("No file name given"));
    const QFileInfo target(path);
    if (target.isDir()) return fail(error, QStringLiteral("%1 is a folder").arg(path));
    const QFileInfo parent(target.absolutePath());
    if (!parent.isDir()) return fail(error, QStringLiteral("The folder of %1 does not exist").arg(path));

    // QSaveFile writes through symbolic links to their target; the temporary file lies beside it.
    QSaveFile file(path);
    // With the fallback off, open fails where no temporary file can be made, instead of
    // overwriting the target in place.
    file.setDirectWriteFallback(false);
    const bool existed = target.exists();
    const QFileDevice::Permissions permissions = existed ? target.permissions() : QFileDevice::Permissions();
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(content) != content.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(path, why));
    }
    // flush only hands Qt's buffer to the kernel. The fsync has to come before the rename, or a
    // crash could leave the file's name on data that never reached the disk.
    if (::fsync(file.handle()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(path, why));
    }
    if (existed) file.setPermissions(permissions);
    if (!file.commit()) return fail(error, QStringLiteral("Cannot replace %1: %2").arg(path, file.errorString()));
    // The canonical path resolves a symbolic link, so the folder synced is the one where the
    // rename took place.
    syncFolder(QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath());
    return true;
}

} // namespace suite

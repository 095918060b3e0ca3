/*
 * Keeps one record file per open window in a subfolder of the shown folder, and lists or removes
 * such files. enter chooses a unique path and write puts the record there; renew writes again
 * under the same path, and leave deletes the file. An empty m_path means that there is no mark,
 * and then renew and leave do nothing.
 */
#include "suite/projects/OpenMark.h"

#include "base/Diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suite {
namespace {

constexpr const char* kUnit = "OpenMark";
// The leading dot makes list skip a mark that is still being written.
constexpr const char* kTempPrefix = ".new-";

// A host name as a part of a file name.
QString nameSafe(const QString& text)
{
    QString out;
    // ASCII letters, digits, dots and hyphens stay and the rest becomes "_", so no slash can reach
    // the path: "pc/1" gives "pc_1".
    for (const QChar c : text) out += (c.isLetterOrNumber() && c.unicode() < 128) || c == '.' || c == '-' ? c : QChar('_');
    return out.left(64);
}

QString markFolder(const QString& folder) { return QDir::cleanPath(folder) + '/' + OpenMark::folderName; }

} // namespace

bool OpenMark::enter(const QString& folder)
{
    // Must come before m_folder changes, because leave finds the old mark's folder through it.
    leave();
    m_folder = QDir::cleanPath(folder);
    // Marks left by programs of this host that are gone are of no use to anyone.
    for (const Entry& e : list(m_folder))
        if (holderState(e.owner) == HolderState::Stale && removeFileIfUnchanged(e.path, e.raw))
            diagnostics::logInfo("Open mark of a program that ended removed", e.path, e.owner.describe(), kUnit, __LINE__);
    // One process may show several windows, so host and pid alone would collide; the random part,
    // eight hex digits, keeps the names apart.
    const LockOwner me = ProjectLock::currentOwner();
    m_path = markFolder(m_folder) + '/'
             + QStringLiteral("%1-%2-%3").arg(nameSafe(me.host)).arg(me.pid).arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
    if (write()) return true;
    m_path.clear();
    return false;
}

bool OpenMark::write()
{
    const QString dir = markFolder(m_folder);
    // currentOwner stamps the present time, so a renewed mark carries the time of its renewal.
    const QByteArray record = lockRecord(ProjectLock::currentOwner());
    // Another program may remove the empty folder between our mkdir and our write: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // EEXIST is the usual case when another window has a mark here.
        if (::mkdir(QFile::encodeName(dir).constData(), 0777) != 0 && errno != EEXIST) return false;
        const QString temp = dir + '/' + kTempPrefix + QFileInfo(m_path).fileName();
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // A vanished folder is worth another attempt; with the folder in place the refusal is
            // final, as on a read-only share.
            if (!QFileInfo(dir).isDir()) continue;
            return false;
        }
        const bool written = file.write(record) == record.size() && file.flush();
        file.close();
        if (written && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_path).constData()) == 0) return true;
        QFile::remove(temp);
        // A failed write ends the loop, while a failed rename is tried again.
        if (!written) break;
    }
    ::rmdir(QFile::encodeName(dir).constData());   // when it is empty: nothing of ours stays
    return false;
}

void OpenMark::renew()
{
    if (m_path.isEmpty() || QFileInfo::exists(m_path)) return;
    // Without the shown folder there is nothing to mark. A failed write leaves m_path set, so the
    // next renew tries again.
    if (QFileInfo(m_folder).isDir()) write();
}

void OpenMark::leave()
{
    if (m_path.isEmpty()) return;
    QFile::remove(m_path);
    // Only when empty: the marks of other windows stay.
    ::rmdir(QFile::encodeName(markFolder(m_folder)).constData());
    m_path.clear();
}

QList<OpenMark::Entry> OpenMark::list(const QString& folder)
{
    QList<Entry> entries;
    const QString dir = markFolder(folder);
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return entries;
    // On success the stream owns fd and closedir closes it, so fd is closed by hand only when this
    // fails.
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return entries;
    }
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name.startsWith('.')) continue;   // ".", "..", and marks being written
        // O_NONBLOCK keeps a FIFO from blocking the open, and O_NOFOLLOW makes a link fail.
        const int file = ::openat(fd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (file < 0) continue;
        // Zeroed, so that after a failed fstat the type test below skips the entry.
        struct stat st {};
        QByteArray raw;
        if (::fstat(file, &st) == 0 && S_ISREG(st.st_mode)) {
            // The same limit as in removeFileIfUnchanged, which compares its own read with these
            // bytes.
            raw.resize(4096);
            const ssize_t n = ::read(file, raw.data(), size_t(raw.size()));
            raw.resize(n > 0 ? qsizetype(n) : 0);
        }
        ::close(file);
        if (!S_ISREG(st.st_mode)) continue;
        entries.append({dir + '/' + QFile::decodeName(name), parseLockRecord(raw), raw});
    }
    ::closedir(d);
    return entries;
}

bool OpenMark::remove(const QString& markPath, const QByteArray& seen, QString* error)
{
    const LockOwner owner = parseLockRecord(seen);
    const HolderState state = holderState(owner);
    // Marks of this process are refused too; they go away through leave. A mark from another host
    // passes, since its process cannot be checked here.
    if (state == HolderState::Live || state == HolderState::Ours) {
        if (error) *error = QStringLiteral("the window of a running process of this host (%1)").arg(owner.describe());
        return false;
    }
    if (!removeFileIfUnchanged(markPath, seen, error)) return false;
    ::rmdir(QFile::encodeName(QFileInfo(markPath).absolutePath()).constData());
    return true;
}

} // namespace suite

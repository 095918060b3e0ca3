/*
 * Lists, copies, renames, deletes and opens files, and takes paths apart and puts them together.
 * Most functions answer 0 for success, while the two existence tests answer 1 for yes. Copying and
 * renaming are built so that a half-written target does not appear: data go to a temporary name in
 * the target's folder and are moved or linked into place. fio_rename falls back on fio_tmpnam and
 * fio_copy when source and target lie on different file systems.
 */
#include "suite/FileIO.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Walks both strings once and returns to the last star on a mismatch, letting it take one
// character more. Pattern "a*c" on "abcc": the star first takes nothing, then "b", matches the
// first "c" with one character left, then takes "bc" and ends on the last "c".
bool matchFrom(const QList<uint>& p, qsizetype pi, const QList<uint>& n, qsizetype ni)
{
    // Iterative glob match with one backtrack point per star: linear enough for file names.
    qsizetype starP = -1, starN = 0;
    while (ni < n.size()) {
        // A star in the pattern is excluded here, or it would match a literal star in the name as
        // a plain character.
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && p[pi] == n[ni]))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (starP >= 0) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // Stars left over match nothing; other leftover pattern characters mean that the name was too
    // short.
    return pi == p.size();
}

bool globMatch(const QString& pattern, const QString& name)
{
    // Whole code points are compared, so "?" takes one character even where UTF-16 needs two
    // units.
    return matchFrom(pattern.toUcs4(), 0, name.toUcs4(), 0);
}

QString joined(const QString& folder, const QString& name)
{
    if (folder.isEmpty()) return name;
    if (name.isEmpty()) return folder;
    return folder.endsWith('/') ? QString(folder + name) : QString(folder + '/' + name);
}

} // namespace

bool fio_match(const QString& pattern, const QString& name)
{
    const QString p = pattern.isEmpty() ? QStringLiteral("*") : pattern;
    if (globMatch(p, name)) return true;
    // As on the suite's home platform, a name without an extension has an empty one, which a
    // trailing ".*" matches: "*.*" is every file and "A1.*" also finds "A1".
    return p.endsWith(QLatin1String(".*")) && !name.contains('.') && globMatch(p.chopped(2), name);
}

int fio_listdir(const QString& folder, const QString& pattern, int mode, QList<FioEntry>& entries)
{
    entries.clear();
    if (mode != 1 && mode != 2) return 1;
    const QFileInfo dirInfo(folder);
    // Reading a folder's names needs the read right, and looking at its entries needs the search
    // right as well.
    if (folder.isEmpty() || !dirInfo.isDir() || !dirInfo.isReadable() || !dirInfo.isExecutable()) return 1;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = info.fileName();
        if (!fio_match(pattern, name)) continue;
        FioEntry e;
        if (info.isDir()) {
            if (mode != 2) continue;
            e.attributes = FioFolder;
        } else if (info.isFile()) {
            e.attributes = FioFile;
        } else {
            continue;   // sockets, devices, dangling links
        }
        e.name = name;
        e.time = info.lastModified();
        entries.append(std::move(e));
    }
    // The order is by character code: "A10" comes before "A2", and "B" before "a".
    std::sort(entries.begin(), entries.end(),
              [](const FioEntry& a, const FioEntry& b) { return a.name < b.name; });
    return 0;
}

QString fio_makepath(const QString& drive, const QString& folder, const QString& name)
{
    return drive + joined(folder, name);
}

void fio_divide(const QString& path, QString& drive, QString& folder, QString& name)
{
    drive.clear();
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        folder.clear();
        name = path;
        return;
    }
    name = path.mid(slash + 1);
    // The root keeps its slash: "/a" gives "/" and "a". A path ending in a slash, such as "x/y/",
    // gives "x/y" and an empty name.
    folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
}

int fio_exist(const QString& folder, const QString& name)
{
    const QString path = joined(folder, name);
    return !path.isEmpty() && QFileInfo::exists(path) ? 1 : 0;
}

int fio_ispath(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir() ? 1 : 0; }

// 0 copied; 1 the source cannot be read; 2 the target folder cannot take the file; 3 writing
// failed. The target is replaced only by a complete copy: the data go to a temporary file in
// the target's folder first, which is then renamed over the target.
int fio_copy(const QString& source, const QString& target)
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile()) return 1;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return 1;
    const QFileInfo targetInfo(target);
    if (target.isEmpty() || targetInfo.isDir()) return 2;

    // The temporary file lies in the target's folder because rename cannot cross file systems. On
    // the early returns below its destructor deletes it.
    QTemporaryFile out(targetInfo.absolutePath() + "/.dossier-copy-XXXXXX");
    if (!out.open()) return 2;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) return 1;
        if (n == 0) break;
        if (out.write(buffer, n) != n) return 3;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (!out.flush() || ::fdatasync(out.handle()) != 0) return 3;
    out.setPermissions(sourceInfo.permissions());
    // A copy keeps the source's modification time, which the position lists show.
    out.setFileTime(sourceInfo.lastModified(), QFileDevice::FileModificationTime);
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return 3;
    // After the rename the temporary name belongs to nobody, and the destructor must not delete
    // what may take it next.
    out.setAutoRemove(false);
    return 0;
}

int fio_purge(const QString& path)
{
    if (path.isEmpty()) return 1;
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link itself is tested too.
    if (!info.exists() && !info.isSymLink()) return 0;
    // Folders are refused, but a link to a folder is deleted as a link.
    if (info.isDir() && !info.isSymLink()) return 1;
    return QFile::remove(path) ? 0 : 1;
}

int fio_rename(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty()) return 1;
    const QFileInfo fromInfo(from);
    if (!fromInfo.exists() && !fromInfo.isSymLink()) return 1;
    // Renaming a path to itself counts as done; the call below would report it as an existing
    // target.
    if (QDir::cleanPath(fromInfo.absoluteFilePath()) == QDir::cleanPath(QFileInfo(to).absoluteFilePath())) return 0;
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) return 1;
    if (errno == EINVAL || errno == ENOSYS) {
        // The file system cannot refuse to replace by itself: a hard link can, for files.
        if (fromInfo.isDir()) {
            // Folders cannot be hard linked, so the target is looked for before a plain rename.
            if (QFileInfo::exists(to)) return 1;
            return ::rename(a.constData(), b.constData()) == 0 ? 0 : 1;
        }
        // link fails when the target name exists. The old name is dropped only after the new one
        // is in place.
        if (::link(a.constData(), b.constData()) != 0) return 1;
        ::unlink(a.constData());
        return 0;
    }
    if (errno == EXDEV && fromInfo.isFile()) {
        // Another file system: copy next to the target, link it in place (never replacing), then
        // drop the temporary copy and the source.
        if (QFileInfo::exists(to)) return 1;
        const QFileInfo toInfo(to);
        const QString temp = fio_tmpnam(toInfo.absolutePath(), "." + toInfo.fileName() + ".");
        if (temp.isEmpty() || fio_copy(from, temp) != 0) return 1;
        const QByteArray t = QFile::encodeName(temp);
        const bool linked = ::link(t.constData(), b.constData()) == 0;
        ::unlink(t.constData());
        // The temporary name is gone by now in either case; the source stays when the link failed.
        if (!linked) return 1;
        ::unlink(a.constData());
        return 0;
    }
    return 1;
}

int fio_mkdir(const QString& path)
{
    if (path.isEmpty()) return 1;
    if (QFileInfo(path).isDir()) return 0;
    return QDir().mkpath(path) ? 0 : 1;
}

int fio_rmdir(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir()) return 1;
    return QDir().rmdir(path) ? 0 : 1;
}

QString fio_tmpnam(const QString& folder, const QString& prefix)
{
    const QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        // The alphabet has 36 characters and bounded gives 0 to 35, so the closing zero of the
        // array is not picked.
        for (int i = 0; i < 8; ++i) name += QChar(digits[QRandomGenerator::system()->bounded(36)]);
        const QString path = joined(dir, name);
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) return path;
    }
    // After 100 taken names the answer is empty, which a caller has to test.
    return QString();
}

int fio_test_filename(const QString& name)
{
    if (name.isEmpty() || name == "." || name == "..") return 1;
    if (name.contains('/') || name.contains(QChar(0))) return 1;
    // The limit counts bytes, not characters: 128 Cyrillic letters take 256 bytes and are refused.
    if (name.toUtf8().size() > 255) return 1;
    return 0;
}

int fio_get_extention_pos(const QString& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    // A dot before the last slash belongs to a folder: "a.b/c" gives -1, while "a/b.c" gives 3.
    if (dot < 0 || dot < name.lastIndexOf('/')) return -1;
    return int(dot);
}

QString fio_gethostname() { return QHostInfo::localHostName(); }

namespace suite {
int openDataFile(const QString& path, DataFileOpen& result)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        result = errno == ENOENT || errno == ENOTDIR ? DataFileOpen::Missing : DataFileOpen::Failed;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {   // not even opened: opening some devices does something
        result = DataFileOpen::NotAFile;
        return -1;
    }
    // Non-blocking and checked again: the name may have been replaced since.
    int fd;
    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO has taken the name, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    do fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result = errno == ENOENT || errno == ENOTDIR ? DataFileOpen::Missing : DataFileOpen::Failed;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = S_ISREG(st.st_mode) ? DataFileOpen::Failed : DataFileOpen::NotAFile;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The caller now owns the descriptor, back in blocking mode, and has to close it.
    result = DataFileOpen::Opened;
    return fd;
}
} // namespace suite

/*
 * Lists, copies, renames, deletes and reads files through Linux calls and Qt. A name travels as a
 * QString in which a byte outside UTF-8 is one lone surrogate: fio_listdir makes such names with
 * fio_decodeName, and fio_encodeName turns them back into bytes before a system call. The copy
 * functions, fio_tmpnam and openDataFile use Qt's own encoding, so they depend on exact names.
 * Both copies write a temporary file beside the target and give it the final name last, fio_copy
 * by replacing and fio_copy_new through fio_rename, which refuses an existing target.
 */
#include "suite/runtime/FileIO.h"

#include "base/CodePage.h"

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
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Works on whole code points, so that "?" takes one character even where UTF-16 needs two units.
// Pattern "*ab" on "aab": the star first takes nothing, "a" matches, "b" fails on the second "a";
// the star then takes one character and "ab" matches the rest.
bool matchFrom(const QList<uint>& p, qsizetype pi, const QList<uint>& n, qsizetype ni)
{
    // Iterative glob match with one backtrack point per star: linear enough for file names.
    qsizetype starP = -1, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && p[pi] == n[ni]))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (starP >= 0) {
            // On a mismatch the last star swallows one more character and matching resumes behind
            // it. Earlier stars need no retry, since the last one can absorb whatever they would
            // have taken.
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // The name is used up: it matches only if nothing but stars was left in the pattern.
    return pi == p.size();
}

bool globMatch(const QString& pattern, const QString& name)
{
    return matchFrom(pattern.toUcs4(), 0, name.toUcs4(), 0);
}

QString joined(const QString& folder, const QString& name)
{
    if (folder.isEmpty()) return name;
    if (name.isEmpty()) return folder;
    return folder.endsWith('/') ? QString(folder + name) : QString(folder + '/' + name);
}

// A byte that stands for itself in a decoded name.
constexpr char16_t kEscapeBase = 0xDC00;
// Only bytes from 0x80 up can fail as UTF-8, so the escapes fill just the range kEscapeBase + 0x80
// to kEscapeBase + 0xFF.
bool isEscape(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// The length of the UTF-8 sequence at bytes[i], 0 when it is none (overlong forms, surrogates and
// code points above U+10FFFF are none).
int utf8SequenceAt(const unsigned char* s, qsizetype i, qsizetype size, char32_t& cp)
{
    const unsigned char b = s[i];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    int len;
    char32_t min;
    // The first byte fixes the length and the smallest code point that needs it. 0x80 to 0xC1 and
    // 0xF5 upwards cannot begin a sequence and fall through to 0.
    if (b >= 0xC2 && b <= 0xDF) { len = 2; cp = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; cp = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; cp = b & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the name is none; its bytes are then escaped one by one.
    if (i + len > size) return 0;
    for (int k = 1; k < len; ++k) {
        const unsigned char c = s[i + k];
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refusing surrogates here keeps the escapes unambiguous: the bytes ED B3 A4 would otherwise
    // decode to U+DCE4, the same unit that stands for the single byte E4. The minimum refuses
    // overlong forms such as E0 80 80, which gives 0, below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

} // namespace

QString fio_decodeName(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        char32_t cp = 0;
        const int len = utf8SequenceAt(s, i, size, cp);
        if (len == 0) {
            // Only this one byte is escaped, and decoding starts afresh at the next, so valid text
            // after a bad byte is kept. The byte E4 becomes U+DCE4.
            out.append(QChar(char16_t(kEscapeBase + s[i])));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(cp)) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += len;
    }
    return out;
}

// Inverse of fio_decodeName. Text between escapes is written as UTF-8 and each escape as its
// single byte: "a", U+DCE4, "b" gives the bytes 61 E4 62.
QByteArray fio_encodeName(const QString& name)
{
    if (fio_isExactName(name)) return name.toUtf8();
    QByteArray out;
    // A UTF-16 unit needs at most three bytes in UTF-8; a surrogate pair needs four for its two
    // units.
    out.reserve(name.size() * 3);
    qsizetype from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!isEscape(c)) continue;
        // a lone low surrogate: a pair's second half is never at i, the pair is passed over below
        if (i > 0 && QChar::isHighSurrogate(name.at(i - 1).unicode())) continue;
        out.append(QStringView(name).sliced(from, i - from).toUtf8());
        out.append(char(c - kEscapeBase));
        from = i + 1;
    }
    out.append(QStringView(name).sliced(from).toUtf8());
    return out;
}

bool fio_isExactName(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        // A low surrogate behind a high one is half of an ordinary character, not an escaped byte.
        if (isEscape(c) && !(i > 0 && QChar::isHighSurrogate(name.at(i - 1).unicode()))) return false;
    }
    return true;
}

// For display only: the result cannot be turned back into the file's name. Bytes outside UTF-8 are
// read as Windows-1251 text, and the trailing mark tells such a name from one that is really spelt
// so.
QString fio_displayName(const QString& name)
{
    if (fio_isExactName(name)) return name;
    QString out;
    QByteArray run;
    // Runs one step past the end, so that escaped bytes at the very end of the name are flushed as
    // well.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        const char16_t c = i < name.size() ? name.at(i).unicode() : 0;
        const bool escape = i < name.size() && isEscape(c) && !(i > 0 && QChar::isHighSurrogate(name.at(i - 1).unicode()));
        if (escape) {
            run.append(char(c - kEscapeBase));
            continue;
        }
        if (!run.isEmpty()) {
            out.append(platform::decodeWindows1251(run));
            run.clear();
        }
        if (i < name.size()) out.append(QChar(c));
    }
    return out + QStringLiteral(" [?]");
}

int fio_check_path(const QString& path)
{
    if (path.isEmpty()) return FioPathEmpty;
    const QByteArray bytes = fio_encodeName(path);
    // The limit includes the terminator, so 4095 bytes pass and 4096 do not. Bytes count, not
    // characters: a name of 128 Cyrillic letters takes 256 bytes and exceeds kFioNameMax.
    if (bytes.size() >= kFioPathMax) return FioPathTooLong;
    for (const QByteArray& part : bytes.split('/'))
        if (part.size() > kFioNameMax) return FioNameTooLong;
    return FioPathOk;
}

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
    // The list is already cleared here, so a failed call leaves no entries of an earlier one.
    if ((mode != 1 && mode != 2) || folder.isEmpty()) return 1;
    // By the folder's bytes, so that every name comes back as the file system spells it.
    const QByteArray dirPath = fio_encodeName(folder);
    DIR* dir = ::opendir(dirPath.constData());
    if (!dir) return 1;
    const int dirFd = ::dirfd(dir);
    while (const dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        const QString name = fio_decodeName(QByteArray(d->d_name));
        if (!fio_match(pattern, name)) continue;
        struct stat st {};
        // Taken relative to the open folder and by the raw name, so no path is rebuilt. Links are
        // followed: a link to a folder is listed as a folder.
        if (::fstatat(dirFd, d->d_name, &st, 0) != 0) continue;   // a dangling link
        FioEntry e;
        if (S_ISDIR(st.st_mode)) {
            if (mode != 2) continue;
            e.attributes = FioFolder;
        } else if (S_ISREG(st.st_mode)) {
            e.attributes = FioFile;
        } else {
            continue;   // sockets, devices, pipes
        }
        e.name = name;
        // Seconds and nanoseconds become milliseconds: 5 s and 250000000 ns give 5250.
        e.time = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
        entries.append(std::move(e));
    }
    ::closedir(dir);
    // readdir promises no order. The comparison is by UTF-16 code units, not by any language's
    // rules, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const FioEntry& a, const FioEntry& b) { return a.name < b.name; });
    return 0;
}

QString fio_makepath(const QString& drive, const QString& folder, const QString& name)
{
    return drive + joined(folder, name);
}

// Splits at the last slash: "a/b/c" gives "a/b" and "c". For "/c" the folder stays "/", as an
// empty one would turn the absolute path into a relative one when fio_makepath joins it again.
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
    folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
}

int fio_exist(const QString& folder, const QString& name)
{
    const QString path = joined(folder, name);
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as not there.
    return !path.isEmpty() && ::stat(fio_encodeName(path).constData(), &st) == 0 ? 1 : 0;
}

int fio_ispath(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(fio_encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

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

    // The temporary file lies in the target's folder because rename cannot cross file systems.
    // Until auto-removal is switched off, every early return deletes it.
    QTemporaryFile out(targetInfo.absolutePath() + "/.dossier-copy-XXXXXX");
    if (!out.open()) return 2;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) return 1;
        if (n == 0) break;
        if (out.write(buffer, n) != n) return 3;
    }
    // flush hands Qt's buffer to the system and fdatasync brings it to the disk. Both come before
    // the rename, so that the target's name does not pass to data that a crash could still lose.
    if (!out.flush() || ::fdatasync(out.handle()) != 0) return 3;
    out.setPermissions(sourceInfo.permissions());
    // A copy keeps the source's modification time, which the position lists show.
    out.setFileTime(sourceInfo.lastModified(), QFileDevice::FileModificationTime);
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return 3;
    out.setAutoRemove(false);
    return 0;
}

int fio_copy_new(const QString& source, const QString& target)
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile()) return 1;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return 1;
    const QFileInfo targetInfo(target);
    // exists() follows links and is false for a dangling one; isSymLink() makes that name count as
    // taken too.
    if (target.isEmpty() || targetInfo.exists() || targetInfo.isSymLink()) return 2;

    QTemporaryFile out(targetInfo.absolutePath() + "/.dossier-copy-XXXXXX");
    if (!out.open()) return 2;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) return 1;
        if (n == 0) break;
        if (out.write(buffer, n) != n) return 3;
    }
    if (!out.flush() || ::fdatasync(out.handle()) != 0) return 3;
    // The owner can read and write the copy even when the source is read-only.
    out.setPermissions(sourceInfo.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    // A file that appeared meanwhile under the target's name stays; the copy goes.
    if (fio_rename(out.fileName(), target) != 0) return 2;
    out.setAutoRemove(false);
    return 0;
}

int fio_purge(const QString& path)
{
    if (path.isEmpty()) return 1;
    const QByteArray bytes = fio_encodeName(path);
    struct stat st {};
    // lstat looks at the name itself: for a link, the link is deleted and its target stays.
    if (::lstat(bytes.constData(), &st) != 0) return errno == ENOENT ? 0 : 1;
    if (S_ISDIR(st.st_mode)) return 1;
    // A file that someone else deleted between the two calls counts as deleted.
    return ::unlink(bytes.constData()) == 0 || errno == ENOENT ? 0 : 1;
}

// Tries three ways in turn: a rename that refuses an existing target, a hard link where the file
// system lacks that, and a copy where the target lies on another file system. Each later way is
// entered only by the errno of renameat2.
int fio_rename(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty()) return 1;
    const QByteArray a = fio_encodeName(from);
    const QByteArray b = fio_encodeName(to);
    struct stat fromStat {};
    if (::lstat(a.constData(), &fromStat) != 0) return 1;
    const QFileInfo fromInfo(from);
    // Renaming to the same place, such as "/a/./b" to "/a/b", is done without a call; renameat2
    // would report the target as existing.
    if (QDir::cleanPath(fromInfo.absoluteFilePath()) == QDir::cleanPath(QFileInfo(to).absoluteFilePath())) return 0;
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) return 1;
    if (errno == EINVAL || errno == ENOSYS) {
        // The file system cannot refuse to replace by itself: a hard link can, for files.
        if (S_ISDIR(fromStat.st_mode)) {
            struct stat st {};
            if (::lstat(b.constData(), &st) == 0) return 1;
            return ::rename(a.constData(), b.constData()) == 0 ? 0 : 1;
        }
        // link fails when the target name exists, which gives the same refusal. The old name goes
        // only after the new one is in place.
        if (::link(a.constData(), b.constData()) != 0) return 1;
        ::unlink(a.constData());
        return 0;
    }
    // Only regular files with exact names: the steps below use Qt's file classes, which cannot
    // spell escaped bytes.
    if (errno == EXDEV && S_ISREG(fromStat.st_mode) && fio_isExactName(from) && fio_isExactName(to)) {
        // Another file system: copy next to the target, link it in place (never replacing), then
        // drop the temporary copy and the source.
        if (QFileInfo::exists(to)) return 1;
        const QFileInfo toInfo(to);
        // The copy lies beside the target, since a hard link needs both names on one file system.
        const QString temp = fio_tmpnam(toInfo.absolutePath(), "." + toInfo.fileName() + ".");
        if (temp.isEmpty() || fio_copy(from, temp) != 0) return 1;
        const QByteArray t = QFile::encodeName(temp);
        const bool linked = ::link(t.constData(), b.constData()) == 0;
        ::unlink(t.constData());
        // The source is still untouched here, so a failed link loses nothing.
        if (!linked) return 1;
        ::unlink(a.constData());
        return 0;
    }
    return 1;
}

int fio_mkdir(const QString& path)
{
    if (path.isEmpty()) return 1;
    if (fio_ispath(path)) return 0;
    if (!fio_isExactName(path)) {
        // Qt would make the parents under other names: only the last level, by its bytes.
        return ::mkdir(fio_encodeName(path).constData(), 0777) == 0 ? 0 : 1;
    }
    return QDir().mkpath(path) ? 0 : 1;
}

int fio_rmdir(const QString& path)
{
    // Unlike fio_purge, a folder that is not there is an error.
    if (path.isEmpty() || !fio_ispath(path)) return 1;
    return ::rmdir(fio_encodeName(path).constData()) == 0 ? 0 : 1;
}

QString fio_tmpnam(const QString& folder, const QString& prefix)
{
    const QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        // Eight characters out of 26 letters and 10 digits.
        for (int i = 0; i < 8; ++i) name += QChar(digits[QRandomGenerator::system()->bounded(36)]);
        const QString path = joined(dir, name);
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) return path;
    }
    // Empty after 100 taken names; callers have to check for it, as fio_rename does.
    return QString();
}

int fio_test_filename(const QString& name)
{
    if (name.isEmpty() || name == "." || name == "..") return 1;
    if (name.contains('/') || name.contains(QChar(0))) return 1;
    // Measured in encoded bytes, as the file system counts them.
    if (fio_encodeName(name).size() > kFioNameMax) return 1;
    return 0;
}

int fio_get_extention_pos(const QString& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    // A dot before the last slash belongs to a folder: "a.b/c" gives -1. "x.tar.gz" gives 5, the
    // last dot, and ".ini" gives 0.
    if (dot < 0 || dot < name.lastIndexOf('/')) return -1;
    return int(dot);
}

QString fio_gethostname() { return QHostInfo::localHostName(); }

namespace suite {
bool readRegularFileAt(int dirFd, const QByteArray& name, QByteArray& bytes, qint64 limit, bool noFollow)
{
    bytes.clear();
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0) return false;
    struct stat st {};
    // Type and size are taken from the open descriptor, so they describe the file that is read
    // even if the name has been replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) {
        ::close(fd);
        return false;
    }
    bytes.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    // read may deliver less than asked for, so it is repeated. The buffer keeps the size found
    // above: what is appended meanwhile is not read, and limit holds.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    // A file that shrank meanwhile ends early; the unread tail of the buffer is cut off.
    bytes.truncate(got);
    return true;
}

// The caller owns the descriptor and must close it. It is handed out in blocking mode: O_NONBLOCK
// serves only the open and is cleared afterwards.
int openDataFile(const QString& path, DataFileOpen& result)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        // ENOTDIR means that a part of the path is not a folder, so the file cannot be there
        // either: Missing, not Failed.
        result = errno == ENOENT || errno == ENOTDIR ? DataFileOpen::Missing : DataFileOpen::Failed;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {   // not even opened: opening some devices does something
        result = DataFileOpen::NotAFile;
        return -1;
    }
    // Non-blocking and checked again: the name may have been replaced since.
    int fd;
    do fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result = errno == ENOENT || errno == ENOTDIR ? DataFileOpen::Missing : DataFileOpen::Failed;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat itself fails, st still holds the regular file seen by stat above, which gives
        // Failed; a replaced name gives NotAFile.
        result = S_ISREG(st.st_mode) ? DataFileOpen::Failed : DataFileOpen::NotAFile;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result = DataFileOpen::Opened;
    return fd;
}
} // namespace suite

/*
 * Keeps one lock file per folder, whose record names the holding process, and judges from that
 * record whether the process still runs. acquire creates the file exclusively and, when one
 * exists, classifies its holder through inspect; takeOver replaces the lock of a process that is
 * gone, and release and breakLock give a lock up. A holder can be checked only on its own host, so
 * a record from elsewhere or an unreadable one counts as held. Removing another's lock needs the
 * bytes read earlier, which are compared again at the moment of removal. The open marks use the
 * same records and checks.
 */
#include "suite/projects/ProjectLock.h"

#include "suite/runtime/FileIO.h"
#include "suite/runtime/TestHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suite {
namespace {

// The kernel makes a new id at each boot. An empty result means unknown, and holderState then
// skips the comparison.
QString readBootId()
{
    QFile f("/proc/sys/kernel/random/boot_id");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).trimmed();
}

// Field 22 of /proc/<pid>/stat: the process's start time in clock ticks after boot.
qint64 processStartTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.readAll();
    // Counting starts behind the last ")": in "12 (a) b) S 1 ..." the part from close + 2 begins
    // with "S", the state. A result of 0 means that the start time is unknown.
    const qsizetype close = stat.lastIndexOf(')');   // the command name may hold blanks and ")"
    if (close < 0) return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is field 3 (state), so field 22 is fields[19]
    return fields.size() > 19 ? fields[19].toLongLong() : 0;
}

bool processAlive(qint64 pid)
{
    // kill treats 0 and negative numbers as process groups, so they must not get through; the
    // upper bound keeps the cast to pid_t in range.
    if (pid <= 0 || pid > 0x7fffffff) return false;
    // Signal 0 delivers nothing and only checks that the process exists.
    if (::kill(pid_t(pid), 0) == 0) return true;
    return errno == EPERM;   // exists, owned by someone else
}

QString userName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) name = qEnvironmentVariable("LOGNAME");
    if (name.isEmpty()) {
        if (const passwd* pw = ::getpwuid(::getuid())) name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name;
}

// True says only that the file could be read; whether its content names a holder is in
// owner.readable.
bool readOwner(const QString& path, LockOwner& owner, QByteArray* raw = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray content = f.read(4096);
    if (raw) *raw = content;
    owner = parseLockRecord(content);
    return true;
}

// The time since is left out, because currentOwner stamps it anew at each call. Boot id and start
// ticks are compared because a pid can be given out again.
bool sameProcess(const LockOwner& a, const LockOwner& b)
{
    return a.readable && b.readable && a.host == b.host && a.pid == b.pid && a.bootId == b.bootId
           && a.startTicks == b.startTicks;
}

// Live and Elsewhere both become Held: for a caller that wants the folder there is no difference.
ProjectLock::State classify(const LockOwner& owner)
{
    switch (holderState(owner)) {
    case HolderState::Ours: return ProjectLock::Ours;
    case HolderState::Stale: return ProjectLock::Stale;
    case HolderState::Live:
    case HolderState::Elsewhere: break;
    }
    return ProjectLock::Held;
}

// write may take fewer bytes than asked or be interrupted by a signal, so it goes on until all are
// out. The fsync puts the record on disk before createExclusive links it into place.
bool writeWhole(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += n;
    }
    return ::fsync(fd) == 0;
}

// Creates the lock file with content unless one exists. 1 made, 0 exists, -1 failed.
int createExclusive(const QString& folder, const QByteArray& content, QString* error)
{
    // The record is first written whole under a private name and then linked to the lock's name.
    // link fails when the target exists, so of several processes one wins, and on this route a
    // reader never meets a half-written lock.
    const QByteArray target = QFile::encodeName(ProjectLock::lockPath(folder));
    const QByteArray temp = QFile::encodeName(
        folder + QStringLiteral("/.#lock.%1.%2").arg(::getpid()).arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0')));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const bool written = writeWhole(fd, content);
        ::close(fd);
        if (written) {
            const int rc = ::link(temp.constData(), target.constData());
            // Saved at once, because the unlink that follows may change errno.
            const int linkErrno = errno;
            ::unlink(temp.constData());
            if (rc == 0) return 1;
            if (linkErrno == EEXIST) return 0;
            // file systems without hard links fall through to the plain exclusive create
            if (linkErrno != EPERM && linkErrno != ENOTSUP && linkErrno != EOPNOTSUPP && linkErrno != EXDEV
                && linkErrno != EMLINK) {
                if (error) *error = QString::fromLocal8Bit(strerror(linkErrno));
                return -1;
            }
        } else {
            ::unlink(temp.constData());
        }
    }
    // Also reached when the temporary file could not be opened or written, so the error reported
    // is that of the lock file itself. A reader that comes before the content is written finds no
    // pid, and the lock counts as held, not stale.
    const int direct = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (direct < 0) {
        if (errno == EEXIST) return 0;
        if (error) *error = QString::fromLocal8Bit(strerror(errno));
        return -1;
    }
    const bool ok = writeWhole(direct, content);
    ::close(direct);
    // A partial record left behind would keep the folder locked by an unknown holder.
    if (!ok) {
        ::unlink(target.constData());
        if (error) *error = QStringLiteral("cannot write the lock file");
        return -1;
    }
    return 1;
}

} // namespace

QByteArray lockRecord(const LockOwner& o)
{
    QByteArray out;
    out += "[Lock]\n";
    out += "User=" + o.user.toUtf8() + '\n';
    out += "Host=" + o.host.toUtf8() + '\n';
    out += "Pid=" + QByteArray::number(o.pid) + '\n';
    out += "Boot=" + o.bootId.toUtf8() + '\n';
    out += "Start=" + QByteArray::number(o.startTicks) + '\n';
    // Written in UTC, so that hosts in different time zones agree on it.
    out += "Since=" + o.since.toUTC().toString(Qt::ISODate).toUtf8() + '\n';
    return out;
}

// Order, letter case of the keys and unknown keys do not matter, and lines without "=", such as
// "[Lock]", are skipped. A field that is absent keeps its default.
LockOwner parseLockRecord(const QByteArray& content)
{
    LockOwner o;
    bool sawPid = false;
    bool sawHost = false;
    for (const QByteArray& raw : content.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) continue;
        const QByteArray key = line.left(eq).trimmed().toLower();
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == "user") o.user = value;
        else if (key == "host") { o.host = value; sawHost = !value.isEmpty(); }
        else if (key == "pid") o.pid = value.toLongLong(&sawPid);
        else if (key == "boot") o.bootId = value;
        else if (key == "start") o.startTicks = value.toLongLong();
        else if (key == "since") o.since = QDateTime::fromString(value, Qt::ISODate);
    }
    // Pid and host are the least needed to look for the process. "Pid=abc" fails the number
    // conversion and leaves the record unreadable.
    o.readable = sawPid && sawHost;
    return o;
}

HolderState holderState(const LockOwner& owner)
{
    // Elsewhere and not Stale, so takeOver does not touch a lock whose holder is unknown.
    if (!owner.readable) return HolderState::Elsewhere;
    const LockOwner me = ProjectLock::currentOwner();
    if (sameProcess(owner, me)) return HolderState::Ours;
    if (owner.host != me.host) return HolderState::Elsewhere;   // cannot be checked from here
    // After a restart the old pid says nothing, so this comes before the look at the process. With
    // either id unknown the test is skipped.
    if (!owner.bootId.isEmpty() && !me.bootId.isEmpty() && owner.bootId != me.bootId) return HolderState::Stale;
    if (!processAlive(owner.pid)) return HolderState::Stale;
    if (owner.startTicks != 0) {
        const qint64 ticks = processStartTicks(owner.pid);
        // If the record says 5000 ticks and the process under that pid started at 91000, the
        // holder is gone. When the start time cannot be read, the process counts as live.
        if (ticks != 0 && ticks != owner.startTicks) return HolderState::Stale;   // pid reused
    }
    return HolderState::Live;
}

bool removeFileIfUnchanged(const QString& path, const QByteArray& seen, QString* error)
{
    struct stat st {};
    // lstat looks at a link itself and not at its target. A path that does not exist passes here
    // and is reported by the rename.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // a folder or a link in a lock's place is no lock that a release may remove
        if (error) *error = QStringLiteral("it is no file");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    const QString aside =
        folder + QStringLiteral("/.#stale.%1.%2").arg(::getpid()).arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
    // rename is atomic, so of several callers after the same file one gets it and the others see
    // ENOENT. The new name lies in the same folder, which keeps the move within one file system.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        if (error) *error = errno == ENOENT ? QStringLiteral("it was released meanwhile") : QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    // Stays empty when the moved file cannot be read, and then differs from what the caller saw,
    // unless that was empty too.
    QByteArray moved;
    {
        QFile f(aside);
        if (f.open(QIODevice::ReadOnly)) moved = f.read(4096);
    }
    if (moved != seen) {
        // someone replaced it between our look and the rename: put theirs back
        ::link(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData());
        ::unlink(QFile::encodeName(aside).constData());
        if (error) *error = QStringLiteral("it changed meanwhile");
        return false;
    }
    ::unlink(QFile::encodeName(aside).constData());
    return true;
}

QString LockOwner::describe() const
{
    if (!readable) return QStringLiteral("unknown holder");
    return QStringLiteral("%1@%2, process %3, since %4")
        .arg(user, host)
        .arg(pid)
        .arg(since.toLocalTime().toString("dd.MM.yyyy hh:mm:ss"));
}

// cleanPath makes "/a/b/" and "/a/b" lead to the same lock.
QString ProjectLock::lockPath(const QString& folder) { return QDir::cleanPath(folder) + '/' + fileName; }

LockOwner ProjectLock::currentOwner()
{
    // Read once per process: the identity must stay the same, or the process would not recognise
    // its own locks. The hooks and the time below act on a copy.
    static const LockOwner machine = [] {
        LockOwner o;
        o.user = userName();
        o.host = fio_gethostname();
        o.pid = QCoreApplication::applicationPid();
        o.bootId = readBootId();
        o.startTicks = processStartTicks(o.pid);
        o.readable = true;
        return o;
    }();
    LockOwner o = machine;
    if (const QByteArray host = testHookValue("host"); !host.isEmpty()) o.host = QString::fromUtf8(host);
    if (const QByteArray boot = testHookValue("boot-id"); !boot.isEmpty()) o.bootId = QString::fromUtf8(boot);
    o.since = QDateTime::currentDateTimeUtc();
    return o;
}

ProjectLock::State ProjectLock::inspect(const QString& folder, LockOwner* owner)
{
    const QString path = lockPath(folder);
    // exists follows links and answers false for a dangling one, but such a link still blocks the
    // creation of the lock, so it must not count as free.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return Free;
    LockOwner o;
    // A lock that is there but cannot be read ends up as Held.
    if (!readOwner(path, o)) o.readable = false;
    if (owner) *owner = o;
    return classify(o);
}

// Answers Ours both for a new lock and for one that this process already holds. Nothing is
// counted, so a single release frees the folder however often it was acquired.
ProjectLock::State ProjectLock::acquire(const QString& folder, QString* error)
{
    if (!QFileInfo(folder).isDir()) {
        if (error) *error = QStringLiteral("no such folder: %1").arg(folder);
        return Held;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int made = createExclusive(folder, lockRecord(currentOwner()), error);
        if (made > 0) return Ours;
        if (made < 0) return Held;
        const State state = inspect(folder);
        // A stale lock is reported and not replaced here; the caller decides on takeOver.
        if (state != Free) return state;   // Ours, Held or Stale
        // released between our attempt and the look: try again
    }
    return Held;
}

bool ProjectLock::takeOver(const QString& folder, QString* error)
{
    const QString path = lockPath(folder);
    LockOwner seen;
    QByteArray seenRaw;
    // Only a lock proven stale qualifies. The raw bytes are kept for the check at removal.
    if (!readOwner(path, seen, &seenRaw) || classify(seen) != Stale) {
        if (error) *error = QStringLiteral("the lock is not stale");
        return false;
    }
    // Of several processes taking over at once only one removes the stale file.
    if (!removeFileIfUnchanged(path, seenRaw, error)) {
        if (error) *error = QStringLiteral("the lock changed meanwhile");
        return false;
    }
    // Another process may lock the folder between the removal and this call, so the answer must be
    // checked.
    return acquire(folder, error) == Ours;
}

bool ProjectLock::release(const QString& folder)
{
    const QString path = lockPath(folder);
    LockOwner owner;
    // No lock at all counts as released; a lock that exists but cannot be read does not.
    if (!readOwner(path, owner)) return !QFileInfo::exists(path);
    if (!sameProcess(owner, currentOwner())) return false;
    return QFile::remove(path);
}

// The raw bytes are what breakLock expects as `seen`.
bool ProjectLock::readLock(const QString& folder, LockOwner& owner, QByteArray* raw)
{
    return readOwner(lockPath(folder), owner, raw);
}

bool ProjectLock::breakLock(const QString& folder, const QByteArray& seen, QString* error)
{
    const LockOwner owner = parseLockRecord(seen);
    switch (holderState(owner)) {
    case HolderState::Ours:
        // release reads the lock again and compares the process, so `seen` plays no part here.
        return release(folder);
    case HolderState::Live:
        if (error) *error = QStringLiteral("held by a running process of this host (%1)").arg(owner.describe());
        return false;
    case HolderState::Stale:
    case HolderState::Elsewhere:
        // Unlike takeOver, this also lets go of a lock from another host, whose process cannot be
        // checked here.
        break;
    }
    return removeFileIfUnchanged(lockPath(folder), seen, error);
}

bool ProjectLock::writeLock(const QString& folder, const LockOwner& owner, QString* error)
{
    const int made = createExclusive(folder, lockRecord(owner), error);
    // Only the answer 0 needs a text; on -1 createExclusive has already set the system's reason.
    if (made == 0 && error) *error = QStringLiteral("the folder is locked already");
    return made > 0;
}

} // namespace suite

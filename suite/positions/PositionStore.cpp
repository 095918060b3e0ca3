/*
 * Loads, searches, changes and rebuilds the position list of one section folder. Readers get an
 * immutable shared snapshot from a process-wide cache for as long as the list file is still the
 * one that was parsed. Loading needs no section lock, because the file is replaced as a whole. A
 * change locks the section, loads the list, alters a private copy and stores it: first the list
 * file, then the index that speeds up single look-ups. A rebuild takes the same lock but collects
 * its records from the position files.
 */
#include "suite/positions/PositionStore.h"

#include "base/AtomicFile.h"
#include "base/Diagnostics.h"
#include "suite/settings/EnvTree.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/TestHooks.h"
#include "suite/positions/Naming.h"
#include "suite/positions/PositionIndex.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectServices.h"

#include <QRegularExpression>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSet>
#include <QSysInfo>
#include <QThread>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/stat.h>

namespace suite {
namespace {
constexpr const char* kUnit = "PositionStore";

// Tells whether a list file is still the one that was parsed. An atomic rewrite brings a new
// inode; the size and the two times in nanoseconds also catch a file changed in place. The default
// size of -1 matches no real file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    qint64 mtime = 0;
    qint64 ctime = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

struct CacheEntry {
    FileIdentity identity;
    PositionSnapshot list;
};

// Parsed lists by list file path. A list is parsed again only when its file was replaced or
// changed, so that many look-ups in a large section cost one parse.
struct Cache {
    QMutex mutex;
    QHash<QString, CacheEntry> entries;
};

// Created on first use, which C++ makes safe between threads. The entries may only be touched
// while the cache's mutex is held; the lists themselves are const and can be used after it is
// released.
Cache& cache()
{
    static Cache instance;
    return instance;
}

// Serialises the changes of this process; the lock file serialises them between processes.
QMutex& changeMutex()
{
    static QMutex mutex;
    return mutex;
}

void remember(const QString& path, const FileIdentity& identity, PositionSnapshot list)
{
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    // Keeps the cache small without tracking use: with 17 lists held, an 18th path drops them all
    // and is then stored alone. A path already in the cache just replaces its entry.
    if (c.entries.size() > 16 && !c.entries.contains(path)) c.entries.clear();
    c.entries.insert(path, {identity, std::move(list)});
}

// Ok and Missing come with a list (an empty one for Missing); the other states come with a null
// pointer. Callers rely on this to tell a new section from one that must not be written over.
enum class LoadState { Ok, Missing, Unreadable, NoFolder, NotAFile, Damaged };

PositionSnapshot loadList(const QString& folder, const QString& path, LoadState& state)
{
    if (!QFileInfo(folder).isDir()) {
        state = LoadState::NoFolder;
        return nullptr;
    }
    DataFileOpen opened;
    const int fd = openDataFile(path, opened);
    if (fd < 0) {
        switch (opened) {
        case DataFileOpen::Missing:
            state = LoadState::Missing;
            // An empty list instead of null, so that modify can enter the first position of a new
            // section.
            return std::make_shared<const PositionList>();
        case DataFileOpen::NotAFile:
            state = LoadState::NotAFile;
            qv_message("Position list is not a regular file", path, QString(), kUnit, __LINE__);
            return nullptr;
        default:
            state = LoadState::Unreadable;
            qv_message("Position list cannot be read", path, QString::fromLocal8Bit(strerror(errno)), kUnit, __LINE__);
            return nullptr;
        }
    }
    QFile file;
    // From here the QFile owns the descriptor and closes it on each return below.
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    state = LoadState::Ok;
    struct stat st {};
    // Identity and content are both taken from the open descriptor, not from the path. If another
    // process replaces the list meanwhile, this one still reads the old file and caches it under
    // the old identity, so the next load sees the difference.
    if (::fstat(fd, &st) != 0) {
        state = LoadState::Unreadable;
        return nullptr;
    }
    const FileIdentity identity = identityOf(st);
    {
        Cache& c = cache();
        QMutexLocker lock(&c.mutex);
        const auto it = c.entries.constFind(path);
        if (it != c.entries.constEnd() && it->identity == identity) return it->list;
    }
    const QByteArray content = file.readAll();
    if (content.trimmed().isEmpty()) {
        state = LoadState::Missing;   // the empty marker of a new section: no list yet
        return std::make_shared<const PositionList>();
    }
    if (!PositionList::isListText(content)) {
        // Nothing of it can be trusted, and nothing may be written over it: only a repair.
        state = LoadState::Damaged;
        qv_message("Damaged position list", path, QStringLiteral("no position list in %1 bytes").arg(content.size()),
                   kUnit, __LINE__);
        return nullptr;
    }
    QStringList problems;
    auto list = std::make_shared<const PositionList>(PositionList::parse(content, &problems));
    // Damage in single entries is only reported: the list that parse returned is still cached and
    // used, and the cached copy is not reported again.
    if (!problems.isEmpty())
        qv_message("Damaged position list", path,
                   problems.size() == 1 ? problems.first()
                                        : problems.first() + QStringLiteral(" (and %1 more)").arg(problems.size() - 1),
                   kUnit, __LINE__);
    remember(path, identity, list);
    return list;
}

ListProblem problemOf(LoadState state)
{
    switch (state) {
    case LoadState::Ok:
    case LoadState::Missing: return ListProblem::None;
    case LoadState::NoFolder: return ListProblem::NoFolder;
    case LoadState::NotAFile: return ListProblem::NotAFile;
    case LoadState::Damaged: return ListProblem::Damaged;
    case LoadState::Unreadable: break;
    }
    return ListProblem::Unreadable;
}

// A1 < A2 < A10 < B1: runs of digits compare by their value.
bool naturalLess(const QString& a, const QString& b)
{
    // Both texts are walked in step, one run of digits or one character at a time; i and j drift
    // apart when the runs differ in length.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            // Strips leading zeros but leaves the last character, so "007" becomes "7" and "000"
            // becomes "0".
            const QString da = a.mid(i, ei - i).remove(QRegularExpression("^0+(?=.)"));
            const QString db = b.mid(j, ej - j).remove(QRegularExpression("^0+(?=.)"));
            // Without leading zeros the longer run is the larger number: 2 against 10 is decided
            // by 1 < 2 digits. Nothing is converted to an integer, so long runs cannot overflow.
            if (da.size() != db.size()) return da.size() < db.size();
            if (da != db) return da < db;
            i = ei;
            j = ej;
            continue;
        }
        const int c = QString::compare(a.mid(i, 1), b.mid(j, 1), Qt::CaseInsensitive);
        if (c != 0) return c < 0;
        ++i;
        ++j;
    }
    // At least one text is used up here, so the one with nothing left comes first: A before A1.
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    // Names that are equal so far, such as A01 and A1 or a1 and A1, still need a fixed order, or
    // the sorted result would depend on the order of the input.
    return a < b;
}

bool hasPositionSuffix(const QString& fileName)
{
    // The name must be longer than the suffix, as the part before it can become the position's
    // name during a repair.
    return fileName.endsWith(QLatin1String(kPositionFileSuffix), Qt::CaseInsensitive)
        && fileName.size() > int(qstrlen(kPositionFileSuffix));
}
} // namespace

PositionStore::PositionStore(const QString& sectionFolder)
    : m_folder(QDir::cleanPath(sectionFolder))
{
}

QString PositionStore::listFilePath() const { return m_folder + '/' + QLatin1String(kListFile); }

QString PositionStore::indexFilePath() const { return m_folder + '/' + QLatin1String(positionindex::kIndexFile); }

PositionSnapshot PositionStore::load(bool& exists, ListProblem* problem)
{
    LoadState state;
    PositionSnapshot list = loadList(m_folder, listFilePath(), state);
    // False only when the list file is absent or blank. On a failure it stays true while the
    // returned list is null, so callers have to test the list first.
    exists = state != LoadState::Missing;
    if (problem) *problem = problemOf(state);
    return list;
}

PositionSnapshot PositionStore::read(ListProblem* problem)
{
    bool exists = false;
    PositionSnapshot list = load(exists, problem);
    // Rebuilds only when there is no list yet but position files lie in the folder. A damaged or
    // unreadable list comes back as null and is left alone. The repair takes the section lock, so
    // this must not be called from a change callback, which would wait for itself.
    if (list && !exists) {
        QList<FioEntry> entries;
        if (fio_listdir(m_folder, "*", 1, entries) == 0
            && std::any_of(entries.begin(), entries.end(), [](const FioEntry& e) { return hasPositionSuffix(e.name); })) {
            repair({});
            // The second load decides, whatever the repair answered; if nothing could be written,
            // the caller gets the empty list again.
            list = load(exists, problem);
        }
    }
    return list;
}

// Tries the cheapest source first: the cached list, then the index, then a scan of the text for
// the one entry, and last the whole list through read(), which may also repair.
bool PositionStore::find(const QString& name, PositionRecord& record)
{
    DataFileOpen opened;
    const int fd = openDataFile(listFilePath(), opened);
    QFile file;
    if (fd >= 0) file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        const FileIdentity identity = identityOf(st);
        PositionSnapshot cached;
        {
            Cache& c = cache();
            QMutexLocker lock(&c.mutex);
            const auto it = c.entries.constFind(listFilePath());
            if (it != c.entries.constEnd() && it->identity == identity) cached = it->list;
        }
        // A cached list with the same identity is complete, so a name missing from it is final and
        // no file is read.
        if (cached) {
            const PositionRecord* r = cached->find(name);
            if (r) record = *r;
            return r != nullptr;
        }
        const ListFileIdentity listIdentity = ListFileIdentity::of(st);
        switch (positionindex::find(indexFilePath(), file.handle(), listIdentity, name, record)) {
        case positionindex::Lookup::Found:
            return true;
        case positionindex::Lookup::NotListed:
            break;   // rare: the whole list below decides
        case positionindex::Lookup::Unusable: {
            const QByteArray content = file.readAll();
            if (!PositionList::isListText(content)) break;   // the whole list reports the damage
            refreshIndex(content, listIdentity);
            if (PositionList::findEntry(content, name, record)) return true;
            break;
        }
        }
    } else if (opened != DataFileOpen::Missing) {
        return false;   // never waits on a FIFO; read() would report the same
    }
    // Not found by the search, or no list file: the whole list decides.
    const PositionSnapshot list = read();
    const PositionRecord* r = list ? list->find(name) : nullptr;
    if (r) record = *r;
    return r != nullptr;
}

// The caller must hold the section lock. Otherwise the stat after the write could see another
// program's list, and this list would be cached and indexed under the wrong identity.
bool PositionStore::store(const PositionList& list)
{
    const QString path = listFilePath();
    QString error;
    const QByteArray content = PositionList::serialize(list.records());
    if (!writeFileAtomically(path, content, &error)) {
        qv_message("Position list cannot be written", path, error, kUnit, __LINE__);
        return false;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        remember(path, identityOf(st), std::make_shared<const PositionList>(list));
        // Written after the list and tied to its identity. A program that ends between the two
        // writes leaves an index belonging to the previous list file, which the identity shows.
        positionindex::write(indexFilePath(), content, ListFileIdentity::of(st));
    } else {
        // Without the new identity no matching index can be written, so the old one goes and
        // look-ups use the list itself.
        QFile::remove(indexFilePath());
    }
    return true;
}

namespace {
// Holds the in-process mutex and the section's lock file for the time of one change. The lock is
// an advisory lock on the file, which the system drops when its holder ends in any way, so a
// program killed in the middle of a change never leaves the section locked.
class SectionLock {
public:
    // The mutex comes first and is waited for without limit; the 20 seconds below apply only to
    // holders of the lock file. The caller must check locked() before it touches the list.
    explicit SectionLock(const QString& folder) : m_guard(&changeMutex())
    {
        const QString path = folder + '/' + QLatin1String(PositionStore::kLockFile);
        // O_CLOEXEC matters for the lock: a started child program that inherited the descriptor
        // would keep the section locked after this one closes it. O_NOFOLLOW makes the open fail
        // when the path is a symbolic link.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_fd < 0) {
            qv_message("Position list is locked", folder, QStringLiteral("lock file cannot be made"), kUnit, __LINE__);
            return;
        }
        const QDeadlineTimer deadline(20000);
        for (bool first = true;; first = false) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_locked = true;
                return;
            }
            // Only a lock held elsewhere or an interrupted call is tried again, every 2 ms; other
            // errors end the wait at once. The deadline is checked after the attempt, so there is
            // at least one.
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) break;
            if (first) markPoint("position-list-busy");
            QThread::msleep(2);
        }
        qv_message("Position list is locked", folder, QStringLiteral("held by another program"), kUnit, __LINE__);
    }
    ~SectionLock()
    {
        // Closing drops the file lock. m_guard is destroyed after this body, so the mutex is freed
        // last and the next thread finds the file lock free. The file itself stays: if it were
        // deleted, two programs could lock two different files under one name.
        if (m_fd >= 0) ::close(m_fd);
    }
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;
    bool locked() const { return m_locked; }

private:
    QMutexLocker<QMutex> m_guard;
    int m_fd = -1;
    bool m_locked = false;
};
} // namespace

void PositionStore::refreshIndex(const QByteArray& content, const ListFileIdentity& identity)
{
    // Only while no change runs, and only for the list that is there now: a change writes its
    // own index, and an index of an older list would only be found stale.
    if (!changeMutex().tryLock()) return;
    const QString lockPath = m_folder + '/' + QLatin1String(kLockFile);
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    // A single attempt without waiting, because the index only saves time and a look-up should not
    // be held up for it.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat st {};
        // The list may have been replaced between the caller's reading and this lock; content is
        // indexed only if its file is still in place.
        if (::stat(QFile::encodeName(listFilePath()).constData(), &st) == 0 && ListFileIdentity::of(st) == identity)
            positionindex::write(indexFilePath(), content, identity);
    }
    if (fd >= 0) ::close(fd);
    changeMutex().unlock();
}

// The callback works on its own copy, sets the flag when it altered something and answers an
// AtlsrvResult. It runs with the lock held, and the mutex is not recursive, so it must not call
// modify or repair, not even for another section.
int PositionStore::modify(const std::function<int(PositionList&, bool&)>& change)
{
    // Checked before locking, as the lock file cannot be made in a missing folder and the answer
    // would then be AtlsrvStorageFailed.
    if (!QFileInfo(m_folder).isDir()) return AtlsrvNotFound;
    SectionLock lock(m_folder);
    if (!lock.locked()) return AtlsrvStorageFailed;
    LoadState state;
    const PositionSnapshot current = loadList(m_folder, listFilePath(), state);
    if (!current) return state == LoadState::NoFolder ? AtlsrvNotFound : AtlsrvStorageFailed;
    // The snapshot may be shared with the cache and with readers in other threads, so the change
    // is made on a copy. If the callback refuses or the write fails, that copy is dropped and
    // readers keep the old list.
    PositionList list = *current;
    pausePoint("position-list-read");
    bool changed = false;
    const int answer = change(list, changed);
    // A change that altered nothing answers AtlsrvDone without a rewrite, which keeps the cached
    // list and the index valid.
    if (answer == AtlsrvDone && changed && !store(list)) return AtlsrvStorageFailed;
    return answer;
}

// Answers whether the file could be read, not whether it held the fields: a missing key leaves the
// record's value as it was. Only the name is trimmed.
bool PositionStore::readPositionFile(const QString& path, PositionRecord& record)
{
    EnvHandle tree = env_open(0);
    if (!tree) return false;
    const bool ok = env_read_file(path, tree) >= 0;
    if (ok) {
        const QString section = atlsrv_NormalInfoSectName();
        QString value;
        if (env_get_string(tree, section, "Pos", 1, value) >= 0) record.name = value.trimmed();
        if (env_get_string(tree, section, "Titel", 1, value) >= 0) record.title = value;
        if (env_get_string(tree, section, "Prog", 1, value) >= 0) record.program = value;
        long state = 0;
        if (env_get_long(tree, section, "Status", 1, state) >= 0) record.state = int(state);
    }
    env_close(tree);
    return ok;
}

bool PositionStore::repair(const std::function<void(int)>& progress)
{
    if (!QFileInfo(m_folder).isDir()) return false;
    SectionLock lock(m_folder);
    if (!lock.locked()) return false;

    // What the old list still says (it may be damaged or gone) gives the order and the
    // file each name belongs to.
    LoadState state;
    // May be null for a damaged list. The repair then goes on without it, and the order comes from
    // the names alone.
    const PositionSnapshot old = loadList(m_folder, listFilePath(), state);

    QList<FioEntry> entries;
    fio_listdir(m_folder, "*", 1, entries);
    QStringList files;
    for (const FioEntry& e : entries)
        if (hasPositionSuffix(e.name)) files.append(e.name);

    const int count = int(files.size());
    if (count > 0 && progress) progress(count);

    QStringList problems;
    QHash<QString, PositionRecord> found;   // by name
    for (const QString& fileName : files) {
        PositionRecord r;
        const bool readable = readPositionFile(m_folder + '/' + fileName, r);
        if (!readable) problems.append(fileName + QStringLiteral(": unreadable"));
        // When the stored name does not pass the check, the file name without its suffix takes its
        // place if that passes. If neither does, the file is left out of the list but stays in the
        // folder.
        if (!adnam_check_pos_name(r.name)) {
            const QString fromFile = fileName.left(fileName.size() - int(qstrlen(kPositionFileSuffix)));
            if (readable && !r.name.isEmpty())
                problems.append(fileName + QStringLiteral(": unusable name ") + r.name);
            r.name = adnam_check_pos_name(fromFile) ? fromFile : QString();
        }
        // Reported before the file can be skipped, so the steps match the announced number: three
        // files give 3, -1, -1, -1, -2.
        if (progress) progress(-1);
        if (r.name.isEmpty()) {
            problems.append(fileName + QStringLiteral(": no position name"));
            continue;
        }
        QString title = r.title;
        if (!adnam_check_pos_titel(title)) r.title = title.left(kPositionTitleMax).simplified();
        r.fileName = fileName;
        const auto it = found.constFind(r.name);
        if (it != found.constEnd()) {
            // Two files claim one name: the one the old list names keeps it.
            const PositionRecord* before = old ? old->find(r.name) : nullptr;
            // If files a and b both claim P1 and the old list gives P1 to b, b replaces a even
            // when a was read first. If the old list names neither, the first one read stays. The
            // problem text names the file that lost.
            const bool replace = before && before->fileName == fileName;
            problems.append((replace ? it->fileName : fileName) + QStringLiteral(": position ") + r.name
                            + QStringLiteral(" is in another file too"));
            if (!replace) continue;
        }
        // The old list keeps the program text exactly (a data tree trims leading blanks).
        if (old)
            if (const PositionRecord* before = old->find(r.name); before && before->fileName == fileName)
                r.program = before->program;
        r.state = 0;   // results and pages are not trusted after a repair
        found.insert(r.name, r);
    }

    PositionList rebuilt;
    if (old)
        for (const PositionRecord& r : old->records())
            if (const auto it = found.constFind(r.name); it != found.constEnd()) {
                rebuilt.append(*it);
                // Taking the record out leaves only positions unknown to the old list, and a name
                // occurring twice there is entered once. Old order B, A with files A, B, C10, C2
                // gives B, A, C2, C10.
                found.erase(it);
            }
    QStringList rest = found.keys();
    // The keys of a hash come in no particular order, so they are sorted before they are appended.
    std::sort(rest.begin(), rest.end(), naturalLess);
    for (const QString& name : rest) rebuilt.append(found.value(name));

    if (!problems.isEmpty())
        qv_message("Position files skipped or damaged during repair", m_folder,
                   problems.size() == 1 ? problems.first()
                                        : problems.first() + QStringLiteral(" (and %1 more)").arg(problems.size() - 1),
                   kUnit, __LINE__);
    const bool ok = store(rebuilt);
    if (count > 0 && progress) progress(-2);
    return ok;
}

// Runs the probe only if the mutex is free at this moment, and answers false without running it
// otherwise. It covers the changes of this process alone, since the lock file is not taken. The
// probe must not start a change itself.
bool PositionStore::whileNoChangeRuns(const std::function<void()>& probe)
{
    if (!changeMutex().tryLock()) return false;
    probe();
    changeMutex().unlock();
    return true;
}

void PositionStore::forgetCachedLists()
{
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    // Snapshots already handed out stay valid, as their holders share ownership.
    c.entries.clear();
}

QString PositionStore::currentUser()
{
    QString user;
    // Falls back from the project service to the environment and then to a fixed word, so the
    // holder text never has an empty user, which parseHolder would not accept.
    if (!qvproj_GetUser(user) || user.isEmpty()) user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = QStringLiteral("user");
    return user.left(79);
}

QString PositionStore::currentHolder()
{
    LockOwner me = ProjectLock::currentOwner();
    me.user = currentUser();
    return holderText(me);
}

// Gives for example "user@host:4711;boot=b1;start=900;since=..."; parseHolder takes this form
// apart again, so the two must be changed together.
QString PositionStore::holderText(const LockOwner& o)
{
    return QStringLiteral("%1@%2:%3;boot=%4;start=%5;since=%6")
        .arg(o.user, o.host)
        .arg(o.pid)
        .arg(o.bootId)
        .arg(o.startTicks)
        .arg(o.since.toUTC().toString(Qt::ISODate));
}

LockOwner PositionStore::parseHolder(const QString& holder)
{
    LockOwner o;
    QString identity = holder;
    // The fields after the identity, from the end: a user name may hold ";" itself.
    static const QRegularExpression field(QStringLiteral(";(boot|start|since)=([^;]*)$"));
    // Each round cuts one field off the end. "u;x@host:4711;boot=b1;start=900" loses start, then
    // boot, and "u;x@host:4711" remains with the user's own semicolon intact.
    for (QRegularExpressionMatch m = field.match(identity); m.hasMatch(); m = field.match(identity)) {
        const QString key = m.captured(1);
        const QString value = m.captured(2);
        if (key == QLatin1String("boot")) o.bootId = value;
        else if (key == QLatin1String("start")) o.startTicks = value.toLongLong();
        else o.since = QDateTime::fromString(value, Qt::ISODate);
        identity.chop(m.capturedLength(0));
    }
    const qsizetype colon = identity.lastIndexOf(':');
    // The last "@" before the last colon separates user and host, so a user name may contain "@"
    // too: "a@b@host:7" gives user "a@b" and host "host".
    const qsizetype at = colon < 0 ? -1 : identity.lastIndexOf('@', colon);
    bool pidOk = false;
    // User and host must both be non-empty and the process number must convert. Otherwise the
    // whole text is kept as the user and the owner is not marked readable.
    if (at > 0 && colon > at + 1) o.pid = identity.mid(colon + 1).toLongLong(&pidOk);
    if (!pidOk) {
        o.user = holder;
        return o;
    }
    o.user = identity.left(at);
    o.host = identity.mid(at + 1, colon - at - 1);
    o.readable = true;
    return o;
}

bool PositionStore::sameHolder(const QString& a, const QString& b)
{
    // Equal texts count as the same holder even when they cannot be parsed.
    if (a == b) return true;
    const LockOwner x = parseHolder(a);
    const LockOwner y = parseHolder(b);
    // The time of the reservation is left out, since one program may reserve at different times.
    // Boot and start time are compared because the system reuses process numbers.
    return x.readable && y.readable && x.user == y.user && x.host == y.host && x.pid == y.pid && x.bootId == y.bootId
           && x.startTicks == y.startTicks;
}

} // namespace suite

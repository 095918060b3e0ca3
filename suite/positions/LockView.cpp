/*
 * Collects the locks of one project or of a whole group, and releases one of them on request.
 * listLocks finds the project folders and hands them to scanProject on a small thread pool; the
 * add functions called there append one LockEntry per lock, with its owner, its state and the raw
 * record in `seen`. The text functions and releaseRule work from such an entry alone. releaseLock
 * takes an entry of an earlier listing and uses `seen` as the record that must still be in place.
 * Between calls the code keeps just the installed dialog backend.
 */
#include "suite/positions/LockView.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "suite/positions/PositionList.h"
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"
#include "suite/projects/OpenMark.h"
#include "suite/projects/ProjectServices.h"
#include "suite/projects/SectionTypes.h"
#include "suite/runtime/FileIO.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace suite {
namespace {

constexpr const char* kUnit = "LockView";
// Message ids that releaseText hands to platform::messageText. The arguments go by position and
// differ from id to id, so a text and its call must be changed together.
constexpr int kQuestionStale = 61820;
constexpr int kQuestionElsewhere = 61821;
constexpr int kLiveLock = 61822;
constexpr int kListLock = 61823;
constexpr qint64 kMaxRecord = 4096;

// A link counts by itself, even one that points nowhere, because it is not followed. Any failure
// of fstatat gives false, not just a missing name.
bool existsAt(int dirFd, const char* name)
{
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Turns the answer of holderState into the state of an entry and tells through `ours` whether this
// process is the holder. An own lock is Live too, so releaseRule refuses to let it go.
LockState stateOf(const LockOwner& owner, bool& ours)
{
    ours = false;
    switch (holderState(owner)) {
    case HolderState::Ours: ours = true; return LockState::Live;
    case HolderState::Live: return LockState::Live;
    case HolderState::Stale: return LockState::Stale;
    case HolderState::Elsewhere: break;
    }
    return LockState::Elsewhere;
}

// The process of this host that holds an flock on the file (device, inode), from /proc/locks;
// 0 when none does (the holder is on another host of a network file system).
qint64 localFlockHolder(dev_t device, ino_t inode)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return 0;
    // The kernel writes major and minor in hexadecimal with at least two digits and the inode in
    // decimal. Device 8:2 with inode 131090 gives 08:02:131090, the same form as in the sample
    // line below.
    const QByteArray wanted = QByteArray::number(major(device), 16).rightJustified(2, '0') + ':'
                              + QByteArray::number(minor(device), 16).rightJustified(2, '0') + ':'
                              + QByteArray::number(quint64(inode));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // A process that merely waits for a lock has "->" as its second field, so its line fails
        // the FLOCK test below and is not taken for the holder. Testing for WRITE is enough,
        // because only an exclusive lock can turn away the shared request of addListLocks.
        const QList<QByteArray> f = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE 1234 08:02:131090 0 EOF"
        if (f.size() >= 6 && f[1] == "FLOCK" && f[3] == "WRITE" && f[5] == wanted) return f[4].toLongLong();
    }
    return 0;
}

// Empty when the process has gone in the meantime, which ownerUser then shows as "?". A user id
// without an account entry is given as its number.
QString processUser(qint64 pid)
{
    struct stat st {};
    if (::stat(QByteArray("/proc/" + QByteArray::number(pid)).constData(), &st) != 0) return {};
    const passwd* pw = ::getpwuid(st.st_uid);   // the owner of the process's /proc folder
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid);
}

// The work of one scanProject call: listLocks sets name and folder, the scan appends to locks.
// Each object is handled by one worker at a time, so no mutex guards it.
struct ProjectScan {
    QString name;
    QString folder;
    QList<LockEntry> locks;
};

// scanProject calls this for each section folder without looking for the lock file first. Where
// there is none, the read fails, existsAt finds nothing and no entry is made.
void addLockFile(ProjectScan& scan, int dirFd, const QString& folder, const QString& section, LockKind kind)
{
    QByteArray raw;
    if (!suite::readRegularFileAt(dirFd, ProjectLock::fileName, raw, kMaxRecord, true)) {
        // a lock file that cannot be read (a folder or a link in its place) is still a lock
        if (!existsAt(dirFd, ProjectLock::fileName)) return;
    }
    LockEntry e;
    e.kind = kind;
    e.path = folder + '/' + ProjectLock::fileName;
    e.project = scan.name;
    e.folder = folder;
    e.section = section;
    e.owner = parseLockRecord(raw);
    e.state = stateOf(e.owner, e.ours);
    e.seen = raw;
    scan.locks.append(e);
}

void addOpenMarks(ProjectScan& scan, const QString& folder, const QString& section)
{
    for (const OpenMark::Entry& m : OpenMark::list(folder)) {
        LockEntry e;
        e.kind = LockKind::Open;
        e.path = m.path;
        e.project = scan.name;
        e.folder = folder;
        e.section = section;
        e.owner = m.owner;
        e.state = stateOf(e.owner, e.ours);
        // releaseLock passes this to OpenMark::remove along with the path.
        e.seen = m.raw;
        if (!e.ours) scan.locks.append(e);   // this program's own windows
    }
}

// Reports two separate things from one section folder: the positions with a holder, taken from the
// list file, and then the writer lock of the list. A missing list, or one that isListText rejects,
// does not stop the second check.
void addListLocks(ProjectScan& scan, int sectionFd, const QString& folder, const QString& section)
{
    // The positions that someone holds.
    QByteArray list;
    // The size limit is 2 GiB. The cast comes before the shift because 1 << 31 does not fit into
    // an int.
    if (suite::readRegularFileAt(sectionFd, PositionStore::kListFile, list, qint64(1) << 31, true) && PositionList::isListText(list)) {
        PositionList::forEachHeld(list, [&](const PositionRecord& r) {
            LockEntry e;
            e.kind = LockKind::Position;
            // Falls back to the position's name when the list records no file name. releaseLock
            // finds the position by folder and name and uses this path just for the log.
            e.path = folder + '/' + (r.fileName.isEmpty() ? r.name : r.fileName);
            e.project = scan.name;
            e.folder = folder;
            e.section = section;
            e.position = r.name;
            e.owner = r.holder.isEmpty() ? LockOwner() : PositionStore::parseHolder(r.holder);
            // Without a readable holder record, the user noted in the list is the last hint to who
            // holds the position, and the release question can still name that user.
            if (!e.owner.readable && e.owner.user.isEmpty()) e.owner.user = r.user;
            e.state = stateOf(e.owner, e.ours);
            // The holder, a tab and the low two bits of the access value. Holder "abc" with access
            // 6 gives "abc", a tab and "2", since 6 & 3 is 2. releaseLock takes this apart again,
            // so both places must agree on the form.
            e.seen = (r.holder + '\t' + QString::number(r.access & 3)).toUtf8();
            scan.locks.append(e);
        });
    }
    // The list's writer lock: held only while a program changes the list. A shared lock taken for
    // a moment tells whether someone holds it; a writer that comes meanwhile waits that moment.
    struct stat st {};
    // Stays false when the lambda is not run, and then no List entry is made. An flock belongs to
    // the open file description, so a second open in this process would collide with its own lock
    // and look like a foreign holder.
    bool held = false;
    // While this process changes a list it holds the lock itself: nothing to look at then.
    PositionStore::whileNoChangeRuns([&] {
        // O_NONBLOCK keeps the open from waiting on a FIFO under this name, and O_NOFOLLOW refuses
        // a link.
        const int fd = ::openat(sectionFd, PositionStore::kLockFile, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        // The order matters: fstat also fills `st` for localFlockHolder below, and the lock is
        // tried on a regular file alone. errno is read before close can change it. Only
        // EWOULDBLOCK means that someone holds the lock; other failures count as not held. If the
        // shared lock was granted, close drops it.
        held = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
    });
    if (!held) return;
    LockEntry e;
    e.kind = LockKind::List;
    e.path = folder + '/' + PositionStore::kLockFile;
    e.project = scan.name;
    e.folder = folder;
    e.section = section;
    if (const qint64 pid = localFlockHolder(st.st_dev, st.st_ino)) {
        // A pid found in /proc/locks belongs to this host, so the owner starts as a copy of this
        // process's own record and keeps its host name. The fields that differ are replaced below.
        e.owner = ProjectLock::currentOwner();
        // Must come before the next line: owner.pid is still the pid of this process here. After
        // the assignment the comparison would be true for every holder.
        e.ours = pid == e.owner.pid;
        e.owner.pid = pid;
        e.owner.user = processUser(pid);
        e.owner.startTicks = 0;
        // /proc/locks does not tell when the lock was taken. An invalid time makes lockAgeSeconds
        // answer -1 instead of the age of this process's own record.
        e.owner.since = QDateTime();
        e.state = LockState::Live;
    } else {
        // The state has no effect on a release here, because releaseRule answers Never for a List
        // entry before it looks at the state.
        e.state = LockState::Elsewhere;
    }
    scan.locks.append(e);
}

// Reads the project folder once, noting the lock file, the open marks folder and the subfolders,
// and looks into them after that. The entries come out in a fixed order: the project's lock, its
// open marks, then section by section. Folders are reached through open descriptors, so a rename
// on the way does not lead the lock checks to another folder.
void scanProject(ProjectScan& scan)
{
    const int fd = ::open(fio_encodeName(scan.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<QByteArray> subFolders;
    bool projectLock = false;
    bool openMarks = false;
    {
        // fdopendir takes over the descriptor and closedir closes it. The duplicate leaves `fd`
        // open for the openat calls after the loop.
        const int listFd = ::dup(fd);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!dir && listFd >= 0) ::close(listFd);
        while (dir) {
            const dirent* e = ::readdir(dir);
            if (!e) break;
            const char* name = e->d_name;
            // Both special names are compared before names with a leading dot are skipped, so that
            // rule cannot drop them.
            if (std::strcmp(name, ProjectLock::fileName) == 0) {
                projectLock = true;
                continue;
            }
            if (std::strcmp(name, OpenMark::folderName) == 0) {
                openMarks = true;
                continue;
            }
            if (name[0] == '.') continue;   // ".", "..", private folders
            bool folder = e->d_type == DT_DIR;
            // Some file systems do not report the type with the entry. The extra fstatat settles
            // it, and a link to a folder does not count as a folder.
            if (e->d_type == DT_UNKNOWN) {
                struct stat st {};
                folder = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            if (folder) subFolders.emplace_back(name);
        }
        if (dir) ::closedir(dir);
    }
    if (projectLock) addLockFile(scan, fd, scan.folder, QString(), LockKind::Project);
    if (openMarks) addOpenMarks(scan, scan.folder, QString());
    // readdir gives no useful order; sorting the raw names keeps the sections in the same order
    // from one listing to the next.
    std::sort(subFolders.begin(), subFolders.end());
    for (const QByteArray& sub : subFolders) {
        // The entry may have been removed or replaced since the folder was read. Such a subfolder
        // is passed over and the scan goes on with the next.
        const int sectionFd = ::openat(fd, sub.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sectionFd < 0) continue;
        const QString subName = fio_decodeName(sub);
        const QString folder = scan.folder + '/' + subName;
        QvSectionType type;
        // A subfolder that belongs to no known section type is still scanned and appears under its
        // folder name.
        const QString section = SectionTypes::bySubFolder(subName, type) ? type.displayName : subName;
        addLockFile(scan, sectionFd, folder, section, LockKind::Section);
        if (existsAt(sectionFd, OpenMark::folderName)) addOpenMarks(scan, folder, section);
        // Either file is enough, since the writer lock can be there before a list is, and
        // addListLocks copes with one of them missing.
        if (existsAt(sectionFd, PositionStore::kListFile) || existsAt(sectionFd, PositionStore::kLockFile))
            addListLocks(scan, sectionFd, folder, section);
        ::close(sectionFd);
    }
    ::close(fd);
}

// The "?" keeps the questions and the log readable when the holder's record names no user;
// ownerHost does the same for the host.
QString ownerUser(const LockEntry& lock) { return lock.owner.user.isEmpty() ? QStringLiteral("?") : lock.owner.user; }
QString ownerHost(const LockEntry& lock) { return lock.owner.host.isEmpty() ? QStringLiteral("?") : lock.owner.host; }
QString ownerSince(const LockEntry& lock)
{
    return lock.owner.since.isValid() ? lock.owner.since.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                                      : QCoreApplication::translate("LockView", "время неизвестно");
}

// The one slot that setLockViewBackend fills and showLockView calls, returned by reference so that
// both see the same object. Being a static inside a function, it is built at first use, so a
// backend may be installed during static initialization as well.
std::function<void(QObject*, const QString&, const QString&)>& backend()
{
    static LockViewBackend installed;
    return installed;
}

} // namespace

// Resolves the group, builds one ProjectScan per project, scans them in parallel and joins the
// results by folder. `locks` is cleared first, so it is empty after a false return and holds
// nothing from an earlier call.
bool listLocks(const QString& group, const QString& project, QList<LockEntry>& locks, QString* error)
{
    locks.clear();
    QString groupFolder;
    if (!qvproj_GetGroupPath(group, groupFolder) || groupFolder.isEmpty()) {
        // groupUnreachable tells an existing group that cannot be reached from an unknown one: an
        // empty reason is reported as "no group".
        const QString why = groupUnreachable(group);
        if (error) *error = why.isEmpty() ? QStringLiteral("no group %1").arg(group) : QStringLiteral("group %1: %2").arg(group, why);
        return false;
    }
    std::vector<ProjectScan> scans;
    if (!project.isEmpty()) {
        QString folder;
        if (!qvproj_ExistProject(group, project, QvTypeProject) || !qvproj_GetProjectDir(group, project, QvTypeProject, folder)) {
            if (error) *error = QStringLiteral("no project %1 in group %2").arg(project, group);
            return false;
        }
        scans.push_back({project, QDir::cleanPath(folder), {}});
    } else {
        const int fd = ::open(fio_encodeName(groupFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            if (fd >= 0) ::close(fd);
            if (error) *error = QStringLiteral("cannot read the group folder %1: %2").arg(groupFolder, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') continue;   // ".", "..", private folders
            // Links are skipped here. DT_UNKNOWN is let through, because the check for the
            // information file below fails for anything that is not a folder.
            if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
            const QByteArray name(e->d_name);
            // a project holds its information file
            struct stat st {};
            if (::fstatat(::dirfd(dir), QByteArray(name + "/qv_proj.ini").constData(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
            scans.push_back({fio_decodeName(name), groupFolder + '/' + fio_decodeName(name), {}});
        }
        ::closedir(dir);
    }
    // The folders of a group on a file server answer one by one: several at once.
    QThreadPool pool;
    // One thread per project, at least 1 and at most 8: no projects give 1, three give 3 and forty
    // give 8. The lower bound keeps the pool valid for an empty group.
    pool.setMaxThreadCount(int(std::clamp<size_t>(scans.size(), 1, 8)));
    // Returns when all scans are done. Each call changes its own element and the vector does not
    // grow meanwhile, so the workers share nothing in it.
    QtConcurrent::blockingMap(&pool, scans, [](ProjectScan& scan) { scanProject(scan); });
    // The projects were collected in readdir order, which is arbitrary. Sorting whole scans keeps
    // the entries of a project together and in the order scanProject gave them.
    std::sort(scans.begin(), scans.end(), [](const ProjectScan& a, const ProjectScan& b) { return a.folder < b.folder; });
    for (ProjectScan& scan : scans) locks.append(std::move(scan.locks));
    return true;
}

// These words are not translated; releaseLock writes them to the log. What a user reads comes from
// lockSubject.
QString lockKindName(LockKind kind)
{
    switch (kind) {
    case LockKind::Project: return QStringLiteral("project");
    case LockKind::Section: return QStringLiteral("section");
    case LockKind::List: return QStringLiteral("list");
    case LockKind::Position: return QStringLiteral("position");
    case LockKind::Open: return QStringLiteral("open");
    }
    return {};
}

QString lockStateName(LockState state)
{
    switch (state) {
    case LockState::Live: return QStringLiteral("live");
    case LockState::Stale: return QStringLiteral("stale");
    case LockState::Elsewhere: return QStringLiteral("elsewhere");
    }
    return {};
}

qint64 lockAgeSeconds(const LockEntry& lock)
{
    if (!lock.owner.since.isValid()) return -1;
    // A holder whose clock runs ahead would give a negative age: 5 seconds ahead is -5 and becomes
    // 0. Otherwise it would be mistaken for the unknown age, which lockAgeText recognizes by any
    // negative value.
    return std::max<qint64>(0, lock.owner.since.secsTo(QDateTime::currentDateTimeUtc()));
}

// Shows at most two units and drops the rest without rounding. 12300 seconds are 3 hours with 1500
// left, which is 25 minutes; 100000 seconds are 1 day with 13600 left, which is 3 hours.
QString lockAgeText(qint64 s)
{
    if (s < 0) return QCoreApplication::translate("LockView", "время неизвестно");
    if (s < 60) return QCoreApplication::translate("LockView", "%1 с").arg(s);
    if (s < 3600) return QCoreApplication::translate("LockView", "%1 мин").arg(s / 60);
    if (s < 86400) return QCoreApplication::translate("LockView", "%1 ч %2 мин").arg(s / 3600).arg(s % 3600 / 60);
    return QCoreApplication::translate("LockView", "%1 дн %2 ч").arg(s / 86400).arg(s % 86400 / 3600);
}

// A built-in section type's name in the user's language; any other name as written.
static QString shownSection(const LockEntry& lock) { return SectionTypes::shownName(lock.section); }

QString lockSubject(const LockEntry& lock)
{
    switch (lock.kind) {
    case LockKind::Project: return QCoreApplication::translate("LockView", "проект %1").arg(lock.project);
    // Both values go into one arg call, which fills the placeholders in a single pass. With two
    // calls in a row, a "%2" inside a section name would be taken for a placeholder.
    case LockKind::Section: return QCoreApplication::translate("LockView", "раздел %1 проекта %2").arg(shownSection(lock), lock.project);
    case LockKind::List: return QCoreApplication::translate("LockView", "список позиций раздела %1 проекта %2").arg(shownSection(lock), lock.project);
    case LockKind::Position:
        return QCoreApplication::translate("LockView", "позиция %1 (раздел %2 проекта %3)").arg(lock.position, shownSection(lock), lock.project);
    case LockKind::Open:
        // An empty section marks a window of the project itself: scanProject passes an empty name
        // for the marks in the project folder.
        return lock.section.isEmpty() ? QCoreApplication::translate("LockView", "окно проекта %1").arg(lock.project)
                                      : QCoreApplication::translate("LockView", "окно раздела %1 проекта %2").arg(shownSection(lock), lock.project);
    }
    return {};
}

ReleaseRule releaseRule(const LockEntry& lock)
{
    // Comes before the state, because a List entry can be Live or Elsewhere and neither may lead
    // to a question.
    if (lock.kind == LockKind::List) return ReleaseRule::Never;
    switch (lock.state) {
    case LockState::Live: return ReleaseRule::Never;
    case LockState::Stale: return ReleaseRule::AfterQuestion;
    case LockState::Elsewhere: break;
    }
    return ReleaseRule::AfterWarning;
}

QString releaseText(const LockEntry& lock)
{
    const QString pid = lock.owner.pid > 0 ? QString::number(lock.owner.pid) : QStringLiteral("?");
    // Has a text of its own without a time, since addListLocks cannot find out when the lock was
    // taken.
    if (lock.kind == LockKind::List)
        return platform::messageText(kListLock, {lockSubject(lock), pid, ownerUser(lock), ownerHost(lock)});
    switch (releaseRule(lock)) {
    case ReleaseRule::Never:
        return platform::messageText(kLiveLock, {lockSubject(lock), pid, ownerUser(lock), ownerSince(lock),
                                                 lock.ours ? QCoreApplication::translate("LockView", " (эта программа)") : QString()});
    case ReleaseRule::AfterQuestion:
        return platform::messageText(kQuestionStale, {lockSubject(lock), pid, ownerUser(lock), ownerSince(lock)});
    case ReleaseRule::AfterWarning: break;
    }
    return platform::messageText(kQuestionElsewhere,
                                 {lockSubject(lock), ownerHost(lock), ownerUser(lock), lockAgeText(lockAgeSeconds(lock))});
}

// Asks nothing itself: for AfterQuestion and AfterWarning the caller has to put the text of
// releaseText to the user first. After a successful release the log names both the releasing
// process and the former holder.
bool releaseLock(const LockEntry& lock, QString* error)
{
    // Repeats the rule for callers that did not check it. The refusal carries the same text that
    // releaseText gives for the entry.
    if (releaseRule(lock) == ReleaseRule::Never) {
        if (error) *error = releaseText(lock);
        return false;
    }
    QString why;
    bool released = false;
    switch (lock.kind) {
    case LockKind::Project:
    case LockKind::Section:
        released = ProjectLock::breakLock(lock.folder, lock.seen, &why);
        break;
    case LockKind::Open:
        released = OpenMark::remove(lock.path, lock.seen, &why);
        break;
    case LockKind::Position: {
        // The access digits hold no tab, so the last tab is the separator even if the holder text
        // contains others. For "abc", tab, "2" it is at index 3, which gives holder "abc" and
        // access 2.
        const qsizetype tab = lock.seen.lastIndexOf('\t');
        const QString holder = QString::fromUtf8(lock.seen.left(tab));
        const int access = lock.seen.mid(tab + 1).toInt();
        PositionStore store(lock.folder);
        // The comparison and the change happen in one modify call on the list as it is now, not as
        // it was listed. `changed` is set on the last path alone, so the two early returns report
        // no change.
        const int answer = store.modify([&](PositionList& list, bool& changed) {
            PositionRecord* r = list.find(lock.position);
            if (!r) return int(AtlsrvNotFound);
            // Holder and access mode must both match what was listed. If someone else took the
            // position since, or it is held in another mode, it is left as it is.
            if (r->holder != holder || (r->access & 3) != access) return int(AtlsrvInUse);
            r->holder.clear();
            r->user.clear();
            // Clears the two bits that addListLocks stored in `seen` and leaves the others: 6
            // becomes 4.
            r->access &= ~3;
            changed = true;
            return int(AtlsrvDone);
        });
        released = answer == AtlsrvDone;
        if (answer == AtlsrvNotFound) why = QStringLiteral("the position is no longer there");
        else if (answer == AtlsrvInUse) why = QStringLiteral("it changed meanwhile");
        else if (!released) why = QStringLiteral("the position list could not be changed");
        // Announced after the change has succeeded, so listeners do not hear of a release that
        // failed.
        if (released) announcePositionAccessChange(lock.folder, lock.position);
        break;
    }
    // Not reached, as releaseRule answers Never for this kind above. The case keeps the switch
    // complete, and `released` would stay false.
    case LockKind::List:
        break;
    }
    if (!released) {
        if (error) *error = why;
        return false;
    }
    const LockOwner me = ProjectLock::currentOwner();
    diagnostics::logInfo(QStringLiteral("Lock released"), lockKindName(lock.kind) + ' ' + lock.path,
                         QStringLiteral("released by %1@%2 (process %3); it was %4, held by %5@%6 (process %7) for %8")
                             .arg(me.user, me.host)
                             .arg(me.pid)
                             .arg(lockStateName(lock.state), ownerUser(lock), ownerHost(lock))
                             .arg(lock.owner.pid)
                             .arg(lockAgeText(lockAgeSeconds(lock))),
                         kUnit, __LINE__);
    return true;
}

// Replaces an earlier backend. An empty function removes it, and showLockView then does nothing
// again.
void setLockViewBackend(LockViewBackend b) { backend() = std::move(b); }

void showLockView(QObject* parent, const QString& group, const QString& project)
{
    if (backend()) backend()(parent, group, project);
}

} // namespace suite

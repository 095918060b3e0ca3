#include "PBrowser/ProjectTree.h"

#include "PBrowser/MountedDrives.h"
#include "platform/MessageService.h"
#include "base/Diagnostics.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/Programs.h"
#include "suite/projects/SectionTypes.h"

#include <QHash>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kUnit = "Pbrowse";

// Workers that may hang on a dead network folder get a pool of their own, which is never
// destroyed: leaving the program must not wait for them.
QThreadPool* listingPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(8);
        return p;
    }();
    return pool;
}

// The threads of the listing pool that one listing (or the reading of the group notes) takes. A
// listing given up after its time limit no longer counts against the pool: the threads it still
// holds are released from the pool's count and reserved back when they come free. So folders
// that hang for good (a dead network mount) cannot take every thread, and later listings run.
class PoolShare {
public:
    void enter()
    {
        QMutexLocker lock(&m_mutex);
        ++m_held;
        if (m_abandoned) listingPool()->releaseThread();
    }
    void leave()
    {
        QMutexLocker lock(&m_mutex);
        --m_held;
        if (m_abandoned) listingPool()->reserveThread();
    }
    void abandon()
    {
        QMutexLocker lock(&m_mutex);
        if (m_abandoned) return;
        m_abandoned = true;
        for (int i = 0; i < m_held; ++i) listingPool()->releaseThread();
    }
    bool abandoned() const
    {
        QMutexLocker lock(&m_mutex);
        return m_abandoned;
    }

private:
    mutable QMutex m_mutex;
    int m_held = 0;
    bool m_abandoned = false;
};

// The share of the listing that this thread works for (null outside listings).
thread_local std::shared_ptr<PoolShare> t_share;

// Counts this thread to share while it lives (once: a thread already counted for it is not again).
class ShareScope {
public:
    explicit ShareScope(const std::shared_ptr<PoolShare>& share)
        : m_share(share && t_share != share ? share : nullptr), m_previous(t_share)
    {
        if (!m_share) return;
        m_share->enter();
        t_share = m_share;
    }
    ~ShareScope()
    {
        if (!m_share) return;
        t_share = m_previous;
        m_share->leave();
    }
    ShareScope(const ShareScope&) = delete;
    ShareScope& operator=(const ShareScope&) = delete;

private:
    std::shared_ptr<PoolShare> m_share;
    std::shared_ptr<PoolShare> m_previous;
};

QString joinPath(const QString& folder, const QString& name)
{
    return folder.endsWith('/') ? QString(folder + name) : QString(folder + '/' + name);
}

bool lessByName(const BrowseItem& a, const BrowseItem& b)
{
    return a.m_szName.compare(b.m_szName, Qt::CaseInsensitive) < 0;
}

QString foldedNonAscii(const QString& name)
{
    QString key;
    key.reserve(name.size());
    for (const char32_t c : QStringView(name).toUcs4()) {
        const char32_t folded = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(folded)) {
            key.append(QChar(QChar::highSurrogate(folded)));
            key.append(QChar(QChar::lowSurrogate(folded)));
        } else {
            key.append(QChar(char16_t(folded)));
        }
    }
    return key;
}

// The key of lessByName: the name with each character case-folded, compared by code units.
QString foldedName(const QString& name)
{
    QString key(name.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    for (const QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c >= 0x80) return foldedNonAscii(name);
        *out++ = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;   // ASCII folds to lower case
    }
    return key;
}

// A folder open for listing; its descriptor is the base of the look-ups inside it.
class OpenFolder {
public:
    explicit OpenFolder(const QString& path) : m_dir(::opendir(fio_encodeName(path).constData())) {}
    ~OpenFolder()
    {
        if (m_dir) ::closedir(m_dir);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    bool isOpen() const { return m_dir != nullptr; }
    int fd() const { return ::dirfd(m_dir); }

    // Appends the name of every sub-folder that is not hidden (a name that starts with a dot), in
    // directory order, to names, each ended by a NUL, and its start to starts: the entry types of
    // the listing, a stat only for links and entries of unknown type.
    void listSubfolders(QByteArray& names, std::vector<qsizetype>& starts, std::atomic<qint64>* progress)
    {
        while (const dirent* e = ::readdir(m_dir)) {
            if (e->d_name[0] == '.') continue;
            bool isDir = e->d_type == DT_DIR;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat st {};
                isDir = ::fstatat(fd(), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            if (!isDir) continue;
            starts.push_back(names.size());
            names.append(e->d_name, qsizetype(std::strlen(e->d_name)) + 1);
            if (progress) ++*progress;
        }
    }

private:
    DIR* m_dir;
};

// One sub-folder while it is classified: its name as the file system spells it, and the key it
// is sorted by.
struct Subfolder {
    BrowseItem item;
    const char* encodedName = nullptr;
    QString sortKey;
};

quint32 lowestBit(quint32 bits) { return bits & (~bits + 1); }

// Classifies one sub-folder of the node described by request, whose folder is open as folderFd;
// type 0 hides it.
void classify(BrowseItem& c, const char* encodedName, int folderFd, const ProjectTree::ListingRequest& request)
{
    const QString& path = c.m_szPath;
    QvSectionType info;
    if (request.type == QvTypeProject) {
        c.m_nKind = BrowseItem::KindSection;
        quint32 type = 0;
        if (qvproj_BGInfoBySubdir(c.m_szName, info)) {
            type = info.type;
            if (type == QvTypeCalc || type == QvTypeCalcOld) {
                type = suite::SectionTypes::typeOfSectionFolder(path);
                if (type && !qvproj_BGInfoByType(type, info)) type = 0;
            }
        }
        if (type) {
            c.m_nType = type;
            c.m_szName = info.displayName;
            c.m_szInfo = QCoreApplication::translate("ProjectTree", "Раздел проекта %1").arg(suite::SectionTypes::shownName(info.displayName));
        } else {
            c.m_nKind = BrowseItem::KindFolder;
            c.m_nType = QvTypeFolder;
            c.m_szInfo = QCoreApplication::translate("ProjectTree", "Папка %1").arg(fio_displayName(path));
        }
    } else if (suite::readProjectTitleAt(folderFd, QByteArray::fromRawData(encodedName, qsizetype(std::strlen(encodedName))),
                                         path, c.m_szInfo)) {
        c.m_nKind = BrowseItem::KindProject;
        c.m_nType = QvTypeProject;
    } else {
        c.m_nKind = BrowseItem::KindFolder;
        c.m_nType = QvTypeFolder;
        const quint32 best = qvproj_TryBestType(path) & QvSubfolderTypes;
        QString group;
        if (best && qvproj_BGInfoByType(lowestBit(best), info)) {
            c.m_szInfo = QCoreApplication::translate("ProjectTree", "Похоже на данные раздела %1, но без проекта").arg(suite::SectionTypes::shownName(info.displayName));
        } else if (!qvproj_GetGroupName(path, group)) {
            c.m_szInfo = QCoreApplication::translate("ProjectTree", "Папка %1").arg(fio_displayName(path));
        } else if (request.level > 0) {
            c.m_nKind = BrowseItem::KindGroup;
            QString note;
            const bool hasNote = qvproj_GetGroupNote(group, note);
            c.m_szInfo = QCoreApplication::translate("ProjectTree", "Группа %1 %2").arg(group, hasNote ? QString('(' + note + ')') : QString());
        } else {
            c.m_nType = 0;   // shown at the top already
        }
    }
    QString groupName;
    QString groupNote;
    if (c.m_nKind == BrowseItem::KindFolder && c.m_nType && suite::readGroupFile(path, groupName, groupNote)) {
        c.m_bGroupFile = true;
        c.m_szInfo = QCoreApplication::translate("ProjectTree", "Незарегистрированная группа %1 (%2)").arg(groupName, groupNote);
    }
}

} // namespace

ProjectTree::ProjectTree(quint32 showMask, QObject* parent)
    : QAbstractListModel(parent), m_showMask(showMask), m_lister(&ProjectTree::listChildren)
{
}

ProjectTree::~ProjectTree() = default;

void ProjectTree::setLister(Lister lister) { m_lister = lister ? std::move(lister) : Lister(&ProjectTree::listChildren); }

// Runs job in a worker and waits for it while it makes progress, at most the listing timeout
// without any, repainting meanwhile (no user input is handled, so nothing changes the tree under
// the wait). False when it stalled; the job then finishes unobserved and must own what it touches.
bool ProjectTree::runBounded(const std::function<void()>& job, const std::atomic<qint64>* progress) const
{
    auto share = std::make_shared<PoolShare>();
    QFuture<void> future = QtConcurrent::run(listingPool(), [share, job] {
        ShareScope scope(share);
        if (!share->abandoned()) job();   // one given up before it began is not begun
    });
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<void> watcher;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        qint64 seen = progress ? progress->load() : 0;
        while (!future.isFinished()) {
            timer.start(m_timeoutMs);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            if (future.isFinished() || timer.isActive()) continue;
            const qint64 now = progress ? progress->load() : seen;
            if (now == seen) break;
            seen = now;
        }
    }
    if (future.isFinished()) return true;
    share->abandon();
    return false;
}

void ProjectTree::build()
{
    if (m_busy) return;
    // Everything is gathered before the reset: the wait for the notes repaints the list.
    std::vector<std::unique_ptr<BrowseItem>> top;
    if (m_showMask & QvTypeGroup) {
        QList<QvGroupEntry> groups;
        if (!qvproj_GetGroupList(groups)) {
            qv_message("error creating group list", QString(), QString(), kUnit, __LINE__);
            groups.clear();
        }
        // The notes live in the groups' folders, which may be on a dead server: read them in a
        // worker; a group whose note did not arrive in time shows none.
        struct Notes {
            QMutex mutex;
            QStringList notes;
        };
        auto state = std::make_shared<Notes>();
        for (qsizetype i = 0; i < groups.size(); ++i) state->notes.append(QString());
        QStringList names;
        for (const QvGroupEntry& g : groups) names.append(g.name);
        auto progress = std::make_shared<std::atomic<qint64>>(0);
        m_busy = true;
        runBounded(
            [state, names, progress] {
                for (qsizetype i = 0; i < names.size(); ++i) {
                    QString note;
                    qvproj_GetGroupNote(names[i], note);
                    QMutexLocker lock(&state->mutex);
                    state->notes[i] = note;
                    ++*progress;
                }
            },
            progress.get());
        m_busy = false;
        QMutexLocker lock(&state->mutex);
        for (qsizetype i = 0; i < groups.size(); ++i) {
            auto node = std::make_unique<BrowseItem>();
            node->m_szName = groups[i].name;
            node->m_szPath = groups[i].folder;
            node->m_szInfo = state->notes[i];
            node->m_nKind = BrowseItem::KindGroup;
            node->m_nType = QvTypeGroup;
            if (!groups[i].unreachable.isEmpty()) {
                // a Windows path of the shared qv.ini that this machine has no mapping for
                node->m_szUnreachable = groups[i].unreachable;
                node->m_szInfo = groups[i].unreachable;
                node->m_nKind = BrowseItem::KindGroupFailed;
            }
            top.push_back(std::move(node));
        }
        std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return lessByName(*a, *b); });
    }
    if (m_showMask & QvTypeDrive) {
        auto root = std::make_unique<BrowseItem>();
        root->m_szName = QCoreApplication::translate("ProjectTree", "Диски");
        root->m_szInfo = QCoreApplication::translate("ProjectTree", "Жесткие и сетевые диски, дискеты");
        root->m_nKind = BrowseItem::KindDrivesRoot;
        root->m_nType = 0;
        top.push_back(std::move(root));
    }
    beginResetModel();
    m_rows = std::move(top);
    endResetModel();
}

int ProjectTree::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ProjectTree::data(const QModelIndex& index, int role) const
{
    const BrowseItem* node = item(index.row());
    if (!node || index.column() != 0) return {};
    switch (role) {
    case Qt::DisplayRole: return displayText(*node);
    case Qt::ToolTipRole:
    case InfoRole: return node->m_szInfo;
    case KindRole: return node->m_nKind;
    case TypeRole: return node->m_nType;
    case LevelRole: return node->m_nLevel;
    case LinesRole: return node->m_nLines;
    case OpenedRole: return node->m_bOpened;
    case PathRole: return node->m_szPath;
    default: return {};
    }
}

const BrowseItem* ProjectTree::item(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].get() : nullptr;
}

int ProjectTree::rowOf(const BrowseItem* node) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].get() == node) return int(i);
    return -1;
}

int ProjectTree::childRow(int row, const QString& name) const
{
    const BrowseItem* node = item(row);
    if (!node) return -1;
    int loose = -1;
    for (int r = row + 1; r < int(m_rows.size()) && m_rows[size_t(r)]->m_nLevel > node->m_nLevel; ++r) {
        const BrowseItem& c = *m_rows[size_t(r)];
        if (c.m_pParent != node) continue;
        if (c.m_szName == name) return r;
        if (loose < 0 && c.m_szName.compare(name, Qt::CaseInsensitive) == 0) loose = r;
    }
    return loose;
}

QString ProjectTree::displayText(const BrowseItem& node)
{
    if (node.m_nKind == BrowseItem::KindGroup || node.m_nKind == BrowseItem::KindGroupFailed)
        return QStringLiteral("%1: [%2]").arg(fio_displayName(node.m_szName), fio_displayName(node.m_szPath));
    return fio_displayName(node.m_szName);
}

int ProjectTree::kindAfterExpansion(int kind, bool succeeded)
{
    using K = BrowseItem;
    switch (kind) {
    case K::KindGroup: return succeeded ? kind : K::KindGroupFailed;
    case K::KindDrive: return succeeded ? kind : K::KindDriveFailed;
    case K::KindFolder: return succeeded ? kind : K::KindFolderFailed;
    case K::KindGroupFailed: return succeeded ? K::KindGroup : kind;
    case K::KindDriveFailed: return succeeded ? K::KindDrive : kind;
    case K::KindFolderFailed: return succeeded ? K::KindFolder : kind;
    default:
        if (!succeeded) qv_message("Other mis* then disk or group", QString(), QString(), kUnit, __LINE__);
        return kind;
    }
}

ProjectTree::Listing ProjectTree::listChildren(const ListingRequest& request)
{
    Listing out;
    if (request.kind == BrowseItem::KindDrivesRoot) {
        for (const pbrowse::DriveEntry& d : pbrowse::MountedDrives::current()) {
            BrowseItem c;
            c.m_szName = d.displayName;
            c.m_szPath = d.path;
            c.m_szInfo = QCoreApplication::translate("ProjectTree", "Диск ") + d.displayName;
            c.m_nKind = BrowseItem::KindDrive;
            c.m_nType = QvTypeDrive;
            c.m_nLevel = request.level + 1;
            if (c.m_nType & request.showMask) out.children.append(c);
        }
        return out;   // in the order of the mount table
    }
    const QByteArray folderBytes = fio_encodeName(request.path);
    if (request.path.isEmpty() || !fio_ispath(request.path) || ::access(folderBytes.constData(), R_OK | X_OK) != 0) {
        out.reachable = false;
        return out;
    }
    // Names that start with a dot are hidden on this platform (and the services' private ones).
    OpenFolder dir(request.path);
    if (!dir.isOpen()) {
        out.reachable = false;
        return out;
    }
    QByteArray names;
    std::vector<qsizetype> starts;
    dir.listSubfolders(names, starts, request.progress.get());
    std::vector<Subfolder> found(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) found[i].encodedName = names.constData() + starts[i];
    // Each entry costs a few file look-ups, which on a network share wait for the server: many
    // entries are classified side by side (this thread takes part, so a busy pool cannot stall it).
    // The names are decoded and the sort keys made there too.
    const int folderFd = dir.fd();
    const std::shared_ptr<PoolShare> share = t_share;
    const auto classifyOne = [&request, folderFd, share](Subfolder& s) {
        const ShareScope scope(share);
        if (share && share->abandoned()) return;   // nobody waits for this listing any more
        BrowseItem& c = s.item;
        c.m_szName = fio_decodeName(QByteArray(s.encodedName));   // the name as the file system spells it
        c.m_szPath = joinPath(request.path, c.m_szName);
        c.m_nLevel = request.level + 1;
        classify(c, s.encodedName, folderFd, request);
        if (c.m_nType & request.showMask) s.sortKey = foldedName(c.m_szName);
        if (request.progress) ++*request.progress;
    };
    if (found.size() > 16) QtConcurrent::blockingMap(listingPool(), found, classifyOne);
    else std::for_each(found.begin(), found.end(), classifyOne);
    // By name without case: each name folded once, the rows moved once.
    struct Key {
        QStringView key;
        size_t index;
    };
    std::vector<Key> order;
    order.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i].item.m_nType & request.showMask) order.push_back({found[i].sortKey, i});
    std::stable_sort(order.begin(), order.end(), [](const Key& a, const Key& b) { return a.key < b.key; });
    out.children.reserve(qsizetype(order.size()));
    for (const Key& entry : order) out.children.append(std::move(found[entry.index].item));
    return out;
}

void ProjectTree::setKind(int row, int kind)
{
    BrowseItem* node = m_rows[size_t(row)].get();
    if (node->m_nKind == kind) return;
    node->m_nKind = kind;
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i);
}

void ProjectTree::setLines(int first, int count, const BrowseItem& parent)
{
    for (int i = count - 1; i >= 0; --i) {
        BrowseItem& c = *m_rows[size_t(first + i)];
        const int bit = c.m_nLevel - 1;
        c.m_nLines = parent.m_nLines;
        if (i != count - 1 && bit >= 0 && bit < 32) c.m_nLines |= 1u << bit;
    }
}

int ProjectTree::open(int row)
{
    BrowseItem* node = row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].get() : nullptr;
    if (!node || node->m_bOpened || m_busy) return node && node->m_bOpened ? 0 : -1;
    if (!node->m_szUnreachable.isEmpty()) {
        // never listed as a folder relative to the current one
        platform::ShowMessage(61812, {node->m_szPath});
        return -1;
    }
    m_busy = true;
    ListingRequest request{node->m_szPath, node->m_nType, node->m_nKind, node->m_nLevel, m_showMask,
                           std::make_shared<std::atomic<qint64>>(0)};
    auto result = std::make_shared<Listing>();
    const Lister lister = m_lister;
    const bool inTime = runBounded([result, lister, request] { *result = lister(request); }, request.progress.get());
    m_busy = false;
    // A listing that did not come back in time is left to finish on its own.
    if (!inTime || !result->reachable) {
        platform::MessageRequest box;
        box.text = platform::fillPlaceholders(
            QCoreApplication::translate("ProjectTree", "Папка %s недоступна.\nВозможно не вставлена дискета, недоступна сеть или сервер."),
            {node->m_szPath});
        box.caption = QCoreApplication::translate("ProjectTree", "Менеджер проектов");
        box.icon = platform::MsgIcon::Stop;
        platform::ShowRequest(box);
        setKind(row, kindAfterExpansion(node->m_nKind, false));
        return -1;
    }
    setKind(row, kindAfterExpansion(node->m_nKind, true));
    const int count = int(result->children.size());
    if (count > 0) {
        beginInsertRows(QModelIndex(), row + 1, row + count);
        std::vector<std::unique_ptr<BrowseItem>> children;
        children.reserve(size_t(count));
        for (BrowseItem& c : result->children) {
            auto child = std::make_unique<BrowseItem>(std::move(c));
            child->m_pParent = node;
            children.push_back(std::move(child));
        }
        m_rows.insert(m_rows.begin() + row + 1, std::make_move_iterator(children.begin()),
                      std::make_move_iterator(children.end()));
        setLines(row + 1, count, *node);
        endInsertRows();
    }
    node->m_bOpened = true;
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i);
    return count;
}

ProjectTree::ListingRequest ProjectTree::relistRequest(int row) const
{
    const BrowseItem* node = item(row);
    if (!node || !node->m_bOpened || !node->m_szUnreachable.isEmpty()) return {};
    return {node->m_szPath, node->m_nType, node->m_nKind, node->m_nLevel, m_showMask,
            std::make_shared<std::atomic<qint64>>(0)};
}

// The tree lines of everything below the node at row, from its own.
void ProjectTree::setSubtreeLines(int row)
{
    const int level = m_rows[size_t(row)]->m_nLevel;
    int end = row + 1;
    while (end < int(m_rows.size()) && m_rows[size_t(end)]->m_nLevel > level) ++end;
    for (int r = row + 1; r < end; ++r) {
        BrowseItem& c = *m_rows[size_t(r)];
        bool following = false;
        for (int n = r + 1; n < end && m_rows[size_t(n)]->m_nLevel >= c.m_nLevel; ++n)
            if (m_rows[size_t(n)]->m_nLevel == c.m_nLevel) {
                following = true;
                break;
            }
        const int bit = c.m_nLevel - 1;
        c.m_nLines = c.m_pParent ? c.m_pParent->m_nLines : 0;
        if (following && bit >= 0 && bit < 32) c.m_nLines |= 1u << bit;
    }
    if (end > row + 1) Q_EMIT dataChanged(index(row + 1), index(end - 1));
}

bool ProjectTree::mergeListing(const QString& path, int level, const Listing& listing)
{
    if (m_busy || !listing.reachable) return false;
    int row = -1;
    for (int r = 0; r < int(m_rows.size()); ++r)
        if (m_rows[size_t(r)]->m_bOpened && m_rows[size_t(r)]->m_nLevel == level && m_rows[size_t(r)]->m_szPath == path) {
            row = r;
            break;
        }
    if (row < 0) return false;
    BrowseItem* node = m_rows[size_t(row)].get();
    QHash<QString, const BrowseItem*> wanted;
    for (const BrowseItem& c : listing.children) wanted.insert(c.m_szName, &c);
    const auto subtreeEnd = [&](int r) {
        int end = r + 1;
        while (end < int(m_rows.size()) && m_rows[size_t(end)]->m_nLevel > m_rows[size_t(r)]->m_nLevel) ++end;
        return end;
    };
    // The children that are gone, or that are something else now, leave with their rows.
    for (int r = subtreeEnd(row) - 1; r > row; --r) {
        BrowseItem& c = *m_rows[size_t(r)];
        if (c.m_nLevel != level + 1) continue;
        const BrowseItem* now = wanted.value(c.m_szName);
        if (now && now->m_nType == c.m_nType && now->m_nKind == c.m_nKind) continue;
        const int end = subtreeEnd(r);
        beginRemoveRows(QModelIndex(), r, end - 1);
        m_rows.erase(m_rows.begin() + r, m_rows.begin() + end);
        endRemoveRows();
    }
    // The listing's order: new children go in before the first kept child that follows them.
    int at = row + 1;
    for (const BrowseItem& c : listing.children) {
        if (at < int(m_rows.size()) && m_rows[size_t(at)]->m_nLevel == level + 1 && m_rows[size_t(at)]->m_szName == c.m_szName) {
            BrowseItem& kept = *m_rows[size_t(at)];
            if (kept.m_szInfo != c.m_szInfo) {
                kept.m_szInfo = c.m_szInfo;
                Q_EMIT dataChanged(index(at), index(at));
            }
            at = subtreeEnd(at);
            continue;
        }
        auto child = std::make_unique<BrowseItem>(c);
        child->m_pParent = node;
        child->m_bOpened = false;
        beginInsertRows(QModelIndex(), at, at);
        m_rows.insert(m_rows.begin() + at, std::move(child));
        endInsertRows();
        ++at;
    }
    setSubtreeLines(row);
    return true;
}

int ProjectTree::close(int row)
{
    BrowseItem* node = row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].get() : nullptr;
    if (!node || m_busy) return 0;
    int end = row + 1;
    while (end < int(m_rows.size()) && m_rows[size_t(end)]->m_nLevel > node->m_nLevel) ++end;
    const int removed = end - row - 1;
    if (removed > 0) {
        beginRemoveRows(QModelIndex(), row + 1, end - 1);
        m_rows.erase(m_rows.begin() + row + 1, m_rows.begin() + end);
        endRemoveRows();
    }
    if (node->m_bOpened) {
        node->m_bOpened = false;
        const QModelIndex i = index(row);
        Q_EMIT dataChanged(i, i);
    }
    return removed;
}

int ProjectTree::preselect(const BrowseSelection& s)
{
    if (s.type == 0) return -1;
    int current = -1;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const BrowseItem& n = *m_rows[size_t(r)];
        if (n.m_nLevel == 0 && n.m_nType == QvTypeGroup && n.m_szName == s.group) {
            current = r;
            break;
        }
    }
    if (current >= 0) {
        open(current);
    } else {
        // The group is the path of a folder: through the drive that holds it, part by part.
        const QString path = QDir::cleanPath(s.group.trimmed());
        if (!QDir::isAbsolutePath(path)) return -1;
        int root = -1;
        for (int r = 0; r < int(m_rows.size()); ++r)
            if (m_rows[size_t(r)]->m_nKind == BrowseItem::KindDrivesRoot) root = r;
        if (root < 0) return -1;
        open(root);
        int drive = -1;
        qsizetype best = -1;
        for (int r = root + 1; r < int(m_rows.size()) && m_rows[size_t(r)]->m_nLevel > 0; ++r) {
            const QString& d = m_rows[size_t(r)]->m_szPath;
            const bool holds = d == "/" || path == d || path.startsWith(d + '/');
            if (holds && d.size() > best) {
                best = d.size();
                drive = r;
            }
        }
        if (drive < 0) return root;
        current = drive;
        const QString driveFolder = m_rows[size_t(drive)]->m_szPath;
        const QStringList parts = path.mid(driveFolder.size()).split('/', Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            open(current);
            const int child = childRow(current, part);
            if (child < 0) return current;
            current = child;
        }
        open(current);
    }
    if (s.type & (QvSubfolderTypes | QvTypeProject | QvTypeFolder)) {
        const int project = childRow(current, s.project);
        if (project < 0) return current;
        current = project;
        open(current);
    }
    if (s.type & QvSubfolderTypes) {
        const BrowseItem* node = item(current);
        for (int r = current + 1; r < int(m_rows.size()) && m_rows[size_t(r)]->m_nLevel > node->m_nLevel; ++r)
            if (m_rows[size_t(r)]->m_pParent == node && m_rows[size_t(r)]->m_nType == s.type) return r;
    }
    return current;
}

BrowseSelection ProjectTree::selectionOf(int row) const
{
    BrowseSelection s;
    const BrowseItem* node = item(row);
    if (!node) return s;
    s.folder = node->m_szPath;
    s.type = node->m_nType;
    const auto groupOf = [](const BrowseItem* n) {
        if (!n) return QString();
        return n->m_nType == QvTypeGroup ? n->m_szName : n->m_szPath;
    };
    if (node->m_nType & QvSubfolderTypes) {
        s.project = node->m_pParent ? node->m_pParent->m_szName : QString();
        s.group = groupOf(node->m_pParent ? node->m_pParent->m_pParent : nullptr);
    } else if (node->m_nType & (QvTypeProject | QvTypeFolder)) {
        s.project = node->m_szName;
        s.group = groupOf(node->m_pParent);
    } else if (node->m_nType & QvTypeGroup) {
        s.project = QStringLiteral(".");
        s.group = node->m_szName;
    } else {
        s.project = QStringLiteral(".");
        s.group = node->m_szPath;
    }
    QString name;
    if (QDir::isAbsolutePath(s.group) && qvproj_GetGroupName(s.group, name)) s.group = name;
    return s;
}

bool ProjectTree::acceptable(int row, quint32 acceptMask) const
{
    const BrowseItem* node = item(row);
    return node && (node->m_nType & acceptMask);
}

int ProjectTree::insertGroup(const QString& name, const QString& folder, const QString& note)
{
    auto node = std::make_unique<BrowseItem>();
    node->m_szName = name;
    node->m_szPath = folder;
    node->m_szInfo = note;
    node->m_nKind = BrowseItem::KindGroup;
    node->m_nType = QvTypeGroup;
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.insert(m_rows.begin(), std::move(node));
    endInsertRows();
    return 0;
}

void ProjectTree::removeRowAt(int row)
{
    if (!item(row)) return;
    close(row);
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

bool ProjectTree::registerGroup(const QString& folder, QString& name, QString& error)
{
    QString qvIni;
    if (qv_suche_datei(QString(), QString(), QString(), qvIni) != 0) {
        qv_message("Cannot find qv.ini", QString(), QString(), kUnit, __LINE__);
        error = QCoreApplication::translate("ProjectTree", "Файл qv.ini не найден.");
        return false;
    }
    return suite::registerGroupFolder(folder, name, error);
}

bool ProjectTree::removeGroup(const QString& name, QString& error)
{
    QString qvIni;
    if (qv_suche_datei(QString(), QString(), QString(), qvIni) != 0) {
        qv_message("Cannot find qv.ini", QString(), QString(), kUnit, __LINE__);
        error = QCoreApplication::translate("ProjectTree", "Файл qv.ini не найден.");
        return false;
    }
    return suite::unregisterGroup(name, error);
}

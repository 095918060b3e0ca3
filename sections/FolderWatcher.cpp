#include "sections/FolderWatcher.h"

#include "PBrowser/MountedDrives.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace sections {
namespace {

std::atomic<bool> g_forcePolling{false};
std::atomic<int> g_pollInterval{FolderWatcher::kPollMs};

// statfs magic numbers of the network file systems (linux/magic.h and the CIFS/SMB2 drivers).
bool networkMagic(unsigned long type)
{
    switch (type) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x564C:        // NCP
    case 0x00C36400UL:  // Ceph
    case 0x5346414FUL:  // AFS
    case 0x01021997UL:  // 9p
        return true;
    default:
        return false;
    }
}

quint64 mix(quint64 x)
{
    // splitmix64's finaliser: spreads every input bit over the result.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

} // namespace

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent) {}

FolderWatcher::~FolderWatcher() { stop(); }

bool FolderWatcher::start(const QString& folder, QObject* target, std::function<void()> onChange, Filter filter)
{
    stop();
    const QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty() || !QFileInfo(clean).isDir()) return false;
    m_folder = clean;
    m_target = target;
    m_onChange = std::move(onChange);
    m_filter = std::move(filter);
    m_signature = listingSignature(m_folder, m_filter);
    m_active = true;

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    connect(m_debounce, &QTimer::timeout, this, &FolderWatcher::onDebounceTimeout);

    bool watched = false;
    if (!g_forcePolling.load() && !isNetworkFolder(m_folder)) {
        m_watcher = new QFileSystemWatcher(this);
        watched = m_watcher->addPath(m_folder);
        if (watched)
            connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::onDirectoryChanged);
        else {
            delete m_watcher;
            m_watcher = nullptr;
        }
    }
    m_polling = !watched;
    if (m_polling) {
        m_poll = new QTimer(this);
        m_poll->setInterval(g_pollInterval.load());
        connect(m_poll, &QTimer::timeout, this, [this] { checkNow(); });
        m_poll->start();
    }
    return true;
}

void FolderWatcher::stop()
{
    m_active = false;
    m_polling = false;
    m_firstSignalMs = -1;
    // stop() may run inside a signal of one of these: they go from the event loop.
    for (QObject* helper : {static_cast<QObject*>(m_watcher), static_cast<QObject*>(m_debounce),
                            static_cast<QObject*>(m_poll)}) {
        if (!helper) continue;
        helper->disconnect(this);
        if (auto* timer = qobject_cast<QTimer*>(helper)) timer->stop();
        helper->deleteLater();
    }
    m_watcher = nullptr;
    m_debounce = nullptr;
    m_poll = nullptr;
    m_target.clear();
    m_onChange = nullptr;
    m_filter = nullptr;
}

void FolderWatcher::onDirectoryChanged()
{
    if (!m_active || m_pauseCount > 0) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_firstSignalMs < 0) m_firstSignalMs = now;
    // 250 ms after this signal, but no later than 1 s after the first of the stream.
    const qint64 left = m_firstSignalMs + kMaxDelayMs - now;
    m_debounce->start(int(std::clamp<qint64>(left, 0, kDebounceMs)));
}

void FolderWatcher::onDebounceTimeout()
{
    m_firstSignalMs = -1;
    checkNow();
}

bool FolderWatcher::checkNow()
{
    if (!m_active || m_pauseCount > 0) return false;
    bool readable = false;
    const quint64 signature = listingSignature(m_folder, m_filter, &readable);
    const bool gone = !readable && !QFileInfo(m_folder).isDir();
    if (signature == m_signature && !gone) return false;
    m_signature = signature;
    notifyTarget();
    if (gone) stop();
    return true;
}

void FolderWatcher::notifyTarget()
{
    if (!m_target || !m_onChange) return;
    // The target may be busy in a dialog or be closing: it runs the change from the event loop,
    // and not at all once it is gone (a queued call on a destroyed context object is dropped).
    QMetaObject::invokeMethod(m_target.data(), m_onChange, Qt::QueuedConnection);
}

void FolderWatcher::beginPause()
{
    ++m_pauseCount;
    if (m_debounce) m_debounce->stop();
    m_firstSignalMs = -1;
}

void FolderWatcher::endPause()
{
    if (m_pauseCount == 0 || --m_pauseCount > 0) return;
    if (!m_active) return;
    // What the program did meanwhile is its own business: start from the folder as it is now.
    m_signature = listingSignature(m_folder, m_filter);
    // A watch lost while the folder was replaced is set again.
    if (m_watcher && !m_watcher->directories().contains(m_folder) && QFileInfo(m_folder).isDir())
        m_watcher->addPath(m_folder);
}

FolderWatcher::Pause::Pause(FolderWatcher* watcher) : m_watcher(watcher)
{
    if (m_watcher) m_watcher->beginPause();
}

FolderWatcher::Pause::~Pause()
{
    if (m_watcher) m_watcher->endPause();
}

quint64 FolderWatcher::listingSignature(const QString& folder, const Filter& filter, bool* readable)
{
    if (readable) *readable = false;
    const QByteArray native = QFile::encodeName(folder);
    const int dirFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    // An order-free combination: readdir's order may change without any change of the listing.
    quint64 sum = 0, xorred = 0, count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) continue;
        struct stat st {};
        if (::fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        const QByteArray bytes(name);
        if (filter && !filter(QFile::decodeName(bytes))) continue;
        quint64 h = mix(qHash(bytes, 0x5bd1e995U));
        h = mix(h ^ quint64(st.st_size));
        h = mix(h ^ quint64(st.st_mtim.tv_sec));
        h = mix(h ^ quint64(st.st_mtim.tv_nsec));
        sum += h;
        xorred ^= mix(h + 1);
        ++count;
    }
    ::closedir(dir);
    if (readable) *readable = true;
    return mix(sum ^ mix(xorred) ^ mix(count + 0x1234567ULL)) | 1;
}

bool FolderWatcher::isNetworkFolder(const QString& folder)
{
    struct statfs fs {};
    if (::statfs(QFile::encodeName(folder).constData(), &fs) == 0 && networkMagic((unsigned long)fs.f_type))
        return true;
    // FUSE network file systems (sshfs, rclone, davfs, ...) are told by the mount table's type.
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountInfo.open(QIODevice::ReadOnly)) return false;
    const QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty()) return false;
    qsizetype best = 0;
    bool network = false;
    for (const pbrowse::MountedDrives::Mount& mount : pbrowse::MountedDrives::parseMountInfo(mountInfo.readAll())) {
        const QString& point = mount.mountPoint;
        if ((path == point || path.startsWith(point + '/')) && point.size() >= best) {
            best = point.size();
            network = mount.network;
        }
    }
    return network;
}

void FolderWatcher::setForcePollingForTests(bool force) { g_forcePolling.store(force); }

void FolderWatcher::setPollIntervalForTests(int milliseconds)
{
    g_pollInterval.store(milliseconds > 0 ? milliseconds : kPollMs);
}

} // namespace sections

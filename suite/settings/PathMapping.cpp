/*
 * Translates folder names between the Windows paths of shared files and the folders of this
 * machine, by prefix pairs kept in the registry store. table() reads the pairs into a snapshot
 * that the lookups share, and builds a new one when the stamp of the store's file differs. The
 * editing functions write to the store and leave the snapshot alone; the next lookup notices the
 * changed file. Matching relies on canonical spelling on both sides, so a path goes through
 * canonicalWindows or canonicalLinux before it is compared with the table.
 */
#include "suite/settings/PathMapping.h"

#include "platform/RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace suite {
namespace {

const QString kKey = QStringLiteral("Software\\Vireon\\PathMap");
constexpr auto kHive = platform::RegistryHive::CurrentUser;

// A Windows path in one spelling: "\" separators, no doubled or trailing separator (the UNC
// start "\\" kept), the drive root "P:" without its separator.
QString canonicalWindows(const QString& path)
{
    QString p = path.trimmed();
    p.replace('/', '\\');
    const bool unc = p.startsWith(QLatin1String("\\\\"));
    QString out = unc ? QStringLiteral("\\\\") : QString();
    // A separator is copied only after some other character, which drops repeated ones:
    // "p:/projekte//" becomes "p:\projekte\" here and loses its last separator below. For a UNC
    // path the loop starts behind the two separators already in the result. The size limit of 2
    // below keeps that UNC start whole.
    for (qsizetype i = unc ? 2 : 0; i < p.size(); ++i)
        if (p[i] != '\\' || (!out.isEmpty() && !out.endsWith('\\'))) out += p[i];
    while (out.endsWith('\\') && out.size() > 2) out.chop(1);
    return out;
}

QString canonicalLinux(const QString& path)
{
    // cleanPath works on the text alone, so the folder need not be mounted: "/mnt/a/../projekte/"
    // gives "/mnt/projekte". The root "/" keeps its separator.
    QString p = QDir::cleanPath(path.trimmed());
    while (p.size() > 1 && p.endsWith('/')) p.chop(1);
    return p;
}

// path lies at or below prefix, whole names only.
bool under(const QString& path, const QString& prefix, Qt::CaseSensitivity cs, QChar separator, qsizetype& rest)
{
    // On a match, rest is the index where the tail begins. For "P:\Projekte\Mosty" under
    // "P:\Projekte" the character at 11 is the separator, rest is 12 and the tail is "Mosty";
    // "P:\Projekte2" has "2" at 11 and does not match.
    if (prefix.isEmpty() || !path.startsWith(prefix, cs)) return false;
    if (path.size() == prefix.size()) {
        rest = path.size();
        return true;
    }
    // The Linux root "/" ends in its separator, so the next character already belongs to a name.
    // Without this branch a mapping to "/" would match nothing but "/" itself.
    if (prefix.endsWith(separator)) {
        rest = prefix.size();
        return true;
    }
    if (path[prefix.size()] != separator) return false;
    rest = prefix.size() + 1;
    return true;
}

// Filled completely before table() publishes it, and read through pointers to const from then on.
struct Table {
    QList<PathMapEntry> entries;   // canonical, longest Windows prefix first
    QList<PathMapEntry> byLinux;   // longest Linux prefix first
    quint64 generation = 0;
};

// Identifies one state of the store's file. Inode and change time also reveal a file that was
// replaced by one of equal size and modification time. A missing file has the default stamp, so
// that state can be cached too.
struct FileStamp {
    bool exists = false;
    qint64 size = 0, mtimeNs = 0, ctimeNs = 0;
    quint64 inode = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path)
{
    struct stat st {};
    FileStamp s;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.exists = true;
    s.size = st.st_size;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.inode = st.st_ino;
    return s;
}

std::shared_ptr<const Table> table()
{
    static QMutex mutex;
    static std::shared_ptr<const Table> last;
    static QString lastPath;
    static FileStamp lastStamp;
    static quint64 generations = 0;
    platform::RegistryStore store;
    // Taken before the values are read. If the file changes during the reading, the older stamp is
    // kept with the result and the next call reads again; a stamp taken afterwards could pass old
    // values off as current.
    const FileStamp stamp = stampOf(store.filePath());
    {
        QMutexLocker lock(&mutex);
        if (last && lastPath == store.filePath() && lastStamp == stamp) return last;
    }
    // The store is read without the mutex, so two threads may each build a table; the one that
    // finishes last is kept.
    auto t = std::make_shared<Table>();
    for (const QString& name : store.valueNames(kHive, kKey)) {
        QString value;
        if (name.isEmpty() || !store.readString(kHive, kKey, name, value)) continue;
        const QString windows = canonicalWindows(name);
        const QString linux = canonicalLinux(value);
        // Unusable entries in the store are passed over without a message, so they do not appear
        // in pathMappings() either.
        if (!isWindowsPath(windows) || !QDir::isAbsolutePath(linux)) continue;
        t->entries.append({windows, linux});
    }
    // Lookups take the first match, so the longer prefix has to come first: "P:\Projekte\Mosty" is
    // tried before "P:\Projekte".
    std::stable_sort(t->entries.begin(), t->entries.end(),
                     [](const PathMapEntry& a, const PathMapEntry& b) { return a.windowsPrefix.size() > b.windowsPrefix.size(); });
    t->byLinux = t->entries;
    std::stable_sort(t->byLinux.begin(), t->byLinux.end(),
                     [](const PathMapEntry& a, const PathMapEntry& b) { return a.linuxPrefix.size() > b.linuxPrefix.size(); });
    QMutexLocker lock(&mutex);
    // The same mappings read again (another key of the store changed) keep their generation.
    if (last && last->entries == t->entries) {
        t->generation = last->generation;
    } else {
        // Numbering starts at 1, so a cache that starts out with 0 does not match the first table.
        t->generation = ++generations;
    }
    last = t;
    lastPath = store.filePath();
    lastStamp = stamp;
    return t;
}

} // namespace

QString noPathMappingReason() { return QCoreApplication::translate("PathMapping", "нет соответствия пути"); }

bool isWindowsPath(const QString& path)
{
    const QString p = path.trimmed();
    // Tests the text as written: "//server/share" is no Windows path here, but is one after
    // canonicalWindows. "P:Projekte", without a separator behind the colon, is refused, as is a
    // drive letter outside ASCII such as a Cyrillic one.
    if (p.startsWith(QLatin1String("\\\\"))) return p.size() > 2;
    return p.size() >= 2 && p[1] == ':' && p[0].unicode() < 128 && p[0].isLetter()
           && (p.size() == 2 || p[2] == '\\' || p[2] == '/');
}

QList<PathMapEntry> pathMappings() { return table()->entries; }

quint64 pathMappingGeneration() { return table()->generation; }

bool addPathMapping(const QString& windowsPrefix, const QString& linuxPrefix, QString* error)
{
    const QString windows = canonicalWindows(windowsPrefix);
    if (!isWindowsPath(windows)) {
        if (error) *error = QStringLiteral("%1 is no Windows path (P:\\folder or \\\\server\\share)").arg(windowsPrefix);
        return false;
    }
    if (!QDir::isAbsolutePath(linuxPrefix.trimmed())) {
        if (error) *error = QStringLiteral("%1 is no absolute folder").arg(linuxPrefix);
        return false;
    }
    platform::RegistryStore store;
    // One spelling per prefix: an entry written otherwise ("p:/projekte/") goes.
    for (const QString& name : store.valueNames(kHive, kKey))
        if (canonicalWindows(name).compare(windows, Qt::CaseInsensitive) == 0 && name != windows)
            store.deleteValue(kHive, kKey, name);
    if (!store.writeString(kHive, kKey, windows, canonicalLinux(linuxPrefix))) {
        if (error) *error = QStringLiteral("cannot write %1").arg(store.filePath());
        return false;
    }
    return true;
}

bool removePathMapping(const QString& windowsPrefix, QString* error)
{
    const QString windows = canonicalWindows(windowsPrefix);
    platform::RegistryStore store;
    bool found = false;
    // Does not stop at the first hit, because the store may hold the same prefix in several
    // spellings.
    for (const QString& name : store.valueNames(kHive, kKey)) {
        if (canonicalWindows(name).compare(windows, Qt::CaseInsensitive) != 0) continue;
        found = true;
        if (!store.deleteValue(kHive, kKey, name)) {
            if (error) *error = QStringLiteral("cannot write %1").arg(store.filePath());
            return false;
        }
    }
    if (!found && error) *error = QStringLiteral("no mapping of %1").arg(windowsPrefix);
    return found;
}

bool setPathMappings(const QList<PathMapEntry>& entries, QString* error)
{
    // The whole list is checked before the store is touched, so a bad third entry does not leave
    // the first two written.
    for (const PathMapEntry& e : entries) {
        if (!isWindowsPath(canonicalWindows(e.windowsPrefix))) {
            if (error) *error = QStringLiteral("%1 is no Windows path (P:\\folder or \\\\server\\share)").arg(e.windowsPrefix);
            return false;
        }
        if (!QDir::isAbsolutePath(e.linuxPrefix.trimmed())) {
            if (error) *error = QStringLiteral("%1 is no absolute folder").arg(e.linuxPrefix);
            return false;
        }
    }
    platform::RegistryStore store;
    for (const QString& name : store.valueNames(kHive, kKey)) {
        // Compares with the stored name exactly: an old "p:/projekte/" is not kept for
        // "P:\Projekte" but deleted here and written in canonical spelling below.
        const bool kept = std::any_of(entries.begin(), entries.end(), [&](const PathMapEntry& e) {
            return canonicalWindows(e.windowsPrefix) == name;
        });
        if (!kept) store.deleteValue(kHive, kKey, name);
    }
    // When two entries name the same prefix, the later one replaces the earlier.
    for (const PathMapEntry& e : entries)
        if (!addPathMapping(e.windowsPrefix, e.linuxPrefix, error)) return false;
    return true;
}

QString localPath(const QString& shared, bool* unmapped)
{
    if (unmapped) *unmapped = false;
    if (!isWindowsPath(shared)) return shared;
    const QString path = canonicalWindows(shared);
    for (const PathMapEntry& e : table()->entries) {
        qsizetype rest = 0;
        if (!under(path, e.windowsPrefix, Qt::CaseInsensitive, '\\', rest)) continue;
        QString tail = path.mid(rest);
        tail.replace('\\', '/');
        // With "P:\Projekte" mapped to "/mnt/projekte", "P:\Projekte\Mosty" gives
        // "/mnt/projekte/Mosty". cleanPath also removes the double "/" that arises when the Linux
        // prefix is "/".
        return tail.isEmpty() ? e.linuxPrefix : QDir::cleanPath(e.linuxPrefix + '/' + tail);
    }
    if (unmapped) *unmapped = true;
    return QString();
}

QString sharedPath(const QString& local)
{
    if (local.isEmpty() || !QDir::isAbsolutePath(local)) return local;
    const QString path = canonicalLinux(local);
    for (const PathMapEntry& e : table()->byLinux) {
        qsizetype rest = 0;
        if (!under(path, e.linuxPrefix, Qt::CaseSensitive, '/', rest)) continue;
        QString tail = path.mid(rest);
        tail.replace('/', '\\');
        // A prefix of two characters is a bare drive. It gets its separator back, since "P:" alone
        // means the current folder of that drive to Windows.
        if (tail.isEmpty()) return e.windowsPrefix.size() == 2 ? e.windowsPrefix + '\\' : e.windowsPrefix;
        return e.windowsPrefix + '\\' + tail;
    }
    // Returns the caller's own text, not the canonical form used for matching.
    return local;
}

} // namespace suite

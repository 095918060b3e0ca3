/*
 * Turns the kernel's mount table into the places where browsing can start. parseMountInfo reads
 * the text line by line and drops pseudo and system mounts; list then puts the root first, the
 * remaining mounts in table order and home last, with a set of seen paths against repeats. current
 * feeds it the live table, while list takes any table text and home folder.
 */
#include "PBrowser/MountedDrives.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace pbrowse {
namespace {

// File systems that never hold user folders.
const QSet<QString>& pseudoTypes()
{
    // tmpfs is not in the set: one on /run is dropped by its path, one on /tmp is kept.
    static const QSet<QString> types{
        "proc",      "sysfs",      "cgroup",    "cgroup2",   "devtmpfs",   "devpts",     "securityfs",
        "pstore",    "bpf",        "debugfs",   "tracefs",   "configfs",   "fusectl",    "mqueue",
        "hugetlbfs", "autofs",     "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",      "selinuxfs",
        "overlay",   "ramfs",      "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "nfsd"};
    return types;
}

const QSet<QString>& networkTypes()
{
    // A type listed here spares its mount the folder check in list(). A network type missing from
    // the set would be checked like a local disk and could block on a dead server.
    static const QSet<QString> types{"nfs",   "nfs4",      "cifs",   "smb3",        "smbfs",     "ncpfs",
                                     "9p",    "ceph",      "glusterfs", "afs",      "lustre",    "gpfs",
                                     "fuse.sshfs", "fuse.rclone", "fuse.davfs2", "davfs", "fuse.glusterfs"};
    return types;
}

// Folders of the running system whose mounts are no user drives (tmpfs of /run and /dev, snap
// images, ...).
bool underSystemFolder(const QString& path)
{
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/snap", "/var/lib/docker", "/var/lib/containers"}) {
        const QString p = QString::fromLatin1(prefix);
        // The added slash keeps whole names apart: /dev/shm matches /dev, /devices does not.
        if (path == p || path.startsWith(p + '/')) return true;
    }
    return false;
}

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
QString unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // For example, /mnt/My\040Disk holds octal 40, which is 32, a blank. Sequences that are
        // not octal or exceed 255 are copied as they stand.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            const int v = oct.toInt(&ok, 8);
            if (ok && oct.size() == 3 && v < 256) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // Decoded only once all bytes are joined, because one UTF-8 character can span several of
    // them.
    return QString::fromUtf8(out);
}

} // namespace

QList<MountedDrives::Mount> MountedDrives::parseMountInfo(const QByteArray& text)
{
    QList<Mount> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype dash = fields.indexOf("-");
        // The number of optional fields varies, so the type is found from the dash. In "40 25 8:17
        // / /media/usb rw shared:5 - vfat /dev/sdb1 rw" the dash is field 7 and vfat field 8;
        // without optional fields the dash is field 6.
        if (fields.size() < 7 || dash < 6 || dash + 1 >= fields.size()) continue;
        Mount m;
        m.mountPoint = QDir::cleanPath(unescape(fields[4]));
        m.fsType = QString::fromUtf8(fields[dash + 1]);
        if (!m.mountPoint.startsWith('/') || m.mountPoint == "/") continue;
        if (pseudoTypes().contains(m.fsType) || underSystemFolder(m.mountPoint)) continue;
        m.network = networkTypes().contains(m.fsType);
        // A later mount on the same point hides the earlier one.
        for (qsizetype i = 0; i < mounts.size(); ++i)
            if (mounts[i].mountPoint == m.mountPoint) {
                mounts.removeAt(i);
                break;
            }
        // Appending gives a replaced mount point the later line's place in the order.
        mounts.append(m);
    }
    return mounts;
}

QString MountedDrives::displayName(const QString& path, const QString& homeFolder)
{
    if (path == "/") return QCoreApplication::translate("MountedDrives", "Файловая система (/)");
    if (path == homeFolder) return QCoreApplication::translate("MountedDrives", "Домашняя папка (%1)").arg(path);
    // /mnt/data becomes "data (/mnt/data)". One arg call fills both places, so a %2 inside a
    // folder name is not replaced.
    return QStringLiteral("%1 (%2)").arg(QFileInfo(path).fileName(), path);
}

QList<DriveEntry> MountedDrives::list(const QByteArray& mountInfo, const QString& homeFolder)
{
    // Cleaned like the mount points, so that /home/u/ and /home/u compare equal.
    const QString home = homeFolder.isEmpty() ? QString() : QDir::cleanPath(homeFolder);
    QList<DriveEntry> drives{{"/", displayName("/", home), false}};
    QSet<QString> seen{"/"};
    for (const Mount& m : parseMountInfo(mountInfo)) {
        // A mount on the home folder is passed over here and added at the end under the home
        // label.
        if (seen.contains(m.mountPoint) || m.mountPoint == home) continue;
        if (!m.network && !QFileInfo(m.mountPoint).isDir()) continue;
        seen.insert(m.mountPoint);
        drives.append({m.mountPoint, displayName(m.mountPoint, home), m.network});
    }
    if (!home.isEmpty() && !seen.contains(home)) drives.append({home, displayName(home, home), false});
    return drives;
}

QList<DriveEntry> MountedDrives::current()
{
    QFile f("/proc/self/mountinfo");
    QByteArray text;
    // A failed read leaves the root and home.
    if (f.open(QIODevice::ReadOnly)) text = f.readAll();
    return list(text, QDir::homePath());
}

} // namespace pbrowse

#pragma once
// The "drives" of the browser on Linux: the root folder, each mounted real file system and the
// user's home folder, each with a display name.
#include <QByteArray>
#include <QList>
#include <QString>

namespace pbrowse {

struct DriveEntry {
    QString path;          // "/" or a mount point without a trailing separator
    QString displayName;   // what the browser shows
    bool network = false;  // a network file system: never touched before the user opens it
};

class MountedDrives {
public:
    // Mount points of /proc/self/mountinfo that hold user data, in the order of the file: pseudo
    // and system file systems are left out, the root itself too (it always comes first).
    struct Mount {
        QString mountPoint;
        QString fsType;
        bool network = false;
    };
    static QList<Mount> parseMountInfo(const QByteArray& text);

    // The root, the mounts that are folders, and home (each path once). Local mounts are checked
    // to be folders (bind-mounted files are left out); network mounts are listed unchecked, so
    // a dead server cannot hold up the list.
    static QList<DriveEntry> list(const QByteArray& mountInfo, const QString& homeFolder);
    // The same from this process's mount table and home folder.
    static QList<DriveEntry> current();

    static QString displayName(const QString& path, const QString& homeFolder);
};

} // namespace pbrowse

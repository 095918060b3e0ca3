// The drives of the browser: which mounts of the mount table count, and how they are named.
#include "PBrowser/MountedDrives.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using pbrowse::MountedDrives;

TEST(MountedDrives, MountTableKeepsRealFileSystems)
{
    // A null mount point means that the line must give no entry, and the network flag is then not
    // looked at.
    struct Case {
        const char* line;
        const char* mountPoint;   // null: left out
        bool network;
    };
    // The lines follow the Linux mountinfo layout. Optional fields such as "shared:12" may stand
    // before the lone dash, so the file system type has to be found after the dash and not at a
    // fixed position. The type alone does not decide either: tmpfs is dropped on /run but kept on
    // /tmp. The kernel writes a space in a path as \040, which must come back as a real space.
    const Case cases[] = {
        {"22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw", nullptr, false},
        {"23 1 0:22 / /sys rw shared:2 - sysfs sysfs rw", nullptr, false},
        {"30 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw", nullptr, false},
        {"24 1 0:5 / /dev rw - devtmpfs udev rw", nullptr, false},
        {"25 1 0:23 / /run rw - tmpfs tmpfs rw", nullptr, false},
        {"26 25 0:24 / /run/user/1000 rw - tmpfs tmpfs rw", nullptr, false},
        {"27 1 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro", nullptr, false},
        {"28 1 0:30 / / rw - overlay overlay rw,lowerdir=/a", nullptr, false},   // the root comes by itself
        {"29 1 0:31 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw", nullptr, false},
        {"31 1 8:2 / /mnt/data rw,relatime shared:1 - ext4 /dev/sda2 rw", "/mnt/data", false},
        {"32 1 8:3 / /mnt/my\\040disk rw - xfs /dev/sda3 rw", "/mnt/my disk", false},
        {"33 1 0:40 / /net/projects rw - nfs4 srv:/export rw", "/net/projects", true},
        {"34 1 0:41 / /mnt/share rw - cifs //srv/share rw", "/mnt/share", true},
        {"35 1 0:42 / /tmp rw - tmpfs tmpfs rw", "/tmp", false},
        {"36 1 0:43 / /auto rw - autofs systemd-1 rw", nullptr, false},
        {"garbage line", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto mounts = MountedDrives::parseMountInfo(QByteArray(c.line) + '\n');
        if (!c.mountPoint) {
            EXPECT_TRUE(mounts.isEmpty());
            continue;
        }
        // This has to stop the case on failure, since the next lines index the first entry.
        ASSERT_EQ(mounts.size(), 1);
        EXPECT_EQ(mounts[0].mountPoint, QString::fromUtf8(c.mountPoint));
        EXPECT_EQ(mounts[0].network, c.network);
    }
}

TEST(MountedDrives, ListHasRootMountFoldersAndHomeOnce)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Both folders really exist, because a local mount point that is not a folder is left out of
    // the list.
    const QString data = tmp.path() + "/data";
    const QString home = tmp.path() + "/home";
    QDir().mkpath(data);
    QDir().mkpath(home);
    // Five table lines give three drives, and the root is added without a line of its own. The two
    // lines for the data folder merge into one, the line for /etc/hosts is dropped, and the line
    // for the home folder merges with the home passed as argument. The network mount is kept
    // although /net/dead does not exist here.
    const QByteArray table = "1 0 8:1 / " + data.toUtf8() + " rw - ext4 /dev/sda1 rw\n"
                             "2 0 8:1 / " + data.toUtf8() + " rw - ext4 /dev/sda1 rw\n"   // mounted twice
                             "3 0 8:1 /x /etc/hosts rw - ext4 /dev/sda1 rw\n"              // a bind-mounted file
                             "4 0 0:50 / /net/dead rw - nfs srv:/x rw\n"                 // not touched
                             "5 0 8:4 / " + home.toUtf8() + " rw - ext4 /dev/sda4 rw\n";
    const auto drives = MountedDrives::list(table, home);
    QStringList paths, names;
    for (const auto& d : drives) {
        paths << d.path;
        names << d.displayName;
    }
    EXPECT_EQ(paths, QStringList({"/", data, "/net/dead", home}));
    // A label is the last part of the path with the full path in brackets, so /net/dead becomes
    // "dead (/net/dead)". The root and the home folder have fixed words instead.
    EXPECT_EQ(names, QStringList({"Файловая система (/)", "data (" + data + ")", "dead (/net/dead)",
                                  "Домашняя папка (" + home + ")"}));
    EXPECT_TRUE(drives[2].network);

    EXPECT_EQ(MountedDrives::list(QByteArray(), "/").size(), 1);   // home is the root
}

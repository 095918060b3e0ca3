// Start-up with the real program: registration switches and the main window's stored place.
#include "app/ShellRegistration.h"
#include "platform/RegistryStore.h"
#include "suite/settings/IniFile.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QStandardPaths>

using platform::RegistryHive;

TEST(Startup, RegsrvRegistersAndEndsWithoutAWindow_UnregsrvRemovesItAgain)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const app::DesktopFiles files = app::desktopFilePaths(dataHome);

    auto reg = testsupport::startApp({"/regsrv"});
    ASSERT_EQ(testsupport::runToEnd(*reg), 0);
    platform::RegistryStore store;
    QString id;
    EXPECT_TRUE(store.readString(RegistryHive::ClassesRoot, ".qvp", QString(), id));
    EXPECT_EQ(id, "qv.Projekt");
    QString command;
    EXPECT_TRUE(store.readString(RegistryHive::ClassesRoot, ".qvp\\ShellNew", "Command", command));
    EXPECT_EQ(command, app::registryProgram(QFileInfo(testsupport::appPath()).canonicalFilePath()) + " /n \"%1\"");
    EXPECT_TRUE(QString::fromUtf8(testsupport::readAll(files.desktopEntry))
                    .contains("Exec=" + app::desktopExecProgram(QFileInfo(testsupport::appPath()).canonicalFilePath())));
    EXPECT_TRUE(QFileInfo::exists(files.mimePackage));
    EXPECT_TRUE(QFileInfo::exists(files.folderAction));

    auto unreg = testsupport::startApp({"-UNREGSRV"});
    ASSERT_EQ(testsupport::runToEnd(*unreg), 0);
    EXPECT_FALSE(store.keyExists(RegistryHive::ClassesRoot, ".qvp"));
    EXPECT_FALSE(store.keyExists(RegistryHive::ClassesRoot, "qv.Projekt"));
    for (const QString& path : {files.mimePackage, files.desktopEntry, files.folderAction})
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

// The build folder stages the system-wide files in share/ beside bin/, as an installation has them
// under its prefix; once the desktop reads that folder, the program is an installed one.
TEST(Startup, AnInstalledProgramLeavesItsMenuEntryAndFileTypesToTheSystemWideFiles)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const app::DesktopFiles files = app::desktopFilePaths(dataHome);
    const QString share = testsupport::binaryDir() + "/share";
    ASSERT_TRUE(QFileInfo::exists(app::desktopFilePaths(share).desktopEntry));

    const QByteArray saved = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", (share + ":/usr/share").toUtf8());
    auto reg = testsupport::startApp({"/regsrv"});
    const int rc = testsupport::runToEnd(*reg);
    if (saved.isNull())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", saved);
    ASSERT_EQ(rc, 0);
    for (const QString& path : {files.mimePackage, files.desktopEntry, files.folderAction})
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    // The suite's own programs still find the file types in the registry store.
    platform::RegistryStore store;
    QString id;
    EXPECT_TRUE(store.readString(RegistryHive::ClassesRoot, ".dsp", QString(), id));

    // Where the desktop does not read that folder, the program registers for the user.
    auto again = testsupport::startApp({"/regsrv"});
    ASSERT_EQ(testsupport::runToEnd(*again), 0);
    EXPECT_TRUE(QFileInfo::exists(files.desktopEntry));
    EXPECT_TRUE(QString::fromUtf8(testsupport::readAll(files.desktopEntry))
                    .contains("Icon=" + QFileInfo(share + "/icons/hicolor/scalable/apps/vireon-dossier.svg").canonicalFilePath()));
}

TEST(Startup, MainWindowOpensAtItsCheckedPlaceAndStoresItAtTheEnd)
{
    const QString profile = testsupport::prepareDefaultProfile();
    struct Case {
        QList<long> stored;   // left, right, bottom, top
        long state;
        QList<long> written;
        long writtenState;
    };
    // The offscreen screen is 800 x 600. A window 10 wide keeps its place and gets at least the
    // minimum width (the window's own minimum when that is larger): right = 0 marks "at least 100".
    const Case cases[] = {
        {{100, 500, 400, 50}, 1, {100, 500, 400, 50}, 1},
        {{5000, 5500, 400, 50}, 3, {80, 346, 400, 50}, 3},
        {{100, 110, 400, 50}, 2, {100, 0, 400, 50}, 1},
    };
    for (const Case& c : cases) {
        ini_write_longs(profile, "Fenster", "FensterNormalPosition", c.stored);
        ini_write_long(profile, "Fenster", "FensterState", c.state);
        auto app = testsupport::startApp();
        ASSERT_TRUE(testsupport::waitForChannel());
        ASSERT_TRUE(testsupport::stopApp(*app));
        EXPECT_EQ(app->exitCode(), 0);
        QList<long> written;
        long state = 0;
        ASSERT_EQ(ini_read_longs(profile, "Fenster", "FensterNormalPosition", written), 0);
        ASSERT_EQ(ini_read_long(profile, "Fenster", "FensterState", state), 0);
        ASSERT_EQ(written.size(), 4);
        if (c.written[1] == 0) {
            EXPECT_GE(written[1] - written[0], 100);
            written[1] = 0;
        }
        EXPECT_EQ(written, c.written) << c.stored.first();
        EXPECT_EQ(state, c.writtenState) << c.stored.first();
    }
}

TEST(Startup, AFirstStartTakesTheScreensAvailableArea)
{
    const QString profile = testsupport::prepareDefaultProfile();
    ini_delete_section(profile, "Fenster");
    auto app = testsupport::startApp();
    ASSERT_TRUE(testsupport::waitForChannel());
    ASSERT_TRUE(testsupport::stopApp(*app));
    QList<long> written;
    ASSERT_EQ(ini_read_longs(profile, "Fenster", "FensterNormalPosition", written), 0);
    // The offscreen screen is 800 wide and 800 high, all of it available; the window and its
    // frame (the same margin on each side) cover it.
    ASSERT_EQ(written.size(), 4);
    const long frame = written[0];
    EXPECT_GE(frame, 0);
    EXPECT_LE(frame, 10);
    EXPECT_EQ(written, (QList<long>{frame, 800 - frame, 800 - frame, frame}));
}

// The end of the desktop session (SIGTERM) closes the program as closing its main window does:
// the open windows and the place are stored, the program ends with 0 and reopens them next time.
#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/settings/IniFile.h"
#include "suite/projects/ProjectServices.h"

#include <QProcess>
#include <gtest/gtest.h>

TEST(SessionEnd, StoresTheOpenWindowsAndExitsCleanly_TheNextStartReopensThem)
{
    const QString profile = testsupport::prepareDefaultProfile();
    const QString group = QString::fromUtf8(suite::defaultGroupName);
    QvProjectRecord record;
    record.name = "Halle";
    record.sectionMask = QvTypeCalc;
    QString error;
    ASSERT_TRUE(qvproj_CreateProject(group, record, error)) << error.toStdString();
    QString projectDir;
    ASSERT_TRUE(qvproj_GetProjectDir(group, record.name, QvTypeProject, projectDir));
    ini_write_string(profile, "Geoeffnete", "7", "Alt (" + group + ")");

    auto first = testsupport::startApp({projectDir});
    ASSERT_TRUE(testsupport::waitForChannel());
    ASSERT_TRUE(testsupport::stopApp(*first));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);

    QString stored;
    ASSERT_EQ(ini_read_string(profile, "Geoeffnete", "1", stored), 0);
    EXPECT_EQ(stored, "Halle (" + group + ")");
    EXPECT_NE(ini_read_string(profile, "Geoeffnete", "7", stored), 0);
    long state = 0;
    EXPECT_EQ(ini_read_long(profile, "Fenster", "FensterState", state), 0);
    ASSERT_EQ(ini_read_string(profile, "Recent Datei", "Datei1", stored), 0);
    EXPECT_EQ(stored, "Halle (" + group + ")");

    // Started without a path, the program shows the project again: its page answers for it.
    auto second = testsupport::startApp();
    ASSERT_TRUE(testsupport::waitForChannel());
    const testsupport::CliRun asked = testsupport::runCli({"notify", "11", projectDir});
    EXPECT_EQ(asked.out.trimmed(), "1");
    ASSERT_TRUE(testsupport::stopApp(*second));
    EXPECT_EQ(second->exitCode(), 0);
}

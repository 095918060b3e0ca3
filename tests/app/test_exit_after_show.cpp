// DOSSIER_EXIT_AFTER_SHOW=1, the switch by which the benchmarks time the start to the first shown
// main window: the program ends on its own, successfully, once the window is shown.
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QTemporaryDir>

TEST(ExitAfterShow, ProgramEndsByItselfOnceTheMainWindowIsShown)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString root = home.path() + "/suite";
    // A configured suite home: without one the program asks first, in a message box.
    ASSERT_EQ(testsupport::runCli({"--home", root, "demo", "--projects", "0"}).exitCode, 0);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VIREON_HOME", root);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DOSSIER_EXIT_AFTER_SHOW", "1");
    program.setProcessEnvironment(env);
    program.start(testsupport::appPath(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool ended = program.waitForFinished(60000);
    if (!ended) program.kill();
    ASSERT_TRUE(ended) << "still running: the switch did not end it";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

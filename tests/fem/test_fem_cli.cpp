// dossier-cli's FEM commands on a suite home in a temporary folder: the configuration check, the
// models, the expanded command, copy, delete and descriptor building, with their refusals.
#include "fem/FemDemo.h"

#include "suite/projects/ProjectServices.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using testsupport::CliRun;
using testsupport::runCli;

namespace {
// Each test runs dossier-cli against a suite home of its own, passed with --home, and checks the
// exit code, the tab-separated output and the files left on disk. This helper picks the output
// lines whose first field is the given kind. Exit code 0 means done, 1 a refusal or a reported
// fault, and 2 a wrong command line. The steps within a test build on the files left by earlier
// ones, so their order matters.
QStringList kinds(const CliRun& run, const QString& kind)
{
    QStringList out;
    for (const QString& line : run.lines())
        if (line.section('\t', 0, 0) == kind) out << line;
    return out;
}
} // namespace

TEST(FemCli, ConfigOfAFreshHomeReadsCleanlyAndAnEditedOneReportsItsFaults)
{
    testsupport::SuiteFixture suite;
    const QString home = suite.root();
    CliRun run = runCli({"--home", home, "fem-config"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(kinds(run, "item").size(), 4);
    EXPECT_EQ(kinds(run, "state").size(), 5);
    EXPECT_EQ(kinds(run, "toolbar"), (QStringList{"toolbar\tNew\t32788", "toolbar\tEdit\t32789", "toolbar\tCalc\t32790"}));
    // The number in brackets picks the variant of a command: Calc(1) in this state refers to the
    // cmd line Calc 1 below, which calculates with --again.
    EXPECT_TRUE(kinds(run, "state").contains("state\tBerechnet\tResults(0),Edit(0),Calc(1),New(0)"));
    EXPECT_TRUE(kinds(run, "cmd").contains("cmd\tCalc\t1\t$DIR*$NEXE/fem-demo calc --again $POS\t"
                                           "Пересчитать модель (результаты будут заменены)"));

    // An existing configuration is not overwritten. The same call succeeds further down, once the
    // file has been removed.
    EXPECT_EQ(runCli({"--home", home, "fem-config", "--install-default"}).exitCode, 1);   // one is there

    const QString edited = suite.writeFile("edited.cfg", "[Menu_FEM\\A]\nCmd(0)=x\n[MenuStatus_FEM]\nS=A\n");
    // A file named on the command line is checked in place of the one in the home. Its faults are
    // listed on standard output as diagnostic lines, and the exit code turns to 1.
    run = runCli({"--home", home, "fem-config", edited});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(kinds(run, "diagnostic").size(), 2) << run.out.toStdString();
    EXPECT_EQ(runCli({"--home", home, "fem-config", home + "/none.cfg"}).exitCode, 1);
    // Two files are a wrong command line and give 2, while one file that does not exist gives 1.
    EXPECT_EQ(runCli({"--home", home, "fem-config", "a", "b"}).exitCode, 2);

    QFile::remove(home + "/dossier/dsfem.cfg");
    run = runCli({"--home", home, "fem-config", "--install-default"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(home + "/dossier/dsfem.cfg"));
}

TEST(FemCli, ModelsCommandsCopyDeleteAndBuild)
{
    testsupport::SuiteFixture suite;
    const QString home = suite.root();
    suite.addGroup("G");
    suite.addProject("G", "P1", QvTypeFem);
    suite.addProject("G", "P2", QvTypeFem);
    const QString a = suite.addSection("G", "P1", QvTypeFem);
    const QString b = suite.addSection("G", "P2", QvTypeFem);
    QString error;
    // Only P1 receives the demo models. P2 stays empty, so what is found in folder b later comes
    // from the copies and from NEU.inp.
    ASSERT_TRUE(fem::AddDemoModels(a, error)) << error.toStdString();

    CliRun run = runCli({"--home", home, "fem-models", "G", "P1"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The last field is the time of calculation. RAHMEN has none, so its line ends with a tab and
    // an empty field.
    EXPECT_EQ(run.lines(), (QStringList{"PLATTE\tBerechnet\tPLATTE\tРассчитана\tПлита перекрытия\t1250\t1180\t01.03.2024 10:20",
                                        "RAHMEN\tEingabe\tRAHMEN\tВвод\tРама каркаса\t420\t388\t",
                                        "TRAEGER\tFehler\tTRAEGER\tОшибка\tБалка пролётом 12 м\t96\t80\t12.02.2024 16:05"}));

    // The model is found although it is typed in small letters, and argv carries its stored name
    // PLATTE. Its state is Berechnet, for which the default command opens the results.
    run = runCli({"--home", home, "fem-command", "G", "P1", "platte", "--default"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines(), (QStringList{"folder\t" + QDir::cleanPath(a), "argv\t" + home + "/bin/fem-demo\tresults\tPLATTE"}));
    run = runCli({"--home", home, "fem-command", "G", "P1", "--item", "New"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines().value(1), "argv\t" + home + "/bin/fem-demo\tnew");
    // RAHMEN is in state Eingabe, which does not offer Results; the refusal names that state.
    run = runCli({"--home", home, "fem-command", "G", "P1", "RAHMEN", "--item", "Results"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Eingabe")) << run.err.toStdString();
    // --item and --default exclude each other, which is a wrong command line and not a refusal.
    EXPECT_EQ(runCli({"--home", home, "fem-command", "G", "P1", "--item", "New", "--default"}).exitCode, 2);
    EXPECT_EQ(runCli({"--home", home, "fem-command", "G", "P1", "NONE", "--default"}).exitCode, 1);

    run = runCli({"--home", home, "fem-copy", "G", "P1", "PLATTE", "G", "P2"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(b + "/PLATTE.erg/spannungen.res"));
    // The target exists by now, so the copy is refused until --replace is given.
    EXPECT_EQ(runCli({"--home", home, "fem-copy", "G", "P1", "PLATTE", "G", "P2"}).exitCode, 1);   // exists
    EXPECT_EQ(runCli({"--home", home, "fem-copy", "G", "P1", "PLATTE", "G", "P2", "--replace"}).exitCode, 0);
    // The new name is put in capitals, and --input-only leaves the results folder KOPIE.erg
    // behind.
    run = runCli({"--home", home, "fem-copy", "G", "P1", "PLATTE", "G", "P2", "--as", "kopie", "--input-only"});
    EXPECT_EQ(run.lines(), QStringList{"KOPIE"});
    EXPECT_TRUE(QFile::exists(b + "/KOPIE.inp"));
    EXPECT_FALSE(QFile::exists(b + "/KOPIE.erg"));
    EXPECT_EQ(runCli({"--home", home, "fem-copy", "G", "P1", "PLATTE", "G", "P2", "--as"}).exitCode, 2);

    run = runCli({"--home", home, "fem-delete", "G", "P2", "PLATTE", "--results-only"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(b + "/PLATTE.erg"));
    // Without its results the model falls back from Berechnet to Eingabe and loses the time of
    // calculation, while its title and sizes remain.
    EXPECT_TRUE(runCli({"--home", home, "fem-models", "G", "P2"}).lines().contains(
        "PLATTE\tEingabe\tPLATTE\tВвод\tПлита перекрытия\t1250\t1180\t"));

    // writeFile takes a path relative to the suite root, hence the conversion of the absolute
    // section folder.
    suite.writeFile(QDir(home).relativeFilePath(b) + "/NEU.inp", "x");
    run = runCli({"--home", home, "fem-build", "G", "P2"});
    // Only NEU is named: PLATTE and KOPIE already have descriptors from the copies.
    EXPECT_EQ(run.lines(), QStringList{"NEU"});
    EXPECT_EQ(runCli({"--home", home, "fem-models", "G", "NOPE"}).exitCode, 1);
}

// The demo's stand-in program, started as the section starts it: a new model appears and the
// log shows the folder and the arguments.
TEST(FemCli, TheDemoProgramMakesAndCalculatesModels)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/suite";
    CliRun run = runCli({"--home", home, "demo", "--projects", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = runCli({"--home", home, "fem-command", "Мосты", "P2024-001", "--item", "New", "--run"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.lines().value(2).startsWith("started\t"));
    const QString folder = run.lines().value(0).section('\t', 1);
    // The command returns once the program has started, so the test polls for the descriptor for
    // up to 20 seconds. The .inp file is checked right afterwards and must therefore exist by the
    // time the .ds file does.
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(folder + "/MODELL1.ds") && !deadline.hasExpired()) QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(folder + "/MODELL1.inp"));

    run = runCli({"--home", home, "fem-command", "Мосты", "P2024-001", "RAHMEN", "--item", "Calc", "--run"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The first wait used up part of the deadline, so it is set to the full 20 seconds again.
    deadline.setRemainingTime(20000);
    // RAHMEN.ds exists from the start, so its content is polled and not its presence.
    while (!testsupport::readAll(folder + "/RAHMEN.ds").contains("Status=Berechnet") && !deadline.hasExpired())
        QThread::msleep(50);
    run = runCli({"--home", home, "fem-models", "Мосты", "P2024-001"});
    EXPECT_TRUE(run.out.contains("RAHMEN\tBerechnet")) << run.out.toStdString();
    const QString log = QString::fromUtf8(testsupport::readAll(home + "/fem-demo.log"));
    EXPECT_TRUE(log.contains("folder=" + folder + " argv: [calc] [RAHMEN]")) << log.toStdString();
}

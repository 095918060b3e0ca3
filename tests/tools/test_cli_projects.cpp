// dossier-cli groups / projects / sections / demo on suite homes in temporary folders.
#include "suite/ProjectServices.h"
#include "suite/SuiteHome.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using testsupport::SuiteFixture;

using testsupport::CliRun;
using testsupport::runCli;

TEST(CliProjects, ListsGroupsProjectsAndSections)
{
    SuiteFixture suite;
    const QString b = suite.addGroup("Bridges");
    const QString a = suite.addGroup("alpha", QString(), true, "x/alpha");
    suite.addProject("Bridges", "P2", QvTypeCalc, "Второй");
    suite.addProject("Bridges", "p1", QvTypeWord | QvTypeSektora | QvTypeFem, "Первый\tс табуляцией");
    const QString home = suite.root();

    CliRun run = runCli({"--home", home, "groups"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines(), (QStringList{"alpha\t" + a, "Bridges\t" + b}));
    EXPECT_EQ(runCli({"groups"}, QString(), home).lines(), run.lines());   // the root named by the environment

    for (const QString& group : {QString("Bridges"), QString("bridges"), b}) {
        run = runCli({"--home", home, "projects", group});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.lines(), (QStringList{"p1\tПервый с табуляцией", "P2\tВторой"})) << group.toStdString();
    }
    run = runCli({"--home", home, "projects", "./Bridges"}, home);   // a folder relative to the working folder
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines().size(), 2);
    run = runCli({"--home", home, "projects", "alpha"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.lines().isEmpty());

    run = runCli({"--home", home, "sections", "Bridges", "p1"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines(), (QStringList{"4\tFEM\tКЭМ", "32\tDokumente\tДокументы", "1024\tSektora\tSektora"}));
}

TEST(CliProjects, RefusalsAndUsageErrors)
{
    SuiteFixture suite;
    suite.addGroup("G");
    suite.addProject("G", "P");
    QTemporaryDir empty;
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{"--home", suite.root(), "projects", "nobody"}, 1},
        {{"--home", suite.root(), "projects", suite.path("no-folder")}, 1},
        {{"--home", suite.root(), "sections", "G", "nope"}, 1},
        {{"--home", suite.root(), "sections", "G", "../G"}, 1},
        {{"--home", empty.path(), "groups"}, 1},   // no qv.ini there
        {{"--home", empty.path(), "projects", "G"}, 1},
        {{"--home", suite.root(), "groups", "extra"}, 2},
        {{"--home", suite.root(), "projects"}, 2},
        {{"--home", suite.root(), "sections", "G"}, 2},
        {{"--home", suite.root(), "demo", "--projects"}, 2},
        {{"--home", suite.root(), "demo", "--projects", "many"}, 2},
        {{"--home", suite.root(), "demo", "--projects", "-1"}, 2},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.lines().isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << c.args.join(' ').toStdString();
    }
    EXPECT_TRUE(QDir(empty.path()).isEmpty());   // a configured root is not filled by a listing
}

TEST(CliProjects, DemoMakesTheHomeAndARealisticSample)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/fresh";
    CliRun run = runCli({"--home", home, "demo", "--projects", "7"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(QFileInfo(home + "/qv.ini").isFile());

    run = runCli({"--home", home, "groups"});
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines().size(), 3);   // the default group and the two sample groups
    int projects = 0;
    quint32 sections = 0;
    suite::setSuiteRootOverride(home);
    for (const QString& line : run.lines()) {
        const QString group = line.section('\t', 0, 0);
        QList<QvProjectRecord> records;
        ASSERT_TRUE(qvproj_GetGroupInfo(group, records));
        for (const QvProjectRecord& r : records) {
            ++projects;
            EXPECT_FALSE(r.title.isEmpty());
            EXPECT_FALSE(r.author.isEmpty());
            EXPECT_FALSE(r.code1.isEmpty());
            EXPECT_FALSE(r.date.isEmpty());
            EXPECT_GT(qvproj_GetInfLineNumber(group, r.name, "Allgemein"), 0);
            sections |= r.sectionMask;
        }
    }
    suite::setSuiteRootOverride(QString());
    EXPECT_EQ(projects, 7);
    EXPECT_EQ(sections, quint32(QvTypeCalc | QvTypeCalcOld | QvTypeFem | QvTypeDrafta | QvTypeWord | QvTypeZizez
                                | QvTypeSektora));

    // again: what is there is kept, nothing is doubled
    run = runCli({"--home", home, "demo"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(runCli({"--home", home, "groups"}).lines().size(), 3);
}

TEST(CliProjects, FirstRunWithoutAHomeMakesTheDefaultOne)
{
    // the test's private data folder is inherited by the child: nothing is configured there
    const CliRun run = runCli({"groups"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.lines().size(), 1);
    const QString folder = run.lines()[0].section('\t', 1);
    EXPECT_TRUE(QFileInfo(folder + "/qvgruppe.ini").isFile());
}

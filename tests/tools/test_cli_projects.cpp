// dossier-cli groups / projects / sections / demo on suite homes in temporary folders.
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

using testsupport::SuiteFixture;

using testsupport::CliRun;
using testsupport::runCli;

// Drives dossier-cli through listing, copying, deleting and filling suite homes that live in
// temporary folders. Groups and projects are set up by the fixture or by the demo command, and the
// results are checked through the exit code, stdout and stderr, and sometimes through the suite's
// own functions in this process. Names that are not valid UTF-8 take a separate road through the
// shell and byte-wise file calls, because a QString cannot carry them unchanged. The remaining
// tests cover refusals, repeated demo runs and a first run with nothing configured.
TEST(CliProjects, ListsGroupsProjectsAndSections)
{
    SuiteFixture suite;
    const QString b = suite.addGroup("Bridges");
    const QString a = suite.addGroup("alpha", QString(), true, "x/alpha");
    suite.addProject("Bridges", "P2", QvTypeCalc, "Второй");
    // The tab in the title would split the row into an extra column; the listing is expected to
    // print a blank instead.
    suite.addProject("Bridges", "p1", QvTypeWord | QvTypeSektora | QvTypeFem, "Первый\tс табуляцией");
    const QString home = suite.root();

    CliRun run = runCli({"--home", home, "groups"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The order ignores case: alpha comes before Bridges, although a byte-wise sort puts capitals
    // first. The projects p1 and P2 follow the same rule.
    EXPECT_EQ(run.lines(), (QStringList{"alpha\t" + a, "Bridges\t" + b}));
    // The second argument of runCli is the working folder and the third the root handed over
    // through the environment, so this run needs no --home.
    EXPECT_EQ(runCli({"groups"}, QString(), home).lines(), run.lines());   // the root named by the environment

    // A group may be given by its name, by its name in another case, or by its folder.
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
    // The first column is the section's bit in the mask. The rows rise by that value, not in the
    // order in which the flags were combined above.
    EXPECT_EQ(run.lines(), (QStringList{"4\tFEM\tКЭМ", "32\tDokumente\tДокументы", "1024\tSektora\tSektora"}));
}

namespace {
// dossier-cli through the shell, so that arguments and output keep bytes that are no UTF-8 text:
// the script may use printf escapes; the output comes back as bytes.
QByteArray runCliScript(const QString& home, const QString& script, int& exitCode)
{
    QProcess p;
    // With sh -c, the argument after the script becomes $0 and the next one $1. Scripts therefore
    // call the program as "$0" and pass the home as "$1", with no path pasted into the script
    // text.
    p.start("/bin/sh", {"-c", script, testsupport::cliPath(), home});
    if (!p.waitForFinished(60000)) p.kill();
    // A process that did not end normally is reported as -1, which cannot be mistaken for an exit
    // code between 0 and 255.
    exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// Asks twice, since decoding to QString replaces bytes that are not UTF-8 and the result then
// names another file. The second question passes the bytes to the system as they are.
bool existsByBytes(const QByteArray& path)
{
    return QFileInfo::exists(QString::fromUtf8(path)) || ::access(path.constData(), F_OK) == 0;
}
} // namespace

// Two awkward folder names go through list, copy and delete: a long one with a colon and a
// question mark, and one with a byte that is not UTF-8.
TEST(CliProjects, FoldersWithAnyNameListCopyAndDelete)
{
    SuiteFixture suite;
    const QString group = suite.addGroup("G");
    const QByteArray groupBytes = QFile::encodeName(group);
    const QString odd = "Мост: вариант? " + QString(80, 'x');
    // The literal is split because the c of "cke" is a hex digit and would otherwise be read as
    // part of the escape. A lone FC byte is not valid UTF-8.
    const QByteArray raw = "Br\xFC" "cke";
    for (const QByteArray& name : {odd.toUtf8(), raw}) {
        // made by another program, not through the suite's dialog
        const QByteArray made = QFile::encodeName(suite.addProject("G", "tmp", QvTypeCalc));
        // The project is created under a plain name and then renamed byte for byte. That also
        // frees the name tmp for the next pass.
        ASSERT_EQ(::rename(made.constData(), QByteArray(groupBytes + '/' + name).constData()), 0);
    }
    const QString home = suite.root();
    int rc = -1;
    const QByteArray listed = runCliScript(home, R"("$0" --home "$1" projects G)", rc);
    EXPECT_EQ(rc, 0);
    // The FC byte must come out unchanged. The titles are empty, so each row ends in a tab.
    EXPECT_EQ(listed, raw + "\t\n" + odd.toUtf8() + "\t\n");

    CliRun run = runCli({"--home", home, "copy", "G", odd, "G", "Kopie"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(qvproj_IsProject(group + "/Kopie"));
    run = runCli({"--home", home, "delete", "G", odd});
    EXPECT_EQ(run.exitCode, 1);   // only with --yes
    EXPECT_TRUE(QFileInfo::exists(group + '/' + odd));
    run = runCli({"--home", home, "delete", "G", odd, "--yes"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(group + '/' + odd));

    // Octal 374 is the byte FC, produced by printf inside the shell. The raw string needs its own
    // delimiter because the script contains a parenthesis followed by a quote, which would end a
    // plain one.
    runCliScript(home, R"sh("$0" --home "$1" copy G "$(printf 'Br\374cke')" G Kopie2)sh", rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(qvproj_IsProject(group + "/Kopie2"));
    runCliScript(home, R"sh("$0" --home "$1" delete G "$(printf 'Br\374cke')" --yes)sh", rc);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(existsByBytes(groupBytes + '/' + raw));
    // Both originals are gone while their copies are still listed, so a copy does not depend on
    // its source.
    EXPECT_EQ(runCli({"--home", home, "projects", "G"}).lines(), (QStringList{"Kopie\t", "Kopie2\t"}));
}

TEST(CliProjects, RefusalsAndUsageErrors)
{
    SuiteFixture suite;
    suite.addGroup("G");
    suite.addProject("G", "P");
    QTemporaryDir empty;
    // Pairs a command line with its exit code: 1 when the call is well formed but what it names
    // cannot be used, 2 when arguments are missing, surplus or not a valid number.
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
        // A refusal writes only to stderr, so a script reading stdout never takes a message for a
        // row.
        EXPECT_TRUE(run.lines().isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << c.args.join(' ').toStdString();
    }
    EXPECT_TRUE(QDir(empty.path()).isEmpty());   // a configured root is not filled by a listing
}

TEST(CliProjects, DemoMakesTheHomeAndARealisticSample)
{
    QTemporaryDir dir;
    // The folder does not exist yet; the demo has to create it together with its qv.ini.
    const QString home = dir.path() + "/fresh";
    CliRun run = runCli({"--home", home, "demo", "--projects", "7"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(QFileInfo(home + "/qv.ini").isFile());

    run = runCli({"--home", home, "groups"});
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines().size(), 4);   // the default group, the two sample groups and the old data
    int projects = 0;
    quint32 sections = 0;
    // The records are read by functions in this process, which need the same root that the command
    // got through --home.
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
            // Collects the section bits of all projects. The later comparison is for equality, so
            // over the seven projects each of the seven kinds must occur and no other bit may.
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
    // The second run names no project count, and the number of groups still stays at four.
    EXPECT_EQ(runCli({"--home", home, "groups"}).lines().size(), 4);
}

TEST(CliProjects, FirstRunWithoutAHomeMakesTheDefaultOne)
{
    // the test's private data folder is inherited by the child: nothing is configured there
    const CliRun run = runCli({"groups"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.lines().size(), 1);
    // Takes everything after the first tab, which is the group's folder. The qvgruppe.ini in it
    // shows that the folder was really set up and not merely listed.
    const QString folder = run.lines()[0].section('\t', 1);
    EXPECT_TRUE(QFileInfo(folder + "/qvgruppe.ini").isFile());
}

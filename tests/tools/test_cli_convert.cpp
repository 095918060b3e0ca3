// dossier-cli convert and open-as on the demo's old data: the output lines, the projects made,
// the positions of a converted calculation section, the refusals and the usage errors.
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using testsupport::CliRun;
using testsupport::runCli;

// Gives each test its own suite home, filled by the demo command with one project, and the path of
// the demo's old data. A failed assertion in SetUp keeps the test body from running, so the tests
// can rely on that data being there.
class CliConvert : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.path() + "/home";
        const CliRun demo = cli({"demo", "--projects", "1"});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
        old = home + "/Demo/Alt";
    }
    // --home stands before the subcommand, so each test writes only the subcommand and its
    // arguments.
    CliRun cli(QStringList args) { return runCli(QStringList{"--home", home} + args); }
    QStringList files(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
    QString home;
    QString old;
};

TEST_F(CliConvert, OpenAsSaysWhatTheDialogWouldOffer)
{
    // The content mask is 0x2. The types offered are 4, 32, 1024 and 1; combined bit by bit with 2
    // each gives 0, hence the 0 at the end of the four rows.
    const CliRun calc = cli({"open-as", old + "/Расчёты 7.x"});
    ASSERT_EQ(calc.exitCode, 0) << calc.err.toStdString();
    // every section type with a new-file name is offered, in registration order; no row shares a
    // bit with the old calculation format, so none is suggested
    EXPECT_EQ(calc.lines(), (QStringList{"content\t0x2", "row\t0\t4\tFEM Projekt\t0", "row\t1\t32\tДокументы\t0",
                                         "row\t2\t1024\tSektora\t0", "row\t3\t1\tПроект ВЕЛТРА\t0"}));
    // value(0) yields an empty text when nothing was printed, so the comparison fails instead of
    // reading past the end of the list.
    EXPECT_EQ(cli({"open-as", old + "/КЭ-модель плиты"}).lines().value(0), "content\t0x4");
    // A folder that does not exist is a refusal (1); leaving the argument out is a usage error
    // (2).
    EXPECT_EQ(cli({"open-as", old + "/nowhere"}).exitCode, 1);
    EXPECT_EQ(cli({"open-as"}).exitCode, 2);
}

// The pattern is filled in for each plane: {project} is ETAZH and {plane} is AB, so the plane goes
// to ETAZH_AB, beside the main project in the same group.
TEST_F(CliConvert, DraftaPlanesGoIntoProjectsOfTheirOwn)
{
    const QString source = old + "/Чертежи Drafta";
    // Listed before the run, to compare with the source folder afterwards.
    const QStringList before = files(source);
    const CliRun run = cli({"convert", source, "--to", "Drafta", "--group", "Проекты", "--project", "ETAZH",
                            "--plane-project", "{project}_{plane}"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString target = home + "/Projekte/ETAZH/Drafta";
    EXPECT_EQ(run.lines(), (QStringList{"converted\tПроекты\tETAZH\t" + target, "plane\tAB\tПроекты\tETAZH_AB"}));
    // The comparison is exact in case: the project's own files start with DFP, those of the plane
    // with DFp.
    EXPECT_EQ(files(target), (QStringList{"DFP10001.DAT", "DFP10002.DAT", "legend.txt"}));
    EXPECT_EQ(files(home + "/Projekte/ETAZH_AB/Drafta"), (QStringList{"DFp10001.DAT", "DFp10002.DAT"}));
    EXPECT_EQ(files(source), before);   // kept without --delete-source
}

TEST_F(CliConvert, OldCalculationPositionsNeedKeepPartialAndTheSourceGoesOnlyWhenAsked)
{
    const QString source = old + "/Расчёты 7.x";
    CliRun refused = cli({"convert", source, "--to", "1", "--group", "Проекты", "--project", "ALT"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("Конвертирование НЕ проведено успешно.")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("7.x")) << refused.err.toStdString();

    // Uses a new project name, so the outcome does not depend on what the refused run may have
    // left under ALT.
    const CliRun kept = cli({"convert", source, "--to", "1", "--group", "Проекты", "--project", "ALT2", "--keep-partial"});
    ASSERT_EQ(kept.exitCode, 0) << kept.err.toStdString();
    EXPECT_TRUE(kept.out.startsWith("converted\tПроекты\tALT2\t"));
    const CliRun positions = cli({"positions", "Проекты", "ALT2"});
    EXPECT_EQ(positions.exitCode, 0) << positions.err.toStdString();
    // The kept section holds no positions, yet listing it succeeds: an empty list is not an error.
    EXPECT_TRUE(positions.lines().isEmpty());
    // Without --delete-source the old position file stays, even though the conversion went
    // through.
    EXPECT_TRUE(QFileInfo(source + "/A1.POS").isFile());
}

TEST_F(CliConvert, DocumentsWithDeleteSourceLeaveNothingBehind)
{
    const QString source = dir.path() + "/docs";
    ASSERT_TRUE(QDir().mkpath(source));
    for (const char* name : {"a.doc", "b.rtf"}) {
        QFile f(source + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is closed, and its buffer written out, when f goes out of scope at the end of
        // each pass, before the child reads it.
        f.write("text");
    }
    const CliRun run = cli({"convert", source, "--to", "32", "--group", "Проекты", "--project", "DOCS", "--title",
                            "Документы", "--delete-source"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The source folder itself has to be gone, not just the files in it.
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(files(home + "/Projekte/DOCS/Dokumente"), (QStringList{"a.doc", "b.rtf"}));
}

TEST_F(CliConvert, RefusalsAndUsage)
{
    // FEM data converts through the FEM library: the model is listed with its results
    const QString fem = old + "/КЭ-модель плиты";
    const CliRun femRun = cli({"convert", fem, "--to", "4", "--group", "Проекты", "--project", "F"});
    ASSERT_EQ(femRun.exitCode, 0) << femRun.err.toStdString();
    // A file two folders deep shows that the results are carried over with their subfolders.
    EXPECT_TRUE(QFileInfo::exists(home + "/Projekte/F/FEM/plita.erg/hull/env.res"));
    const CliRun models = cli({"fem-models", "Проекты", "F"});
    ASSERT_EQ(models.exitCode, 0) << models.err.toStdString();
    EXPECT_TRUE(models.out.startsWith("plita\tBerechnet\t")) << models.out.toStdString();

    // The demo already has P2024-001 in this group, so the conversion must stop instead of writing
    // into it.
    const CliRun exists = cli({"convert", old + "/Чертежи Drafta", "--to", "8", "--group", "Мосты", "--project",
                               "P2024-001"});
    EXPECT_EQ(exists.exitCode, 1);
    EXPECT_TRUE(exists.err.contains("exists")) << exists.err.toStdString();

    // In order: no source, no target project, an unknown type name, a plane pattern without a
    // placeholder, an unknown option. The group G is not made here and the code must still be 2,
    // so the arguments are judged before the target.
    const QList<QStringList> usages{
        {"convert"},
        {"convert", fem, "--to", "4"},
        {"convert", fem, "--to", "nothing", "--group", "G", "--project", "P"},
        {"convert", fem, "--to", "1", "--group", "G", "--project", "P", "--plane-project", "fixed"},
        {"convert", fem, "--to", "1", "--group", "G", "--project", "P", "--what"},
    };
    for (const QStringList& args : usages) EXPECT_EQ(cli(args).exitCode, 2) << args.join(' ').toStdString();
}

} // namespace

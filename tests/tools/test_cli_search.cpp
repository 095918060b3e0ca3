// dossier-cli search and new-project on a suite home in a temporary folder.
#include "suite/positions/PositionStore.h"
#include "suite/projects/ProjectServices.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using testsupport::CliRun;
using testsupport::runCli;
using testsupport::SuiteFixture;

// Exit codes are pinned here along with the output: 0 for a search that ran, with or without hits,
// 1 for a well-formed search that cannot be carried out, 2 for a wrong command line.
TEST(CliSearch, PrintsOneLinePerMatchingFieldAndExitsAsDocumented)
{
    SuiteFixture suite;
    suite.addGroup("Мосты");
    // The title holds a tab on purpose. Output columns are separated by tabs, so a raw one would
    // add a column to the project's line below.
    const QString calc = suite.addProject("Мосты", "P1", QvTypeCalc, "Путепровод\tчерез ЖД") + "/Statik";
    suite::PositionStore store(calc);
    ASSERT_EQ(store.modify([](suite::PositionList& list, bool& changed) {
        list.append({"Б1", "b1.vt8", "v8", 0, 0, {}, {}, "12", "Балка пролётного строения"});
        changed = true;
        return 0;
    }), 0);
    const QString home = suite.root();

    // The query is spelled with "е" and the stored title with "ё", so the match holds only while
    // the search treats both letters alike.
    CliRun run = runCli({"--home", home, "search", "пролет"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines(), QStringList{"Мосты\tP1\t1\tБ1\ttitle\tБалка пролётного строения"});
    // Lower case finds the capitalised title. A project hit carries the project name in the
    // position column too, and 32768 as its type where the calculation position has 1.
    run = runCli({"--home", home, "search", "путепровод", "--kind", "project", "--group", "Мосты"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines(), QStringList{"Мосты\tP1\t32768\tP1\ttitle\tПутепровод через ЖД"});   // no tab inside a field

    // Finding nothing is no error: scripts see exit code 0 and empty output.
    run = runCli({"--home", home, "search", "нетакого"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    for (const QStringList& args : {QStringList{"search"}, QStringList{"search", "a", "b"}, QStringList{"search", "a", "--kind", "file"},
                                    QStringList{"search", "a", "--group"}, QStringList{"search", "a", "--kind", "x", "--kind", "y"}}) {
        EXPECT_EQ(runCli(QStringList{"--home", home} + args).exitCode, 2) << args.join(' ').toStdString();
    }
    // The syntax is right in both cases, but the group is unknown or the pattern cannot be
    // searched, hence 1 and a message instead of 2.
    for (const QStringList& args : {QStringList{"search", "a", "--group", "Нет"}, QStringList{"search", "*-*"}}) {
        run = runCli(QStringList{"--home", home} + args);
        EXPECT_EQ(run.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    // nothing to search: no group can be read
    QString error;
    // This stays last because it takes away the only group. "балка" would have matched the
    // position before; now the result must be a failure, not an empty success.
    ASSERT_TRUE(suite::unregisterGroup("Мосты", error));
    EXPECT_EQ(runCli({"--home", home, "search", "балка"}).exitCode, 1);
}

TEST(CliSearch, NewProjectEmptyOrFromATemplate)
{
    SuiteFixture suite;
    suite.addGroup("G");
    const QString home = suite.root();
    CliRun run = runCli({"--home", home, "new-project", "G", "Empty", "--title", "Пустой"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The folder of the new project is the only output line, so a script can use it directly.
    EXPECT_EQ(run.lines(), QStringList{suite.path("G/Empty")});
    QvProjectRecord record;
    ASSERT_TRUE(qvproj_GetProjInfo("G", "Empty", record));
    EXPECT_EQ(record.title, "Пустой");
    EXPECT_TRUE(record.sectionMask & QvTypeCalc);

    // the demo's template
    ASSERT_EQ(runCli({"--home", home, "demo", "--projects", "0"}).exitCode, 0);
    // The template is named as GROUP/PROJECT. The demo run above must come first, since it creates
    // this one.
    run = runCli({"--home", home, "new-project", "G", "FromTemplate", "--template", "Vorlagen/Типовой проект"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(suite.path("G/FromTemplate/Порядок работы.txt")));
    suite::ProjectInfo info;
    ASSERT_TRUE(suite::readProjectInfo("G", "FromTemplate", info));
    EXPECT_TRUE(info.record.title.isEmpty());
    EXPECT_FALSE(info.blocks.value(0).isEmpty());   // the template's description

    // An existing name, an ordinary project given as template, an unknown group and a name with a
    // colon are refused with a message.
    for (const QStringList& args : {QStringList{"new-project", "G", "Empty"}, QStringList{"new-project", "G", "X", "--template", "G/Empty"},
                                    QStringList{"new-project", "Nope", "X"}, QStringList{"new-project", "G", "a:b"}}) {
        run = runCli(QStringList{"--home", home} + args);
        EXPECT_EQ(run.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    EXPECT_EQ(runCli({"--home", home, "new-project", "G"}).exitCode, 2);
    EXPECT_EQ(runCli({"--home", home, "new-project", "G", "X", "--title"}).exitCode, 2);
}

// FEM models, documents and Sektora profiles are found as the calculation positions are: each kind
// by its own fields, and a changed file is read again at the next search.
TEST(CliSearch, FindsModelsDocumentsAndProfilesOfTheirSections)
{
    SuiteFixture suite;
    suite.addGroup("Мосты");
    const QString project = suite.addProject("Мосты", "P1", QvTypeFem | QvTypeWord | QvTypeSektora, "Мост");
    // The file closes when the lambda returns, so its bytes are on disk before the next CLI run.
    // WriteOnly truncates, which lets a second call replace the content.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    };
    QDir().mkpath(project + "/FEM");
    QDir().mkpath(project + "/Dokumente");
    QDir().mkpath(project + "/Sektora");
    write(project + "/FEM/PLATTE.ds", "[Menu]\nStatus=Eingabe\n[Modell]\nTitel=Плита опоры\n");
    write(project + "/Dokumente/Записка опоры.txt", "текст");
    // This name contains "опор" as well, yet it is absent from the expected lines: the owner files
    // that Office leaves beside open documents must be skipped.
    write(project + "/Dokumente/~$писка опоры.txt", "owner");
    write(project + "/Sektora/ОПОРА1.dsd", "profile");
    const QString home = suite.root();

    CliRun run = runCli({"--home", home, "search", "опор"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList lines = run.lines();
    // Sorting makes the check independent of the search order. It compares text, so type 1024
    // comes before 32 and 32 before 4.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"Мосты\tP1\t1024\tОПОРА1\tname\tОПОРА1", "Мосты\tP1\t32\tЗаписка опоры.txt\tname\tЗаписка опоры.txt",
                                  "Мосты\tP1\t4\tPLATTE\ttitle\tПлита опоры"}));
    run = runCli({"--home", home, "search", "опор", "--kind", "model"});
    EXPECT_EQ(run.lines(), QStringList{"Мосты\tP1\t4\tPLATTE\ttitle\tПлита опоры"});

    // "ригел" occurs only in the new title, so a remembered old title would give no line. The new
    // text also changes the file size, even if both writes share a timestamp.
    write(project + "/FEM/PLATTE.ds", "[Menu]\nStatus=Eingabe\n[Modell]\nTitel=Плита ригеля, длинное название\n");
    run = runCli({"--home", home, "search", "ригел"});
    EXPECT_EQ(run.lines(), QStringList{"Мосты\tP1\t4\tPLATTE\ttitle\tПлита ригеля, длинное название"});
}

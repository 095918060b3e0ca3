// dossier-cli --complete: the shell's candidates, taken from the subcommands' usage lines and the suite.
#include "suite/projects/ProjectServices.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using testsupport::CliRun;
using testsupport::runCli;
using testsupport::SuiteFixture;

namespace {
// The first line (what kind of answer), then the candidates.
QStringList complete(const QStringList& words, const QString& home)
{
    // The number is the index of the word being typed, with the program name as 0: for
    // "dossier-cli", "projects", "" it is 2. The empty last word must be passed on, as it stands
    // for a word not yet begun.
    const CliRun run = runCli(QStringList{"--complete", QString::number(words.size() - 1)} + words, QString(), home);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // An answer without candidates leaves a list with just the kind in it, such as {"none"}.
    return run.out.split('\n', Qt::SkipEmptyParts);
}
} // namespace

TEST(CliCompletion, OffersWhatEachWordOfTheUsageTakes)
{
    SuiteFixture suite;
    suite.addGroup("Brücken");
    suite.addGroup("Hoch Bau");
    // B2 is made before B1 on purpose: the expected answers name B1 first, so the order of
    // creation must not show through. The masks differ so that --section has other answers for B1
    // (FEM, Dokumente) than for H1 (Statik).
    suite.addProject("Brücken", "B2", QvTypeCalc);
    suite.addProject("Brücken", "B1", QvTypeFem | QvTypeWord);
    suite.addProject("Hoch Bau", "H1", QvTypeCalc);
    const QString home = suite.root();

    struct Case {
        QStringList words;   // the last one is being typed
        QStringList answer;
    };
    // The list is compared whole, so a missing, extra or misplaced candidate fails its case.
    // Besides the position of the word, the cases cover options that are already used: after --yes
    // only --section is still offered for "-".
    const Case cases[] = {
        {{"dossier-cli", "-"}, {"words", "--home", "--help", "--version"}},
        {{"dossier-cli", "--home", ""}, {"folders"}},
        {{"dossier-cli", "pa"}, {"words", "pack", "path-map"}},
        {{"dossier-cli", "projects", ""}, {"words", "Brücken", "Hoch Bau"}},
        {{"dossier-cli", "projects", "H"}, {"words", "Hoch Bau"}},
        {{"dossier-cli", "projects", "./groups/"}, {"folders"}},   // a group given by its folder
        {{"dossier-cli", "sections", "Brücken", ""}, {"words", "B1", "B2"}},
        {{"dossier-cli", "sections", "Hoch Bau", ""}, {"words", "H1"}},
        {{"dossier-cli", "sections", "Brücken", "B1", ""}, {"none"}},
        {{"dossier-cli", "copy", "Brücken", "B1", ""}, {"words", "Brücken", "Hoch Bau"}},   // TO-GROUP
        {{"dossier-cli", "copy", "Brücken", "B1", "Hoch Bau", ""}, {"none"}},               // NEW-NAME
        {{"dossier-cli", "delete", "Brücken", "B1", "-"}, {"words", "--section", "--yes"}},
        {{"dossier-cli", "delete", "Brücken", "B1", "--yes", "-"}, {"words", "--section"}},
        {{"dossier-cli", "delete", "Brücken", "B1", "--section", ""}, {"words", "FEM", "Dokumente"}},
        {{"dossier-cli", "pack", "Hoch Bau", "H1", "out.dsp", "--section", ""}, {"words", "Statik"}},
        {{"dossier-cli", "pack", "Brücken", "B1", ""}, {"files"}},
        {{"dossier-cli", "restore", ""}, {"files"}},
        {{"dossier-cli", "restore", "a.dsp", ""}, {"words", "Brücken", "Hoch Bau"}},
        {{"dossier-cli", "notify", "10", ""}, {"folders"}},
        {{"dossier-cli", "demo", "--projects", ""}, {"none"}},
        {{"dossier-cli", "no-such-command", ""}, {"none"}},
    };
    // EXPECT keeps the loop going, and the printed words tell which case failed.
    for (const Case& c : cases) EXPECT_EQ(complete(c.words, home), c.answer) << c.words.join('|').toStdString();

    // Every subcommand, and the suite named by --home among the words.
    const QStringList commands = complete({"dossier-cli", ""}, home);
    // Checks membership instead of the whole list, so that a new subcommand does not break the
    // test.
    for (const char* name : {"groups", "projects", "sections", "positions", "copy", "delete", "pack", "restore"})
        EXPECT_TRUE(commands.contains(name)) << name;
    // The empty home leaves VIREON_HOME unset for the child, so the groups can come only from the
    // --home inside the completed words. The index is then 4, and "B" must still be matched as the
    // GROUP word of projects.
    EXPECT_EQ(complete({"dossier-cli", "--home", home, "projects", "B"}, QString()), (QStringList{"words", "Brücken"}));
}

// Pressing the completion key must not create a suite as a side effect. The child is started by
// hand because runCli can set VIREON_HOME but cannot redirect the user folders or remove a
// variable.
TEST(CliCompletion, MakesNoSuiteHome)
{
    QTemporaryDir user;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These folders are named but not made, so whatever the child creates in them shows up as an
    // entry of the temporary folder.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        env.insert(name, user.path() + '/' + name);
    env.remove("VIREON_HOME");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(testsupport::cliPath(), {"--complete", "2", "dossier-cli", "projects", ""});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    // The kind of answer is still given, with no group after it, since there is no suite to take
    // one from.
    EXPECT_EQ(p.readAllStandardOutput(), "words\n");
    // The streamed text names the entries found when the folder is not empty.
    EXPECT_TRUE(QDir(user.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
        << QDir(user.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(' ').toStdString();
}

// The files that the installation puts under <prefix>/share, as the build folder stages them in
// its share/: manual pages, desktop entry, software centre entry, icon, completion for bash.
#include "app/DesktopFiles.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

using testsupport::binaryDir;
using testsupport::runCli;

namespace {

// Checks the staged share/ folder with the tools that will later read it: gzip and man for the
// manual pages, the desktop validators, an SVG renderer for the icon and bash for the completion
// script. staged() gives the path of a file, run() starts a tool and collects exit code and
// output, and the tests compare these with what dossier-cli says about itself. NEEDS_TOOL skips a
// test when its tool is absent, so it stands at the start of a test, before any work that needs
// the tool.
QString staged(const QString& relative) { return binaryDir() + "/share/" + relative; }

// An exit code of -1 stands for a run that crashed or was killed at the time limit, so it can't be
// mistaken for a code the tool chose.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun run(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000)) p.kill();
    // After a kill this second wait collects the process, so that its exit status is known below.
    // After a normal end it returns at once.
    p.waitForFinished(5000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

// The tools are in tools/setup.sh; a machine without them cannot check this.
#define NEEDS_TOOL(tool)                                                                   \
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool " is not installed (tools/setup.sh)"

// A roff line as text: fonts, hyphens and quotes taken off.
QString roffText(QString line)
{
    line.remove(QRegularExpression(R"(\\f[BIRP])"));
    line.replace("\\-", "-");
    line = line.trimmed();
    // Quotes are looked for only after font marks and outer blanks are gone, as either could hide
    // them. So "\fBfoo\fR \-\-bar" in quotes becomes foo --bar.
    if (line.startsWith('"') && line.endsWith('"')) line = line.mid(1, line.size() - 2);
    return line;
}

// The usage line of every subcommand, as `dossier-cli --help` prints them.
QMap<QString, QString> cliUsages()
{
    const testsupport::CliRun help = runCli({"--help"});
    QMap<QString, QString> usages;
    bool inCommands = false;
    for (const QString& line : help.out.split('\n')) {
        if (line == "Commands:") inCommands = true;
        else if (inCommands && line.isEmpty()) break;
        else if (inCommands && line.startsWith("  ") && !line.startsWith("   ")) {
            // A line of two blanks, "foo <x>", two blanks and a description is cut at the second
            // double blank and leaves "foo <x>", stored under "foo". Lines indented deeper
            // continue a description and are passed over.
            const QString usage = line.mid(2).split("  ").first();
            usages.insert(usage.section(' ', 0, 0), usage);
        }
    }
    return usages;
}

} // namespace

// Other changes add subcommands: each one needs its section in the manual page, headed by its usage.
TEST(Manuals, TheCliPageHasASectionForEverySubcommandHeadedByItsUsage)
{
    NEEDS_TOOL("gzip");
    const testsupport::CliRun listing = runCli({"--complete", "1", "dossier-cli", ""});
    QStringList commands = listing.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(commands.isEmpty());
    // The first line tells the kind of completion, not a command. The assertion above matters,
    // since removeFirst() needs a list that is not empty.
    commands.removeFirst();   // "words"
    const QMap<QString, QString> usages = cliUsages();
    // The map's keys come out sorted, so the listing has to be sorted too. Equality also
    // guarantees that usages[name] below finds an entry for each command.
    ASSERT_EQ(QStringList(usages.keys()), commands);

    const ToolRun page = run("gzip", {"-dc", staged("man/man1/dossier-cli.1.gz")});
    ASSERT_EQ(page.exitCode, 0) << page.err.toStdString();
    QStringList headings;
    bool inCommands = false;
    for (const QString& line : QString::fromUtf8(page.out).split('\n')) {
        // Only the .SS headings between ".SH COMMANDS" and the next .SH count; subsections
        // elsewhere on the page are not commands.
        if (line.startsWith(".SH ")) inCommands = roffText(line.mid(4)) == "COMMANDS";
        else if (inCommands && line.startsWith(".SS ")) headings.append(roffText(line.mid(4)));
    }
    for (const QString& name : commands)
        EXPECT_TRUE(headings.contains(usages[name])) << "dossier-cli(1) lacks \".SS " << usages[name].toStdString() << "\"";
    // The opposite direction: a section left behind by a removed subcommand fails here. The first
    // word of the heading is the command.
    for (const QString& heading : headings)
        EXPECT_TRUE(commands.contains(heading.section(' ', 0, 0))) << "no subcommand " << heading.toStdString();
    for (const char* part : {".SH EXIT STATUS", ".SH ENVIRONMENT"}) EXPECT_TRUE(page.out.contains(part)) << part;
}

TEST(Manuals, RenderWithoutWarnings)
{
    NEEDS_TOOL("man");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Fixed locale and width make the rendering, and with it the warnings about lines that don't
    // fit, independent of the machine.
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("MANWIDTH", "80");
    for (const char* page : {"dossier", "dossier-cli"}) {
        const ToolRun shown = run("man", {"--warnings", "-E", "UTF-8", "-l", staged(QString("man/man1/%1.1.gz").arg(page))}, env);
        EXPECT_EQ(shown.exitCode, 0) << page;
        // The exit code alone does not show warnings; they arrive on the error output, which
        // therefore has to stay empty.
        EXPECT_TRUE(shown.err.isEmpty()) << page << ": " << shown.err.toStdString();
        EXPECT_TRUE(shown.out.contains("EXIT STATUS")) << page;
    }
}

TEST(DesktopIntegration, TheDesktopsValidatorsAcceptTheEntries)
{
    NEEDS_TOOL("desktop-file-validate");
    NEEDS_TOOL("appstreamcli");
    const ToolRun entry = run("desktop-file-validate", {staged("applications/vireon-dossier.desktop")});
    EXPECT_EQ(entry.exitCode, 0);
    // The validator can print remarks and still end with 0, so any output counts as a failure.
    const QByteArray said = entry.out + entry.err;
    EXPECT_TRUE(said.isEmpty()) << said.toStdString();
    const ToolRun metainfo = run("appstreamcli", {"validate", "--no-net", "--explain", staged("metainfo/com.vireon.dossier.metainfo.xml")});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.out.toStdString();
}

// The menu entry names the program as installed and an icon that the theme holds at every size.
TEST(DesktopIntegration, TheMenuEntryStartsTheInstalledProgramWithItsIcon)
{
    const QString entry = QString::fromUtf8(testsupport::readAll(staged("applications/vireon-dossier.desktop")));
    // The line breaks on both sides make this match the whole line: a build path before the
    // program name would fail.
    EXPECT_TRUE(entry.contains("\nExec=dossier %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QString("\nIcon=%1\n").arg(app::kIconName))) << entry.toStdString();
    for (const char* size : {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
        const QImage icon(staged(QString("icons/hicolor/%1/apps/%2.png").arg(size, app::kIconName)));
        // A missing or unreadable PNG gives a null image, "0x0", and fails the same comparison as
        // a wrong size.
        EXPECT_EQ(QString("%1x%2").arg(icon.width()).arg(icon.height()), size);
    }
    EXPECT_TRUE(QFileInfo(staged(QString("icons/hicolor/scalable/apps/%1.svg").arg(app::kIconName))).isFile());
}

// The scalable icon is drawn from the shapes of the PNGs (tools/icons): rendered, it is the same picture.
TEST(DesktopIntegration, TheScalableIconShowsWhatThePngsShow)
{
    NEEDS_TOOL("rsvg-convert");
    QTemporaryDir dir;
    for (int size : {64, 256}) {
        const QString rendered = dir.filePath(QString("icon-%1.png").arg(size));
        const ToolRun convert = run("rsvg-convert", {"-w", QString::number(size), "-h", QString::number(size), "-o", rendered,
                                                 staged(QString("icons/hicolor/scalable/apps/%1.svg").arg(app::kIconName))});
        ASSERT_EQ(convert.exitCode, 0) << convert.err.toStdString();
        const QImage svg = QImage(rendered).convertToFormat(QImage::Format_ARGB32);
        const QImage png = QImage(staged(QString("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(app::kIconName)))
                               .convertToFormat(QImage::Format_ARGB32);
        // The loops read both pictures at the same coordinates, so equal sizes have to be certain
        // first.
        ASSERT_EQ(svg.size(), png.size());
        // Anti-aliased edges differ a little; a shape or colour of its own would differ a lot.
        double difference = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb a = svg.pixel(x, y), b = png.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))
                    + std::abs(qAlpha(a) - qAlpha(b));
            }
        // This is the mean difference per channel on the scale of 0 to 255. At size 64 the sum
        // must stay below 64 * 64 * 4 = 16384; a single 8x8 patch that is black instead of white
        // adds 64 * 765 = 48960, a mean of about 3, and fails.
        EXPECT_LT(difference / (size * size * 4), 1.0) << size;
    }
}

// The completion script as bash runs it: the words as typed (quotes and backslashes included),
// the candidates as readline gets them.
TEST(BashCompletion, CompletesCommandsGroupsAndProjectsAsTyped)
{
    NEEDS_TOOL("bash");
    testsupport::SuiteFixture suite;
    suite.addGroup("Hoch Bau");
    suite.addGroup("Brücken");
    suite.addProject("Hoch Bau", "H1");
    suite.addProject("Hoch Bau", "H2");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The build folder comes first, so the script finds the dossier-cli just built before an
    // installed one.
    env.insert("PATH", binaryDir() + "/bin:" + env.value("PATH"));
    env.insert("VIREON_HOME", suite.root());
    // The first argument is the completion file; after the shift the rest are the typed words and
    // the last of them is being completed. With three words COMP_CWORD is 3 - 1 = 2.
    const QString script = R"(source "$1"; shift
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
_dossier_cli
printf '%s\n' "${COMPREPLY[@]}")";

    struct Case {
        QStringList typed;
        QStringList candidates;
    };
    const Case cases[] = {
        {{"dossier-cli", "sec"}, {"sections"}},
        {{"dossier-cli", "projects", ""}, {"Brücken", "Hoch Bau"}},
        {{"dossier-cli", "projects", "Hoch\\ B"}, {"Hoch Bau"}},
        {{"dossier-cli", "projects", "\"Hoch B"}, {"Hoch Bau"}},
        {{"dossier-cli", "sections", "'Hoch Bau'", ""}, {"H1", "H2"}},
        {{"dossier-cli", "sections", "Hoch\\ Bau", "H"}, {"H1", "H2"}},
        {{"dossier-cli", "pack", "Hoch\\ Bau", "H1", "out.dsp", "--p"}, {"--positions"}},
        {{"dossier-cli", "restore", ""}, {}},   // file names: bash's own completion
    };
    for (const Case& c : cases) {
        // The word after the script becomes $0, so the completion file is $1 as the script
        // expects.
        const ToolRun completed =
            run("bash", QStringList{"-c", script, "bash", staged("bash-completion/completions/dossier-cli")} + c.typed, env);
        EXPECT_EQ(completed.exitCode, 0) << completed.err.toStdString();
        // With no candidates printf still prints one empty line; skipping empty parts turns it
        // into the empty list that the restore case expects.
        EXPECT_EQ(QString::fromUtf8(completed.out).split('\n', Qt::SkipEmptyParts), c.candidates)
            << c.typed.join(' ').toStdString();
    }
}

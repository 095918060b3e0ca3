// dossier-cli contents, print, outputs, output-add and report-check on a demo suite home: the
// rows and reports a user sees, the page numbering kept between runs, the refusals, and the
// desktop's viewer road (xdg-open to a recorder set as the PDF program, under Xvfb).
#include "support/PdfCheck.h"
#include "support/TestSupport.h"
#include "Vt_8/VT8ProjContent.h"
#include "platform/MessageService.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

using testsupport::CliRun;
using testsupport::runCli;

namespace {

// Exercises the report side of dossier-cli on a fresh demo home for each test: content rows,
// printing to PDF, collected outputs and the check of format files. The fixture builds the home
// and offers cli(), which puts --home before the arguments, so the tests read like command lines.
// Several tests chain runs on purpose, because rows printed by one command are fed to another and
// page numbers stored by one print are used by the next. Results are checked in the output and in
// the files themselves, and the last test follows a PDF to the desktop's viewer.
class CliReports : public ::testing::Test {
protected:
    // A failed assertion in SetUp keeps the test body from running, so the tests can rely on the
    // group and on P2024-001 being there.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + "/suite";
        const CliRun demo = runCli({"--home", root, "demo", "--projects", "1"});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
        const CliRun groups = runCli({"--home", root, "projects", "Мосты"});
        ASSERT_TRUE(groups.out.startsWith("P2024-001\t")) << groups.out.toStdString();
    }
    CliRun cli(QStringList args) { return runCli(QStringList{"--home", root} + args); }

    QTemporaryDir tmp;
    QString root;
};

TEST_F(CliReports, ContentsRowsShowEveryKindOfLine)
{
    const CliRun run = cli({"contents", "Мосты", "P2024-001"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The cells are line kind, on or off, position, label, text and page. A B line stands before
    // its position's P line and an A line after it. The last position is switched off and has no
    // page.
    EXPECT_EQ(run.out.toStdString(),
              "B\t1\tA1\t—\tРаздел 1: перекрытия\t\n"
              "P\t1\tA1\tA1\tПлита перекрытия 1-го этажа\t1\n"
              "P\t1\tA2\tA2\tПлита перекрытия 2-го этажа\t12\n"
              "A\t1\tA2\t\tПримечание: нагрузки по СП 20.13330\t\n"
              "P\t1\tA10\tA10\tБалка Б-1 по оси 3\t25\n"
              "B\t1\tB1\t\tКолонны: см. раздел 2\t\n"
              "P\t0\tB1\tB1\tКолонна К-1\t\n");
    EXPECT_EQ(cli({"contents", "Мосты", "NoSuch"}).exitCode, 1);
    EXPECT_EQ(cli({"contents", "Мосты"}).exitCode, 2);
}

// Feeds the printed rows back, first unchanged, then edited, then broken in several ways. The
// stored file must change only for the accepted edit.
TEST_F(CliReports, ContentsApplyRoundTripsAndSavesOnlyWhatChanged)
{
    const QString rows = cli({"contents", "Мосты", "P2024-001"}).out;
    const QString file = tmp.filePath("rows.txt");
    // Writes the text over the same file each time and applies it, so every attempt stands for one
    // complete edited listing.
    const auto apply = [&](const QString& text) {
        testsupport::writeAll(file, text.toUtf8());
        return cli({"contents-apply", "Мосты", "P2024-001", file});
    };
    QString contentIni;
    // The search keeps the last content.ini it finds; the home was made with one project.
    for (QDirIterator it(root, {"content.ini"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) contentIni = it.next();
    ASSERT_FALSE(contentIni.isEmpty());
    const QByteArray before = testsupport::readAll(contentIni);
    CliRun run = apply(rows);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Rows applied as they were printed count as no change, and the file stays the same byte for
    // byte.
    EXPECT_EQ(run.out, "saved\t0\n");
    EXPECT_EQ(testsupport::readAll(contentIni), before);

    // A2 switched off with a new page, a note with a tab added after A10 (stored as a blank).
    QString changed = rows;
    // The row changes three cells: the switch from 1 to 0, the page from 12 to 13, and the title,
    // which is not taken over.
    changed.replace("P\t1\tA2\tA2\tПлита перекрытия 2-го этажа\t12\n", "P\t0\tA2\tA2\tignored title\t13\n");
    changed.replace("P\t1\tA10\tA10\tБалка Б-1 по оси 3\t25\n", "P\t1\tA10\tA10\tБалка Б-1 по оси 3\t25\nA\t1\tA10\ta\\tb\t\t\n");
    run = apply(changed);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Two changes are saved: one for A2, and one for the note added after A10.
    EXPECT_EQ(run.out, "saved\t2\n");
    QString expected = changed;
    // The expected listing is the edited text with two corrections. A position's title does not
    // come from the rows, and the escaped tab, written as a backslash and a t, comes back as a
    // blank.
    expected.replace("ignored title", "Плита перекрытия 2-го этажа");
    expected.replace("a\\tb", "a b");   // a cell keeps no control character
    EXPECT_EQ(cli({"contents", "Мосты", "P2024-001"}).out.toStdString(), expected.toStdString());

    // The cases start from the original rows and carry one defect each. The swap of A2 and A10
    // goes through the placeholder QQ; replacing one name directly by the other would leave no way
    // to tell them apart.
    struct Refusal {
        const char* what;
        QString text;
    } refusals[] = {
        {"unknown position", rows + "A\t1\tZZ\tx\t\t\n"},
        {"a Before line after its position", rows + "B\t1\tB1\tx\t\t\n"},
        {"positions swapped", QString(rows).replace("A10", "QQ").replace("\tA2\t", "\tA10\t").replace("QQ", "A2")},
        {"a page with a dash", QString(rows).replace("\t25\n", "\t1-2\n")},
        {"not six cells", rows + "P\t1\tA1\n"},
    };
    for (const Refusal& r : refusals) {
        run = apply(r.text);
        EXPECT_EQ(run.exitCode, 1) << r.what << run.out.toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << r.what;
    }
    // An editor holds the file: refused with 79's text, nothing changed.
    const QByteArray now = testsupport::readAll(contentIni);
    {
        // The block limits how long the editor holds the content. The scripted messages are
        // installed before the opening and removed before the block ends, so no presenter stays
        // behind for other tests.
        CVT8ProjContent editor;
        platform::installScriptedMessages();
        // OpenContent takes the folder, not the path of content.ini itself.
        ASSERT_TRUE(editor.OpenContent(QFileInfo(contentIni).path()));
        run = apply(rows);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("content.ini")) << run.err.toStdString();
        platform::setMessagePresenter(nullptr);
    }
    EXPECT_EQ(testsupport::readAll(contentIni), now);
    EXPECT_EQ(cli({"contents-apply", "Мосты", "P2024-001"}).exitCode, 2);
}

// Prints the same report twice to show that the first page and the date are remembered, then tries
// two other reports and a set of refusals.
TEST_F(CliReports, PrintWritesThePdfAndTheNumberingGoesOn)
{
    const QString pdf = tmp.filePath("c.pdf");
    CliRun run = cli({"print", "contents", "Мосты", "P2024-001", "--pdf", pdf, "--first-page", "A12", "--date", "01.03.2024"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The row holds the kind, the path, the number of pages and the next free page number. One
    // page starting at A12 makes that A13.
    EXPECT_EQ(run.out.toStdString(), QStringLiteral("pdf\t%1\t1\tA13\n").arg(pdf).toStdString());
    const QList<QStringList> pages = testsupport::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].first().toStdString(), "P2024-001 | Мосты, 01.03.2024");
    EXPECT_TRUE(pages[0].contains("— | Раздел 1: перекрытия"));
    // The total in the footer is the number of the last page, not a count: a single page numbered
    // A12 reads A12 of A12.
    EXPECT_TRUE(pages[0].last().endsWith("Стр. A12 из A12"));
    EXPECT_EQ(testsupport::pdfOverlaps(pdf), QStringList());
    // The stored settings are what the dialog would show next time.
    run = cli({"print", "contents", "Мосты", "P2024-001", "--pdf", pdf});
    // Without --first-page the run starts at the stored A13, and the next free number becomes A14.
    // The date of the first run is kept in the same way.
    EXPECT_EQ(run.out.toStdString(), QStringLiteral("pdf\t%1\t1\tA14\n").arg(pdf).toStdString());
    EXPECT_TRUE(testsupport::pdfPages(pdf)[0].first().endsWith("01.03.2024"));

    run = cli({"print", "posplan", "Мосты", "P2024-001", "A1", "A2", "--pdf", tmp.filePath("p.pdf")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(testsupport::pdfPages(tmp.filePath("p.pdf"))[0].contains("Schema der Plattenlagerung"));
    run = cli({"print", "groups", "--pdf", tmp.filePath("g.pdf")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(testsupport::pdfPageCount(tmp.filePath("g.pdf")), 1);

    struct Refusal {
        QStringList args;
        int code;
    };
    // An unknown position, an unknown project and a contents report sent to --word give 1. A
    // missing target, an unknown option or an unknown report name give 2.
    const Refusal refusals[] = {
        {{"print", "posplan", "Мосты", "P2024-001", "ZZ9", "--pdf", tmp.filePath("x.pdf")}, 1},
        {{"print", "contents", "Мосты", "P2024-001", "--word", tmp.filePath("x.docx")}, 1},
        {{"print", "contents", "Мосты", "NoSuch", "--pdf", tmp.filePath("x.pdf")}, 1},
        {{"print", "contents", "Мосты", "P2024-001"}, 2},
        {{"print", "contents", "Мосты", "P2024-001", "--pdf", tmp.filePath("x.pdf"), "--bogus"}, 2},
        {{"print", "posters", "--pdf", tmp.filePath("x.pdf")}, 2},
    };
    for (const Refusal& r : refusals) {
        const CliRun refused = cli(r.args);
        EXPECT_EQ(refused.exitCode, r.code) << r.args.join(' ').toStdString() << refused.err.toStdString();
        EXPECT_FALSE(refused.err.isEmpty());
        EXPECT_TRUE(refused.out.isEmpty());
    }
    // The refused runs that named x.pdf must not leave even a partial file there.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("x.pdf")));
}

// Puts two entries into the dossier by different ways, a printed report with --collect and an
// existing file with output-add, and checks how they are listed.
TEST_F(CliReports, OutputsOfTheDossier)
{
    CliRun run = cli({"print", "contents", "Мосты", "P2024-001", "--pdf", tmp.filePath("c.pdf"), "--collect", "--importance", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString result = testsupport::writeAll(tmp.filePath("res.txt"), "r") ? tmp.filePath("res.txt") : QString();
    // The third text contains "../" and is printed later exactly as given, while the file path in
    // the last cell must still lie inside the suite home.
    run = cli({"output-add", "Мосты", "P2024-001", "ВЕЛТРА", "A1", "../Ergebnis", result, "--importance", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = cli({"outputs", "Мосты", "P2024-001"});
    ASSERT_EQ(run.exitCode, 0);
    const QStringList lines = run.lines();
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    // Most important first: the contents (a copy of the PDF written where --pdf said), then the result.
    EXPECT_TRUE(lines[0].startsWith("DOSSIER\tВЕЛТРА Содержание\tДосье\t2\t")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("ВЕЛТРА\tA1\t../Ergebnis\t1\t")) << lines[1].toStdString();
    // Takes everything from the fifth cell on, which is the path of the collected file.
    const QString file = lines[1].section('\t', 4);
    EXPECT_TRUE(file.startsWith(root)) << file.toStdString();
    EXPECT_TRUE(QFileInfo(file).isFile());
    // A section name as a further argument filters the list. With no entry for FEM the command
    // prints nothing.
    EXPECT_EQ(cli({"outputs", "Мосты", "P2024-001", "FEM"}).out, QString());
    // A source file that does not exist is refused with 1.
    EXPECT_EQ(cli({"output-add", "Мосты", "P2024-001", "S", "A1", "O", tmp.filePath("none")}).exitCode, 1);
}

TEST_F(CliReports, ReportCheckNamesTheLineOfAnError)
{
    // Without any file named, the check is expected to succeed.
    EXPECT_EQ(cli({"report-check"}).exitCode, 0);
    const QString bad = tmp.filePath("bad.cfg");
    // The faulty column stands in the fifth line of this text: two headers and two settings come
    // before Spalten, hence the expected ":5".
    testsupport::writeAll(bad, "[Dossier]\nFormat=1\n[Format\\X]\nArt=Zeile\nSpalten=20L,abc\n");
    const QString foreign = tmp.filePath("foreign.cfg");
    testsupport::writeAll(foreign, "[Vt80.Inhalt.Position]\nTyp=1\n");
    // Both files are given in one run and both must be reported, so an error in the first does not
    // end the check.
    const CliRun run = cli({"report-check", bad, foreign});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains(bad + ":5: column \"abc\"")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(foreign + ":1: not a format file")) << run.out.toStdString();
}

// xdg-open hands the PDF to the program set for application/pdf: a recorder here.
TEST_F(CliReports, ViewGoesToTheDesktopsPdfProgram)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty() || QStandardPaths::findExecutable("xdg-open").isEmpty()) GTEST_SKIP() << "needs Xvfb and xdg-open";
    // Spreads the display numbers over 400 to 799 by process id, so tests running side by side
    // seldom meet. A pid of 1234 gives 34 and thus display :434.
    const QString display = QStringLiteral(":%1").arg(400 + (QCoreApplication::applicationPid() % 400));
    QProcess server;
    server.start(xvfb, {display, "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted());
    // A started process does not yet accept clients, so this waits up to 5 seconds for the
    // server's socket. mid(1) drops the colon from the display name.
    for (int i = 0; i < 50 && !QFileInfo::exists("/tmp/.X11-unix/X" + display.mid(1)); ++i) QThread::msleep(100);
    const QString recorded = tmp.filePath("recorded.txt");
    const QString recorder = tmp.filePath("recorder.sh");
    // The recorder appends its arguments to a file, which tells afterwards what the desktop passed
    // to the viewer.
    testsupport::writeAll(recorder, QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(recorded).toUtf8());
    // A newly written script is not executable, and without the owner's execute bit the desktop
    // entry could not start it.
    QFile::setPermissions(recorder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString data = qEnvironmentVariable("XDG_DATA_HOME"), config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // arg() fills %1 with the recorder's path and leaves %f alone, since that is no numbered
    // marker. The launcher replaces %f by the file to open.
    testsupport::writeAll(data + "/applications/recorder.desktop",
                          QStringLiteral("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%1 %f\nMimeType=application/pdf;\n")
                              .arg(recorder).toUtf8());
    // Makes the recorder the default for PDF files in the configuration folder that the child
    // process inherits.
    testsupport::writeAll(config + "/mimeapps.list", "[Default Applications]\napplication/pdf=recorder.desktop\n");
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    // The command inherits the environment of this process, so DISPLAY points to the virtual
    // server just for this run.
    qputenv("DISPLAY", display.toUtf8());
    const CliRun run = cli({"print", "contents", "Мосты", "P2024-001", "--view", "--collect"});
    qputenv("DISPLAY", oldDisplay);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString file = run.out.section('\t', 1, 1);
    EXPECT_TRUE(file.contains("/.ausgabe/")) << file.toStdString();
    // The viewer may start after the command has returned, so the test waits up to 10 seconds for
    // the record to appear.
    for (int i = 0; i < 100 && !QFileInfo::exists(recorded); ++i) QThread::msleep(100);
    // Trimming removes the line end added by echo. Equality means that the viewer got exactly the
    // file the command reported, and got it once.
    EXPECT_EQ(testsupport::readAll(recorded).trimmed(), file.toUtf8());
    server.terminate();
    server.waitForFinished();
}

} // namespace

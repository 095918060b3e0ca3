// dossier-cli documents, summary, doctypes and open-document on a demo suite home: the contract
// of each output line, the refusals and the usage errors.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using testsupport::CliRun;
using testsupport::runCli;

namespace {

// Gives each test a demo suite home of its own with two projects, so a test may rewrite the
// configuration or add documents without affecting the others. The temporary folder also has room
// beside the home for files that belong to no suite.
class CliDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.path() + "/home";
        const CliRun demo = runCli({"--home", home, "demo", "--projects", "2"});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    }
    CliRun cli(const QStringList& args) { return runCli(QStringList{"--home", home} + args); }

    QTemporaryDir dir;
    QString home;
};

// Checks the form of each output line first and then the content, so that a change of the columns
// is reported with the line that broke.
TEST_F(CliDocuments, ListsTheDemoDocumentsWithTheirSummariesAndHidesTheRest)
{
    const CliRun run = cli({"documents", QString::fromUtf8("Мосты"), "P2024-001"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList files;
    for (const QString& line : run.lines()) {
        const QStringList fields = line.split('\t');
        // The four fields are file, title, author and time. This has to be an ASSERT, because
        // fields[3] is read next. An empty title or author still counts as a field, since split
        // keeps empty parts.
        ASSERT_EQ(fields.size(), 4) << line.toStdString();
        EXPECT_TRUE(QDateTime::fromString(fields[3], "yyyy-MM-ddTHH:mm:ss").isValid()) << line.toStdString();
        files.append(fields[0]);
    }
    EXPECT_EQ(files.size(), 4);
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("Пояснительная записка.docx\tПояснительная записка к проекту\t")));
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("Расчёт балки Б-1.odt\tРасчёт балки Б-1\t")));
    // A plain text file has no summary: its title and author are empty, but their tabs stay.
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("Смета.txt\t\t\t")));
    for (const QString& file : files) {
        // Names starting with "~$" are the lock files that Word puts beside an open document.
        EXPECT_FALSE(file.startsWith("~$")) << file.toStdString();
        EXPECT_FALSE(file.endsWith(".bak")) << file.toStdString();
    }
    // At least one listed name is longer than 79 characters, which shows that long names are
    // neither cut nor left out.
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const QString& f) { return f.size() > 79; }));

    EXPECT_EQ(cli({"documents", QString::fromUtf8("Мосты"), "P2024-999"}).exitCode, 1);
    EXPECT_EQ(cli({"documents", QString::fromUtf8("Мосты")}).exitCode, 2);
}

TEST_F(CliDocuments, SummaryAndOpenDocumentOfFiles)
{
    const QString docx = dir.path() + "/a.docx";
    // Copied out of the suite, because summary has to work on a file that belongs to no project.
    ASSERT_TRUE(QFile::copy(home + QString::fromUtf8("/Demo/Mosty/P2024-001/Dokumente/Пояснительная записка.docx"), docx));
    const QString text = dir.path() + "/-rf.txt";
    ASSERT_TRUE(testsupport::writeAll(text, "x"));
    CliRun run = cli({"summary", docx, text});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A file without a readable summary still gets its line, with the kind "none" and two empty
    // fields.
    EXPECT_EQ(run.lines(), (QStringList{docx + QString::fromUtf8("\tooxml\tПояснительная записка к проекту\tИванов И.И."),
                                        text + "\tnone\t\t"}));
    // One missing file turns the exit code into 1, but the line of the other file is still
    // printed.
    run = cli({"summary", docx, dir.path() + "/missing.doc"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines().size(), 1);
    EXPECT_EQ(cli({"summary"}).exitCode, 2);

    // The desktop opener gets the absolute path, so a name like "-rf.txt" is no option.
    for (const char* given : {"-rf.txt", "./-rf.txt"}) {
        // Calls runCli directly because the relative names need a working folder, which cli() does
        // not set.
        run = runCli({"--home", home, "open-document", given, "--dry-run"}, dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // With --dry-run the command is printed with its arguments separated by tabs. Both
        // spellings of the name must lead to the same absolute path.
        EXPECT_EQ(run.out, "desktop\txdg-open\t" + text + "\n");
    }
    run = cli({"open-document", dir.path() + "/missing.odt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("Документ ") + dir.path() + QString::fromUtf8("/missing.odt невозможно открыть")))
        << run.err.toStdString();
    EXPECT_EQ(cli({"open-document"}).exitCode, 2);
}

TEST_F(CliDocuments, DocTypesListsTheShippedTypesAndTheOpenCommands)
{
    CliRun run = cli({"doctypes"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The whole output is compared, so the shipped configuration must yield exactly these two
    // rows, in this order.
    EXPECT_EQ(run.lines(), (QStringList{QString::fromUtf8("new\tcfg\t4\t.txt\tТекстовый документ\tТекст.txt"),
                                        QString::fromUtf8("new\tcfg\t4\t.ott\tПояснительная записка\tЗаписка.ott")}));
    // The default templates are shipped beside Document.cfg, and the note is an ODF template.
    const CliRun note = cli({"summary", home + QString::fromUtf8("/dossier/Записка.ott")});
    EXPECT_TRUE(note.out.contains("\todf\t")) << note.out.toStdString();
    // Replaces the shipped configuration with one that has only an [Open] section, so the "new"
    // rows disappear and a single "open" row is left.
    ASSERT_TRUE(testsupport::writeAll(home + "/dossier/Document.cfg", "[Open]\ntxt=/bin/echo -n %s\n"));
    run = cli({"doctypes", "--all"});
    EXPECT_EQ(run.lines(), QStringList{"open\ttxt\t\t/bin/echo -n %s"});
    const QString file = dir.path() + "/b.txt";
    testsupport::writeAll(file, "x");
    run = cli({"open-document", file, "--dry-run"});
    // The definition is split into arguments and %s becomes the path: "/bin/echo -n %s" gives
    // /bin/echo, -n and the file.
    EXPECT_EQ(run.out, "/bin/echo\t-n\t" + file + "\n");
    // This time the command is really started; echo needs no desktop and ends at once.
    EXPECT_EQ(cli({"open-document", file}).exitCode, 0);
    EXPECT_EQ(cli({"doctypes", "--bad"}).exitCode, 2);
}

TEST_F(CliDocuments, PackingSelectedDocumentsTakesEachDocumentsOwnFileOnly)
{
    const QString folder = home + "/Demo/Mosty/P2024-001/Dokumente";
    // A neighbour whose name begins with the selected name: choosing files by prefix would pack it
    // as well.
    ASSERT_TRUE(testsupport::writeAll(folder + QString::fromUtf8("/Смета.txt.old"), "older"));
    const QString archive = dir.path() + "/docs.dsp";
    const CliRun run = cli({"pack", QString::fromUtf8("Мосты"), "P2024-001", archive, "--section", "32", "--positions",
                            QString::fromUtf8("Смета.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QProcess list;
    // The archive is listed by a separate program, cabextract, so the check does not depend on the
    // code that wrote it. The program has to be installed, otherwise the wait fails and the test
    // stops here.
    list.start("cabextract", {"-l", archive});
    ASSERT_TRUE(list.waitForFinished(30000));
    const QString listing = QString::fromUtf8(list.readAllStandardOutput());
    EXPECT_TRUE(listing.contains(QString::fromUtf8("Смета.txt"))) << listing.toStdString();
    // Needed beside the check above, because a listing with only the .old file would contain the
    // shorter name too.
    EXPECT_FALSE(listing.contains(QString::fromUtf8("Смета.txt.old"))) << listing.toStdString();
}

} // namespace

namespace {

// A suite name of its own for the tests that create documents or edit types; the demo home comes
// from the inherited SetUp.
class CliNewDocuments : public CliDocuments {};

TEST_F(CliNewDocuments, NewDocumentFromTheShippedTemplatesAndItsRefusals)
{
    const QString bridges = QString::fromUtf8("Мосты");
    const QString letter = home + QString::fromUtf8("/dossier/Vorlagen/Письмо.dotx");
    ASSERT_TRUE(QFileInfo::exists(letter));
    // The name is given without an extension: the template decides it, here .dotx leading to
    // .docx.
    CliRun run = cli({"new-document", bridges, "P2024-001", QString::fromUtf8("Отчёт"), "--template", letter, "--title",
                      QString::fromUtf8("Отчёт по балке"), "--author", QString::fromUtf8("Иванов")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList fields = run.lines().value(0).split('\t');
    ASSERT_EQ(fields.size(), 2);
    EXPECT_TRUE(fields[0].endsWith(QString::fromUtf8("/Отчёт.docx")));
    EXPECT_EQ(fields[1], "direct");
    // Reads the new file back, to see that the title and author given on the command line were
    // written into the document.
    run = cli({"summary", fields[0]});
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("\tooxml\tОтчёт по балке\tИванов")));
    // The same name again, a wrong extension, a bad character: refused with the check's text.
    run = cli({"new-document", bridges, "P2024-001", QString::fromUtf8("Отчёт"), "--template", letter});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("Файл с таким именем уже существует!")));
    // Without a template a .docx is made, so .txt is the wrong extension, and the message has to
    // name the right one.
    run = cli({"new-document", bridges, "P2024-001", "Report.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(".docx"));
    EXPECT_EQ(cli({"new-document", bridges, "P2024-001", "a:b"}).exitCode, 1);
    // The .ott template gives an .odt; no template a blank .docx.
    run = cli({"new-document", bridges, "P2024-001", "Note", "--template",
               home + QString::fromUtf8("/dossier/Vorlagen/Записка.ott")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The first document's folder serves as the expected place, since both go into the same
    // section of the same project.
    EXPECT_TRUE(run.out.startsWith(QFileInfo(fields[0]).absolutePath() + "/Note.odt\t"));
    EXPECT_EQ(cli({"new-document", bridges, "P2024-001", "Blank"}).exitCode, 0);
    // Usage errors.
    EXPECT_EQ(cli({"new-document", bridges, "P2024-001"}).exitCode, 2);
    EXPECT_EQ(cli({"new-document", bridges, "P2024-001", "X", "--engine", "word"}).exitCode, 2);
    // --template and --type each choose what the document is made from, so giving both is a usage
    // error.
    EXPECT_EQ(cli({"new-document", bridges, "P2024-001", "X", "--template", letter, "--type", "T"}).exitCode, 2);
}

TEST_F(CliNewDocuments, DocTypesEditsMakeTheDialogsChecks)
{
    QTemporaryDir outside;
    QFile file(outside.path() + "/Bericht.ott");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // Closed by hand, because the child reads the file while this object is still alive.
    file.close();
    EXPECT_EQ(cli({"doctypes", "set-new", "Bericht", outside.path() + "/Bericht.ott"}).exitCode, 0);
    // The template is copied into the suite home, and from then on the list names it without a
    // folder.
    EXPECT_TRUE(QFileInfo::exists(home + "/dossier/Bericht.ott"));
    CliRun run = cli({"doctypes"});
    EXPECT_TRUE(run.out.contains("\tBericht\tBericht.ott\n")) << run.out.toStdString();
    // The same template under another name; an extension in use in other case.
    run = cli({"doctypes", "set-new", "Other", "BERICHT.ott"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("Этот файл шаблона уже используется")));
    EXPECT_EQ(cli({"doctypes", "set-open", "md", "/usr/bin/gedit", "--description", "Markdown"}).exitCode, 0);
    run = cli({"doctypes", "set-open", "MD", "/usr/bin/vi"});
    EXPECT_EQ(run.exitCode, 0);   // the same definition, changed
    run = cli({"doctypes"});
    // The command was given without %s and is listed with it added. The extension may appear in
    // either spelling.
    EXPECT_TRUE(run.out.contains("open\tMD\t\t/usr/bin/vi %s\n") || run.out.contains("open\tmd\t")) << run.out.toStdString();
    EXPECT_EQ(cli({"doctypes", "remove-open", "md"}).exitCode, 0);
    // The second removal finds nothing, so "md" and "MD" did not leave two definitions behind.
    EXPECT_EQ(cli({"doctypes", "remove-open", "md"}).exitCode, 1);
    EXPECT_EQ(cli({"doctypes", "remove-new", "Bericht"}).exitCode, 0);
    EXPECT_EQ(cli({"doctypes", "bogus"}).exitCode, 2);
}

} // namespace

// Real PDFs of the reports, read back by poppler: the text as laid out, no two words on top of
// each other, embedded fonts, the page count; page breaks repeat the table's header row, long
// texts are cut with "…", the page numbers go on from the first one, and a cancel leaves nothing.
#include "Vt_8/VT8ProjContent.h"
#include "Vt_8/Vt8DocTemplate.h"
#include "Vt_8/Vt8prjdc.h"
#include "platform/MessageService.h"
#include "sections/Protokoll.h"
#include "suite/positions/DemoPositions.h"
#include "suite/report/ReportStream.h"
#include "support/PdfCheck.h"
#include "support/SuiteFixture.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {
using namespace testsupport;

// Prints reports to real PDF files and checks the text found on their pages. The first test goes
// the whole way: a project is built on disk, opened as a document and printed under batch
// settings. The others drive the report stream directly: open it, name the output file, choose a
// format, print the strings field by field, then close it. Closing takes the first page number in
// and out and fills the result with the page count or the cancel flag, so the checks on the file
// come after it.
std::string joined(const QStringList& lines) { return lines.join('\n').toStdString(); }

TEST(ReportPdf, TheCalculationContentsReadsBackAsPrinted)
{
    platform::installScriptedMessages();
    SuiteFixture suite;
    suite.addGroup("Мосты");
    suite.addProject("Мосты", "P1", QvTypeCalc, "Путепровод");
    QString error;
    ASSERT_TRUE(suite::addDemoPositions("Мосты", "P1", 0, error));
    const QString folder = suite::calculationSectionFolder("Мосты", "P1");
    {
        // Written and closed in a block of its own, so the contents are on disk before the
        // document opens the same folder.
        CVT8ProjContent content;
        ASSERT_TRUE(content.OpenContent(folder));
        // The closing true puts the lines above the position's own row; the 1 in a line marks it
        // as shown.
        content.WriteContentLines("A1", {{"—", "Раздел 1: перекрытия", "", 1}}, true);
        // B1 is switched off, so the expected page has no row for it, but its comment line still
        // prints.
        content.SetPosEnabled("B1", 0);
        content.WriteContentLines("B1", {{"", "Колонны", "", 1}}, true);
        ASSERT_TRUE(content.CloseContent(true));
    }
    CVT8DocTemplate tmpl;
    std::unique_ptr<CProjDoc> doc(tmpl.CreateNewDocument());
    // The unique_ptr owns the document, so the document must not delete itself as well.
    doc->m_bAutoDelete = false;
    ASSERT_TRUE(doc->OnOpenDocument(folder, "P1", "Мосты"));
    // SetBatch gets the address of this local, so it is cleared again below before the batch goes
    // out of scope. The fixed date keeps the page's first line the same on every day.
    CProtokoll::Batch batch;
    batch.pdfFile = suite.path("c.pdf");
    batch.date = "01.03.2024";
    CProtokoll::SetBatch(&batch);
    ASSERT_TRUE(sections::PrintSectionContents(*doc, 0));
    CProtokoll::SetBatch(nullptr);
    EXPECT_EQ(batch.pages, 1);
    EXPECT_EQ(batch.nextFirstPage, "2");

    const QList<QStringList> pages = pdfPages(batch.pdfFile);
    ASSERT_EQ(pages.size(), 1);
    const QString type = sections::SectionTypeName(QvTypeCalc);
    // Cells of a row are joined with bars and empty cells leave no trace, which is why the comment
    // rows are short. A10 stands after A2, where a plain text sort would put it first.
    const QStringList expected{
        "P1 | Мосты, 01.03.2024",
        "Мосты(P1):" + type,
        "Позиция | Программа | Состояние | Название | Стр.",
        "— | Раздел 1: перекрытия",
        "A1 | v8 | ошибка расчёта | Плита перекрытия 1-го этажа | 1",
        "A2 | v8 | рассчитана с замечаниями | Плита перекрытия 2-го этажа | 12",
        "A10 | v10 | рассчитана | Балка Б-1 по оси 3 | 25",
        "Колонны",
        "DOSSIER " DOSSIER_VERSION " | Стр. 1 из 1",
    };
    EXPECT_EQ(joined(pages[0]), joined(expected));
    EXPECT_EQ(pdfOverlaps(batch.pdfFile), QStringList());
    int fonts = 0;
    EXPECT_EQ(pdfFontsNotEmbedded(batch.pdfFile, &fonts), QStringList());
    // Without this, a PDF in which no font was found at all would pass the check above.
    EXPECT_GE(fonts, 1);
    EXPECT_EQ(pdfPageCount(batch.pdfFile), 1);
}

TEST(ReportPdf, PagesBreakUnderARepeatedHeaderWithTextsCutAndNumbersGoingOn)
{
    SuiteFixture suite;
    QTemporaryDir dir;
    const QString file = dir.filePath("long.pdf");
    PROTO_STREAM s = proto_stream_open_protokoll("ds.cfg", "Vt80.Proekt.Inhalt", "A12", false, "G", "P", "X", "Doc", "S", "Subj");
    ASSERT_NE(s, nullptr);
    s->request().outputFile = file;
    // Title and group are too long to fit side by side in the header; left uncut, they would show
    // up in the overlap check at the end.
    proto_stream_set_var_str(s, "ProjBez", "Ein sehr langer Projekttitel, der in der Kopfzeile gekürzt werden muss, damit nichts überlappt");
    proto_stream_set_var_str(s, "Gruppe", "Gruppe mit einem ebenfalls recht langen Namen");
    ASSERT_TRUE(proto_stream_set_format(s, "Vt80.Inhalt.Header"));
    ASSERT_TRUE(proto_stream_print_string(s, QString()));
    ASSERT_TRUE(proto_stream_set_format(s, "Vt80.Inhalt.Position"));
    const QString longTitle = QString("Очень длинное название позиции ").repeated(6);
    // Five strings fill one row, and the next string starts a new row without another format call.
    // The second cell is spelled like a reference to the variable Gruppe set above, the fourth is
    // 186 characters long.
    for (int i = 0; i < 150; ++i)
        for (const QString& t : {QStringLiteral("P%1").arg(i), QStringLiteral("$(Gruppe)"), QStringLiteral("рассчитана"),
                                 longTitle, QString::number(i)})
            ASSERT_TRUE(proto_stream_print_string(s, t));
    // Goes in as the number of the first page and comes back as the number after the last one.
    QString firstPage = "A12";
    suite::report::StreamResult result;
    ASSERT_TRUE(proto_stream_close_protokoll(s, 1, firstPage, &result));
    ASSERT_GE(result.pages, 2);
    EXPECT_EQ(firstPage, suite::report::nextPageNumber("A12", result.pages));
    // The page count depends on the layout, so the literal is checked only for three pages: A12,
    // A13 and A14 are used, A15 is next.
    if (result.pages == 3) {
        EXPECT_EQ(firstPage, "A15");
    }
    const QList<QStringList> pages = pdfPages(file);
    ASSERT_EQ(pages.size(), result.pages);
    for (int n = 0; n < pages.size(); ++n) {
        EXPECT_TRUE(pages[n].contains("Позиция | Программа | Состояние | Название | Стр.")) << "page " << n + 1;
        // The page number is the last line of each page. With three pages, n = 0 gives A12 and the
        // total is 11 + 3, so the last page reads A14 of A14.
        EXPECT_TRUE(pages[n].last().endsWith(QStringLiteral("Стр. A%1 из A%2").arg(12 + n).arg(11 + result.pages)))
            << pages[n].last().toStdString();
    }
    // Printed data is never read as a variable; a long title ends in "…" within its column.
    EXPECT_TRUE(pages[0].join('\n').contains("$(Gruppe)"));
    EXPECT_TRUE(pages[0].join('\n').contains("…"));
    EXPECT_EQ(pdfOverlaps(file), QStringList());
}

TEST(ReportPdf, ACancelLeavesNoFileAndAnOldOneAsItWas)
{
    SuiteFixture suite;
    QTemporaryDir dir;
    const QString file = dir.filePath("kept.pdf");
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    struct Cancel : suite::report::ReportUi {
        bool run(const QString&, const std::function<bool(const Progress&)>& work) override
        {
            // The progress callback agrees while nothing is done and refuses after the first step,
            // so the cancel comes once the work has begun.
            return work([](int done, int) { return done == 0; });
        }
    };
    suite::report::ReportUi::install(std::make_unique<Cancel>());
    PROTO_STREAM s = proto_stream_open_protokoll("ds.cfg", "Vt80.Proekt.Inhalt", "1", false, "G", "P", "X", "Doc", "S", "Subj");
    s->request().outputFile = file;
    proto_stream_set_format(s, "Vt80.Inhalt.Position");
    for (int i = 0; i < 2000; ++i) proto_stream_print_string(s, QString::number(i));
    QString firstPage = "1";
    suite::report::StreamResult result;
    // An EXPECT, so that a failure here still reaches the next line, which takes the cancelling
    // interface out again for later tests.
    EXPECT_FALSE(proto_stream_close_protokoll(s, 1, firstPage, &result));
    suite::report::ReportUi::install(nullptr);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(firstPage, "1");
    QFile back(file);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "old");
    // Hidden files are listed too, so a temporary file left under a dotted name would also fail
    // the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.pdf"});
}

// The finite-element section's table: markup strings, a column layout in units of the table's
// width, the header row repeated after a page break.
TEST(ReportPdf, AMarkupTableKeepsItsColumnsAndRepeatsItsHeader)
{
    SuiteFixture suite;
    QTemporaryDir dir;
    const QString file = dir.filePath("table.pdf");
    PROTO_STREAM s = proto_stream_open_protokoll("ds.cfg", "Lumen.Proekt.Inhalt", "1", false, "G", "P", "X", "Doc", "S", "Subj");
    ASSERT_NE(s, nullptr);
    s->request().outputFile = file;
    const QString layout = " PL<> 10 PL<> 30 PL<> ";
    // With no format and no layout, strings made of table tokens act as markup. Setting a layout
    // turns the following strings into cells, so the two kinds of call alternate from here on.
    ASSERT_TRUE(proto_stream_set_format(s, QString()));
    ASSERT_TRUE(proto_stream_print_string(s, "@tbl_begin ProjInhalt_Table, 8,60@\n"));
    ASSERT_TRUE(proto_stream_print_string(s, "@tbl_format ProjInhalt_HeaderLine@\n"));
    ASSERT_TRUE(proto_stream_set_format(s, QString(), layout));
    for (const char* h : {"Имя", "Состояние", "Описание"}) ASSERT_TRUE(proto_stream_print_string(s, QString::fromUtf8(h)));
    ASSERT_TRUE(proto_stream_set_format(s, QString()));
    ASSERT_TRUE(proto_stream_print_string(s, "@tbl_line@\n@tbl_body@\n@tbl_format ProjInhalt_Cell@\n"));
    // Each row sets the layout again, fills its three cells and is ended by the linefeed.
    for (int i = 0; i < 120; ++i) {
        ASSERT_TRUE(proto_stream_set_format(s, QString(), layout));
        for (const QString& t : {QStringLiteral("M%1").arg(i), QStringLiteral("готова"), QStringLiteral("Модель %1").arg(i)})
            ASSERT_TRUE(proto_stream_print_string(s, t));
        proto_stream_linefeed(s);
    }
    // A token inside text is printed as text.
    ASSERT_TRUE(proto_stream_set_format(s, QString()));
    ASSERT_TRUE(proto_stream_print_string(s, "see @tbl_end@ here"));
    // The same token as a whole string does end the table, unlike the one inside the sentence
    // above.
    ASSERT_TRUE(proto_stream_print_string(s, "@tbl_end@"));
    QString firstPage = "1";
    suite::report::StreamResult result;
    ASSERT_TRUE(proto_stream_close_protokoll(s, 1, firstPage, &result));
    ASSERT_GE(result.pages, 2);
    const QList<QStringList> pages = pdfPages(file);
    for (const QStringList& page : pages) EXPECT_TRUE(page.contains("Имя | Состояние | Описание")) << joined(page);
    EXPECT_TRUE(pages[0].contains("M0 | готова | Модель 0"));
    EXPECT_TRUE(pages.last().contains("see @tbl_end@ here"));
    EXPECT_EQ(pdfOverlaps(file), QStringList());
}

} // namespace

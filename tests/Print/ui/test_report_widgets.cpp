// The report's widgets: a report painted on a QPrinter (PDF output format, so that it can be read
// back as the real PDFs are), and the output dialog giving back what the user set.
#include "platform/MessageService.h"
#include "suite/report/ReportStream.h"
#include "suite/ui/ReportDialogs.h"
#include "support/PdfCheck.h"
#include "support/SuiteFixture.h"

#include <gtest/gtest.h>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {
using namespace suite::report;

// Takes a report through two ends of its life: a protocol stream is printed on a real QPrinter
// into a PDF whose text is then read back, and an output dialog is operated through its widgets.
// PrinterSink::install puts the sink below in place as the one the stream prints to, so it has to
// be installed before the stream is closed. The dialog test fills an OutputDialogState, changes
// widgets and calls apply(), after which the same state holds the entries.
class PdfPrinter : public PrinterSink {
public:
    explicit PdfPrinter(QString file) : m_file(std::move(file)) {}
    bool available(const QString&) const override { return true; }
    // The device name and the error text are ignored. Whatever printer is asked for, the output
    // goes to the one file named in the constructor.
    std::unique_ptr<QPagedPaintDevice> open(const QString&, const QString& job, int copies, const QPageLayout& layout,
                                            QString&) override
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_file);
        printer->setDocName(job);
        printer->setCopyCount(copies);
        printer->setPageLayout(layout);
        return printer;
    }

private:
    QString m_file;
};

TEST(ReportWidgets, AReportPrintsThroughQPrinterAsOnPaper)
{
    testsupport::SuiteFixture suite;
    QTemporaryDir dir;
    const QString file = dir.filePath("printed.pdf");
    PrinterSink::install(std::make_unique<PdfPrinter>(file));
    PROTO_STREAM s = proto_stream_open_protokoll("ds.cfg", "Vt80.Proekt.Inhalt", "7", false, "G", "P", "X", "Doc", "S", "Subj");
    ASSERT_NE(s, nullptr);
    s->request().target = Target::Printer;
    proto_stream_set_var_str(s, "ProjBez", "P");
    proto_stream_set_var_str(s, "Gruppe", "G");
    ASSERT_TRUE(proto_stream_set_format(s, "Vt80.Inhalt.Header"));
    ASSERT_TRUE(proto_stream_print_string(s, QString()));
    ASSERT_TRUE(proto_stream_set_format(s, "Vt80.Inhalt.Position"));
    // The five strings fill the five columns of one row in order, which the page shows as "A1 | v8
    // | рассчитана | Плита | 1".
    for (const char* t : {"A1", "v8", "рассчитана", "Плита", "1"}) ASSERT_TRUE(proto_stream_print_string(s, QString::fromUtf8(t)));
    QString firstPage = "7";
    StreamResult result;
    ASSERT_TRUE(proto_stream_close_protokoll(s, 2, firstPage, &result));
    PrinterSink::install(nullptr);
    // The page number goes in and comes out by reference: in as "7", one page printed, out as "8",
    // the number for the next document.
    EXPECT_EQ(firstPage, "8");
    const QList<QStringList> pages = testsupport::pdfPages(file);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Позиция | Программа | Состояние | Название | Стр."));
    EXPECT_TRUE(pages[0].contains("A1 | v8 | рассчитана | Плита | 1"));
    // The total is the last page number, not the count of sheets: one page starting at 7 gives "7
    // из 7".
    EXPECT_TRUE(pages[0].last().endsWith("Стр. 7 из 7"));
    EXPECT_EQ(testsupport::pdfOverlaps(file), QStringList());
}

TEST(ReportWidgets, TheOutputDialogGivesBackWhatWasSet)
{
    OutputDialogState state;
    state.documentName = "Doc";
    state.devices[1] = state.devices[2] = true;
    state.collections[1] = state.collections[3] = true;
    state.copiesEnabled = state.pageNumberEnabled = state.dateEnabled = true;
    state.collectionResolution = true;
    state.record.device = 3;   // not offered: the dialog shows the viewer
    // The dialog writes back into this state, so the state is declared first and outlives it.
    suite::ui::OutputDialog dialog(state);
    EXPECT_EQ(dialog.devices()->checkedId(), 2);
    EXPECT_FALSE(dialog.collections()->button(2)->isEnabled());
    EXPECT_FALSE(dialog.date()->isEnabled());   // the current date is on
    dialog.copies()->setValue(3);
    // The blanks around the entry are dropped: " A12 " arrives as "A12".
    dialog.firstPage()->setText(" A12 ");
    dialog.currentDate()->setChecked(false);
    EXPECT_TRUE(dialog.date()->isEnabled());
    dialog.date()->setText("01.03.2024");
    dialog.collections()->button(3)->setChecked(true);
    dialog.documentName()->setText("Мой отчёт");
    dialog.apply();
    EXPECT_EQ(state.record.device, 2);
    EXPECT_EQ(state.record.copies, 3);
    EXPECT_EQ(state.record.firstPage, "A12");
    EXPECT_EQ(state.record.currentDate, 0);
    EXPECT_EQ(state.record.date, "01.03.2024");
    EXPECT_EQ(state.record.collection, 3);
    EXPECT_EQ(state.documentName, "Мой отчёт");
}

} // namespace

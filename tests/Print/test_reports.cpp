// Every report's calls to the report stream, compared whole, and the flow of the output settings
// record through CProtokoll: defaults, the dialog's OK, the page numbering, failures.
#include "Print/Prt_inht.h"
#include "Vt_8/VT8ProjContent.h"
#include "Vt_8/Vt8DocTemplate.h"
#include "Vt_8/Vt8prjdc.h"
#include "platform/MessageService.h"
#include "sections/Mainprdoc.h"
#include "sections/Protokoll.h"
#include "suite/positions/DemoPositions.h"
#include "suite/projects/ProjectServices.h"
#include "suite/report/OutputSettings.h"
#include "suite/report/ViewerStore.h"
#include "suite/runtime/Clock.h"
#include "support/RecordingStream.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QFile>

#include <ctime>

namespace {
using suite::report::OutputRecord;

// Compares the calls each report makes on a recording stream with a full expected list, and
// follows the output settings from the stored record through dialog or batch to the next page
// number. The fixture builds one project with demo positions and contents lines and installs a
// batch, so reports run without a dialog; the batch is a member, so teardown withdraws it. A test
// puts up its recording streams first, runs the report, then reads the log, the shown messages and
// the saved record. Reports of one project hand their page number on, so the order of runs within
// a test matters.
class Reports : public ::testing::Test {
protected:
    void SetUp() override
    {
        messages = &platform::installScriptedMessages();
        suite.addGroup("Мосты", "Мосты и путепроводы");
        suite.addProject("Мосты", "P1", QvTypeCalc, "Путепровод");
        QString error;
        ASSERT_TRUE(suite::addDemoPositions("Мосты", "P1", 0, error)) << error.toStdString();
        calcFolder = suite::calculationSectionFolder("Мосты", "P1");
        CVT8ProjContent content;
        ASSERT_TRUE(content.OpenContent(calcFolder));
        // The second line ends in 0 and is therefore hidden: no call for it appears in the
        // expected list. With true the lines come before A1's row.
        content.WriteContentLines("A1", {{"—", "Раздел 1", "", 1}, {"hidden", "", "", 0}}, true);
        // With false the line follows the position's row, so it is expected after A2's page number
        // 12.
        content.WriteContentLines("A2", {{"", "Примечание", "", 1}}, false);
        content.SetPosEnabled("B1", 0);
        content.WriteContentLines("B1", {{"", "Колонны", "", 1}}, true);
        ASSERT_TRUE(content.CloseContent(true));
        batch.pdfFile = suite.path("out.pdf");
        CProtokoll::SetBatch(&batch);
    }
    void TearDown() override { CProtokoll::SetBatch(nullptr); }

    std::unique_ptr<CProjDoc> openCalc()
    {
        std::unique_ptr<CProjDoc> doc(tmpl.CreateNewDocument());
        doc->m_bAutoDelete = false;
        // An ASSERT cannot be used here, since it returns without a value and this function
        // returns the document.
        EXPECT_TRUE(doc->OnOpenDocument(calcFolder, "P1", "Мосты"));
        return doc;
    }
    QString today() const { return clock_date(std::time(nullptr), 2); }

    testsupport::SuiteFixture suite;
    platform::ScriptedMessages* messages = nullptr;
    QString calcFolder;
    CProtokoll::Batch batch;
    // A member, so that it outlives the documents the tests create from it.
    CVT8DocTemplate tmpl;
};

// What every stream gets first: the page to start with (the project's numbering goes on from
// report to report), the paper's letterhead and page style, copies, program and version.
QStringList common(const QString& file, const QString& section, const QString& firstPage, const QString& document,
                   const QString& subject, const QString& pageStyle)
{
    // The form with several arguments replaces all the markers in one pass, so a percent sign
    // inside a title would not be taken for a marker.
    return {QStringLiteral("open %1 %2 %3 | %4 | %5").arg(file, section, firstPage, document, subject),
            "var HeaderIni kopf.ini", "var PageStyle " + pageStyle, "copies 1", "var Programm DOSSIER",
            "var Version " DOSSIER_VERSION};
}

TEST_F(Reports, EachReportMakesItsCallsInOrder)
{
    struct Case {
        const char* what;
        std::function<bool()> run;
        // A list with a single entry means that only the opening call is compared; a longer one
        // must match the whole log.
        QStringList calls;
    };
    std::unique_ptr<CProjDoc> calc = openCalc();
    std::unique_ptr<CSectionTemplate> pageTemplate = makeMainProjDocTemplate();
    auto* pageTmpl = dynamic_cast<CProjDocTemplate*>(pageTemplate.get());
    std::unique_ptr<CProjDoc> page(pageTmpl->CreateNewDocument());
    page->m_bAutoDelete = false;
    // The project page opens the project folder itself, while the calculation document opens its
    // section folder below it.
    ASSERT_TRUE(page->OnOpenDocument(suite.path("Мосты/P1"), "P1", "Мосты"));
    QString typeName = sections::SectionTypeName(QvTypeCalc);
    // ProjBez is sent twice, first with the project's title and then with its name. The order
    // counts, because the log is compared as a sequence.
    const QStringList contentsHead = QStringList{"var ProjBez Путепровод", "var Datum " + today(), "var ProjBez P1", "var Gruppe Мосты",
                                                 "var Fusszeile  ", "fmt Bookmark", "str Мосты(P1):" + typeName,
                                                 "fmt Vt80.Inhalt.Header", "str "};
    // Every row fills the same five fields, so a comment row pads the ones it does not use with an
    // empty string or a space. The format is chosen once per position, and the comment lines above
    // or below share it: A1 gives ten strings after one format call.
    const QStringList calcCalls =
        common("ds.cfg", "Vt80.Proekt.Inhalt", "1", typeName + " Содержание", typeName + ": проект P1, группа Мосты", "A4")
        + contentsHead
        + QStringList{"fmt Vt80.Inhalt.Position", "str —", "str ", "str ", "str Раздел 1", "str  ",
                      "str A1", "str v8", "str ошибка расчёта", "str Плита перекрытия 1-го этажа", "str 1",
                      "fmt Vt80.Inhalt.Position", "str A2", "str v8", "str рассчитана с замечаниями",
                      "str Плита перекрытия 2-го этажа", "str 12", "str  ", "str ", "str ", "str Примечание", "str  ",
                      "fmt Vt80.Inhalt.Position", "str A10", "str   v10", "str рассчитана", "str Балка Б-1 по оси 3", "str 25",
                      // B1 is off: only its comment prints
                      "fmt Vt80.Inhalt.Position", "str  ", "str ", "str ", "str Колонны", "str  ",
                      "fmt Vt80.Inhalt.Footer", "str ", "close 1 1"};
    // The cases must run in this order. Each recorded report counts as three pages, so the
    // project's reports start at 1, 4, 7 and 10; moving or dropping a case shifts the numbers
    // after it. The group list belongs to no project and starts at 1 again. The two position plans
    // also show both forms of the subject: three positions are shortened to A1...A10, two are
    // listed as A2,A10.
    const Case cases[] = {
        {"calculation contents", [&] { return sections::PrintSectionContents(*calc, 0); }, calcCalls},
        {"position plan",
         [&] { return qobject_cast<CVT8ProjDoc*>(calc.get())->PrintPosPlan(false, {"A1", "A2", "A10"}); },
         common("vt80.cfg", "Vt80.Position.PosPlan", "4", "План позиций", "Данные для A1...A10", "A4 wie Format")
             + QStringList{"var Fusszeile  ", "var ProjBez P1", "fmt Vt80.PosPlan.Header", "str 3",
                           "fmt Vt80.PosPlan.Position", "str A1", "str Плита перекрытия 1-го этажа", "fmt Vt80.PosPlan.Plan",
                           "str Schema der Plattenlagerung", "str Bewehrungsplan",
                           "fmt Vt80.PosPlan.TableLine", "str ",
                           "fmt Vt80.PosPlan.Position", "str A2", "str Плита перекрытия 2-го этажа", "fmt Vt80.PosPlan.Plan",
                           "fmt Vt80.PosPlan.TableLine", "str ",
                           "fmt Vt80.PosPlan.Position", "str A10", "str Балка Б-1 по оси 3", "fmt Vt80.PosPlan.Plan",
                           "fmt Vt80.PosPlan.Footer", "str ", "close 1 4"}},
        {"position plan of two",
         [&] { return qobject_cast<CVT8ProjDoc*>(calc.get())->PrintPosPlan(false, {"A2", "A10"}); },
         common("vt80.cfg", "Vt80.Position.PosPlan", "7", "План позиций", "Данные для A2,A10", "A4 wie Format").mid(0, 1)},
        {"project page", [&] { return sections::PrintSectionContents(*page, 0); },
         common("ds.cfg", "Projekt.Info.Inhalt", "10", "Информация о проекте", "Информация о проекте: проект P1, группа Мосты",
                "A4 wie Format")
             + QStringList{"var ProjBez Путепровод", "var Datum " + today(), "var ProjBez P1", "var Gruppe Мосты",
                           "fmt Bookmark", "str Мосты(P1):Info", "fmt Info.Inhalt", "str Путепровод",
                           "str " + suite.path("Мосты/P1"), "str ", "str  ", "str ", "str ", "str ", "str  ", "str  ",
                           "close 1 10"}},
        {"group list", [&] { return PrintGroupList(0); },
         common("ds.cfg", "Gruppeninhalt", "1", "Список групп проектов", "Группы и проекты", "A4 wie Format")
             + QStringList{"fmt Bookmark", "str Список групп проектов", "fmt Gruppeninfo", "str Мосты",
                           "str Мосты и путепроводы", "str " + suite.path("Мосты"), "fmt Projektinfo_Header", "str ",
                           "fmt Projektinfo", "str P1", "str Путепровод", "str ", "str ", "str ",
                           "fmt Projektinfo_Footer", "str ", "ff", "close 1 1"}},
    };
    for (const Case& c : cases) {
        // New for each case, so entry 0 of the log is that case's own opening call.
        testsupport::RecordingStreams streams;
        EXPECT_TRUE(c.run()) << c.what;
        if (c.calls.size() == 1) {
            // value(0) gives an empty string when nothing was logged, so a report that opened no
            // stream fails the comparison instead of reading past the end.
            EXPECT_EQ(streams.log.value(0).toStdString(), c.calls.first().toStdString()) << c.what;
        } else {
            EXPECT_EQ(streams.log.join('\n').toStdString(), c.calls.join('\n').toStdString()) << c.what;
        }
    }
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(Reports, TheRecordFlowsThroughTheDialogAndThePageNumbering)
{
    // The fixture's batch is withdrawn, so that the record comes from the project's stored
    // settings and the dialog.
    CProtokoll::SetBatch(nullptr);
    testsupport::RecordingStreams streams;
    const QString settings = suite.path("Мосты/P1/.ausgabe/vwrout.ini");
    // Without a dialog: the defaults, device 1 and one copy; the next first page is saved alone.
    {
        OutputRecord stored;
        stored.copies = 4;
        stored.firstPage = "A12";
        stored.device = 2;
        // Stores copies, first page and device, so the checks below can tell stored values from
        // the ones used for a single run.
        suite::report::vwrout_SaveProjectData("Мосты", "P1", stored, suite::report::MaskDialog);
        CProtokoll p;
        // Open answers 1 when it goes ahead without a dialog, 2 after the dialog's OK and 0 after
        // a cancel.
        EXPECT_EQ(p.Open("Standard", "Мосты", "P1", "X", "Doc", "Short", "S", 0), 1);
        // The stored record says 4 copies, but a run without the dialog uses one.
        EXPECT_EQ(p.m_Record.copies, 1);
        ASSERT_TRUE(p.OpenStream("ds.cfg", "Vt80.Proekt.Inhalt"));
        // No printer here: the PDF is kept and the user told where (the viewer cannot open it either).
        EXPECT_TRUE(p.Close(true));
        OutputRecord after;
        suite::report::vwrout_ReadProjectData("Мосты", "P1", after);
        EXPECT_EQ(after.firstPage, "A15");   // 3 pages from A12
        EXPECT_EQ(after.copies, 4);          // only the page number was saved
        // The run used device 1, yet the stored 2 is still there.
        EXPECT_EQ(after.device, 2);
        EXPECT_EQ(messages->shownIds().value(0), 61830);
    }
    // The dialog's OK saves every field it offers.
    struct Dialog : suite::report::OutputDialogBackend {
        bool ok = true;
        // Fills in the record whatever it returns, like a user who types values and then presses
        // either button; only the return value tells OK from cancel.
        bool exec(suite::report::OutputDialogState& s) override
        {
            s.record.copies = 2;
            s.record.device = 2;
            s.record.importance = 2;
            s.record.currentDate = 0;
            s.record.date = "01.03.2024";
            s.record.collection = 3;
            s.record.paper = 2;
            // This name comes back below as the position of the entry in the viewer's list.
            s.documentName = "Мой отчёт";
            return ok;
        }
    };
    auto dialog = std::make_unique<Dialog>();
    // install takes over the dialog, so a plain pointer is kept to change its answer later. It is
    // valid only until the backend is replaced at the end of the test.
    Dialog* script = dialog.get();
    suite::report::OutputDialogBackend::install(std::move(dialog));
    {
        // Messages and log are shared with the block above, so both are emptied before the next
        // report.
        messages->shown.clear();
        streams.log.clear();
        CProtokoll p;
        EXPECT_EQ(p.Open("Standard", "Мосты", "P1", "X", "Doc", "Short", "S", CProtokoll::FlagDialog), 2);
        // Read before the stream is opened, which shows that Open itself saves the dialog's values
        // and does not wait for the report to finish.
        const QByteArray ini = testsupport::readAll(settings);
        for (const char* key : {"Geraet=2", "Kopien=2", "Wichtigkeit=2", "AktuellesDatum=0", "Datum=01.03.2024", "Sammlung=3", "Papier=2"})
            EXPECT_TRUE(ini.contains(key)) << key;
        ASSERT_TRUE(p.OpenStream("ds.cfg", "Vt80.Proekt.Inhalt"));
        // The typed date prints, not today's.
        EXPECT_TRUE(streams.log.contains("var Datum 01.03.2024"));
        EXPECT_TRUE(p.Close(true));
        QList<suite::report::ViewerEntry> entries;
        suite::report::vwrapi_GetList("Мосты", "P1", QString(), 0, 0, entries);
        // Exactly one entry, the report just printed; the earlier one without the dialog added
        // none.
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].position, "Мой отчёт");
        EXPECT_EQ(entries[0].importance, 2);
        // The registered file lies in the project's output folder, next to the settings file.
        EXPECT_EQ(QFileInfo(entries[0].path).absolutePath(), suite.path("Мосты/P1/.ausgabe"));
    }
    // A cancelled dialog ends the report silently.
    script->ok = false;
    {
        messages->shown.clear();
        CProtokoll p;
        EXPECT_EQ(p.Open("Standard", "Мосты", "P1", "X", "Doc", "Short", "S", CProtokoll::FlagDialog), 0);
        // After a cancel Open has returned 0, and opening a stream must then be refused as well.
        EXPECT_FALSE(p.OpenStream("ds.cfg", "Vt80.Proekt.Inhalt"));
    }
    EXPECT_TRUE(messages->shown.isEmpty());
    suite::report::OutputDialogBackend::install(nullptr);
}

TEST_F(Reports, AFailedReportSaysSoOnceAndSavesAndRegistersNothing)
{
    // With a collection set, a successful report would be registered, so an empty list below
    // really shows that the failure stopped it.
    batch.collection = 3;
    batch.firstPage = "7";
    const auto outputs = [] {
        QList<suite::report::ViewerEntry> entries;
        suite::report::vwrapi_GetList("Мосты", "P1", QString(), 0, 0, entries);
        return entries.size();
    };
    std::unique_ptr<CProjDoc> calc = openCalc();
    {
        // The argument true makes the recorded streams fail.
        testsupport::RecordingStreams failing(true);
        EXPECT_FALSE(sections::PrintSectionContents(*calc, 0));
    }
    // The whole list is compared, so a second message, even with the same number, would fail the
    // test.
    EXPECT_EQ(messages->shownIds(), QList<int>{77});
    OutputRecord after;
    suite::report::vwrout_ReadProjectData("Мосты", "P1", after);
    // A successful run of three pages would have moved the number on from 7 to 10.
    EXPECT_EQ(after.firstPage, "7");
    EXPECT_EQ(outputs(), 0);

    // A contents file that exists and cannot be read: 79 names it, no second message, no output.
    messages->shown.clear();
    QFile::remove(calcFolder + "/content.ini");
    // A folder takes the place of the file: the path still exists but cannot be read as a file,
    // and this holds whatever rights the test runs with.
    QDir().mkpath(calcFolder + "/content.ini");
    {
        testsupport::RecordingStreams streams;
        EXPECT_FALSE(sections::PrintSectionContents(*calc, 0));
        // Looks for the call that would end a finished report starting at page 7. The stream may
        // have been opened before the contents failed, so the log need not be empty.
        EXPECT_FALSE(streams.log.contains(QStringLiteral("close 1 7")));
    }
    EXPECT_EQ(messages->shownIds(), QList<int>{79});
    EXPECT_EQ(outputs(), 0);

    // A type outside the table: only the diagnostic, no report.
    CProjDoc none;
    testsupport::RecordingStreams streams;
    EXPECT_FALSE(sections::PrintSectionContents(none, 0));
    // Not even an opening call is logged, so the type is turned down before any stream is asked
    // for.
    EXPECT_TRUE(streams.log.isEmpty());
}

} // namespace

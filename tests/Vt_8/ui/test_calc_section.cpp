// The calculation section against the real position service in a temporary suite home.
#include "sections/FolderWatcher.h"
#include "sections/SectionFixture.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include "Vt_8/PosProp8.h"
#include "Vt_8/Vt8DocTemplate.h"
#include "Vt_8/Vt8prjdc.h"
#include "Vt_8/Vt8prjvw.h"
#include "Vt_8/ui/PosProp8Dlg.h"
#include "platform/MessageService.h"
#include "sections/Placer.h"
#include "suite/positions/Calculation.h"
#include "suite/settings/AtIni.h"
#include "suite/runtime/DdeApi.h"
#include "base/Diagnostics.h"
#include "suite/settings/EnvTree.h"
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace fixture;

namespace {

// A document that records what it would hand to the programs outside.
class RecordingDoc : public CVT8ProjDoc {
public:
    // Filled in call order by the three overrides below. Each entry puts the number or program
    // first and the names or argument last, so one comparison of the list checks the calls, their
    // arguments and their order.
    QStringList calls;

protected:
    // Mode 9 with P1 and P2 becomes "calc 9 P1,P2". The names keep the order in which the document
    // passed them. The 1 returned here and in the protocol override stands for a start that
    // worked.
    int CallStartCalculation(const QStringList& names, int mode) override
    {
        calls.append(QString("calc %1 %2").arg(mode).arg(names.join(',')));
        return 1;
    }
    // The brackets make an empty name list visible: a protocol started without names is recorded
    // as "protocol 0 []".
    int CallStartProtocol(const QStringList& names, int flag) override
    {
        calls.append(QString("protocol %1 [%2]").arg(flag).arg(names.join(',')));
        return 1;
    }
    // Nothing is launched. The document gets true and carries on as after a successful start, so a
    // test can look at what it left in the settings and the position list.
    bool StartSuiteProgram(const QString& key, const QString& argument) override
    {
        calls.append(QString("start %1 [%2]").arg(key, argument));
        return true;
    }
};

// Stands in for the dialogs of the calculation section. Answers are taken from the front of a list
// the test fills, and the position asked about is noted in the second list. Both lists belong to
// the fixture and are held by reference, so a test can assign new answers after SetUp, and this
// object must be gone before the fixture's members are.
class ScriptedUi : public CVT8Ui {
public:
    explicit ScriptedUi(QStringList& answers, QStringList& asked) : m_answers(answers), m_asked(asked) {}
    bool AskDuplicateName(const QString& name, QString& newName) override
    {
        m_asked.append(name);
        // An exhausted list gives the same result as a scripted empty string: the question counts
        // as cancelled and newName is left untouched.
        const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        if (answer.isEmpty()) return false;
        newName = answer;
        return true;
    }
    // The properties dialog, answered "name|page|title" from the same answers.
    bool EditProperties(CVT8ProjDoc& document, CVT8ProjPos& position) override
    {
        m_asked.append(position.m_szName);
        // Splitting an empty answer still yields one empty part, so a missing answer fails the
        // size check below and acts as Cancel. "P3|12|neu" gives the three parts name, page and
        // title.
        const QStringList answer = (m_answers.isEmpty() ? QString() : m_answers.takeFirst()).split('|');
        if (answer.size() != 3) return false;
        // The answer goes through the same checks and service calls as in the real dialog. Because
        // prop is local, it is destroyed on return, before the caller goes on with the document.
        CVT8PosProp prop(document, position);
        return prop.OnOK(answer[0], answer[1], answer[2]);
    }
    bool HasPropertiesDialog() const override { return true; }

private:
    QStringList& m_answers;
    QStringList& m_asked;
};

// Fixture with one project, "Halle" in group "Bau", in a temporary suite home. Tests change
// positions in two ways: through the document, or past it with add() and the store. An open
// document shows the second kind only after news, a refresh or a check of the watched folder.
class CalcSection : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        // Must come before the group, the project and the section folder are set up, so that the
        // suite functions work in the temporary home.
        suite::setSuiteRootOverride(suite.root());
        // Sections of this type open as a RecordingDoc with a real CVT8ProjView. openCalc() relies
        // on that factory for its cast.
        addTemplate(
            109, QvTypeCalc, [] { return std::unique_ptr<CProjDoc>(new RecordingDoc); },
            [](CProjDoc& doc) -> CDocView* { return new CVT8ProjView(qobject_cast<CVT8ProjDoc*>(&doc)); });
        suite.addGroup("Bau");
        suite.addProject("Bau", "Halle", QvTypeCalc, "Lagerhalle");
        folder = suite::calculationSectionFolder("Bau", "Halle");
        messages = &platform::installScriptedMessages();
        // The scripted object keeps references to answers and asked; TearDown takes it out again
        // while both still exist.
        CVT8Ui::setInstance(std::make_unique<ScriptedUi>(answers, asked));
        // Drops what the setup itself recorded, so diagnostics() starts empty for the test.
        suite::diagnostics::clearRecorded();
    }
    void TearDown() override
    {
        // The replacements are global, so they are undone here before the base fixture is taken
        // down; otherwise the next test would meet an object that refers to destroyed lists.
        CVT8Ui::setInstance(nullptr);
        platform::setMessagePresenter(nullptr);
        testsupport::TestSectionHost::receiveAnnouncements();
        SectionTest::TearDown();
    }
    // What the service announces from now on, still delivered to the program's windows.
    void recordAnnouncements()
    {
        // Each entry is the code, a blank and the text, for example "50 P3"; a text starting with
        // a tab keeps it. The lambda captures the fixture and must not outlive it. Passing the
        // news on to the host matters: without that call the document would get none and the tests
        // of returning news would prove nothing.
        suite::setAnnouncementReceiver([this](int code, const QString& to, const QString& text) {
            announced.append(QString("%1 %2").arg(code).arg(text));
            EXPECT_EQ(to, folder);
            sectionHost.Notify(code, to, text);
        });
    }
    // Runs what is queued: the announcements, deferred refreshes.
    static void settle()
    {
        // Handling one event can queue another, such as an announcement that leads to a deferred
        // refresh. Several rounds give such follow-up work a chance to finish before the test
        // looks.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    QStringList diagnostics() const
    {
        QStringList texts;
        for (const DiagnosticRecord& r : suite::diagnostics::recorded()) texts.append(r.text);
        return texts;
    }
    // Null when the section did not open or is not a RecordingDoc, hence the checks on the result
    // in several tests.
    RecordingDoc* openCalc()
    {
        return dynamic_cast<RecordingDoc*>(
            qobject_cast<CProjDoc*>(sectionHost.OpenProjectSection(QvTypeCalc, folder, "Halle", "Bau")));
    }
    // Creates the position through the service, not through the document, and returns its file
    // name relative to folder. EXPECT is used because the ASSERT macros cannot leave a function
    // that returns a value.
    QString add(const QString& name, const QString& title = "T", const QString& program = "VT", int state = 0)
    {
        QString file;
        EXPECT_EQ(suite::createPosition("Bau", "Halle", name, title, program, state, &file), AtlsrvDone);
        return file;
    }
    // Follows the document's linked list, so the result also shows the order of the rows.
    static QStringList names(const CLinProjDoc* doc)
    {
        QStringList list;
        for (CProjPos* p = doc->m_pFirstPos; p; p = p->m_pNext) list.append(p->m_szName);
        return list;
    }
    // Null for a name the document does not list. The pointer belongs to the document and should
    // be fetched again after anything that may read the list anew.
    static CVT8ProjPos* pos(CLinProjDoc* doc, const QString& name)
    {
        return dynamic_cast<CVT8ProjPos*>(doc->FindPosition(name));
    }
    // Replaces the selection by the named rows. Without a focus argument the first of them becomes
    // the current row. With neither names nor focus the selection is emptied and the current row
    // stays where it was.
    void select(CLinProjDoc* doc, const QStringList& which, const QString& focus = QString())
    {
        CDocView* view = doc->GetFirstView();
        view->selectionModel()->clearSelection();
        for (const QString& name : which)
            view->selectionModel()->select(view->model()->index(view->model()->RowOf(doc->FindPosition(name)), 0),
                                           QItemSelectionModel::Select);
        const QString current = focus.isEmpty() && !which.isEmpty() ? which.first() : focus;
        // NoUpdate moves the current row without touching the selection, which allows a focus on a
        // row that is not selected.
        if (!current.isEmpty())
            view->selectionModel()->setCurrentIndex(
                view->model()->index(view->model()->RowOf(doc->FindPosition(current)), 0), QItemSelectionModel::NoUpdate);
    }
    // Asks the service, not the document. The lookup's result is ignored; instead the title is
    // preset, so "(missing)" still standing there means the service does not know the name.
    // Absence has to be read from the title, because the name is filled in beforehand.
    AtlsrvPosInfo info(const QString& name)
    {
        AtlsrvPosInfo i;
        i.name = name;
        i.title = "(missing)";
        atlsrv_GetPosInfo("Bau", "Halle", i);
        return i;
    }
    // Reads the "Pos" entry from the position's own file, past the service's list. A rename or a
    // copy has to change both places, and this checks the second.
    QString posKey(const QString& file)
    {
        EnvHandle tree = env_open(0);
        env_read_file(folder + '/' + file, tree);
        QString value;
        env_get_string(tree, atlsrv_NormalInfoSectName(), "Pos", 1, value);
        env_close(tree);
        return value;
    }

    testsupport::SuiteFixture suite;
    QString folder;
    platform::ScriptedMessages* messages = nullptr;
    // answers is used up from the front by ScriptedUi; asked collects the position names in the
    // order of the questions.
    QStringList answers, asked;
    // Stays empty until recordAnnouncements() is called.
    QStringList announced;
};

} // namespace

// The base value is 1 without the dialog and 0 with it. A program that starts with a lower-case v
// after optional blanks adds 8, wherever it stands in the list: "  v1" without dialog gives 1 + 8
// = 9, with dialog 0 + 8 = 8. A tab does not count as a blank, and a v further inside does not
// count either.
TEST(CalculationMode, VAfterBlanksAddsEightOnlyInLowerCase)
{
    struct Case {
        QStringList programs;
        bool dialog;
        int mode;
    } cases[] = {
        {{"  v1", "x"}, false, 9}, {{"  v1", "x"}, true, 8}, {{"x", "  v1"}, false, 9}, {{"V1"}, false, 1},
        {{"V1"}, true, 0},         {{""}, false, 1},         {{"\tv"}, false, 1},      {{"xv"}, true, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(vt8::CalculationMode(c.programs, c.dialog), c.mode) << c.programs.join('|').toStdString();
}

// The picture number equals the access value except that 3 gives 4 and 4 gives 3. Values outside 0
// to 5, negative ones included, fall back to picture 0.
TEST(AccessPicture, ThreeAndFourCrossOver)
{
    const int expected[] = {0, 1, 2, 4, 3, 5, 0, 0};
    for (int access = 0; access < 8; ++access) EXPECT_EQ(vt8::AccessPicture(access), expected[access]) << access;
    EXPECT_EQ(vt8::AccessPicture(-1), 0);
}

TEST_F(CalcSection, ReadsTheServiceListWithFileDatesAndDrawsSevenColumns)
{
    const QString file = add("P1", "Stütze", " v2", 7);
    add("P2", "Träger");
    // Marked before the section is opened, so the first reading of the list already carries the
    // mark.
    ASSERT_EQ(suite::setBatchMark("Bau", "Halle", "P2", true), AtlsrvDone);
    RecordingDoc* doc = openCalc();
    ASSERT_TRUE(doc);
    EXPECT_EQ(names(doc), (QStringList{"P1", "P2"}));
    CVT8ProjPos* p1 = pos(doc, "P1");
    EXPECT_EQ(p1->m_nState, 3);   // 7 is kept as 3
    EXPECT_FALSE(p1->m_szDate.isEmpty());
    EXPECT_GT(p1->m_nFileTime, 0);

    auto* view = qobject_cast<CVT8ProjView*>(doc->GetFirstView());
    ASSERT_TRUE(view);
    const QList<CDrawElemDesc> columns = view->PrepareDrawLineInitElems();
    ASSERT_EQ(columns.size(), 7);
    EXPECT_EQ(columns[1].m_nBitmap, 111);
    EXPECT_EQ(columns[3].m_nBitmap, 110);
    EXPECT_EQ(columns[6].m_szTitle, QString::fromUtf8("Дата"));
    CLineCells cells(7);
    view->PrepareDrawLine(CProjView::kListId, p1, cells);
    EXPECT_EQ(cells.Text(0), "P1");
    // The program keeps its leading blank on screen; the text is not trimmed.
    EXPECT_EQ(cells.Text(2), " v2");
    EXPECT_EQ(cells.Image(3), 3);
    EXPECT_EQ(cells.Text(5), QString::fromUtf8("Stütze"));
    view->PrepareDrawLine(CProjView::kListId, pos(doc, "P2"), cells);
    EXPECT_EQ(cells.Image(1), 3);   // batch mark: access 4 shows picture 3
    // The cells still hold P2's picture 3 and its title from the call before. Drawing without a
    // position therefore has to overwrite them, which the next checks establish.
    view->PrepareDrawLine(CProjView::kStatusButtonId, nullptr, cells);
    EXPECT_EQ(cells.Text(0), "?");
    EXPECT_EQ(cells.Image(1), 0);
    EXPECT_TRUE(cells.Text(5).isEmpty());
    EXPECT_FALSE(file.isEmpty());
}

TEST_F(CalcSection, NotificationsUpdateAddAndRemoveRows)
{
    add("P1", "alt");
    const QString p2File = add("P2");
    RecordingDoc* doc = openCalc();
    ASSERT_TRUE(doc);

    // A reservation elsewhere: the quick form takes only access and user.
    AtlsrvPosRequest request{"Bau", "Halle", "P1", {}, {}, {}};
    // The reservation and the new title are both in the service before the document hears of
    // either. That lets the two forms of the news be told apart: "\tP1 " brings over the access
    // but leaves the title "alt", while "  P1" without the tab brings the title too. Blanks around
    // the name do not matter.
    ASSERT_EQ(atlsrv_PosRequest(AtlsrvReserve, request), AtlsrvDone);
    request.title = "neu";
    ASSERT_EQ(atlsrv_PosRequest(AtlsrvTitleChanged, request), AtlsrvDone);
    doc->OnDossierDDE(DsNtfPosChanged, "\tP1 ");
    EXPECT_NE(pos(doc, "P1")->m_nAccess, 0);
    EXPECT_EQ(pos(doc, "P1")->m_szTitle, "alt");
    doc->OnDossierDDE(DsNtfPosChanged, "  P1");
    EXPECT_EQ(pos(doc, "P1")->m_szTitle, "neu");
    // A single tab: the lock state of every position.
    atlsrv_PosRequest(AtlsrvRelease, request);
    doc->OnDossierDDE(DsNtfPosChanged, "\t");
    EXPECT_EQ(pos(doc, "P1")->m_nAccess, 0);

    add("P3", "drei");
    EXPECT_EQ(doc->OnDossierDDE(DsNtfPosAdded, "P3"), 1);
    EXPECT_EQ(names(doc), (QStringList{"P1", "P2", "P3"}));
    EXPECT_EQ(pos(doc, "P3")->m_szTitle, "drei");
    EXPECT_EQ(doc->GetFirstView()->model()->rowCount(), 3);

    // An unknown name reads the list again.
    doc->OnDossierDDE(DsNtfPosChanged, "NIX");
    EXPECT_EQ(names(doc), (QStringList{"P1", "P2", "P3"}));

    // A notification never changes data: the service still has P2, so the row stays (re-read)
    // and the position keeps its files.
    ASSERT_TRUE(QFile::exists(folder + '/' + p2File));
    doc->OnDossierDDE(DsNtfPosDeleted, "P2");
    EXPECT_EQ(names(doc), (QStringList{"P1", "P2", "P3"}));
    EXPECT_EQ(info("P2").name, "P2");
    EXPECT_TRUE(QFile::exists(folder + '/' + p2File));
    // Deleted elsewhere (the other program removes its files itself): the row goes.
    ASSERT_EQ(suite::PositionStore(folder).modify([](suite::PositionList& list, bool& changed) {
        // Takes out the list entry alone; the position's file stays in the folder, as the check
        // after the news confirms.
        changed = list.remove("P2");
        return AtlsrvDone;
    }), AtlsrvDone);
    doc->OnDossierDDE(DsNtfPosDeleted, "P2");
    EXPECT_EQ(names(doc), (QStringList{"P1", "P3"}));
    EXPECT_EQ(doc->GetFirstView()->model()->rowCount(), 2);
    EXPECT_TRUE(QFile::exists(folder + '/' + p2File));
    doc->OnDossierDDE(DsNtfPosDeleted, "NIX");   // nothing to remove
    EXPECT_EQ(doc->GetFirstView()->model()->rowCount(), 2);
}

TEST_F(CalcSection, RenameGoesThroughTheServiceAndTheFilesPosKey)
{
    const QString file = add("P1");
    add("P2");
    RecordingDoc* doc = openCalc();
    QString outName;
    CProjPos* out = nullptr;
    // The first argument is the zero-based row of the position. On success the final name comes
    // back in outName.
    EXPECT_TRUE(doc->RenamePosition(0, "P1", doc->FindPosition("P1"), "R1", outName, out));
    EXPECT_EQ(outName, "R1");
    EXPECT_EQ(info("R1").name, "R1");
    EXPECT_EQ(info("P1").title, "(missing)");
    // The file keeps its own name through the rename; only the entry inside it follows.
    EXPECT_EQ(posKey(file), "R1");
    // Taken name: the file-section rename refuses, the service is not asked.
    EXPECT_FALSE(doc->RenamePosition(0, "R1", doc->FindPosition("R1"), "P2", outName, out));
    EXPECT_EQ(info("R1").name, "R1");
    // Exactly one message in the whole test, so the first rename went through silently.
    EXPECT_EQ(messages->shownIds(), QList<int>{11});
}

TEST_F(CalcSection, CommandsTakeTheSelectionInOrder)
{
    add("P1", "T", "  v1");
    add("P2", "T", "x");
    RecordingDoc* doc = openCalc();
    select(doc, {});
    doc->StartCalculation(false);   // nothing selected: nothing called
    EXPECT_TRUE(doc->calls.isEmpty());
    select(doc, {"P1", "P2"});
    // P1's program "  v1" adds 8 for the whole selection, although P2's program is "x": 9 without
    // the dialog and 8 with it.
    doc->OnCmdMsg(CVT8ProjDoc::CmdCalculate, nullptr);
    doc->OnCmdMsg(CVT8ProjDoc::CmdCalculateDlg, nullptr);
    doc->OnCmdMsg(CVT8ProjDoc::CmdProtocolDlg, nullptr);
    // Unlike the calculation, the protocol is started even with nothing selected and then receives
    // an empty list.
    select(doc, {});
    doc->OnCmdMsg(CVT8ProjDoc::CmdProtocol, nullptr);
    EXPECT_EQ(doc->calls, (QStringList{"calc 9 P1,P2", "calc 8 P1,P2", "protocol 1 [P1,P2]", "protocol 0 []"}));
}

TEST_F(CalcSection, OpenReservesAndReleasesAroundTheHandshake)
{
    add("P1");
    add("P2");
    RecordingDoc* doc = openCalc();
    // Focus on a line that is not selected: nothing happens.
    select(doc, {"P1"}, "P2");
    doc->OnPosOpen();
    EXPECT_TRUE(doc->calls.isEmpty());

    select(doc, {"P2"});
    doc->OnPosOpen();
    // The program gets no argument. Which position to open is handed over through the "Projekt"
    // section of the settings, read back below.
    EXPECT_EQ(doc->calls, QStringList{"start VtData.exe []"});
    QString value;
    atini_ReadString(value, "Projekt", "Position");
    EXPECT_EQ(value, "P2");
    atini_ReadString(value, "Projekt", "Titel");
    // This is the title of the project given in SetUp; the position's own title is "T".
    EXPECT_EQ(value, "Lagerhalle");
    EXPECT_EQ(info("P2").access, 0);   // given back before the program starts
}

TEST_F(CalcSection, DuplicateAsksPerNameAndACancelSkipsOnlyThatOne)
{
    const QString file1 = add("P1", "eins");
    add("P2", "zwei");
    add("P3", "drei");
    RecordingDoc* doc = openCalc();
    select(doc, {"P1", "P2", "P3"});
    // One answer per selected position. The empty one cancels P2, and "K3" must still reach P3
    // rather than slip forward.
    answers = {"K1", "", "K3"};
    doc->OnDuplicate();
    EXPECT_EQ(asked, (QStringList{"P1", "P2", "P3"}));
    EXPECT_EQ(info("K1").title, "eins");
    EXPECT_EQ(info("K2").title, "(missing)");
    EXPECT_EQ(info("K3").title, "drei");
    AtlsrvPosInfo copy;
    copy.name = "K1";
    QString file;
    ASSERT_TRUE(atlsrv_GetPosInfo_Ex("Bau", "Halle", copy, 1, file));
    // The copy has a file of its own with its own "Pos" entry, and the original's entry is
    // unchanged.
    EXPECT_NE(file, file1);
    EXPECT_EQ(posKey(file), "K1");
    EXPECT_EQ(posKey(file1), "P1");

    // A name that the service refuses leaves no stray copy in the folder.
    const QStringList before = QDir(folder).entryList(QDir::Files);
    // K1 exists by now, so the service turns the name down after the question was answered. The
    // folder listing has to match the one taken before.
    answers = {"K1"};
    EXPECT_FALSE(doc->DuplicatePosition("P2"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
    EXPECT_EQ(info("K1").title, "eins");
}

TEST_F(CalcSection, RepairAsksFirst)
{
    add("P1");
    RecordingDoc* doc = openCalc();
    // The answer is set before the command because the question is asked and answered inside it.
    messages->answer(platform::IdNo);
    doc->OnRepairProject();
    EXPECT_EQ(messages->shownIds(), QList<int>{61259});
    ASSERT_EQ(suite::setPositionState("Bau", "Halle", "P1", 2), AtlsrvDone);
    messages->answer(platform::IdYes);
    doc->OnRepairProject();
    EXPECT_EQ(info("P1").name, "P1");
    EXPECT_EQ(names(doc), QStringList{"P1"});
    // Covers both runs, since the records were last cleared in SetUp.
    for (const DiagnosticRecord& r : suite::diagnostics::recorded()) EXPECT_NE(r.text, "Wrong call");
}

TEST_F(CalcSection, PropertiesOfAPositionHeldElsewhereChangeNothing)
{
    add("P1");
    RecordingDoc* doc = openCalc();
    AtlsrvPosRequest other{"Bau", "Halle", "P1", {}, {}, {}};
    // Reserved directly at the service, not by the properties object. Such a reservation counts as
    // somebody else's, even though it was made in the same process.
    ASSERT_EQ(atlsrv_PosRequest(AtlsrvReserve, other), AtlsrvDone);
    const QString user = info("P1").user;
    {
        CVT8PosProp prop(*doc, *pos(doc, "P1"));
        EXPECT_FALSE(prop.IsReserved());
        EXPECT_TRUE(prop.InUseText().contains(user));
        EXPECT_TRUE(prop.OnOK("R1", "9", "neu"));   // closes, changes nothing
    }
    EXPECT_EQ(info("P1").name, "P1");
    EXPECT_NE(info("P1").access, 0);   // not ours to give back
}

TEST_F(CalcSection, PropertiesCheckWhileTyping)
{
    add("P1");
    RecordingDoc* doc = openCalc();
    CVT8PosProp prop(*doc, *pos(doc, "P1"));
    ASSERT_TRUE(prop.IsReserved());
    // edit is the handler to call, text what was typed, shown what the field should hold
    // afterwards. Text that is too long is cut with a message and leaves OK enabled: nine
    // characters of a name become eight. A forbidden character stays visible but disables OK.
    struct Case {
        QString (CVT8PosProp::*edit)(const QString&);
        QString text, shown;
        QList<int> messages;
        bool ok;
    } cases[] = {
        {&CVT8PosProp::NameEdited, "ABCDEFGHI", "ABCDEFGH", {61260}, true},
        {&CVT8PosProp::NameEdited, "A-B", "A-B", {61262}, false},
        {&CVT8PosProp::NameEdited, "", "", {}, false},
        {&CVT8PosProp::NameEdited, "P7", "P7", {}, true},
        {&CVT8PosProp::PageEdited, "123456789", "12345678", {61271}, true},
        {&CVT8PosProp::PageEdited, "", "", {}, true},   // -2 leaves OK for the page
        {&CVT8PosProp::PageEdited, "1/2", "1/2", {61272}, false},
        {&CVT8PosProp::PageEdited, "12", "12", {}, true},
        {&CVT8PosProp::TitleEdited, QString(51, 'x'), QString(50, 'x'), {61263}, true},
    };
    // The cases share one object and depend on their order: "P7" restores a valid name before the
    // pages are tried, and page "12" follows "1/2" before the title is cut with OK enabled. The
    // messages are cleared so that the ids belong to one case.
    for (const Case& c : cases) {
        messages->shown.clear();
        EXPECT_EQ((prop.*c.edit)(c.text), c.shown) << c.text.toStdString();
        EXPECT_EQ(messages->shownIds(), c.messages) << c.text.toStdString();
        EXPECT_EQ(prop.OkEnabled(), c.ok) << c.text.toStdString();
    }
}

TEST_F(CalcSection, PropertiesOkChecksAndRenames)
{
    const QString file = add("P1", "alt");
    add("P2");
    RecordingDoc* doc = openCalc();
    {
        CVT8PosProp prop(*doc, *pos(doc, "P1"));
        // A taken name fails with message 11, and the object stays usable for a second attempt.
        // The page and title passed along are its own current values.
        EXPECT_FALSE(prop.OnOK("P2", prop.m_strPage, prop.m_strTitle));
        EXPECT_EQ(messages->shownIds(), QList<int>{11});
        // Only the page: the file is left alone.
        const QByteArray before = testsupport::readAll(folder + '/' + file);
        EXPECT_TRUE(prop.OnOK(prop.m_strName, "17", prop.m_strTitle));
        EXPECT_EQ(testsupport::readAll(folder + '/' + file), before);
        EXPECT_EQ(info("P1").page, "17");
    }
    // The reservation taken by the object is gone once the block has ended.
    EXPECT_EQ(info("P1").access, 0);
    {
        CVT8PosProp prop(*doc, *pos(doc, "P1"));
        EXPECT_TRUE(prop.OnOK("R1", prop.m_strPage, "neu"));
        // The document already lists the new name, without any news being delivered. The null
        // check turns a missing row into a failed comparison instead of a crash.
        EXPECT_EQ(pos(doc, "R1") ? pos(doc, "R1")->m_szName : QString(), "R1");
    }
    EXPECT_EQ(info("R1").title, "neu");
    EXPECT_EQ(info("R1").access, 0);
    EXPECT_EQ(posKey(file), "R1");
}

TEST_F(CalcSection, PropertiesDialogShowsWhoHoldsThePositionAndCutsWhatIsTyped)
{
    add("P1", "eins");
    RecordingDoc* doc = openCalc();
    {
        CVT8PosPropDlg dialog(*doc, *pos(doc, "P1"));
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Переименовать позицию P1"));
        EXPECT_TRUE(dialog.field(CVT8PosProp::IdName)->isEnabled());
        EXPECT_TRUE(dialog.inUseLabel()->isHidden());
        QLineEdit* name = dialog.field(CVT8PosProp::IdName);
        name->setText("ABCDEFGH");
        QTest::keyClick(name, Qt::Key_I);
        EXPECT_EQ(name->text(), "ABCDEFGH");
        EXPECT_EQ(messages->shownIds(), QList<int>{61260});
        EXPECT_TRUE(dialog.okButton()->isEnabled());
        // Held by the dialog: a second one finds it taken.
        CVT8PosPropDlg second(*doc, *pos(doc, "P1"));
        EXPECT_FALSE(second.field(CVT8PosProp::IdName)->isEnabled());
        EXPECT_FALSE(second.field(CVT8PosProp::IdTitle)->isEnabled());
        EXPECT_FALSE(second.okButton()->isEnabled());
        EXPECT_FALSE(second.inUseLabel()->isHidden());
        EXPECT_TRUE(second.inUseLabel()->text().contains(info("P1").user));
    }
    // Both dialogs are closed without OK. The first gives its reservation back, and the second had
    // none.
    EXPECT_EQ(info("P1").access, 0);
}

TEST_F(CalcSection, CopyIntoAnotherCalculationSectionTakesTheCompanionFiles)
{
    const QString file = add("P1", "eins");
    add("P2", "zwei");
    QString companion;
    // Given a full path, the function returns the companion's full path, so it can be written to
    // directly.
    ASSERT_TRUE(abenv_GetVEBFileName(folder + '/' + file, 0, companion));
    testsupport::writeAll(companion, "results");
    suite.addProject("Bau", "Ziel", QvTypeCalc);
    const QString target = suite::calculationSectionFolder("Bau", "Ziel");
    auto* to = dynamic_cast<CVT8ProjDoc*>(qobject_cast<CProjDoc*>(sectionHost.OpenProjectSection(QvTypeCalc, target, "Ziel", "Bau")));
    RecordingDoc* from = openCalc();
    ASSERT_TRUE(to && from);
    select(from, {"P1", "P2"});
    CPlacer(from->GetFirstView(), to->GetFirstView()).CopySelected();

    AtlsrvPosInfo copied;
    copied.name = "P1";
    QString copiedFile;
    // The copy's file name is asked from the service rather than assumed equal to the source's;
    // the companion's name is then derived from it.
    ASSERT_TRUE(atlsrv_GetPosInfo_Ex("Bau", "Ziel", copied, 1, copiedFile));
    EXPECT_EQ(copied.title, "eins");
    QString copiedCompanion;
    ASSERT_TRUE(abenv_GetVEBFileName(target + '/' + copiedFile, 0, copiedCompanion));
    EXPECT_EQ(testsupport::readAll(copiedCompanion), "results");
    copied.name = "P2";
    EXPECT_TRUE(atlsrv_GetPosInfo("Bau", "Ziel", copied));
    EXPECT_EQ(names(from), (QStringList{"P1", "P2"}));
    // The target's open document shows the new rows without settle(), and the source keeps its
    // own: this is a copy, not a move.
    EXPECT_EQ(names(to), (QStringList{"P1", "P2"}));
}

TEST_F(CalcSection, OwnChangesShowAtOnceAndTheirNewsComingBackChangesNothing)
{
    const QString file1 = add("P1", "eins");
    add("P2", "zwei");
    add("P3", "drei");
    RecordingDoc* doc = openCalc();
    ASSERT_TRUE(doc);
    // Delivers the news of the three add() calls first, so that the recording holds nothing but
    // the changes made below.
    settle();
    recordAnnouncements();
    auto* view = qobject_cast<CVT8ProjView*>(doc->GetFirstView());

    select(doc, {"P1"});
    messages->answer(platform::IdYes);
    CPlacer(view).DeleteSelected();
    EXPECT_EQ(names(doc), (QStringList{"P2", "P3"}));   // before any news
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_FALSE(QFile::exists(folder + '/' + file1));

    answers = {"K2"};
    EXPECT_TRUE(doc->DuplicatePosition("P2"));
    EXPECT_EQ(names(doc), (QStringList{"P2", "P3", "K2"}));
    EXPECT_EQ(pos(doc, "K2")->m_szTitle, "zwei");

    select(doc, {"P3"});
    answers = {"P3|12|neu"};
    view->OnCmdMsg(CVT8ProjView::CmdProperties, nullptr);
    EXPECT_EQ(pos(doc, "P3")->m_szPage, "12");
    EXPECT_EQ(pos(doc, "P3")->m_szTitle, "neu");
    EXPECT_EQ(pos(doc, "P3")->m_nAccess, 0);

    ASSERT_EQ(suite::setBatchMark("Bau", "Halle", "K2", true), AtlsrvDone);
    // K2 sits in row 2 and P2 in row 0. This selection is still in place when the news arrives,
    // and rows 0 and 2 are checked afterwards.
    select(doc, {"K2", "P2"}, "K2");
    doc->OnClearBatchMark();
    EXPECT_EQ(pos(doc, "K2")->m_nAccess, 0);

    // From here on the records hold only what the returning news causes, for instance a change
    // reported for a row that is already gone.
    suite::diagnostics::clearRecorded();
    settle();
    // The dialog's reservation, page, title and release come as one series, each once.
    EXPECT_EQ(announced, (QStringList{"30 P1", "40 K2", "50 \tP3", "50 P3", "50 \tK2", "50 \tK2"}));
    EXPECT_EQ(names(doc), (QStringList{"P2", "P3", "K2"}));   // no row twice, none lost
    EXPECT_EQ(view->model()->rowCount(), 3);
    // P2 and K2 are still the selected rows after six announcements, so handling them did not
    // reset the selection.
    EXPECT_EQ(view->SelectedRows(), (QList<int>{0, 2}));
    EXPECT_EQ(pos(doc, "P3")->m_szTitle, "neu");
    EXPECT_TRUE(diagnostics().isEmpty()) << diagnostics().join('\n').toStdString();

    // A new order and a rename change the list as a whole; the selection stays where it was.
    announced.clear();
    QString outName;
    CProjPos* out = nullptr;
    EXPECT_TRUE(doc->RenamePosition(2, "K2", pos(doc, "K2"), "K9", outName, out));
    doc->SortPositions(CFileProjDoc::SortByName, false);
    EXPECT_EQ(names(doc), (QStringList{"K9", "P2", "P3"}));
    select(doc, {"P2"});
    settle();
    // The rename and the sort each announce an empty text, which names no position and means the
    // list as a whole.
    EXPECT_EQ(announced, (QStringList{"50 ", "50 "}));
    EXPECT_EQ(names(doc), (QStringList{"K9", "P2", "P3"}));
    EXPECT_EQ(view->SelectedRows(), QList<int>{1});
}

TEST_F(CalcSection, AnUnreadableListIsReportedAndTheRepairOffered)
{
    const QString file = add("P1", "eins");
    add("P2", "zwei");
    const QByteArray damaged = QByteArray::fromHex("8f01ff0a00d4e5f6c3a90a5b00") + "random bytes";
    testsupport::writeAll(folder + "/projekt.ini", damaged);
    // The list had been read before it was overwritten. Dropping the cache forces the next access
    // to read the damaged bytes from disk.
    suite::PositionStore::forgetCachedLists();
    messages->answer(platform::IdNo);
    RecordingDoc* doc = openCalc();
    ASSERT_TRUE(doc);
    EXPECT_TRUE(names(doc).isEmpty());
    settle();
    // Asked for after settle(), since the question may appear later than the opening itself.
    // ASSERT guards the access to shown[0] that follows.
    ASSERT_EQ(messages->shownIds(), QList<int>{CVT8ProjDoc::kDamagedListMessage});
    EXPECT_TRUE(messages->shown[0].text.startsWith(QString::fromUtf8("Список позиций в папке ") + folder))
        << messages->shown[0].text.toStdString();
    EXPECT_TRUE(diagnostics().contains("Damaged position list"));
    // Refused, the list file stays as it was: nothing writes over what could not be read.
    AtlsrvPosRequest request{"Bau", "Halle", "P1", {}, {}, {}};
    EXPECT_EQ(atlsrv_PosRequest(AtlsrvReserve, request), AtlsrvStorageFailed);
    EXPECT_EQ(testsupport::readAll(folder + "/projekt.ini"), damaged);

    // Yes repairs it from the position files.
    messages->shown.clear();
    // The list is still damaged after the refusal, so the next reading asks the same question
    // again, and this time the answer rebuilds the list with both positions.
    messages->answer(platform::IdYes);
    doc->RefreshKeepSelection();
    settle();
    EXPECT_EQ(messages->shownIds(), QList<int>{CVT8ProjDoc::kDamagedListMessage});
    EXPECT_EQ(names(doc), (QStringList{"P1", "P2"}));
    EXPECT_TRUE(QFile::exists(folder + '/' + file));
}

// Records that the position service no longer knows: a caller up the stack still holds them
// when the list is found out of date, so it is read again only afterwards (run under ASan).
TEST_F(CalcSection, APositionTheServiceForgotFreesNoRecordThatAnOperationHolds)
{
    add("P1");
    add("P2");
    add("P3");
    RecordingDoc* doc = openCalc();
    ASSERT_TRUE(doc);
    // Removes the record from the service's list and nothing else. The open document keeps its
    // row, which is exactly the outdated state the test needs.
    auto forget = [this](const QString& name) {
        ASSERT_EQ(suite::PositionStore(folder).modify([&](suite::PositionList& list, bool& changed) {
            changed = list.remove(name);
            return AtlsrvDone;
        }), AtlsrvDone);
    };
    forget("P1");
    select(doc, {"P1", "P2"});
    messages->answer(platform::IdYes);
    CPlacer(doc->GetFirstView()).DeleteSelected();
    // 53 is the question before deleting, 12 the failure for P1. P2 comes after P1 in the
    // selection and must not be skipped because of it.
    ASSERT_EQ(messages->shownIds(), (QList<int>{53, 12}));
    EXPECT_TRUE(messages->shown[1].text.contains("P1"));
    EXPECT_EQ(info("P2").title, "(missing)");   // the next one was still deleted
    settle();
    EXPECT_EQ(names(doc), QStringList{"P3"});

    add("P4");
    // Brings P4 into the document while P3 is still known. After forget("P3") the document is
    // again one record ahead of the service.
    doc->RefreshKeepSelection();
    forget("P3");
    messages->shown.clear();
    QString outName;
    CProjPos* out = nullptr;
    EXPECT_FALSE(doc->RenamePosition(0, "P3", doc->FindPosition("P3"), "R3", outName, out));
    ASSERT_EQ(messages->shownIds(), QList<int>{10});
    EXPECT_TRUE(messages->shown[0].text.contains("P3"));
    // The failed rename must not have read the list again yet, or this pointer would refer to a
    // freed record. The row disappears only in settle().
    EXPECT_EQ(out, doc->FindPosition("P3"));   // still the live record
    settle();
    EXPECT_EQ(names(doc), QStringList{"P4"});
}

TEST_F(CalcSection, ABatchMarkIsNoHolderAndTheHolderIsNamed)
{
    add("P1", "alt");
    add("P2");
    ASSERT_EQ(suite::setBatchMark("Bau", "Halle", "P1", true), AtlsrvDone);
    // Writes a holder from another machine straight into the list, together with a batch mark. The
    // reservation is what blocks the properties; P1 with the mark alone can be reserved.
    ASSERT_EQ(suite::PositionStore(folder).modify([](suite::PositionList& list, bool& changed) {
        suite::PositionRecord* r = list.find("P2");
        r->access = AtlsrvAccessReserved | AtlsrvAccessBatch;
        r->holder = "ivanov@andere:4711";
        r->user = QString::fromUtf8("Иванов");
        changed = true;
        return AtlsrvDone;
    }), AtlsrvDone);
    RecordingDoc* doc = openCalc();
    {
        CVT8PosProp prop(*doc, *pos(doc, "P1"));
        EXPECT_TRUE(prop.IsReserved());
        EXPECT_TRUE(prop.OnOK("P1", "5", "neu"));
    }
    EXPECT_EQ(info("P1").title, "neu");
    EXPECT_EQ(info("P1").access, AtlsrvAccessBatch);   // the mark stays, the reservation went
    {
        CVT8PosProp prop(*doc, *pos(doc, "P2"));
        EXPECT_FALSE(prop.IsReserved());
        // The text shows the user field of the record, not the technical holder entry.
        EXPECT_EQ(prop.InUseText(), QString::fromUtf8("В данный момент с позицией работает Иванов! Попробуйте попозже."));
    }
}

// A program on another workstation changes the shared list and no news reaches this window: the
// watched folder brings the change; the same positions stay selected and focused.
TEST_F(CalcSection, AListChangedWithoutNewsIsReadAgainFromTheWatchedFolder)
{
    add("P1");
    add("P2");
    RecordingDoc* doc = openCalc();
    ASSERT_TRUE(doc);
    settle();
    ASSERT_NE(doc->ListWatcher(), nullptr);
    auto* view = qobject_cast<CVT8ProjView*>(doc->GetFirstView());
    select(doc, {"P2"});
    EXPECT_FALSE(doc->ListWatcher()->checkNow());   // nothing changed yet

    add("P0", "neu");   // without recordAnnouncements() no news comes here
    EXPECT_EQ(names(doc), (QStringList{"P1", "P2"}));
    // The check reports that the folder changed. The rows are compared after settle(), because the
    // reading itself may be queued.
    EXPECT_TRUE(doc->ListWatcher()->checkNow());
    settle();
    // P0 comes last: rows follow the order of the service's list, not the alphabet. P2 therefore
    // stays in row 1.
    EXPECT_EQ(names(doc), (QStringList{"P1", "P2", "P0"}));
    EXPECT_EQ(pos(doc, "P0")->m_szTitle, "neu");
    EXPECT_EQ(view->SelectedRows(), QList<int>{1});

    // The first position goes: the selection and the focus stay on P2, one row up.
    ASSERT_EQ(suite::PositionStore(folder).modify([](suite::PositionList& list, bool& changed) {
        changed = list.remove("P1");
        return 0;
    }), 0);
    EXPECT_TRUE(doc->ListWatcher()->checkNow());
    settle();
    EXPECT_EQ(names(doc), (QStringList{"P2", "P0"}));
    EXPECT_EQ(view->SelectedRows(), QList<int>{0});
    EXPECT_EQ(view->FocusedRow(), 0);

    // While an operation holds the records the reading waits for the end of the hold.
    {
        // The hold lasts until the closing brace. The change is noticed during it, yet even
        // settle() leaves the rows alone, so pointers to records stay valid for the operation.
        CRecordHold hold(doc);
        add("P3");
        EXPECT_TRUE(doc->ListWatcher()->checkNow());
        settle();
        EXPECT_EQ(names(doc), (QStringList{"P2", "P0"}));
    }
    // With the hold gone the postponed reading can run, without a second check of the folder.
    settle();
    EXPECT_EQ(names(doc), (QStringList{"P2", "P0", "P3"}));
}

// The section view in the real main window: forms and the status line, the window place, column
// widths, header and name sorting, rebuilding with focus and selection kept, one row repainted for
// a record hint, Enter and double click, rename, the section tabs and the status text.
#include "sections/ViewDemo.h"

#include "app/Dossier.h"
#include "app/ui/MDIProjWnd.h"
#include "app/ui/Mainfrm.h"
#include "platform/MessageService.h"
#include "sections/ui/PosList.h"
#include "sections/ui/ProjViewForm.h"
#include "sections/ui/RenameDlg.h"
#include "suite/settings/IniFile.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMimeData>
#include <QDataStream>
#include <QItemSelection>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>

using namespace demo;

namespace {

// Opens demo sections in the real main window and checks the view through its list, form, tab bar
// and commands. SetUp builds a suite home, a profile, a project with three section types and the
// records that the next document will show; a test that needs other records or saved settings has
// to write them before open(). Commands go through OnCmdMsg(): with a CCmdUI they report their
// state, with null they run. Closing a section and opening it again shows what was stored in the
// ini files. Pointers to a document, view or form are good only until its window closes.
const QString kProject = QString::fromUtf8("Brücke");

// The regions that a widget is asked to paint.
class PaintSpy : public QObject {
public:
    // Installs itself as an event filter on the widget. Returning false from eventFilter() lets
    // the paint go on as usual, so the spy records regions without changing what is drawn.
    explicit PaintSpy(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) regions.append(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    QList<QRegion> regions;
};

class SectionViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The override comes before the suite home and the profile are set up, so both are made
        // and looked up under the temporary folder.
        suite::setSuiteRootOverride(home.path() + "/suite");
        ASSERT_TRUE(suite::makeSuiteHome(home.path() + "/suite"));
        app.LocateProfile(false);
        ASSERT_FALSE(app.profilePath().isEmpty());
        group = home.path() + "/Gruppe";
        QDir().mkpath(group);
        QvProjectRecord record;
        record.name = kProject;
        // These three types, together with the project itself, make up the four tabs that the
        // section tab test expects.
        record.sectionMask = QvTypeCalc | QvTypeFem | QvTypeWord;
        QString error;
        ASSERT_TRUE(qvproj_CreateProject(group, record, error)) << error.toStdString();

        auto owned = std::make_unique<CMainFrame>(app);
        frame = owned.get();
        app.attachMainFrame(std::move(owned));
        // The Word section is in the project's mask but gets no template here. The tab test relies
        // on that for a section that cannot be opened.
        for (auto [resource, type] : {std::pair{82, 0x8000}, std::pair{4, 4}, std::pair{109, 1}}) {
            CRegisteredTemplate entry;
            entry.resourceId = resource;
            entry.sectionType = type;
            entry.impl = makeTemplate(resource, type);
            app.docManager().AddDocTemplate(std::move(entry));
        }
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        platform::installScriptedMessages();
        // The values are chosen so that wrong comparisons show: numbers of one and two digits,
        // small and capital letters, and dates on both sides of the year 2000. The last number is
        // the picture index.
        nextRecords() = {{"A10", "Decke", "01.01.00 09:00:00", 1},
                         {"A2", "stütze", "01.01.99 10:00:00", 2},
                         {"B1", "Träger", "15.06.05 12:00:00", 0},
                         {"a3", "Wand", "02.01.99 10:00:00", 3}};
    }
    void TearDown() override
    {
        frame->mdiArea()->closeAllSubWindows();
        settle();
        QApplication::processEvents();
        suite::setSuiteRootOverride(QString());
        app.m_bNewWindow = false;
    }
    // Events are processed once more after the deferred deletes, because the deletions can post
    // new ones.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Also creates the folder, so a test can put an ini file there before the section is opened
    // for the first time.
    QString folderOf(quint32 type)
    {
        QString folder;
        qvproj_GetProjectDir(group, kProject, type, folder);
        QDir().mkpath(folder);
        return folder;
    }
    DemoDoc* open(quint32 type = QvTypeCalc)
    {
        auto* doc = dynamic_cast<DemoDoc*>(
            qobject_cast<CProjDoc*>(app.OpenProjectSection(int(type), folderOf(type), kProject, group)));
        settle();
        return doc;
    }
    // Lists the section windows and skips other kinds of subwindow, so its size can be compared
    // directly with the number of open sections.
    QList<CMDIProjWnd*> windows() const
    {
        QList<CMDIProjWnd*> list;
        for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
            if (auto* p = qobject_cast<CMDIProjWnd*>(w)) list.append(p);
        return list;
    }
    static DemoView* viewOf(CProjDoc* doc) { return dynamic_cast<DemoView*>(doc->GetFirstView()); }
    static CProjViewForm* formOf(CProjDoc* doc) { return dynamic_cast<CProjViewForm*>(viewOf(doc)->ViewWnd()); }
    // Reads the names from the records behind the rows. Each row must still have its record, so it
    // cannot be used after ClearRecord() has emptied one.
    static QStringList rowNames(CProjView* view)
    {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(); ++row) names.append(view->model()->RecordAt(row)->m_szName);
        return names;
    }
    // The names come in the order given by SelectedRows(), which need not be the order in which a
    // test selected them.
    static QStringList selectedNames(CProjView* view)
    {
        QStringList names;
        for (int row : view->SelectedRows()) names.append(view->model()->RecordAt(row)->m_szName);
        return names;
    }
    void closeAll()
    {
        frame->mdiArea()->closeAllSubWindows();
        settle();
    }

    QTemporaryDir home;
    QString group;
    CDossierApp app;
    CMainFrame* frame = nullptr;
};

} // namespace

TEST_F(SectionViewTest, DetailedListHasTheLineColumnsAndTheStatusText)
{
    DemoDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    CProjViewForm* form = formOf(doc);
    CPosList* list = form->list();
    EXPECT_EQ(windows().front()->listView(), list);
    EXPECT_TRUE(list->IsDetailed());
    EXPECT_FALSE(form->statusButton()->isVisible());
    ASSERT_EQ(list->header()->count(), 4);
    EXPECT_EQ(list->header()->model()->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Заголовок"));
    EXPECT_EQ(list->ColumnWidths()[0], viewOf(doc)->DrawLine()->GetColumnInfo(0).width);
    // Rows are one line high; the first row is selected and focused after the first rebuild.
    EXPECT_EQ(list->visualRect(list->model()->index(0, 0)).height(), viewOf(doc)->DrawLine()->Height());
    EXPECT_EQ(selectedNames(viewOf(doc)), QStringList{"A10"});
    EXPECT_EQ(frame->statusBar()->currentMessage(),
              QString::fromUtf8("%1 - 4 позиция(и), 1 маркировка(и)").arg(doc->GetTitle()));
    // The status text must follow a command that changes nothing but the selection: the second
    // number goes from 1 to 4.
    viewOf(doc)->OnCmdMsg(57642, nullptr);   // select all
    EXPECT_EQ(frame->statusBar()->currentMessage(),
              QString::fromUtf8("%1 - 4 позиция(и), 4 маркировка(и)").arg(doc->GetTitle()));
}

TEST_F(SectionViewTest, FormZeroOpensTheShortFormWithTheStatusLineAndThePlaceComesBack)
{
    const QString file = folderOf(QvTypeCalc) + "/qvanwen.ini";
    // Written before the section is opened, since the view takes its form from this file when it
    // is created.
    ASSERT_EQ(ini_write_long(file, "Radezozazuvuzi", "Form", 0), 0);
    DemoDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    CProjViewForm* form = formOf(doc);
    EXPECT_FALSE(viewOf(doc)->IsDetailed());
    EXPECT_FALSE(form->list()->IsDetailed());
    EXPECT_FALSE(form->list()->header()->isVisible());
    EXPECT_TRUE(form->statusButton()->isVisible());
    // The status line sits under the list and draws the focused position.
    EXPECT_LE(form->list()->geometry().bottom(), form->statusButton()->geometry().top());
    // The counter is compared before and after a forced repaint, which shows that the status line
    // prepares its drawing anew instead of keeping an old one.
    const int before = viewOf(doc)->preparedForStatus;
    form->statusButton()->repaint();
    EXPECT_GT(viewOf(doc)->preparedForStatus, before);
    // The name column is as wide as the widest name plus a "W".
    const QFontMetrics metrics = form->list()->fontMetrics();
    EXPECT_EQ(form->list()->NameColumnWidth(), metrics.horizontalAdvance("A10") + metrics.horizontalAdvance('W'));

    CMDIProjWnd* window = windows().front();
    window->setGeometry(30, 40, 500, 300);
    closeAll();
    // Starts at a value the file does not hold, so a read that leaves the variable untouched is
    // not taken for the saved 0.
    long form0 = -1;
    EXPECT_EQ(ini_read_long(file, "Radezozazuvuzi", "Form", form0), 0);
    EXPECT_EQ(form0, 0);
    QList<long> rect;
    ASSERT_EQ(ini_read_longs(file, "Radezozazuvuzi", "Fenstergroesse", rect), 0);
    // Edges are stored, not sizes: 30 + 500 gives right 530 and 40 + 300 gives bottom 340.
    // Vertically the bottom edge comes first.
    EXPECT_EQ(rect, (QList<long>{30, 530, 340, 40}));   // left, right, bottom, top

    doc = open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(windows().front()->geometry(), QRect(30, 40, 500, 300));
    EXPECT_FALSE(viewOf(doc)->IsDetailed());
    // Expected check marks of the three form commands. Command 32772 is marked in the short form,
    // the other two in the detailed one.
    struct Mark {
        int id;
        int checkShort;
        int checkDetailed;
    };
    for (Mark mark : {Mark{32772, 1, 0}, Mark{32953, 0, 1}, Mark{32851, 0, 1}}) {
        // Passing a CCmdUI asks for the command's state and leaves the form as it is; the same id
        // with null below carries the command out.
        CCmdUI ui(mark.id);
        ASSERT_TRUE(viewOf(doc)->OnCmdMsg(mark.id, &ui));
        EXPECT_EQ(ui.m_nCheck, mark.checkShort) << mark.id;
    }
    viewOf(doc)->OnCmdMsg(32851, nullptr);   // the tool bar's toggle: detailed
    EXPECT_TRUE(formOf(doc)->list()->IsDetailed());
    EXPECT_FALSE(formOf(doc)->statusButton()->isVisible());
    for (Mark mark : {Mark{32772, 1, 0}, Mark{32953, 0, 1}, Mark{32851, 0, 1}}) {
        CCmdUI ui(mark.id);
        viewOf(doc)->OnCmdMsg(mark.id, &ui);
        EXPECT_EQ(ui.m_nCheck, mark.checkDetailed) << mark.id;
    }
    viewOf(doc)->OnCmdMsg(32772, nullptr);   // short again, and back by the menu
    EXPECT_TRUE(formOf(doc)->statusButton()->isVisible());
    viewOf(doc)->OnCmdMsg(32953, nullptr);
    EXPECT_FALSE(formOf(doc)->statusButton()->isVisible());
}

TEST_F(SectionViewTest, APictureColumnShowsItsWholeTitle)
{
    DemoDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    const CDrawLine* line = viewOf(doc)->DrawLine();
    CPosList* list = formOf(doc)->list();
    ASSERT_TRUE(line->IsImageColumn(3));
    const int title = list->header()->TitleWidth(3);
    // Without this condition the next check would hold even for a column sized to the picture
    // alone.
    ASSERT_GT(title, line->GetColumnInfo(3).width) << "the title is wider than the picture";
    EXPECT_GE(list->ColumnWidths()[3], title);
    // A double click on its divider fits the pictures and keeps the title whole as well.
    list->header()->resizeSection(3, 5);
    list->header()->sectionHandleDoubleClicked(3);
    EXPECT_GE(list->ColumnWidths()[3], title);
}

TEST_F(SectionViewTest, SavedWidthsForFewerColumnsKeepTheComputedRestAndDividerDragsSave)
{
    // Two widths are saved for a list of four columns. The first two columns take them and the
    // other two keep their computed widths. The file has to be written before the section opens.
    ASSERT_EQ(ini_write_longs(app.profilePath(), "Spalten", "CLinProjView", {50, 70}), 0);
    DemoDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    const CDrawLine* line = viewOf(doc)->DrawLine();
    CPosList* list = formOf(doc)->list();
    // The picture column is as wide as its title needs.
    const int picture = std::max(line->GetColumnInfo(3).width, list->header()->TitleWidth(3));
    EXPECT_EQ(list->ColumnWidths(), (QList<int>{50, 70, line->GetColumnInfo(2).width, picture}));

    // A double click on a divider fits the column to its widest cell and saves the widths.
    list->header()->sectionHandleDoubleClicked(1);
    const int fitted = list->ColumnWidths()[1];
    EXPECT_EQ(fitted, viewOf(doc)->OptimalColumnWidth(1));
    EXPECT_NE(fitted, 70);
    QList<long> saved;
    ASSERT_EQ(ini_read_longs(app.profilePath(), "Spalten", "CLinProjView", saved), 0);
    // The entry now holds four widths although it began with two: saving writes the whole row of
    // columns.
    EXPECT_EQ(saved.size(), 4);
    EXPECT_EQ(saved[1], fitted);

    // Dragging the first divider 30 pixels to the right saves the new widths when it ends.
    QHeaderView* header = list->header();
    // The last pixel of the first section lies within the header's grip for resizing that section.
    // The position is worked out after the fit above, from the header's current sizes.
    const QPoint divider(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    // Mouse events go to the viewport, since that is the widget of a scroll area that receives
    // them. Press and release name the button that changed, while the moves name none and give
    // just the buttons held.
    auto send = [header](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, header->viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &event);
    };
    send(QEvent::MouseMove, divider, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, divider, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, divider + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, divider + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
    // The first column came from the file with 50 pixels, and the drag of 30 makes it 80.
    EXPECT_EQ(list->ColumnWidths()[0], 80);
    ASSERT_EQ(ini_read_longs(app.profilePath(), "Spalten", "CLinProjView", saved), 0);
    EXPECT_EQ(saved[0], 80);
}

TEST_F(SectionViewTest, HeaderClicksSortAscendingThenDescendingAndAnotherColumnStartsAscending)
{
    DemoDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    DemoView* view = viewOf(doc);
    CPosList* list = formOf(doc)->list();
    struct Step {
        int column;
        int code;
        QStringList order;
    };
    // The code is the column number plus 2, negative for descending. Column 0 gives 2, a second
    // click gives -2, and column 2 starts afresh with 4. In designation order numbers count as
    // numbers and case is ignored, so a3 stands between A2 and A10.
    const Step steps[] = {
        {0, 2, {"A2", "a3", "A10", "B1"}},    // designation order
        {0, -2, {"B1", "A10", "a3", "A2"}},
        {2, 4, {"A2", "a3", "A10", "B1"}},    // 99 before 00
        {2, -4, {"B1", "A10", "a3", "A2"}},
        {1, 3, {"A10", "A2", "B1", "a3"}},    // without case: Decke, stütze, Träger, Wand
        {3, 5, {"B1", "A10", "A2", "a3"}},    // picture index
    };
    for (const Step& step : steps) {
        list->header()->sectionClicked(step.column);
        EXPECT_EQ(view->SortCode(), step.code) << step.column;
        // A header click sorts once; afterwards no active sort code is left, while SortCode()
        // keeps the last one for the next click.
        EXPECT_EQ(view->ActiveSortCode(), 0);
        EXPECT_EQ(rowNames(view), step.order) << step.column << " " << step.code;
    }
    // The selection follows its record through the sorts.
    EXPECT_EQ(selectedNames(view), QStringList{"A10"});
}

TEST_F(SectionViewTest, NameSortTogglesTheStyleAndTheMenuTextAndAlwaysSortsAscending)
{
    DemoDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    DemoView* view = viewOf(doc);
    CCmdUI ui(60938);
    ASSERT_TRUE(view->OnCmdMsg(60938, &ui));
    EXPECT_EQ(ui.m_strText, QString::fromUtf8("&Сортировка по возрастанию"));
    EXPECT_TRUE(ui.m_bEnabled);
    // The first run already switches to descending, so the three runs pass through both styles and
    // come back to the first.
    const int styles[] = {sections::SortStyleDescending, sections::SortStyleAscending, sections::SortStyleDescending};
    for (int style : styles) {
        view->OnCmdMsg(60938, nullptr);
        EXPECT_EQ(view->SortStyle(), style);
        // Names with the first column's kind (designation order), whatever the style.
        EXPECT_EQ(rowNames(view), (QStringList{"A2", "a3", "A10", "B1"}));
    }
    CCmdUI after(60938);
    view->OnCmdMsg(60938, &after);
    EXPECT_EQ(after.m_strText, QString::fromUtf8("&Сортировка по возрастанию"));   // descending: -1
    // Sorting by name is not offered in the short form, so the command must report itself disabled
    // there.
    view->OnCmdMsg(32772, nullptr);   // short form
    CCmdUI shortForm(60938);
    view->OnCmdMsg(60938, &shortForm);
    EXPECT_FALSE(shortForm.m_bEnabled);
}

TEST_F(SectionViewTest, RebuildKeepsFocusAndSelectionByRecord)
{
    DemoDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    DemoView* view = viewOf(doc);
    QItemSelectionModel* selection = view->selectionModel();
    selection->clearSelection();
    selection->select(view->model()->index(1), QItemSelectionModel::Select);   // A2
    selection->select(view->model()->index(3), QItemSelectionModel::Select);   // a3
    selection->setCurrentIndex(view->model()->index(3), QItemSelectionModel::NoUpdate);

    // The list is read again in another order with one more position in front.
    CProjPos* first = doc->m_pFirstPos;
    auto added = doc->CreateNewProjPos(nullptr);
    added->SetName("C7");
    // Appending hands the new record over to the document; the pointer returned is used below to
    // put it in another place.
    CProjPos* c7 = doc->AppendPosition(std::move(added));
    QList<CProjPos*> order{c7};
    // Prepending turns the order round: A10, A2, B1, a3 becomes a3, B1, A2, A10, followed by C7.
    // The move below then brings C7 to the front.
    for (CProjPos* p = first; p && p != c7; p = p->m_pNext) order.prepend(p);
    order.move(order.indexOf(c7), 0);
    for (int i = 0; i < order.size(); ++i) {
        // Both directions of the chain are rewritten, with null at the two ends. A pointer left
        // over from the old order would make a walk skip records or run in a circle.
        order[i]->m_pPrev = i ? order[i - 1] : nullptr;
        order[i]->m_pNext = i + 1 < order.size() ? order[i + 1] : nullptr;
    }
    doc->SetPositionChain(order.front());
    // Hint 0 makes the view rebuild its rows. The selected A2 and a3 were in rows 1 and 3 and are
    // now in rows 3 and 1, so keeping row numbers instead of records would swap the focus from a3
    // to A2.
    doc->UpdateAllViews(nullptr, 0);
    EXPECT_EQ(rowNames(view), (QStringList{"C7", "a3", "B1", "A2", "A10"}));
    EXPECT_EQ(selectedNames(view), (QStringList{"a3", "A2"}));
    EXPECT_EQ(view->model()->RecordAt(view->FocusedRow())->m_szName, "a3");

    // Nothing that was selected is left: the first row is selected and focused.
    doc->DeletePositionByName("a3");
    doc->DeletePositionByName("A2");
    doc->UpdateAllViews(nullptr, 0);
    EXPECT_EQ(selectedNames(view), QStringList{"C7"});
    EXPECT_EQ(view->FocusedRow(), 0);
}

TEST_F(SectionViewTest, ARecordHintRepaintsOnlyThatRow)
{
    DemoDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    CPosList* list = formOf(doc)->list();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    QTest::qWait(50);   // the first layout and paint are done
    // Installed after the first paint has settled, so the recorded regions stem from the hint
    // alone.
    PaintSpy spy(list->viewport());

    CProjPos* b1 = doc->FindPosition("B1");
    ASSERT_NE(b1, nullptr);
    // Changes the record behind the view's back; nothing is repainted until the hint names this
    // record.
    dynamic_cast<DemoPos*>(b1)->title = "Neu";
    const int before = viewOf(doc)->prepared;
    doc->UpdateAllViews(nullptr, 1, b1);
    QTest::qWait(50);
    ASSERT_FALSE(spy.regions.isEmpty());
    // B1 is the third record and so has row 2. The rectangle is cut to the viewport because paint
    // regions do not reach beyond it.
    const QRect row = list->visualRect(list->model()->index(2, 0)).intersected(list->viewport()->rect());
    for (const QRegion& region : spy.regions) EXPECT_EQ(region.boundingRect(), row);
    // Only that row's line was prepared for the repaint.
    EXPECT_EQ(viewOf(doc)->prepared - before, int(spy.regions.size()));
}

TEST_F(SectionViewTest, EnterAndDoubleClickRunTheDefaultActionOfARowWithARecord)
{
    DemoDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    CPosList* list = formOf(doc)->list();
    list->setFocus();
    viewOf(doc)->FocusRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    const QRect row3 = list->visualRect(list->model()->index(3, 0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row3.center());
    // An entry is the row number and the name. Enter uses the focused row 1, the double click the
    // row under the mouse, which is row 3.
    EXPECT_EQ(doc->defaultActions, (QStringList{"1 A2", "3 a3"}));

    // A row whose record was deleted does nothing; with no row focused Enter is consumed.
    viewOf(doc)->model()->ClearRecord(doc->FindPosition("B1"));
    viewOf(doc)->FocusRow(2);
    QTest::keyClick(list, Qt::Key_Return);
    viewOf(doc)->selectionModel()->clearCurrentIndex();
    // Built by hand because the accepted flag has to be read after delivery, which
    // QTest::keyClick() does not make possible.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(doc->defaultActions.size(), 2);
}

TEST_F(SectionViewTest, RenameTakesTheTrimmedNameAndARefusalKeepsTheOldOne)
{
    DemoDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    DemoView* view = viewOf(doc);
    // Must be called before the command: the dialog is modal, so the reply has to be waiting on a
    // timer that fires in the dialog's event loop. It also checks that an empty name cannot be
    // accepted before it enters the real one.
    auto answer = [](const QString& text) {
        QTimer::singleShot(0, [text] {
            auto* dialog = qobject_cast<CRenameDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->nameEdit()->setText("");
            EXPECT_FALSE(dialog->IsAcceptable());
            dialog->nameEdit()->setText(text);
            dialog->accept();
        });
    };
    view->FocusRow(2);
    view->selectionModel()->select(view->model()->index(2), QItemSelectionModel::ClearAndSelect);
    CCmdUI ui(32869);
    view->OnCmdMsg(32869, &ui);
    EXPECT_TRUE(ui.m_bEnabled);
    // The spaces around the name must be gone from the record, while the blank-free part is taken
    // as typed.
    answer("  B2 ");
    view->OnCmdMsg(32869, nullptr);
    EXPECT_EQ(rowNames(view)[2], "B2");
    // The document's lookup and the view's row lead to the same record, so the rename changed it
    // in place and the selection could stay on it.
    EXPECT_EQ(doc->FindPosition("B2"), view->model()->RecordAt(2));
    EXPECT_EQ(selectedNames(view), QStringList{"B2"});

    doc->refuseRenames = true;
    answer("X9");
    view->OnCmdMsg(32869, nullptr);
    EXPECT_EQ(rowNames(view)[2], "B2");
    // Asks the model for the displayed text too, since a refused name could be kept out of the
    // record and still be left standing in the row.
    EXPECT_EQ(view->model()->data(view->model()->index(2)).toString(), "B2");
}

TEST_F(SectionViewTest, SectionTabsSwitchInPlaceOrInANewWindow)
{
    DemoDoc* doc = open(QvTypeCalc);
    ASSERT_NE(doc, nullptr);
    DemoView* view = viewOf(doc);
    // The tab titles are taken from the section type table, so the test does not depend on their
    // wording.
    QvSectionType calc, fem, word;
    ASSERT_TRUE(qvproj_BGInfoByType(QvTypeCalc, calc));
    ASSERT_TRUE(qvproj_BGInfoByType(QvTypeFem, fem));
    ASSERT_TRUE(qvproj_BGInfoByType(QvTypeWord, word));
    EXPECT_EQ(view->SectionTabs(),
              (QStringList{QString::fromUtf8("Проект"), calc.displayName, fem.displayName, word.displayName}));
    EXPECT_EQ(view->CurrentTab(), 1);
    QTabBar* tabs = formOf(doc)->tabBar();
    EXPECT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->currentIndex(), 1);

    // The own tab does nothing.
    tabs->setCurrentIndex(1);
    settle();
    EXPECT_EQ(windows().size(), 1);

    CMDIProjWnd* calcWindow = windows().front();
    calcWindow->setGeometry(20, 20, 400, 250);
    tabs->setCurrentIndex(2);   // the FEM section opens where this window was, this one closes
    // The old tab bar goes back to its own tab at once. It is read before settle(), because its
    // window is deleted there and tabs must not be used afterwards.
    EXPECT_EQ(tabs->currentIndex(), 1);
    settle();
    ASSERT_EQ(windows().size(), 1);
    CMDIProjWnd* femWindow = windows().front();
    EXPECT_EQ(femWindow->GetActiveDocument()->GetSectionType(), int(QvTypeFem));
    EXPECT_EQ(femWindow->geometry(), QRect(20, 20, 400, 250));
    // The window to be replaced is remembered just during the switch. If it stayed set, a section
    // opened later could take the place of a window that no longer exists.
    EXPECT_EQ(CProjView::WindowToReplace(), nullptr);

    // A section that does not open leaves this window where it is.
    auto* femDoc = femWindow->GetActiveDocument();
    formOf(femDoc)->tabBar()->setCurrentIndex(3);   // no template for the Word section here
    settle();
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows().front(), femWindow);

    app.m_bNewWindow = true;
    // With the option for new windows set, the calculation section opens beside the FEM window
    // instead of replacing it, so there are two.
    formOf(femDoc)->tabBar()->setCurrentIndex(1);
    settle();
    EXPECT_EQ(windows().size(), 2);
}

TEST_F(SectionViewTest, ContextMenuCopiesTheMainMenuItemsUpToTheirSeparators)
{
    DemoDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    // The caller owns the menu that is built, hence the smart pointer.
    std::unique_ptr<QMenu> menu(formOf(doc)->BuildContextMenu());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> bar = frame->menuBar()->actions();
    ASSERT_GE(bar.size(), 3);
    // Expected: the third popup up to its second separator, then the second up to and with its first.
    QList<QAction*> expected;
    int separators = 0;
    for (QAction* a : bar[2]->menu()->actions()) {
        // The count rises at a separator alone, so the first one is still copied and the loop ends
        // before the second is appended.
        if (a->isSeparator() && ++separators == 2) break;
        expected.append(a);
    }
    for (QAction* a : bar[1]->menu()->actions()) {
        expected.append(a);
        if (a->isSeparator()) break;
    }
    const QList<QAction*> got = menu->actions();
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        // Plain items are the very same action objects as in the menu bar. An item with a submenu
        // is compared by the submenu's actions, because the item itself may be a different object.
        if (expected[i]->menu())
            EXPECT_EQ(got[i]->menu()->actions(), expected[i]->menu()->actions()) << i;
        else
            EXPECT_EQ(got[i], expected[i]) << i;
    }
}

namespace {
// A list whose header is not clickable and that is kept sorted by name.
class FixedOrderView : public DemoView {
public:
    using DemoView::DemoView;
    ListParams GetListParams() const override { return {2, ListStyleNoSortHeader | ListStyleSortAscending, nullptr}; }
};
} // namespace

TEST_F(SectionViewTest, AListWithoutSortHeaderIgnoresClicksAndKeepsItsNameOrder)
{
    // Built apart from the application's document manager, whose template for this type creates a
    // plain DemoView. The object has to outlive the document it opens.
    auto docTemplate = std::make_unique<CProjDocTemplate>(
        109, 1, [] { return std::unique_ptr<CProjDoc>(new DemoDoc); },
        [](CProjDoc& d) -> CDocView* { return new FixedOrderView(dynamic_cast<CLinProjDoc*>(&d)); });
    auto* doc = dynamic_cast<DemoDoc*>(docTemplate->OpenSectionDocument(1, folderOf(QvTypeCalc), kProject, group));
    ASSERT_NE(doc, nullptr);
    settle();
    DemoView* view = viewOf(doc);
    EXPECT_EQ(rowNames(view), (QStringList{"A2", "a3", "A10", "B1"}));
    EXPECT_FALSE(formOf(doc)->list()->header()->sectionsClickable());
    // Calls the handler directly, past the header that no longer sends clicks. The view itself
    // must refuse too, so the sort code stays 0.
    view->OnColumnClick(2);
    EXPECT_EQ(view->SortCode(), 0);
    EXPECT_EQ(rowNames(view), (QStringList{"A2", "a3", "A10", "B1"}));
    CPosList* list = formOf(doc)->list();
    EXPECT_TRUE(list->dragEnabled());

    // A drag carries this process, this view, the section folder and the selected names.
    view->selectionModel()->select(QItemSelection(view->model()->index(1), view->model()->index(2)),
                                   QItemSelectionModel::ClearAndSelect);
    view->model()->ClearRecord(doc->FindPosition("A10"));   // a row without record is left out
    std::unique_ptr<QMimeData> data(list->DragData());
    ASSERT_NE(data, nullptr);
    // The fields are read in the order and with the integer widths in which they were written; a
    // change to either side of this format has to be made on both.
    QDataStream in(data->data(CPosList::kDragMimeType));
    qint64 pid = 0;
    quint64 sender = 0;
    QString folder;
    QStringList names;
    in >> pid >> sender >> folder >> names;
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
    EXPECT_EQ(sender, quint64(quintptr(view)));
    EXPECT_EQ(folder, doc->m_szSectionDir);
    // Rows 1 and 2 are a3 and A10 in this order. A10 has lost its record, so a3 is left.
    EXPECT_EQ(names, QStringList{"a3"});
    view->selectionModel()->select(view->model()->index(2), QItemSelectionModel::ClearAndSelect);
    // With nothing but the row without a record selected there is nothing to carry, and no data
    // object is made.
    EXPECT_EQ(list->DragData(), nullptr);
    // Closes the section here and not in TearDown(), because docTemplate is destroyed at the end
    // of this function and its document must be gone by then.
    closeAll();
}

TEST_F(SectionViewTest, TheShortFormsNameColumnFitsTheWidestNameInPixels)
{
    const QList<QStringList> cases = {
        {"iiiiiiiiii", "WWW", "m1"},          // fewest letters, widest
        {"WWW", "iiiiiiiiiiiiiiiiiiii"},      // most letters, widest
        {"AVAVAV", "A1", "Привет"},            // kerned pairs and Cyrillic
        {"P12345", "P99999", "P00001"},       // equal widths
    };
    for (const QStringList& names : cases) {
        // Replaces the records from SetUp for the section opened next; titles and dates stay empty
        // because the short form's width depends on the names alone.
        nextRecords().clear();
        for (const QString& name : names) nextRecords().append({name, QString(), QString(), 0});
        DemoDoc* doc = open();
        ASSERT_NE(doc, nullptr);
        viewOf(doc)->SetForm(false);
        const QFontMetrics metrics = formOf(doc)->list()->fontMetrics();
        int widest = 0;
        for (const QString& name : names) widest = std::max(widest, metrics.horizontalAdvance(name));
        // Measured in pixels, not letters: in a proportional font three W can be wider than ten i,
        // while twenty i can be wider than three W. The width of one more 'W' is added as room.
        EXPECT_EQ(formOf(doc)->list()->NameColumnWidth(), widest + metrics.horizontalAdvance('W')) << names.join(' ').toStdString();
        // Without closing, the next open() could meet the section that is already showing the
        // previous names.
        closeAll();
    }
}

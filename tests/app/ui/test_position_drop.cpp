// Dropping position rows in the real main window: reordering inside a file section's list,
// copying and moving onto another directory section window, and what is refused.
#include "sections/SectionFixture.h"

#include "app/Dossier.h"
#include "app/ui/MDIProjWnd.h"
#include "app/ui/Mainfrm.h"
#include "platform/MessageService.h"
#include "Winword/Wwprjdc.h"
#include "Winword/Wwprjvw.h"
#include "sections/Dirprjdc.h"
#include "sections/Dirprjvw.h"
#include "sections/Flprjdc.h"
#include "sections/Flprjvw.h"
#include "sections/PosDrop.h"
#include "sections/ui/PosDropTarget.h"
#include "sections/ui/PosList.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMdiArea>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

namespace {

// Plays drags of position rows and files against real section windows and compares the answer
// given during the drag with what the drop leaves behind. The fixture registers a document
// template per section type, opens sections in a temporary home and selects rows. A payload then
// comes from the list itself, from a hand-made record or from file URLs. dragAndDrop() sends it to
// the section window, not to the list, as enter, move and drop. Results are read from the
// document's record chain, the view's rows and the files on disk.
constexpr int kFileType = 1;
constexpr int kDirType = 32;
constexpr int kOtherDirType = 4;

// A file section whose positions come from memory, so the reordering tests need no files on disk.
// The chain order is then the sole thing a drop can change.
class OrderDoc : public fixture::PositionDoc<CFileProjDoc> {
public:
    OrderDoc() : PositionDoc("projekt.ini") { m_nTypeMask = kFileType; }
    void ReadPositions() override
    {
        // The four letters come first, so row n holds the letter 'A' + n whatever extraRows()
        // says. With two extra rows the list reads A, B, C, D, X0, X1.
        QStringList all{"A", "B", "C", "D"};
        for (int i = 0; i < extraRows(); ++i) all.append(QString("X%1").arg(i));
        for (const QString& name : all) AppendNamed(name);
    }
    // Shared by all OrderDoc objects, because the template's factory creates them without
    // arguments. It has to be set before open(), which is when the rows are read; SetUp puts it
    // back to 0 so that one test's long list does not reach the next.
    static int& extraRows()
    {
        static int rows = 0;
        return rows;
    }
    bool IsPositionFree(CProjPos*) override { return true; }
};

// The type is a parameter, so one class stands for two section types. Both pass the same "ext" to
// the base class and differ in the type mask alone, which makes the type the reason when a drop
// between them is refused.
class FolderDoc : public CDirProjDoc {
public:
    explicit FolderDoc(int type) : CDirProjDoc("ext") { m_nTypeMask = type; }
};

// Follows m_pNext from the first record and so tells the document's own order, independent of what
// the view shows. An empty document gives an empty list.
QStringList names(const CLinProjDoc* doc)
{
    QStringList list;
    for (CProjPos* p = doc->m_pFirstPos; p; p = p->m_pNext) list.append(p->m_szName);
    return list;
}

class PositionDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        suite::setSuiteRootOverride(home.path());
        auto owned = std::make_unique<CMainFrame>(app);
        frame = owned.get();
        // The application owns the frame from here on. The raw pointer is taken beforehand because
        // owned is empty after the move.
        app.attachMainFrame(std::move(owned));
        addTemplate(kFileType, [] { return std::unique_ptr<CProjDoc>(new OrderDoc); },
                    [](CProjDoc& d) { return new CFileProjView(static_cast<CFileProjDoc*>(&d)); });
        // The inner lambda captures type by value: the factory runs when a section is opened, long
        // after the loop variable is gone.
        for (int type : {kDirType, kOtherDirType})
            addTemplate(type, [type] { return std::unique_ptr<CProjDoc>(new FolderDoc(type)); },
                        [](CProjDoc& d) { return new CDirProjView(static_cast<CDirProjDoc*>(&d)); });
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        messages = &platform::installScriptedMessages();
        OrderDoc::extraRows() = 0;
    }
    void TearDown() override
    {
        // The windows close while the temporary home is still in force, and settle() carries out
        // their deferred deletion before the override is lifted.
        frame->mdiArea()->closeAllSubWindows();
        settle();
        suite::setSuiteRootOverride(QString());
    }
    // Adding 300 to the type keeps the resource ids apart: types 1, 4 and 32 become 301, 304 and
    // 332. A test may call this for a further type before it opens such a section.
    void addTemplate(int type, CProjDocTemplate::DocumentFactory docs, CProjDocTemplate::ViewFactory views)
    {
        CRegisteredTemplate entry;
        entry.resourceId = 300 + type;
        entry.sectionType = type;
        entry.impl = std::make_unique<CProjDocTemplate>(300 + type, type, std::move(docs), std::move(views));
        app.docManager().AddDocTemplate(std::move(entry));
    }
    // Deferred deletes are sent explicitly because processEvents() does not deliver them when no
    // event loop is running. Several rounds are needed since deleting one object can post events
    // or deletions for others.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Answers null if the section does not open or is not a list section. The folder is made
    // first, and a window that did open gets a fixed size, so the points computed by overRow() do
    // not depend on how the MDI area placed it.
    CLinProjDoc* open(int type, const QString& relative)
    {
        const QString folder = home.path() + '/' + relative;
        QDir().mkpath(folder);
        auto* doc =
            qobject_cast<CLinProjDoc*>(qobject_cast<CProjDoc*>(app.OpenProjectSection(type, folder, relative, "Bau")));
        if (doc) {
            CMDIProjWnd* wnd = windowOf(doc);
            wnd->showNormal();
            wnd->resize(600, 400);
            settle();
        }
        return doc;
    }
    static CMDIProjWnd* windowOf(CLinProjDoc* doc)
    {
        return dynamic_cast<CMDIProjWnd*>(doc->GetFirstView()->GetParentFrame());
    }
    // Rows are added one by one to an emptied selection. clearSelection() leaves the current index
    // alone, so the focus may still be on a row that is no longer selected.
    static void select(CLinProjDoc* doc, const QList<int>& rows)
    {
        QItemSelectionModel* selection = doc->GetFirstView()->selectionModel();
        selection->clearSelection();
        for (int row : rows) selection->select(selection->model()->index(row, 0), QItemSelectionModel::Select);
    }
    // A point of the window over row (below the last row for -1).
    static QPoint overRow(CMDIProjWnd* wnd, int row)
    {
        auto* list = wnd->findChild<CPosList*>();
        // For -1 the point is 5 pixels above the viewport's lower edge. That lies below the last
        // row as long as the rows do not fill the list, which holds for the short lists used with
        // it.
        const QPoint inList = row >= 0 ? QPoint(20, list->visualRect(list->model()->index(row, 0)).center().y())
                                       : QPoint(20, list->viewport()->height() - 5);
        return list->viewport()->mapTo(wnd, inList);
    }
    // What the list itself puts on a drag of its selected rows.
    static std::unique_ptr<QMimeData> dragOf(CLinProjDoc* doc)
    {
        return std::unique_ptr<QMimeData>(windowOf(doc)->findChild<CPosList*>()->DragData());
    }
    // Encodes the record by hand because DragData() takes no process id. The view and folder are
    // those of the real document.
    static std::unique_ptr<QMimeData> dragOf(CLinProjDoc* doc, qint64 pid)
    {
        sections::CDragRecord record;
        record.processId = pid;
        record.view = quintptr(doc->GetFirstView());
        record.folder = doc->m_szSectionDir;
        auto data = std::make_unique<QMimeData>();
        data->setData(sections::kPositionDragMimeType, sections::EncodeDragRecord(record));
        return data;
    }
    // Moves over target at pos and drops there; answers the action of the last move.
    static Qt::DropAction dragAndDrop(QWidget* target, const QPoint& pos, const QMimeData* data,
                                      Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        // Both actions are offered, so the choice between copying and moving is left to the target
        // and the keys held.
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, keys);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(pos, actions, data, Qt::LeftButton, keys);
        QApplication::sendEvent(target, &move);
        // A refused move event can still carry a proposed action, so acceptance is checked first
        // and a refusal is reported as IgnoreAction.
        const Qt::DropAction over = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
        // The drop is sent even after a refused move, which a real drag would not do. A test that
        // expects IgnoreAction thereby also checks that the drop handler itself changes nothing.
        QDropEvent drop(QPointF(pos), actions, data, Qt::LeftButton, keys);
        QApplication::sendEvent(target, &drop);
        settle();
        return over;
    }

    // Declared before app, so the folder is removed after the application object has been
    // destroyed.
    QTemporaryDir home;
    CDossierApp app;
    CMainFrame* frame = nullptr;
    platform::ScriptedMessages* messages = nullptr;
};

TEST_F(PositionDrop, RowsDroppedInsideTheirListMoveBeforeTheRowUnderTheCursor)
{
    struct Case {
        QList<int> selected;
        int dropRow;
        QStringList order;
        Qt::DropAction over;
    };
    // Expected orders assume A B C D at the start. In the third case A and C are dropped on D:
    // without them B and D are left, and they go in before D, giving B A C D. Row -1 means below
    // the last row, so the moved rows end up last.
    const QList<Case> cases = {
        {{1, 3}, 0, {"B", "D", "A", "C"}, Qt::MoveAction},
        {{0, 1}, -1, {"C", "D", "A", "B"}, Qt::MoveAction},
        {{0, 2}, 3, {"B", "A", "C", "D"}, Qt::MoveAction},
        {{1, 2}, 2, {"A", "B", "C", "D"}, Qt::IgnoreAction},   // onto a selected row: nothing
    };
    CLinProjDoc* doc = open(kFileType, "Statik");
    ASSERT_TRUE(doc);
    CMDIProjWnd* wnd = windowOf(doc);
    auto* view = static_cast<CProjView*>(doc->GetFirstView());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropRow);
        select(doc, c.selected);
        const QPoint at = overRow(wnd, c.dropRow);
        // The payload is built after select(), since it describes the rows selected at that
        // moment.
        auto data = dragOf(doc);
        EXPECT_EQ(dragAndDrop(wnd, at, data.get()), c.over);
        EXPECT_EQ(names(doc), c.order);
        // The rows show the new order; the moved ones stay selected, the last one has the focus.
        QStringList selectedNames;
        for (int row : view->SelectedRows()) selectedNames.append(view->model()->RecordAt(row)->m_szName);
        QStringList expected;
        // Translates the selected row numbers into names by the starting order: rows 1 and 3 are B
        // and D. The selection has to follow these records to their new rows.
        for (int row : c.selected) expected.append(QString(QChar('A' + row)));
        EXPECT_EQ(selectedNames, expected);
        if (c.over == Qt::MoveAction) {
            EXPECT_EQ(view->model()->RecordAt(view->FocusedRow())->m_szName, expected.last());
            EXPECT_TRUE(doc->IsModified());
        }
        // Back to A B C D for the next case.
        static_cast<CFileProjDoc*>(doc)->SortPositions(CFileProjDoc::SortByName, false);
    }
}

TEST_F(PositionDrop, ADragNearTheListsEdgeScrollsItTowardsTheCursor)
{
    // Gives 304 rows, far more than fit into a window 400 pixels high, so the list has something
    // to scroll. It must come before open().
    OrderDoc::extraRows() = 300;
    CLinProjDoc* doc = open(kFileType, "Statik");
    CMDIProjWnd* wnd = windowOf(doc);
    auto* list = wnd->findChild<CPosList*>();
    select(doc, {0});
    auto data = dragOf(doc);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const QPoint nearBottom = list->mapTo(wnd, QPoint(list->width() / 2, list->height() - 3));
    QDragEnterEvent enter(nearBottom, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wnd, &enter);
    // The enter event alone already scrolls one step. Its position is the mark for what follows:
    // the immediate second event must not pass it, and the later one near the top must fall below
    // it.
    const int first = bar->value();
    EXPECT_GT(first, 0);
    QDragMoveEvent move(nearBottom, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wnd, &move);   // within the scroll delay: no further step
    EXPECT_EQ(bar->value(), first);
    // Waits a little longer than the scroll delay; a move sent sooner would be ignored like the
    // one before it.
    QTest::qWait(CPosDropTarget::kScrollDelayMs + 20);
    const QPoint nearTop = list->mapTo(wnd, QPoint(list->width() / 2, 3));
    QDragMoveEvent up(nearTop, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wnd, &up);
    EXPECT_LT(bar->value(), first);
}

TEST_F(PositionDrop, ADragOfAnotherProcessIsRefused)
{
    CLinProjDoc* doc = open(kFileType, "Statik");
    select(doc, {3});
    // One more than the own id is certain to differ from it. Had the drag been accepted, D dropped
    // on A would have given D A B C.
    auto data = dragOf(doc, QCoreApplication::applicationPid() + 1);
    EXPECT_EQ(dragAndDrop(windowOf(doc), overRow(windowOf(doc), 0), data.get()), Qt::IgnoreAction);
    EXPECT_EQ(names(doc), (QStringList{"A", "B", "C", "D"}));
}

TEST_F(PositionDrop, RowsDroppedOnAWindowOfTheSameTypeAreCopiedOrMovedWithShift)
{
    struct Case {
        const char* what;
        int targetType;
        Qt::KeyboardModifiers keys;
        Qt::DropAction over;
        bool copied;
        bool sourceKept;
    };
    const QList<Case> cases = {
        {"copy", kDirType, Qt::NoModifier, Qt::CopyAction, true, true},
        {"move", kDirType, Qt::ShiftModifier, Qt::MoveAction, true, false},
        {"another type", kOtherDirType, Qt::NoModifier, Qt::IgnoreAction, false, true},
    };
    // Numbers a fresh pair of folders per case, from1 and to1, then from2 and to2, so files copied
    // or moved in one case cannot satisfy or spoil the checks of the next.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const QString from = home.path() + QString("/from%1").arg(n);
        const QString to = home.path() + QString("/to%1").arg(n);
        testsupport::writeAll(from + "/P1.ext", "p1");
        // A file of the same base name that has to travel with P1.ext, although only P1 appears as
        // a position. P2 is not selected and must stay in the source in all three cases.
        testsupport::writeAll(from + "/P1.dat", "companion");
        testsupport::writeAll(from + "/P2.ext", "p2");
        CLinProjDoc* target = open(c.targetType, QString("to%1").arg(n));
        CLinProjDoc* source = open(kDirType, QString("from%1").arg(n));
        ASSERT_TRUE(source && target);
        select(source, {0});
        auto data = dragOf(source);
        EXPECT_EQ(dragAndDrop(windowOf(target), overRow(windowOf(target), -1), data.get(), c.keys), c.over);
        EXPECT_EQ(QFile::exists(to + "/P1.ext"), c.copied);
        EXPECT_EQ(QFile::exists(to + "/P1.dat"), c.copied);
        EXPECT_EQ(names(target), c.copied ? QStringList{"P1"} : QStringList{});
        EXPECT_EQ(QFile::exists(from + "/P1.ext"), c.sourceKept);
        EXPECT_EQ(names(source), c.sourceKept ? (QStringList{"P1", "P2"}) : QStringList{"P2"});
        // Holds for the refused type as well: the refusal shows in the drag's action and brings up
        // no message.
        EXPECT_TRUE(messages->shown.isEmpty());
    }
}

TEST_F(PositionDrop, FilesOfTheFileManagerAreCopiedIntoASectionThatTakesFiles)
{
    constexpr int kDocumentsType = 1024;
    addTemplate(kDocumentsType, [] { return std::unique_ptr<CProjDoc>(new CWordProjDoc); },
                [](CProjDoc& d) { return new CWordProjView(static_cast<CWordProjDoc*>(&d)); });
    QTemporaryDir outside;
    const QString file = outside.path() + "/Plan.odt";
    ASSERT_TRUE(testsupport::writeAll(file, "plan"));
    QMimeData data;
    // The payload holds URLs and no position record, as a drag from a file manager does. The same
    // data object serves both sections, so the different answers come from the targets.
    data.setUrls({QUrl::fromLocalFile(file)});

    // A section that takes no files refuses the drag.
    CLinProjDoc* other = open(kDirType, "Andere");
    EXPECT_EQ(dragAndDrop(windowOf(other), overRow(windowOf(other), -1), &data), Qt::IgnoreAction);
    EXPECT_FALSE(QFile::exists(other->m_szSectionDir + "/Plan.odt"));

    CLinProjDoc* docs = open(kDocumentsType, "Dokumente");
    EXPECT_EQ(dragAndDrop(windowOf(docs), overRow(windowOf(docs), -1), &data), Qt::CopyAction);
    settle();
    EXPECT_EQ(testsupport::readAll(docs->m_szSectionDir + "/Plan.odt"), "plan");
    // The position's name keeps the extension here, unlike in the directory sections above, where
    // P1.ext is listed as P1.
    EXPECT_EQ(names(docs), QStringList{"Plan.odt"});
}

} // namespace


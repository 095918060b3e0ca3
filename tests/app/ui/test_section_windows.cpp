// Section windows in the real main window: opening, the menus and the tool bar following the
// command route, input offered to the section document first, notifications and closing.
#include "sections/SectionFixture.h"

#include "app/Dossier.h"
#include "app/ui/MDIProjWnd.h"
#include "app/ui/Mainfrm.h"
#include "platform/MessageService.h"
#include "sections/CommandTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QStatusBar>
#include <QToolBar>

using namespace fixture;

namespace {

// Drives the real main window with section documents that record what reaches them, and compares
// those records with the state of menus, actions and sub-windows. The fixture registers one
// template per section type, and open() goes through the application's OpenProjectSection(), so
// the tests cover the way from a folder and a type to a window with a list. The documents answer
// commands, keys and menu items themselves or pass them on, which makes the order of the route
// visible. Closed or replaced windows are deleted later, so settle() has to run before windows are
// counted.
constexpr int kRefresh = 32817;

// A section document that takes the refresh command before the route, answers the letter X
// itself and notes the menu items offered to it.
class WindowDoc : public TestDoc {
public:
    int OnFrameCommand(int id) override
    {
        // Returning 0 leaves the command to the next receiver, 1 claims it. Only the refresh id is
        // claimed, so the other commands still take the normal route.
        if (id != kRefresh) return 0;
        ++refreshes;
        return 1;
    }
    int PreTranslateFrameMessage(QObject*, QEvent* event) override
    {
        // The event's type is checked before the cast, because static_cast does not check at run
        // time that this really is a key event.
        if (event->type() != QEvent::KeyPress) return 0;
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_X) return 0;
        ++keysTaken;
        return 1;
    }
    int OnInitMenuItem(QObject*, int id) override
    {
        // The id is noted but not claimed, so recording does not change whether the route enables
        // the item.
        offered.append(id);
        return 0;
    }
    int refreshes = 0;
    int keysTaken = 0;
    QList<int> offered;
};

class SectionWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        suite::setSuiteRootOverride(home.path());
        // The raw pointer is taken before the move, which leaves the unique_ptr empty. The
        // application receives the ownership, and frame is only a borrowed pointer.
        auto owned = std::make_unique<CMainFrame>(app);
        frame = owned.get();
        app.attachMainFrame(std::move(owned));
        // Each pair is a resource id and the section type registered for it; the type is what the
        // tests pass to open(), for example 1 for resource 109.
        for (auto [resource, type] : {std::pair{82, 0x8000}, std::pair{4, 4}, std::pair{109, 1}}) {
            CRegisteredTemplate entry;
            entry.resourceId = resource;
            entry.sectionType = type;
            // The factory builds a new document with its own A, B and C for each call, so removing
            // a name from one section cannot change another.
            entry.impl = std::make_unique<CProjDocTemplate>(resource, type, [] {
                auto doc = std::make_unique<WindowDoc>();
                doc->disk = {"A", "B", "C"};
                return std::unique_ptr<CProjDoc>(std::move(doc));
            });
            app.docManager().AddDocTemplate(std::move(entry));
        }
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        messages = &platform::installScriptedMessages();
    }
    void TearDown() override
    {
        frame->mdiArea()->closeAllSubWindows();
        // The windows are deleted here, while the application and the temporary folder still
        // exist; the fixture's members are destroyed only after TearDown().
        settle();
        suite::setSuiteRootOverride(QString());
    }
    static void settle()
    {
        // Processing events does not by itself deliver deletions posted with deleteLater() here,
        // so they are sent explicitly. The last call handles what the deletions posted in turn.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    WindowDoc* open(int type, const QString& relative)
    {
        const QString folder = home.path() + '/' + relative;
        QDir().mkpath(folder);
        // A failed opening gives nullptr through both casts, which the tests check for. The
        // unchecked downcast holds because the templates registered in SetUp() create nothing but
        // WindowDoc.
        return static_cast<WindowDoc*>(qobject_cast<CProjDoc*>(app.OpenProjectSection(type, folder, "Brücke", "Bau")));
    }
    QList<CMDIProjWnd*> windows() const
    {
        QList<CMDIProjWnd*> list;
        // Sub-windows come in the order of their creation, so front() is the oldest section
        // window, not the active one.
        for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
            if (auto* p = qobject_cast<CMDIProjWnd*>(w)) list.append(p);
        return list;
    }
    // Looked up afresh on each call, since the menu at a position changes when a section window
    // opens or the last one closes.
    QMenu* popup(int index) const { return frame->menuBar()->actions().value(index)->menu(); }

    // Declared before the application, so it is destroyed after it and the folder outlives the
    // objects working in it.
    QTemporaryDir home;
    CDossierApp app;
    CMainFrame* frame = nullptr;
    platform::ScriptedMessages* messages = nullptr;
};

} // namespace

TEST_F(SectionWindowTest, ASectionOpensInAWindowOfTheMdiAreaWithTheSectionMenu)
{
    // Both first menus carry the same word; the place of the ampersand tells the main window's own
    // menu from the section's.
    EXPECT_EQ(popup(0)->title(), QString::fromUtf8("&Проект"));
    WindowDoc* doc = open(1, "Brücke/Statik");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(windows().size(), 1);
    CMDIProjWnd* window = windows().front();
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), window);
    EXPECT_EQ(window->property(CMDIProjWnd::kFrameProperty).toInt(), 1);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Brücke (Bau)"));
    EXPECT_EQ(window->listView()->model()->rowCount(), 3);
    EXPECT_EQ(window->GetActiveDocument(), doc);
    EXPECT_EQ(popup(0)->title(), QString::fromUtf8("П&роект"));

    // Selecting in the window's list is the document's selection.
    window->listView()->selectionModel()->select(window->listView()->model()->index(2, 0), QItemSelectionModel::Select);
    ASSERT_EQ(doc->GetSelectedPositions().size(), 1);
    EXPECT_EQ(doc->GetSelectedPositions().front()->m_szName, "C");
}

TEST_F(SectionWindowTest, MenusAndToolBarAreEnabledByTheRoute_TheDocumentSeesEachItem)
{
    frame->UpdateMenu(popup(0));
    // Without a section window the main window's and the application's commands are handled.
    EXPECT_TRUE(frame->commandAction(cmd::NewProject)->isEnabled());
    EXPECT_FALSE(frame->commandAction(cmd::ProjectInfo)->isEnabled());   // no current project yet
    EXPECT_TRUE(frame->commandAction(cmd::AppExit)->isEnabled());

    WindowDoc* doc = open(1, "Brücke/Statik");
    ASSERT_NE(doc, nullptr);
    QMenu* project = popup(0);
    // Emitting the signal runs the update that precedes showing a menu without a popup appearing
    // on the screen.
    emit project->aboutToShow();
    EXPECT_TRUE(frame->commandAction(cmd::BaseData)->isEnabled());
    EXPECT_TRUE(frame->commandAction(cmd::NewProject)->isEnabled());
    EXPECT_TRUE(frame->commandAction(cmd::OpenProject)->isEnabled());
    EXPECT_TRUE(frame->commandAction(cmd::SaveArchive)->isEnabled());
    EXPECT_TRUE(doc->offered.contains(cmd::BaseData));
    EXPECT_TRUE(doc->offered.contains(cmd::OpenProject));
    EXPECT_FALSE(doc->offered.contains(0));

    frame->UpdateToolBar();
    EXPECT_FALSE(frame->commandAction(cmd::CopyPositions)->isEnabled());   // nobody handles it yet
    EXPECT_TRUE(frame->commandAction(cmd::SaveArchive)->isEnabled());
}

TEST_F(SectionWindowTest, TheActiveDocumentGetsCommandsAndInputFirst)
{
    WindowDoc* doc = open(1, "Brücke/Statik");
    ASSERT_NE(doc, nullptr);
    // The item is disabled (nobody in the route handles it), its key still reaches the document.
    frame->UpdateToolBar();
    frame->acceleratorAction(kRefresh)->trigger();
    EXPECT_EQ(doc->refreshes, 1);
    QTest::keyClick(frame, Qt::Key_F5);
    // A simulated key reaches a shortcut only in the active window, which some platforms do not
    // grant. The count is then still 1 from the trigger above, otherwise 2.
    EXPECT_EQ(doc->refreshes, frame->isActiveWindow() ? 2 : 1);

    QListView* list = windows().front()->listView();
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Both events go straight to the list, whatever has the focus. X passes both checks in the
    // document and is counted; Down fails the second check, so the count stays 1.
    QApplication::sendEvent(list, &x);
    QApplication::sendEvent(list, &down);
    EXPECT_EQ(doc->keysTaken, 1);
}

TEST_F(SectionWindowTest, NotificationsReachTheWindowOfTheirFolder)
{
    WindowDoc* statik = open(1, "Brücke/Statik");
    WindowDoc* fem = open(4, "Brücke/FEM");
    ASSERT_NE(statik, nullptr);
    ASSERT_NE(fem, nullptr);
    frame->UpdateToolBar();
    EXPECT_FALSE(frame->modifiedPane()->isEnabled());
    EXPECT_EQ(app.OnDossierNotify(30, home.path() + "/Brücke/Statik", "B"), 1);
    EXPECT_EQ(statik->names(), (QStringList{"A", "C"}));
    EXPECT_EQ(windows().front()->listView()->model()->rowCount(), 2);
    frame->UpdateToolBar();
    EXPECT_FALSE(frame->modifiedPane()->isEnabled());   // the FEM window is the active one
    frame->mdiArea()->setActiveSubWindow(windows().front());
    frame->UpdateToolBar();
    EXPECT_TRUE(frame->modifiedPane()->isEnabled());
    EXPECT_EQ(fem->names(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(app.OnDossierNotify(30, home.path() + "/Brücke/Dokumente", "A"), 0);

    // As the channel delivers it: the code's high half is not the code.
    const platform::IpcRequest request{platform::IpcKind::Notify, 0x70000 | 30, home.path() + "/Brücke/FEM/", "A"};
    // 0x70000 | 30 is 0x7001E, whose low 16 bits are 30 again. The folder also ends in a slash
    // here and must still match the window opened without one; A leaves the list, B and C remain.
    EXPECT_EQ(app.OnChannelRequest(request), 1);
    EXPECT_EQ(fem->names(), (QStringList{"B", "C"}));

    EXPECT_EQ(app.OnDossierNotify(10, home.path() + "/Brücke/FEM", QString()), 1);
    // The FEM window's deletion is deferred, so the count would be premature without this; fem
    // must not be used afterwards.
    settle();
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows().front()->GetActiveDocument(), statik);
}

TEST_F(SectionWindowTest, CloseAllWindowsAndReopeningAsAnotherType)
{
    WindowDoc* statik = open(1, "Brücke/Statik");
    ASSERT_NE(statik, nullptr);
    // The second opening replaces the first window instead of adding one, so statik is not touched
    // after settle().
    ASSERT_NE(open(4, "Brücke/Statik"), nullptr);   // the same folder as another type
    settle();
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows().front()->GetActiveDocument()->GetSectionType(), 4);

    ASSERT_NE(open(0x8000, "Brücke"), nullptr);
    ASSERT_EQ(windows().size(), 2);
    frame->commandAction(cmd::CloseAllWindows)->trigger();
    settle();
    EXPECT_TRUE(windows().isEmpty());
    // The main window's own first menu is back once the last section window has gone.
    EXPECT_EQ(popup(0)->title(), QString::fromUtf8("&Проект"));
    EXPECT_EQ(frame->statusBar()->currentMessage(), QString::fromUtf8("Чтобы вызвать помощь. нужно нажать F1."));
}

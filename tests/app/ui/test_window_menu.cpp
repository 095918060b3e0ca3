// The section windows in the main window's work area as a desktop user meets them: where they
// open, the window menu, the keys that go from window to window, and the title, icon and status
// text that follow the window in front.
#include "sections/ViewDemo.h"

#include "app/Dossier.h"
#include "app/ui/MDIProjWnd.h"
#include "app/ui/Mainfrm.h"
#include "platform/MessageService.h"
#include "sections/CommandTable.h"
#include "sections/Mainprdoc.h"
#include "sections/ui/PosList.h"
#include "sections/ui/ProjViewForm.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/settings/IniFile.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tests section windows through the real frame with working views: their placement in the work
// area, the window menu, the keys between windows, and the title and status text. The fixture
// first creates a suite home and two projects on disk, because folderOf() asks the project
// services for the folder that open() hands to the application. The lists are filled from
// demo::nextRecords(), shared state that has to be set before the section it is meant for is
// opened. open() and press() settle pending events before they return, so geometry and the current
// window can be read straight away.
const QString kProject = QString::fromUtf8("Brücke");

class WindowMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The order matters: the root is redirected, the home is created there, and only then is
        // the profile located, so that the lookup runs against the temporary folder.
        suite::setSuiteRootOverride(home.path() + "/suite");
        ASSERT_TRUE(suite::makeSuiteHome(home.path() + "/suite"));
        app.LocateProfile(false);
        group = home.path() + "/Gruppe";
        QDir().mkpath(group);
        for (const QString& name : {kProject, QString("Steg")}) {
            QvProjectRecord record;
            record.name = name;
            // Both sections are in the mask, since the tests open calculation and FEM windows for
            // these projects.
            record.sectionMask = QvTypeCalc | QvTypeFem;
            QString error;
            ASSERT_TRUE(qvproj_CreateProject(group, record, error)) << error.toStdString();
        }
        auto owned = std::make_unique<CMainFrame>(app);
        frame = owned.get();
        app.attachMainFrame(std::move(owned));
        // The type is stored in the entry and also given to the demo template; both must be the
        // same number, as in the calls below.
        const auto add = [this](int resource, int type, std::unique_ptr<CSectionTemplate> impl) {
            CRegisteredTemplate entry;
            entry.resourceId = resource;
            entry.sectionType = type;
            entry.impl = std::move(impl);
            app.docManager().AddDocTemplate(std::move(entry));
        };
        add(82, 0x8000, makeMainProjDocTemplate());
        add(4, 4, demo::makeTemplate(4, 4));
        add(109, 1, demo::makeTemplate(109, 1));
        // The main window's size of a first start before the work area was fitted to the screen.
        frame->resize(900, 600);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        platform::installScriptedMessages();
        // Sixty records are more than a window of this height shows at once, so the list has to
        // scroll to reach row 59.
        demo::nextRecords() = demo::generated(60);
    }
    void TearDown() override
    {
        frame->mdiArea()->closeAllSubWindows();
        settle();
        suite::setSuiteRootOverride(QString());
        app.m_bNewWindow = false;
    }
    static void settle()
    {
        // Delivering a deletion can post further layout or activation events, and these can lead
        // to more deletions; repeated rounds let such chains run out.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QString folderOf(const QString& project, quint32 type) const
    {
        QString folder;
        // The services write the path into folder. mkpath() also succeeds when the directory is
        // already there, so the same section can be asked for repeatedly.
        qvproj_GetProjectDir(group, project, type, folder);
        QDir().mkpath(folder);
        return folder;
    }
    CProjDoc* open(quint32 type, const QString& project = kProject)
    {
        // The cast gives nullptr when no document was opened. Opening may also replace an earlier
        // window, and settle() then deletes it, so document pointers from earlier calls may no
        // longer be valid.
        auto* doc = qobject_cast<CProjDoc*>(app.OpenProjectSection(int(type), folderOf(project, type), project, group));
        settle();
        return doc;
    }
    static CMDIProjWnd* windowOf(CProjDoc* doc)
    {
        // Accepts nullptr and passes it on, so windowOf(open(...)) needs a single check in the
        // test. A frame of another kind also gives nullptr.
        return doc ? dynamic_cast<CMDIProjWnd*>(doc->GetFirstView()->GetParentFrame()) : nullptr;
    }
    // Sub-windows are children of the viewport, so their geometry() uses the same origin and can
    // be compared with this rectangle directly. Scroll bars are outside it.
    QRect workArea() const { return QRect(QPoint(0, 0), frame->mdiArea()->viewport()->size()); }
    QMenu* windowsMenu() const
    {
        // Found by its text, not its position, because the menu bar changes with the active
        // section.
        for (QAction* a : frame->menuBar()->actions())
            if (a->menu() && a->text() == QString::fromUtf8("&Окна")) return a->menu();
        return nullptr;
    }
    static QStringList texts(QMenu* menu)
    {
        QStringList list;
        // Hidden entries are left out and separators become "-", so the result can be compared
        // with the menu as the user sees it.
        for (QAction* a : menu->actions())
            if (a->isVisible()) list.append(a->isSeparator() ? QString("-") : a->text());
        return list;
    }
    static void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, key, modifiers);
        settle();
    }

    QTemporaryDir home;
    QString group;
    CDossierApp app;
    CMainFrame* frame = nullptr;
};

} // namespace

TEST_F(WindowMenuTest, ASectionFromTheProjectPagesTabFitsTheWorkAreaAndEndShowsItsLastRow)
{
    CProjDoc* page = open(QvTypeProject);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(workArea().contains(windowOf(page)->geometry())) << "the page opens inside the work area";

    // The calculation section takes the page's place (the default "NewWindow" 0).
    auto* pageView = dynamic_cast<CProjView*>(page->GetFirstView());
    ASSERT_NE(pageView, nullptr);
    pageView->SwitchToSectionTab(1);
    settle();
    // The page has given up its place, so page and pageView are not used from here on; the window
    // is fetched again from the frame.
    ASSERT_EQ(frame->SectionWindows().size(), 1);
    CMDIProjWnd* window = frame->SectionWindows().front();
    ASSERT_EQ(window->GetActiveDocument()->GetSectionType(), int(QvTypeCalc));
    EXPECT_TRUE(workArea().contains(window->geometry()));

    CPosList* list = dynamic_cast<CProjViewForm*>(dynamic_cast<CProjView*>(window->GetActiveView())->ViewWnd())->list();
    list->setFocus();
    press(list, Qt::Key_End);
    // Sixty records give the rows 0 to 59.
    ASSERT_EQ(list->currentIndex().row(), 59);
    const QRect row = list->visualRect(list->currentIndex());
    EXPECT_TRUE(list->viewport()->rect().contains(row)) << "the list scrolled to its last row";
    // The row's rectangle is relative to the list's own viewport. It is mapped to the work area
    // because a list can scroll correctly while its window reaches beyond the visible part.
    const QRect shown(list->viewport()->mapTo(frame->mdiArea()->viewport(), row.topLeft()), row.size());
    EXPECT_TRUE(workArea().contains(shown)) << "and the row is inside the visible work area";
}

TEST_F(WindowMenuTest, AWindowThatFilledTheWorkAreaFollowsItWhenItShrinks)
{
    // The window manager's frame or the user makes the main window smaller after a window opened
    // filling the work area: its buttons and last rows stay inside.
    CMDIProjWnd* window = windowOf(open(QvTypeCalc));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(workArea().contains(window->geometry()));
    // From 900 by 600 this asks for 780 by 510. workArea() is computed again afterwards, so the
    // next check uses the smaller area.
    frame->resize(frame->size() - QSize(120, 90));
    settle();
    EXPECT_TRUE(workArea().contains(window->geometry()));
    // Without a lower bound, a window collapsed to almost nothing would pass the check above.
    EXPECT_GT(window->width(), workArea().width() / 2) << "it shrank with the area, not to nothing";
}

TEST_F(WindowMenuTest, AWindowThatWouldOpenOverAnotherMovesOnAndTheWorkAreaScrolls)
{
    CMDIProjWnd* first = windowOf(open(QvTypeCalc));
    CMDIProjWnd* second = windowOf(open(QvTypeCalc, "Steg"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->geometry().topLeft(), QPoint(0, 0));
    EXPECT_GT(second->geometry().left(), 0);
    // Equal left and top offsets mean that the second window moved along the diagonal from the
    // first one's corner.
    EXPECT_EQ(second->geometry().left(), second->geometry().top());
    EXPECT_TRUE(workArea().contains(second->geometry()));

    // A window placed where another one stands (a restored project's stored place) moves on too.
    const QRect stored(30, 40, 400, 300);
    first->SetFramePlacement(stored, 1);
    const QString steg = folderOf("Steg", QvTypeFem);
    // The four numbers are left, right, bottom and top of the stored rectangle: 30 + 400 = 430 and
    // 40 + 300 = 340. They must be in the file before the section opens, and they put the new
    // window exactly where the first one stands.
    ini_write_longs(steg + "/qvanwen.ini", "Radezozazuvuzi", "Fenstergroesse", {30, 430, 340, 40});
    CMDIProjWnd* third = windowOf(open(QvTypeFem, "Steg"));
    ASSERT_NE(third, nullptr);
    // Only the position gives way; the stored size of 400 by 300 is kept.
    EXPECT_NE(third->geometry().topLeft(), stored.topLeft());
    EXPECT_EQ(third->geometry().size(), stored.size());

    // Moved beyond the visible part, a window stays reachable.
    third->move(workArea().width() + 200, 10);
    settle();
    // The window's left edge lies 200 pixels beyond the right edge of the area, so it can be
    // reached only by scrolling.
    EXPECT_TRUE(frame->mdiArea()->horizontalScrollBar()->isVisible());
}

TEST_F(WindowMenuTest, TheWindowMenuListsTheWindowsArrangesThemAndGoesFromOneToTheNext)
{
    CProjDoc* bridge = open(QvTypeCalc);
    CProjDoc* footbridge = open(QvTypeCalc, "Steg");
    ASSERT_TRUE(bridge && footbridge);
    QMenu* menu = windowsMenu();
    ASSERT_NE(menu, nullptr);
    frame->UpdateMenu(menu);
    frame->UpdateMenu(menu);   // opened again: the list is not doubled
    const QString bridgeTitle = bridge->GetTitle(), stegTitle = footbridge->GetTitle();
    // The numbered entries follow the order of opening, not the order in front. The part after the
    // tab character is the shortcut shown at the right of the entry.
    EXPECT_EQ(texts(menu), (QStringList{QString::fromUtf8("&Каскадом"), QString::fromUtf8("&Мозаикой"), "-",
                                        QString::fromUtf8("&Следующее окно\tCtrl+Tab"),
                                        QString::fromUtf8("&Предыдущее окно\tCtrl+Shift+Tab"), "-",
                                        QString::fromUtf8("&Закрыть окно\tCtrl+F4"),
                                        QString::fromUtf8("Закрыть все окна"), "-", "&1 " + bridgeTitle,
                                        "&2 " + stegTitle}));
    QList<QAction*> listed;
    // isValid() is needed besides the comparison: an action without the property reads as 0
    // through toInt() and would otherwise be counted as a window entry.
    for (QAction* a : menu->actions())
        if (a->property("windowItem").toInt() >= 0 && a->property("windowItem").isValid()) listed.append(a);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_FALSE(listed[0]->isChecked());
    EXPECT_TRUE(listed[1]->isChecked()) << "the window in front is checked";

    listed[0]->trigger();
    settle();
    EXPECT_EQ(frame->currentSectionWindow(), windowOf(bridge));

    // Keys from window to window, whichever widget of the window has the focus.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
    // The key goes to the focused widget, or to the frame when the application has none. With two
    // windows, one step forward from the first reaches the second.
    press(focus, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(frame->currentSectionWindow(), windowOf(footbridge));
    // Looked up again, because the focus may have moved along with the window change.
    focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
    // Qt reports Tab with Shift held as Key_Backtab, so a plain Key_Tab would not stand for what
    // the keyboard sends.
    press(focus, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(frame->currentSectionWindow(), windowOf(bridge));

    // Tiled, the two windows lie side by side inside the work area; cascaded, one over the other.
    frame->OnCommandId(cmd::TileWindows);
    settle();
    // Copies of the rectangles, taken before cascading moves the windows again.
    const QRect a = windowOf(bridge)->geometry(), b = windowOf(footbridge)->geometry();
    EXPECT_FALSE(a.intersects(b));
    EXPECT_TRUE(workArea().contains(a) && workArea().contains(b));
    // Cascaded: the same size, one step apart, the window in front at the last step, all inside.
    CMDIProjWnd* front = frame->currentSectionWindow();
    // Derived from the window in front, so the checks below do not depend on which of the two it
    // is.
    CMDIProjWnd* behind = front == windowOf(bridge) ? windowOf(footbridge) : windowOf(bridge);
    frame->OnCommandId(cmd::CascadeWindows);
    settle();
    EXPECT_EQ(frame->currentSectionWindow(), front);
    EXPECT_EQ(front->size(), behind->size());
    EXPECT_GT(front->geometry().top(), behind->geometry().top());
    // The step is the same across and down, which keeps the title bar of the window behind
    // visible.
    EXPECT_EQ(front->geometry().left() - behind->geometry().left(), front->geometry().top() - behind->geometry().top());
    EXPECT_TRUE(workArea().contains(front->geometry()) && workArea().contains(behind->geometry()));

    focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
    press(focus, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(frame->SectionWindows().size(), 1) << "Ctrl+F4 closes the window in front";
}

TEST_F(WindowMenuTest, TitleIconAndStatusTextFollowTheWindowInFront)
{
    EXPECT_EQ(frame->windowTitle(), "DOSSIER");
    EXPECT_FALSE(frame->windowIcon().isNull());
    CProjDoc* bridge = open(QvTypeCalc);
    // Kept for exact comparison later, when this window comes to the front again.
    const QString bridgeStatus = frame->statusBar()->currentMessage();
    EXPECT_TRUE(bridgeStatus.startsWith(bridge->GetTitle())) << bridgeStatus.toStdString();
    EXPECT_EQ(frame->windowTitle(), bridge->GetTitle() + " - DOSSIER");
    EXPECT_FALSE(windowOf(bridge)->windowIcon().isNull());

    // Set after the first section was opened, so that one keeps its 60 records and only the next
    // gets 7. The differing counts tell the two status texts apart.
    demo::nextRecords() = demo::generated(7);
    CProjDoc* footbridge = open(QvTypeCalc, "Steg");
    EXPECT_EQ(frame->windowTitle(), footbridge->GetTitle() + " - DOSSIER");
    EXPECT_TRUE(frame->statusBar()->currentMessage().startsWith(footbridge->GetTitle()));
    // The spaces around the digit keep numbers such as 17 or 70 from matching.
    EXPECT_TRUE(frame->statusBar()->currentMessage().contains(" 7 "));

    // The window behind refreshes its list: the status bar keeps the text of the one in front.
    bridge->UpdateAllViews(nullptr);
    settle();
    EXPECT_TRUE(frame->statusBar()->currentMessage().startsWith(footbridge->GetTitle()));

    windowOf(bridge)->ActivateFrame();
    settle();
    // The whole text is compared, so the right title with the other list's count would not pass.
    EXPECT_EQ(frame->statusBar()->currentMessage(), bridgeStatus);
    // The pointer passes over the menu bar and leaves it: the text comes back, not an empty bar.
    frame->statusBar()->showMessage(QString::fromUtf8("Подсказка"));
    QStatusTipEvent left{QString()};
    // A status tip event without text is what Qt sends when the pointer leaves an entry. The hint
    // shown beforehand makes sure the old text is really restored and was not simply left
    // standing.
    QApplication::sendEvent(frame, &left);
    EXPECT_EQ(frame->statusBar()->currentMessage(), bridgeStatus);
    EXPECT_EQ(frame->windowTitle(), bridge->GetTitle() + " - DOSSIER");

    // The page shows no status text of its own: the idle prompt, not the last list's.
    open(QvTypeProject);
    // The expected text is read from the message table, so the test does not hold a copy of it.
    // bridge is not used any more, since the page may have taken its window's place.
    EXPECT_EQ(frame->statusBar()->currentMessage(), platform::messageText(57345));
    frame->mdiArea()->closeAllSubWindows();
    settle();
    EXPECT_EQ(frame->windowTitle(), "DOSSIER");
}

TEST_F(WindowMenuTest, TheCalculationSectionsProjectMenuOpensArchivesAndListsTheRecentProjects)
{
    // Added before the menu is updated, in the form of a project name followed by its group in
    // brackets.
    app.recentList().Add("Steg (" + group + ")");
    ASSERT_NE(open(QvTypeCalc), nullptr);
    // Read only after the section has opened, because the first menu is then the section's and not
    // the main window's.
    QMenu* project = frame->menuBar()->actions().value(0)->menu();
    ASSERT_NE(project, nullptr);
    frame->UpdateMenu(project);
    QStringList items;
    for (QAction* a : project->actions()) {
        if (!a->isVisible() || a->isSeparator()) continue;
        items.append(a->text());
        // Entries of a submenu are flattened, one level deep, into the menu's text, the entry's
        // text and its data, as in "&Архив > &Открыть... 32909".
        if (QMenu* sub = a->menu())
            for (QAction* s : sub->actions()) items.append(a->text() + " > " + s->text() + " " + s->data().toString());
    }
    EXPECT_TRUE(items.contains(QString::fromUtf8("&Архив > &Открыть... 32909"))) << items.join(" | ").toStdString();
    // A single ampersand in a menu text marks the access key, so one that belongs to the project's
    // name or path is doubled in the expected text.
    EXPECT_TRUE(items.contains("&1 " + app.recentList()[0].replace('&', "&&"))) << items.join(" | ").toStdString();
}

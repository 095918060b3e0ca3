// The main window: its background option and the place it stores.
#include "app/Dossier.h"
#include "app/ui/Mainfrm.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/settings/IniFile.h"
#include "suite/settings/SuiteHome.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include "sections/CommandTable.h"
#include "sections/Mainprdoc.h"
#include "suite/projects/ProjectServices.h"
#include <QMdiSubWindow>
#include <QTest>

namespace {
// Runs the application object with a real main window and checks its menus, bars, background
// option and what it stores in the profile on closing. SetUp locates the profile first, then has
// CreateMainFrame call a factory that hands the window to the application and leaves a plain
// pointer in frame, so frame is null until that call. The tests write options straight into the
// profile and read results back from it. The start-up test at the end uses a stub window instead,
// which records the cursor state.
struct MainFrameTest : ::testing::Test {
    CDossierApp app;
    CMainFrame* frame = nullptr;
    QString profile;

    void SetUp() override
    {
        ASSERT_TRUE(suite::makeSuiteHome(suite::defaultSuiteRoot()));
        app.LocateProfile(false);
        profile = app.profilePath();
        // The profile is a file that outlasts a test, and the background test writes this entry;
        // removing it makes the default apply again.
        ini_delete_entry(profile, "Optionen", "BMP");
        app.setFrameFactory([this](CDossierApp& owner) {
            auto made = std::make_unique<CMainFrame>(owner);
            frame = made.get();
            return made;
        });
        ASSERT_TRUE(app.CreateMainFrame());
    }
};
} // namespace

TEST_F(MainFrameTest, BackgroundOptionDefaultsOnAtCreationAndOffOnAConfigurationChange)
{
    EXPECT_NE(frame->mdiArea(), nullptr);
    EXPECT_TRUE(frame->showsBackgroundPicture());
    // The entry is still missing here, so the same absence counts as on at creation and as off
    // when the option is read again.
    app.OnConfigChange(202);
    EXPECT_FALSE(frame->showsBackgroundPicture());
    ini_write_long(profile, "Optionen", "BMP", 1);
    app.OnConfigChange(101);
    EXPECT_TRUE(frame->showsBackgroundPicture());
    ini_write_long(profile, "Optionen", "BMP", 0);
    // The profile now says 0, yet the picture stays: this code does not make the window read the
    // option again.
    app.OnConfigChange(203);   // help folder only
    EXPECT_TRUE(frame->showsBackgroundPicture());
}

TEST_F(MainFrameTest, StoresItsNormalPlaceAlsoWhenMaximised)
{
    // Given as 40, 30, 540, 430 and stored as first, third, fourth, second: 40, 540, 430, 30.
    // These must be the values set here and not the size of the maximised window.
    frame->setNormalRect({40, 30, 540, 430});
    frame->showWindow(app::ShowMaximized);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    frame->close();
    QList<long> numbers;
    long state = 0;
    // The read functions return 0 on success, so a missing entry stops the test before the values
    // are compared.
    ASSERT_EQ(ini_read_longs(profile, "Fenster", "FensterNormalPosition", numbers), 0);
    ASSERT_EQ(ini_read_long(profile, "Fenster", "FensterState", state), 0);
    EXPECT_EQ(numbers, (QList<long>{40, 540, 430, 30}));
    EXPECT_EQ(state, 3);
}

TEST_F(MainFrameTest, ToolBarShowsSixteenEntriesWithPicturesAndTheStatusBarFivePanes)
{
    const QList<QAction*> items = frame->toolBar()->actions();
    // actions() includes the separators, so they count towards the 16 and are skipped in the
    // picture check.
    ASSERT_EQ(items.size(), 16);
    for (QAction* item : items)
        if (!item->isSeparator()) {
            EXPECT_FALSE(item->icon().isNull()) << item->data().toInt();
        }
    QStringList panes;
    for (QLabel* pane : frame->statusPanes()) panes.append(pane->text());
    EXPECT_EQ(panes, (QStringList{"MOD", "CAP", "NUM", "SCRL"}));   // after the message pane
    frame->UpdateToolBar();
    EXPECT_FALSE(frame->modifiedPane()->isEnabled());   // no section window
}

TEST_F(MainFrameTest, TheProjectMenuListsTheRecentEntriesNumberedAndOpensThem)
{
    // The entry added last is listed first. The & in the name has to be doubled, or Qt would take
    // it as a shortcut mark: "R&D (G)" becomes "&2 R&&D (G)", where the single & marks the digit.
    app.recentList().Add("R&D (G)");
    app.recentList().Add("Zwei (G)");
    QMenu* project = frame->menuBar()->actions().value(0)->menu();
    ASSERT_NE(project, nullptr);
    frame->UpdateMenu(project);
    frame->UpdateMenu(project);   // opened again: the entries are not doubled
    QStringList recent;
    // The isValid check is needed because an action without the property converts to 0 and would
    // pass the >= 0 test.
    for (QAction* a : project->actions())
        if (a->property("recent").toInt() >= 0 && a->property("recent").isValid() && !a->isSeparator())
            recent.append(a->text());
    EXPECT_EQ(recent, (QStringList{"&1 Zwei (G)", "&2 R&&D (G)"}));
    EXPECT_TRUE(frame->commandAction(cmd::ProjectInfo)->isEnabled());
}

TEST_F(MainFrameTest, ClosingTheWindowStoresTheProjectWindowsActiveFirstAndClosesThem)
{
    CRegisteredTemplate entry;
    entry.resourceId = 82;
    entry.sectionType = 0x8000;
    entry.impl = makeMainProjDocTemplate();
    // The fixture registers no templates itself, so the one for project pages is added before the
    // first page is opened.
    app.docManager().AddDocTemplate(std::move(entry));
    const QString group = QString::fromUtf8(suite::defaultGroupName);
    QStringList folders;
    for (const char* name : {"Eins", "Zwei", "Drei"}) {
        QvProjectRecord record;
        record.name = name;
        QString error, folder;
        ASSERT_TRUE(qvproj_CreateProject(group, record, error)) << error.toStdString();
        qvproj_GetProjectDir(group, record.name, QvTypeProject, folder);
        ASSERT_NE(app.OpenProjectSection(QvTypeProject, folder, record.name, group), nullptr);
        folders.append(folder);
    }
    frame->show();
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 3);
    // The page of the first project comes forward again: it is stored first.
    ASSERT_NE(app.OpenProjectSection(QvTypeProject, folders[0], "Eins", group), nullptr);
    // Still three: opening a project that is already open brings its window forward and adds none.
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 3);
    EXPECT_EQ(frame->menuBar()->actions().value(0)->text(), QString::fromUtf8("П&роект"));   // the page's menu

    frame->close();
    // No event loop runs here to carry out the deferred deletions, so they are sent by hand before
    // the window list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList stored;
    // Asks for one entry more than the three expected, so a surplus fourth would show up in the
    // comparison. Missing numbers are skipped.
    for (int i = 1; i <= 4; ++i) {
        QString value;
        if (ini_read_string(profile, "Geoeffnete", QString::number(i), value) == 0) stored.append(value);
    }
    // The pages were opened as Eins, Zwei, Drei and then Eins again; the stored order is the
    // reverse of their last activation: Eins, Drei, Zwei.
    EXPECT_EQ(stored, (QStringList{"Eins (" + group + ")", "Drei (" + group + ")", "Zwei (" + group + ")"}));
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
}

namespace {
// A main window that notes whether a wait cursor is set when it is created and shown.
struct CursorWatchingFrame : CMainFrameHost {
    // Gets one entry per showWindow call, so comparing it with a single false also checks that the
    // window was shown exactly once.
    QList<bool> overridden;
    QSize screenSize() const override { return QSize(1024, 768); }
    void setNormalRect(const app::WinRect&) override {}
    void showWindow(int) override { overridden.append(QGuiApplication::overrideCursor() != nullptr); }
    void reloadBackgroundOption() override {}
    void activateWindow() override {}
    int CreateProjectDialog(QString&, QString&, quint32&) override { return 0; }
    QObject* windowObject() override { return nullptr; }
};
} // namespace

// Setting an override cursor loads the cursor theme, which before the first window is shown
// costs start-up time for nothing that could be seen.
TEST(StartupCursor, NoWaitCursorBeforeTheFirstWindowNorAfterAStartWithNothingToOpen)
{
    ASSERT_TRUE(suite::makeSuiteHome(suite::defaultSuiteRoot()));
    CDossierApp app;
    CursorWatchingFrame* frame = nullptr;
    // Starts as true so that the check fails if the factory is never called.
    bool overriddenAtCreation = true;
    app.setFrameFactory([&](CDossierApp&) {
        overriddenAtCreation = QGuiApplication::overrideCursor() != nullptr;
        auto made = std::make_unique<CursorWatchingFrame>();
        frame = made.get();
        return made;
    });
    ASSERT_EQ(app.InitInstance({}), CDossierApp::Start::Run);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(overriddenAtCreation);
    EXPECT_EQ(frame->overridden, QList<bool>{false});
    // Checked again after the start, since a wait cursor set later and not restored would leave no
    // trace in the two earlier records.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    app.ExitInstance();
}

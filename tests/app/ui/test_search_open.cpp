// "Найти..." in the real main window: the dialog lists the hits as the groups are read, and Enter
// opens the section of the chosen hit with its position selected.
#include "support/SuiteFixture.h"

#include "Vt_8/Vt8prjdc.h"
#include "Vt_8/Vt8prjvw.h"
#include "app/Dossier.h"
#include "app/ui/MDIProjWnd.h"
#include "app/ui/Mainfrm.h"
#include "platform/MessageService.h"
#include "sections/CommandTable.h"
#include "sections/Mainprdoc.h"
#include "sections/Prdoctmp.h"
#include "sections/ui/SearchDialog.h"
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"
#include "suite/settings/SuiteHome.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Runs the find command against a temporary suite home holding one group, one project and a few
// calculation positions. The dialog is modal, so find() arms a zero timer before calling the
// command; the timer fires inside the dialog's own event loop and hands the dialog to the test's
// function. That function types, waits for the hits and has to close the dialog, otherwise the
// command does not return. Afterwards the test looks at the MDI area to see which section was
// opened and what is selected in it.
class SearchOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        suite::setSuiteRootOverride(suite.root());
        auto owned = std::make_unique<CMainFrame>(app);
        frame = owned.get();
        app.attachMainFrame(std::move(owned));
        // Two section types are registered because a hit can lead to either: a position opens the
        // calculation section, a hit in the project's own fields opens the project page.
        CRegisteredTemplate entry;
        entry.resourceId = 109;
        entry.sectionType = QvTypeCalc;
        entry.impl = std::make_unique<CProjDocTemplate>(
            109, QvTypeCalc, [] { return std::unique_ptr<CProjDoc>(new CVT8ProjDoc); },
            [](CProjDoc& doc) -> CDocView* { return new CVT8ProjView(qobject_cast<CVT8ProjDoc*>(&doc)); });
        app.docManager().AddDocTemplate(std::move(entry));
        CRegisteredTemplate page;
        page.resourceId = 82;
        page.sectionType = QvTypeProject;
        page.impl = makeMainProjDocTemplate();
        app.docManager().AddDocTemplate(std::move(page));
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        platform::installScriptedMessages();
        suite.addGroup("Bau");
        suite.addProject("Bau", "Halle", QvTypeCalc, "Lagerhalle");
        // Three titles begin with "Balken" and the fourth, S1, does not. A search for "balk"
        // therefore has exactly three hits among four positions.
        for (const char* name : {"P1", "P2", "P3"})
            ASSERT_EQ(suite::createPosition("Bau", "Halle", name, QStringLiteral("Balken %1").arg(name), "VT"), AtlsrvDone);
        ASSERT_EQ(suite::createPosition("Bau", "Halle", "S1", "Stütze am Tor", "VT"), AtlsrvDone);
    }
    void TearDown() override
    {
        frame->mdiArea()->closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Takes the scripted messages out again, so they do not stay installed for tests that run
        // later.
        platform::setMessagePresenter(nullptr);
        suite::setSuiteRootOverride(QString());
    }

    // Runs the command with the dialog driven by `drive` once it is up.
    void find(const std::function<void(sections::ui::CSearchDialog&)>& drive)
    {
        // Tells whether the timer found a dialog at all. An ASSERT inside a lambda leaves just
        // that lambda, so find() needs its own check after the command returns.
        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<sections::ui::CSearchDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            driven = true;
            drive(*dialog);
        });
        app.OnFindItems();
        EXPECT_TRUE(driven);
    }

    // Both conditions are needed: hits arrive while groups are still being read, so the right
    // count during a search could still grow. Answers false after 20 seconds.
    static bool waitForResults(sections::ui::CSearchDialog& dialog, int count)
    {
        return QTest::qWaitFor([&] { return !dialog.searching() && dialog.resultCount() == count; }, 20000);
    }

    testsupport::SuiteFixture suite;
    CDossierApp app;
    CMainFrame* frame = nullptr;
};

} // namespace

TEST_F(SearchOpen, EnterOpensTheSectionWithThePositionSelected)
{
    find([&](sections::ui::CSearchDialog& dialog) {
        auto* text = dialog.findChild<QLineEdit*>("text");
        auto* results = dialog.findChild<QTreeView*>("results");
        QTest::keyClicks(text, "balk");   // the search starts after the pause in typing
        ASSERT_TRUE(waitForResults(dialog, 3));
        // Row 1 is the second hit; column 3 holds the position's name and column 5 its title.
        EXPECT_EQ(results->model()->index(1, 3).data().toString(), "P2");
        EXPECT_EQ(results->model()->index(1, 5).data().toString(), "Balken P2");
        results->setFocus();
        // One step down goes from the first hit to the second, so P2 is opened. Choosing a hit
        // other than the first shows that the selected row counts.
        QTest::keyClick(results, Qt::Key_Down);
        QTest::keyClick(results, Qt::Key_Return);
    });
    auto* window = dynamic_cast<CMDIProjWnd*>(frame->mdiArea()->activeSubWindow());
    ASSERT_NE(window, nullptr);
    auto* doc = qobject_cast<CLinProjDoc*>(window->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetSelectedPositions().size(), 1);
    EXPECT_EQ(doc->GetSelectedPositions().first()->m_szName, "P2");
    EXPECT_EQ(doc->GetFocusedPosition()->m_szName, "P2");

    // Enter in the field opens the first hit once its text was searched; a project's own field
    // opens the project itself
    find([&](sections::ui::CSearchDialog& dialog) {
        auto* text = dialog.findChild<QLineEdit*>("text");
        text->setText("lagerhalle");
        QTest::keyClick(text, Qt::Key_Return);   // searches now
        // The one hit is the project's title "Lagerhalle", found although the text was typed in
        // small letters.
        ASSERT_TRUE(waitForResults(dialog, 1));
        QTest::keyClick(text, Qt::Key_Return);   // opens
    });
    ASSERT_NE(frame->mdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(dynamic_cast<CMDIProjWnd*>(frame->mdiArea()->activeSubWindow())->GetActiveDocument()->GetSectionType(),
              int(QvTypeProject));
}

TEST_F(SearchOpen, TheCommandIsInTheProjectMenuWithItsKey)
{
    EXPECT_EQ(commandShortcut(cmd::FindItems), "Ctrl+Shift+F");
    bool found = false;
    for (const CMenuItemDef& item : menuLayout(kMainMenuResource)) found = found || item.id == cmd::FindItems;
    EXPECT_TRUE(found);
    // nothing typed: nothing searched, Escape closes
    find([&](sections::ui::CSearchDialog& dialog) {
        EXPECT_FALSE(dialog.searching());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // Closing the dialog without a search leaves the MDI area empty.
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 0);
}

TEST_F(SearchOpen, AWordFoundEverywhereListsTheFirstHitsAndSaysHowMany)
{
    // Exceeds the list's limit by 50, so the number of hits found and the number of rows shown
    // must differ.
    const int many = sections::ui::CSearchDialog::kMaxListed + 50;
    // Appends the records in a single change of the store instead of creating the positions one at
    // a time. Setting changed marks the list as altered, and the 0 returned by the function is the
    // result the assertion expects.
    ASSERT_EQ(suite::PositionStore(suite::calculationSectionFolder("Bau", "Halle")).modify([&](suite::PositionList& list, bool& changed) {
        for (int i = 0; i < many; ++i) list.append({QStringLiteral("M%1").arg(i), QStringLiteral("m%1.vt8").arg(i), "VT", 0, 0, {}, {}, {}, "Balken"});
        changed = true;
        return 0;
    }), 0);
    find([&](sections::ui::CSearchDialog& dialog) {
        auto* text = dialog.findChild<QLineEdit*>("text");
        text->setText("balken");
        QTest::keyClick(text, Qt::Key_Return);
        // The three positions P1 to P3 from SetUp also contain "Balken". With a limit of 500, for
        // example, 550 records are added, 553 hits counted in the status line and 500 rows listed.
        ASSERT_TRUE(waitForResults(dialog, many + 3));
        EXPECT_EQ(dialog.findChild<QTreeView*>("results")->model()->rowCount(), sections::ui::CSearchDialog::kMaxListed);
        EXPECT_TRUE(dialog.findChild<QLabel*>("status")->text().contains(QString::number(many + 3)));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
}

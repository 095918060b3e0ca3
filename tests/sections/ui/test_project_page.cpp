// The project page's form: its fields by control id and its tab strip with "Проект" selected.
#include "sections/Mainprdoc.h"
#include "sections/ui/MainProjPage.h"
#include "support/SuiteFixture.h"
#include "suite/projects/ProjectServices.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTabBar>
#include <gtest/gtest.h>

// Stores a project in a suite of its own, then builds document, view and page by hand, so the form
// is tested without a frame or a main window.
TEST(ProjectPage, ShowsTheFieldsAndSelectsTheProjectTab)
{
    testsupport::SuiteFixture suite;
    suite.addGroup("Bau");
    suite::ProjectInfo info;
    info.record.name = "P";
    info.record.title = "Halle";
    // These two sections and the project itself account for the three tabs expected below.
    info.record.sectionMask = QvTypeCalc | QvTypeWord;
    // The two lines of the first block come back in the description field joined by a line break.
    info.blocks = {{"a", "b"}, {}, {}};
    const QString folder = suite.addProject("Bau", info);

    CMainProjDoc doc;
    doc.m_szGroup = "Bau";
    doc.m_szProject = "P";
    doc.m_szSectionDir = folder;
    auto* view = new CMainProjView(&doc);
    view->OnInitialUpdate();
    CMainProjPage page(*view);
    page.resize(500, 400);
    page.show();
    // Lets the pending show and layout events run; the tab strip's height is checked below.
    QCoreApplication::processEvents();

    EXPECT_EQ(page.fieldText(CMainProjPage::IdTitle), "Halle");
    EXPECT_EQ(page.fieldText(CMainProjPage::IdFolder), folder);
    EXPECT_EQ(page.fieldText(CMainProjPage::IdDescription), "a\nb");
    EXPECT_EQ(page.fieldText(CMainProjPage::IdArchitect), "");
    auto* description = qobject_cast<QPlainTextEdit*>(page.control(CMainProjPage::IdDescription));
    // The cast gives null for another kind of control, and the next line would then dereference
    // it.
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(description->isReadOnly());
    ASSERT_EQ(page.tabBar()->count(), 3);
    EXPECT_EQ(page.tabBar()->tabText(0), QString::fromUtf8("Проект"));
    EXPECT_EQ(page.tabBar()->currentIndex(), 0);
    EXPECT_TRUE(page.tabBar()->isVisible());
    EXPECT_GT(page.tabBar()->height(), 10);
    delete view;
}

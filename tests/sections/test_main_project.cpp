// The project page: its fields from the project services, its tabs and the notifications that
// reach it.
#include "sections/SectionFixture.h"
#include "support/SuiteFixture.h"

#include "sections/Mainprdoc.h"
#include "platform/MessageService.h"
#include "suite/projects/ProjectServices.h"

using namespace fixture;

namespace {

// Checks the project page against a project that is really written to disk. SetUp creates group
// Bau with project P and registers the page's template, after which a test reads the fields
// directly or opens the page through the section host. Notifications go to the host with a folder,
// which finds the open page by it; a close is only posted and runs when the frame host handles it.
// TearDown does that while the fixture's members still exist.
class MainProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        suite.addGroup("Bau");
        suite::ProjectInfo info;
        info.record.name = "P";
        info.record.title = QString::fromUtf8("Brücke über die Aue");
        info.record.author = "Ivanova";
        info.record.code1 = "K1";
        info.record.code2 = "K2";
        info.record.date = "01.02.2026";
        info.record.sectionMask = QvTypeCalc | QvTypeWord;
        // The three blocks become description, architect and builder in this order; the empty
        // middle one covers a field without lines.
        info.blocks = {{"Zeile eins", "Zeile zwei"}, {}, {"Stadt"}};
        info.footer = "Fuss";
        folder = suite.addProject("Bau", info);
        sectionHost.addTemplate(makeMainProjDocTemplate());
    }
    void TearDown() override { host.handlePostedCloses(); }

    // Gives null when the section was not opened or is of another type, so callers assert on the
    // result first.
    CMainProjDoc* open()
    {
        return qobject_cast<CMainProjDoc*>(sectionHost.OpenProjectSection(QvTypeProject, folder, "P", "Bau"));
    }

    // Declared first, so it is constructed before the hosts below and destroyed after them.
    testsupport::SuiteFixture suite;
    QString folder;
    testsupport::TestSectionHost sectionHost;
    TestFrameHost host;
};

TEST_F(MainProjectTest, FieldsComeFromTheProjectAndBlocksAreJoinedByLineEnds)
{
    const CProjectPageFields page = ReadProjectPage("Bau", "P", folder);
    EXPECT_EQ(page.title, QString::fromUtf8("Brücke über die Aue"));
    EXPECT_EQ(page.folder, folder);
    EXPECT_EQ(page.author, "Ivanova");
    EXPECT_EQ(page.code1, "K1");
    EXPECT_EQ(page.code2, "K2");
    EXPECT_EQ(page.date, "01.02.2026");
    // The line end follows each line, the last one included, so two lines give two line ends and
    // not one between them.
    EXPECT_EQ(page.description, "Zeile eins\r\nZeile zwei\r\n");
    EXPECT_EQ(page.architect, "");   // no lines: an empty field, not a blank line
    EXPECT_EQ(page.builder, "Stadt\r\n");
    EXPECT_EQ(page.footer, "Fuss");
    EXPECT_EQ(page.sectionMask, quint32(QvTypeCalc | QvTypeWord));
}

TEST_F(MainProjectTest, LongPathsOpenAndWhatTheFileSystemCannotTakeIsRefusedWithAMessage)
{
    auto& messages = platform::installScriptedMessages();
    // a group folder whose path is longer than 255 characters, a project name of 120 with ":" and "("
    QString deep = suite.root();
    while (deep.size() < 300) deep += "/Verzeichnis-mit-langem-Namen";
    ASSERT_TRUE(QDir().mkpath(deep));
    // The name stays below the 255 bytes that a file system commonly allows for one name, so only
    // the whole path is unusually long here.
    const QString name = "Brücke: " + QString(100, 'b') + " (alt)";
    // made by another program: the suite's own rules for new names do not hold for it
    const QString longFolder = deep + '/' + name;
    ASSERT_TRUE(QDir().rename(suite.addProject(deep, "tmp", QvTypeCalc), longFolder));
    // At least 300 characters of group folder, one slash and 8 + 100 + 6 of name make 415 or more.
    ASSERT_GT(longFolder.size(), 400);
    auto* doc = qobject_cast<CMainProjDoc*>(sectionHost.OpenProjectSection(QvTypeProject, longFolder, name, deep));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_szSectionDir, longFolder);
    EXPECT_EQ(doc->m_szProject, name);
    EXPECT_TRUE(messages.shown.isEmpty());

    // a path longer than the file system takes: said, not only logged
    QString tooDeep = suite.root();
    while (tooDeep.size() < 4200) tooDeep += "/Verzeichnis";
    // The path has at least 4200 characters, above the 4096 bytes that Linux takes for a path.
    // None of these folders is created.
    EXPECT_EQ(sectionHost.OpenProjectSection(QvTypeProject, tooDeep + "/P", "P", tooDeep), nullptr);
    EXPECT_EQ(messages.shownIds(), QList<int>{61810});
    // a name of more than 255 bytes in it
    EXPECT_EQ(sectionHost.OpenProjectSection(QvTypeProject, suite.path("Bau/") + QString(300, 'x'), QString(300, 'x'), "Bau"), nullptr);
    // The list keeps growing, so the second refusal shows as a second entry with the same number.
    EXPECT_EQ(messages.shownIds(), (QList<int>{61810, 61810}));
    // The presenter is set for the whole process, so it is taken out again before other tests run.
    platform::setMessagePresenter(nullptr);
}

TEST_F(MainProjectTest, NotificationElevenFillsThePageAgainAndTenClosesIt)
{
    CMainProjDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    auto* view = qobject_cast<CMainProjView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->fields().title, QString::fromUtf8("Brücke über die Aue"));
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_EQ(view->SectionTabs(), (QStringList{"Проект", "ВЕЛТРА", "Документы"}));
    EXPECT_EQ(view->CurrentTab(), 0);

    suite::ProjectInfo changed;
    // Reading the stored project first lets the write below keep the values that this test does
    // not change.
    ASSERT_TRUE(suite::readProjectInfo("Bau", "P", changed));
    changed.record.title = "Neu";
    // The reverse of SetUp: the architect is filled and the description emptied, so the page must
    // also clear a field that had text.
    changed.blocks = {{}, {"Architekt A"}, {}};
    QString error;
    ASSERT_TRUE(suite::writeProjectInfo("Bau", changed, error)) << error.toStdString();
    EXPECT_EQ(view->fields().title, QString::fromUtf8("Brücke über die Aue"));   // until told

    // The trailing slash is not part of the folder the page was opened with, yet the notification
    // must still find it. The result 1 means it was handled.
    EXPECT_EQ(sectionHost.Notify(11, folder + "/", QString()), 1);
    EXPECT_EQ(view->fields().title, "Neu");
    EXPECT_EQ(view->fields().architect, "Architekt A\r\n");
    EXPECT_EQ(view->fields().description, "");

    EXPECT_EQ(sectionHost.Notify(11, suite.path("Bau/Other"), QString()), 0);   // no window shows it
    EXPECT_EQ(sectionHost.Notify(50, folder, "x"), 0);                            // not a page's code
    // Checked before the close, so that the entry's absence afterwards is known to come from
    // notification 10.
    ASSERT_TRUE(sectionHost.recentEntries().contains("P (Bau)"));
    EXPECT_EQ(sectionHost.Notify(10, folder, QString()), 1);
    EXPECT_FALSE(sectionHost.recentEntries().contains("P (Bau)"));
    // The frame is still there, only marked for closing, until TearDown handles the posted close.
    ASSERT_EQ(host.frames.size(), 1u);
    EXPECT_TRUE(host.frames.front()->closePosted);
}

} // namespace

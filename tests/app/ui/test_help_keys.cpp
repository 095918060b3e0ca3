// Help in the program's windows: F1 in a dialog asks for that dialog's page of the guide, F1 and
// the "?" command in the main window for the page of the active section window, and the dialogs'
// help buttons for theirs. Nothing is started: the opener is hooked.
#include "sections/SectionFixture.h"

#include "app/Dossier.h"
#include "app/ui/MDIProjWnd.h"
#include "app/ui/Mainfrm.h"
#include "archive/ui/ArchiveDialogs.h"
#include "PBrowser/ui/OpenProject.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/ui/HelpKey.h"
#include "sections/CommandTable.h"
#include "sections/ui/PosDuplDlg.h"
#include "sections/ui/PosOverriteDlg.h"
#include "sections/ui/RenameDlg.h"
#include "sections/ui/SortType.h"
#include "suite/ui/KonfDialog.h"
#include "suite/ui/ProjectInfoDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <QToolBar>

using namespace fixture;

namespace {

// Opens section windows and dialogs, asks for help by F1, command or button, and compares the page
// requested with the one expected. The opener set in SetUp starts no viewer; it appends each
// address, relative to the help folder, to asked, which is cleared before each request so that its
// first entry belongs to that request. The help installation, opener, folder and root override
// outlive a single test, so TearDown resets them. The function here accepts every name, which lets
// the naming dialogs be built without a project.
bool anyName(const QString&) { return true; }

class HelpKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        suite::setSuiteRootOverride(home.path());
        platform::ui::installHelp();
        platform::setHelpFolder(QString(DOSSIER_TEST_BUILD_DIR) + "/share/dossier/help");
        platform::setHelpOpener([this](const QUrl& url, QString*, std::function<void(QString)>) {
            // Made relative to the same folder that was set as help folder, so
            // <folder>/topics/calc.sort.html is recorded as "topics/calc.sort.html" wherever the
            // build lies.
            asked.append(QDir(QString(DOSSIER_TEST_BUILD_DIR) + "/share/dossier/help").relativeFilePath(url.toLocalFile()));
            return true;
        });
        messages = &platform::installScriptedMessages();
        auto owned = std::make_unique<CMainFrame>(app);
        // The raw pointer is taken before ownership moves to app and stays a mere observer.
        frame = owned.get();
        app.attachMainFrame(std::move(owned));
        // Pairs of resource id and section type; the types 0x8000, 4 and 1 are those the section
        // test opens.
        for (auto [resource, type] : {std::pair{82, 0x8000}, std::pair{4, 4}, std::pair{109, 1}}) {
            CRegisteredTemplate entry;
            entry.resourceId = resource;
            entry.sectionType = type;
            entry.impl = std::make_unique<CProjDocTemplate>(resource, type, [] {
                auto doc = std::make_unique<TestDoc>();
                // The document gets its two positions from this list, so the section folders can
                // stay empty.
                doc->disk = {"A", "B"};
                return std::unique_ptr<CProjDoc>(std::move(doc));
            });
            app.docManager().AddDocTemplate(std::move(entry));
        }
        frame->show();
        // Key presses and focus changes need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }
    void TearDown() override
    {
        frame->mdiArea()->closeAllSubWindows();
        QCoreApplication::processEvents();
        // processEvents leaves deferred deletions alone, so they are run explicitly, while app and
        // the main window still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The opener holds a pointer to this fixture and must be gone before the fixture is.
        platform::setHelpOpener({});
        platform::setHelpFolder(QString());
        platform::ui::removeHelp();
        platform::setMessagePresenter(nullptr);
        suite::setSuiteRootOverride(QString());
    }
    // Creates the folder, opens the section and returns its window. The result is null when the
    // section does not open or the active window is of another class.
    CMDIProjWnd* open(int type, const QString& relative)
    {
        const QString folder = home.path() + '/' + relative;
        QDir().mkpath(folder);
        if (!app.OpenProjectSection(type, folder, "Brücke", "Bau")) return nullptr;
        return qobject_cast<CMDIProjWnd*>(frame->mdiArea()->activeSubWindow());
    }
    // F1 as the user presses it on a widget, and what the guide was asked for.
    std::string pressF1(QWidget* widget)
    {
        asked.clear();
        QTest::keyClick(widget, Qt::Key_F1);
        // value(0) gives an empty string when nothing was asked for, so a missing request fails
        // the comparison instead of reading past the end.
        return asked.value(0).toStdString();
    }

    QTemporaryDir home;
    CDossierApp app;
    CMainFrame* frame = nullptr;
    platform::ScriptedMessages* messages = nullptr;
    QStringList asked;
};

} // namespace

TEST_F(HelpKeysTest, F1AndTheQuestionMarkAskForThePageOfTheActiveSectionWindow)
{
    EXPECT_EQ(pressF1(frame->mdiArea()), "index.html");   // no section open: the start page

    struct Case {
        int type;
        const char* folder;
        const char* page;
    };
    const Case cases[] = {
        {0x8000, "Bau/Brücke", "project-page.html"},
        {1, "Bau/Brücke/Statik", "calc.html"},
        {4, "Bau/Brücke/FEM", "fem.html"},
    };
    for (const Case& c : cases) {
        // Windows of earlier cases stay open, so from the second case on this also shows that the
        // page follows the active window and not the first one.
        CMDIProjWnd* window = open(c.type, c.folder);
        ASSERT_NE(window, nullptr) << c.folder;
        EXPECT_EQ(pressF1(window->widget()), c.page) << c.folder;
        // From the main window itself (its tool bar, the empty work area) as well.
        EXPECT_EQ(pressF1(frame->toolBar()), c.page) << c.folder;
        // "?" (57669), on the tool bar and under "Справка" in the help menu.
        asked.clear();
        // The tool bar got the last key press, so the focus goes back into the section before the
        // command is tried.
        frame->activateWindow();
        window->widget()->setFocus();
        EXPECT_TRUE(frame->OnCommandId(cmd::ContextHelp)) << c.folder;
        EXPECT_EQ(asked.value(0).toStdString(), c.page) << c.folder;
    }
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(HelpKeysTest, F1InADialogAsksForThatDialogsPage)
{
    struct Case {
        const char* what;
        // A factory, so that each dialog is built only when its turn comes and is destroyed before
        // the next one.
        std::function<QDialog*()> make;
        const char* page;
    };
    const Case cases[] = {
        {"rename", [] { return new CRenameDlg("A1", anyName); }, "topics/calc.rename.html"},
        {"duplicate", [] { return new CPosDuplDlg("A1", anyName); }, "topics/calc.duplicate.html"},
        {"sort", [] { return new CSortType(true); }, "topics/calc.sort.html"},
        {"overwrite", [] { return new CPosOverriteDlg("Balken", "A1"); }, "topics/positions.overwrite.html"},
        {"open project", [] { return new COpenProject; }, "browser.html"},
        {"restore target", [] { return new archive::ui::CUnpackToDlg(0x8000, 1, nullptr); }, "topics/archive.restore.html"},
        {"configuration", [] { return new suite::ui::KonfDialog(0); }, "topics/settings.configuration.html"},
        {"project information",
         [] { return new suite::ui::ProjectInfoDialog(suite::ui::ProjectInfoDialog::Change, "Bau", "Brücke", 1, nullptr); },
         "topics/projects.info.html"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QDialog> dialog(c.make());
        // show() returns at once, where exec() would block the test in the dialog's own loop.
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get())) << c.what;
        // The key goes where a user's would, to the focused control; the dialog itself stands in
        // when nothing has the focus.
        QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog.get();
        EXPECT_EQ(pressF1(target), c.page) << c.what;
        // Its "Справка" button asks for the same page.
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->text().remove('&') == QString::fromUtf8("Справка")) {
                // Drops the F1 request, which would otherwise satisfy the check on the button. A
                // dialog without such a button is tested by F1 alone.
                asked.clear();
                // click() does nothing on a disabled button, so this tells that case apart from a
                // wrong page.
                EXPECT_TRUE(button->isEnabled()) << c.what;
                button->click();
                EXPECT_EQ(asked.value(0).toStdString(), c.page) << c.what << " (button)";
            }
    }
    EXPECT_TRUE(messages->shown.isEmpty());
}

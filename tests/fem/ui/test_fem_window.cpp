// A FEM section window in the real main window: the position menu carries the configured titles,
// enabled by the state of the current model; the list shows the models' lines.
#include "app/Dossier.h"
#include "app/ui/MDIProjWnd.h"
#include "app/ui/Mainfrm.h"
#include "fem/Femdctmp.h"
#include "fem/FemDemo.h"
#include "fem/femview.h"
#include "sections/Lnprdoc.h"
#include "platform/MessageService.h"
#include "sections/Mainprdoc.h"
#include "sections/ui/ProjViewForm.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/settings/SuiteHome.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Opens the FEM section of a freshly built project in the main window and compares the position
// menu, the tool bar tips and the line list with what the current model allows. SetUp works in a
// fixed order: temporary suite home, project, demo models in the section folder, main frame, and
// last the template through which the section is opened. Window work is partly queued, so settle()
// has to run after a section is opened or closed. items() turns the menu into strings, which lets
// one comparison cover texts, order and enabled state.
class FemWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The override is not held by the fixture object, so it would outlive the test; TearDown
        // resets it with an empty string.
        suite::setSuiteRootOverride(home.path() + "/suite");
        ASSERT_TRUE(suite::makeSuiteHome(home.path() + "/suite"));
        app.LocateProfile(false);
        group = home.path() + "/Gruppe";
        QDir().mkpath(group);
        QvProjectRecord record;
        record.name = "P1";
        record.sectionMask = QvTypeCalc | QvTypeFem;
        QString error;
        ASSERT_TRUE(qvproj_CreateProject(group, record, error)) << error.toStdString();
        ASSERT_TRUE(qvproj_GetProjectDir(group, "P1", QvTypeFem, folder));
        ASSERT_TRUE(fem::AddDemoModels(folder, error)) << error.toStdString();
        auto owned = std::make_unique<CMainFrame>(app);
        // The raw pointer is taken before the move, because owned is null afterwards and the
        // application keeps the frame.
        frame = owned.get();
        app.attachMainFrame(std::move(owned));
        CRegisteredTemplate entry;
        entry.resourceId = 4;
        entry.sectionType = 4;
        entry.impl = makeFemTemplate();
        app.docManager().AddDocTemplate(std::move(entry));
        frame->resize(1000, 650);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        platform::installScriptedMessages();
    }
    void TearDown() override
    {
        // The sub windows go while app and frame still exist; settle() then carries out their
        // queued deletions before the members are destroyed.
        frame->mdiArea()->closeAllSubWindows();
        settle();
        suite::setSuiteRootOverride(QString());
    }
    // processEvents() leaves deferred deletions alone, so they are sent explicitly. Handling one
    // event can post another, hence several rounds.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QMenu* positionMenu() const
    {
        for (QAction* a : frame->menuBar()->actions())
            if (a->menu() && a->text() == QStringLiteral("КЭ-&модель")) return a->menu();
        return nullptr;
    }
    // "text" or "(text)" for a greyed item.
    QStringList items()
    {
        QMenu* menu = positionMenu();
        if (!menu) return {};
        // No user opens the menu here, so the enabled states have to be brought up to date before
        // they are read.
        frame->UpdateMenu(menu);
        QStringList out;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                out << "-";
                continue;
            }
            out << (a->isEnabled() ? a->text() : '(' + a->text() + ')');
        }
        return out;
    }

    // Declared before app and therefore destroyed after it: the folder still exists while the
    // application shuts down.
    QTemporaryDir home;
    QString group;
    QString folder;
    CDossierApp app;
    CMainFrame* frame = nullptr;
};

TEST_F(FemWindowTest, PositionMenuFollowsTheStateOfTheCurrentModel)
{
    auto* doc = qobject_cast<CProjDoc*>(app.OpenProjectSection(4, folder, "P1", group));
    settle();
    ASSERT_TRUE(doc);
    auto* view = qobject_cast<CFemProjView*>(doc->GetFirstView());
    ASSERT_TRUE(view);
    view->selectionModel()->clear();
    EXPECT_EQ(items(), (QStringList{"&Новая модель...", "(&Редактировать)",
                                     "(Р&асчёт)", "(Р&езультаты)", "-", "&Актуализировать\tF5", "(Viewer)"}));

    // The model is looked up by name, so the test does not depend on the row order. If PLATTE were
    // missing, nothing would be selected and the next comparison would fail on the brackets.
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (view->model()->RecordAt(row)->m_szName == "PLATTE")
            view->selectionModel()->setCurrentIndex(view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(items(), (QStringList{"&Новая модель...", "&Редактировать", "Р&асчёт", "Р&езультаты", "-",
                                     "&Актуализировать\tF5", "(Viewer)"}));
    QString prompt;
    EXPECT_TRUE(view->GetMenuPrompt(32790, prompt));
    EXPECT_EQ(prompt, QStringLiteral("Пересчитать модель (результаты будут заменены)"));

    // The tool bar's buttons name the configured items.
    frame->UpdateToolBar();
    auto* toolBar = frame->findChild<QToolBar*>("ToolBar");
    ASSERT_TRUE(toolBar);
    QStringList tips;
    // Both ends of the id range count, which gives three buttons. An action without data yields 0
    // and drops out.
    for (QAction* a : toolBar->actions())
        if (a->data().toInt() >= 32848 && a->data().toInt() <= 32850) tips << a->toolTip();
    EXPECT_EQ(tips, (QStringList{"Создать: Новая модель...", "Открыть: Редактировать", "Расчёт: Расчёт"}));

    auto* window = dynamic_cast<CMDIProjWnd*>(doc->GetFirstView()->GetParentFrame());
    ASSERT_TRUE(window);
    window->showMaximized();
    settle();
    if (!qEnvironmentVariableIsEmpty("DOSSIER_SCREENSHOTS"))
        frame->grab().save(qEnvironmentVariable("DOSSIER_SCREENSHOTS") + "/fem-section.png");
    EXPECT_EQ(window->listView()->model()->rowCount(), 3);
}

} // namespace

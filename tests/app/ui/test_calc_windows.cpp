// The calculation section in the real main window: deleting and the properties dialog (F2) while
// the position service and other programs change the list under them. Run under ASan, these
// paths show any record that a rebuilt list freed while a caller still held it.
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include "Vt_8/Vt8prjdc.h"
#include "Vt_8/Vt8prjvw.h"
#include "Vt_8/ui/PosProp8Dlg.h"
#include "Vt_8/ui/Vt8Dialogs.h"
#include "app/Dossier.h"
#include "app/ui/MDIProjWnd.h"
#include "app/ui/Mainfrm.h"
#include "platform/MessageService.h"
#include "sections/Placer.h"
#include "sections/Prdoctmp.h"
#include "suite/runtime/DdeApi.h"
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"
#include "suite/settings/SuiteHome.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives the calculation section through the real main window and checks that the document's list,
// the rows on screen and the stored positions agree after changes from several sides. The fixture
// builds a temporary suite with the positions P1 to P3. A test then opens the section, selects
// rows by name and triggers the frame's own actions, with message answers scripted beforehand.
// Refreshes and deletions run partly from posted events, so settle() has to come between a change
// and a check of its final state.
constexpr int kDelete = CPlacer::DeleteCmd;
constexpr int kProperties = CVT8ProjView::CmdProperties;

class CalcWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This comes first so that all that follows works on the temporary suite.
        suite::setSuiteRootOverride(suite.root());
        auto owned = std::make_unique<CMainFrame>(app);
        // The application takes over the frame in the next line; the plain pointer kept here is
        // only for access and does not own it.
        frame = owned.get();
        app.attachMainFrame(std::move(owned));
        CRegisteredTemplate entry;
        entry.resourceId = 109;
        entry.sectionType = QvTypeCalc;
        // The template gets two factories, one for the document and one for its view. The cast in
        // the second one fits because the first makes only CVT8ProjDoc objects.
        entry.impl = std::make_unique<CProjDocTemplate>(
            109, QvTypeCalc, [] { return std::unique_ptr<CProjDoc>(new CVT8ProjDoc); },
            [](CProjDoc& doc) -> CDocView* { return new CVT8ProjView(qobject_cast<CVT8ProjDoc*>(&doc)); });
        app.docManager().AddDocTemplate(std::move(entry));
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        // Messages are recorded and answered from a script; a real message box would wait for a
        // user and stop the test.
        messages = &platform::installScriptedMessages();
        vt8::ui::installVt8Dialogs();

        suite.addGroup("Bau");
        suite.addProject("Bau", "Halle", QvTypeCalc);
        folder = suite::calculationSectionFolder("Bau", "Halle");
        // The positions go through the service before any window is open, so the document finds
        // all three when it is first read.
        for (const char* name : {"P1", "P2", "P3"})
            ASSERT_EQ(suite::createPosition("Bau", "Halle", name, "T", "VT"), AtlsrvDone);
    }
    void TearDown() override
    {
        CVT8Ui::setInstance(nullptr);
        // The windows close and their pending deletions run while the message script and the suite
        // root are still in place; these two are taken away only afterwards.
        frame->mdiArea()->closeAllSubWindows();
        settle();
        platform::setMessagePresenter(nullptr);
        suite::setSuiteRootOverride(QString());
    }
    // processEvents() alone does not deliver deferred deletions when no event loop is running, so
    // they are sent explicitly. Handling an event can post new ones, hence several rounds.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    CVT8ProjDoc* open()
    {
        auto* doc = qobject_cast<CVT8ProjDoc*>(qobject_cast<CProjDoc*>(
            app.OpenProjectSection(QvTypeCalc, folder, "Halle", "Bau")));
        if (doc) settle();
        return doc;
    }
    static CMDIProjWnd* windowOf(CLinProjDoc* doc)
    {
        return dynamic_cast<CMDIProjWnd*>(doc->GetFirstView()->GetParentFrame());
    }
    // Selects the rows of these names in the window's list, the first one focused.
    static void select(CLinProjDoc* doc, const QStringList& which)
    {
        QListView* list = windowOf(doc)->listView();
        CDocView* view = doc->GetFirstView();
        list->selectionModel()->clearSelection();
        for (const QString& name : which) {
            // The row is asked from the view's model, because the rows need not stand in the order
            // of the document's list.
            const QModelIndex index = list->model()->index(view->model()->RowOf(doc->FindPosition(name)), 0);
            // NoUpdate moves the focus without touching the selection; the rows are then added one
            // by one.
            if (name == which.first()) list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            list->selectionModel()->select(index, QItemSelectionModel::Select);
        }
    }
    static QStringList names(const CLinProjDoc* doc)
    {
        QStringList list;
        // Walks the document's own chain and not the rows on screen, so that a test can compare
        // the two.
        for (CProjPos* p = doc->m_pFirstPos; p; p = p->m_pNext) list.append(p->m_szName);
        return list;
    }
    // Another program takes the position out of the list and tells nobody.
    void forget(const QString& name)
    {
        // Changes the store directly, so no program gets news of it and an open document keeps its
        // row. The result of remove() tells modify() whether the list was changed.
        ASSERT_EQ(suite::PositionStore(folder).modify([&](suite::PositionList& list, bool& changed) {
            changed = list.remove(name);
            return AtlsrvDone;
        }), AtlsrvDone);
    }
    AtlsrvPosInfo info(const QString& name)
    {
        AtlsrvPosInfo i;
        i.name = name;
        // The title is set beforehand and the call's result is not used: if the position is not
        // found, "(missing)" is what remains.
        i.title = "(missing)";
        atlsrv_GetPosInfo("Bau", "Halle", i);
        return i;
    }

    // suite stands before app and is therefore destroyed after it, so the temporary files outlast
    // the application.
    testsupport::SuiteFixture suite;
    CDossierApp app;
    CMainFrame* frame = nullptr;
    platform::ScriptedMessages* messages = nullptr;
    QString folder;
};

} // namespace

TEST_F(CalcWindows, DeletingTwiceAndAPositionThatTheServiceForgot)
{
    CVT8ProjDoc* doc = open();
    ASSERT_TRUE(doc);
    forget("P1");
    select(doc, {"P1", "P2"});
    // The answer has to be ready before the action is triggered, because the question appears
    // during the trigger.
    messages->answer(platform::IdYes);
    frame->commandAction(kDelete)->trigger();
    // 53 is the question, 12 the message about P1, which the service no longer knows. That failure
    // does not stop the rest: P2 is deleted all the same, and the row of P1 goes as well.
    ASSERT_EQ(messages->shownIds(), (QList<int>{53, 12}));
    EXPECT_TRUE(messages->shown[1].text.contains("P1"));
    EXPECT_EQ(info("P2").title, "(missing)");
    settle();
    EXPECT_EQ(names(doc), QStringList{"P3"});
    EXPECT_EQ(windowOf(doc)->listView()->model()->rowCount(), 1);

    messages->shown.clear();
    select(doc, {"P3"});
    messages->answer(platform::IdYes);
    frame->commandAction(kDelete)->trigger();
    EXPECT_EQ(messages->shownIds(), QList<int>{53});
    EXPECT_TRUE(names(doc).isEmpty());
    settle();
    EXPECT_EQ(windowOf(doc)->listView()->model()->rowCount(), 0);
    QList<AtlsrvPosInfo> entries;
    // Starts at -1 so that the 0 expected below can only come from the call.
    int count = -1;
    ASSERT_TRUE(atlsrv_GetPosList_Ex("Bau", "Halle", entries, count, nullptr));
    EXPECT_EQ(count, 0);
}

TEST_F(CalcWindows, ThePropertiesDialogOutlivesTheListBeingReadAgainWhileItIsOpen)
{
    CVT8ProjDoc* doc = open();
    ASSERT_TRUE(doc);
    select(doc, {"P2"});
    bool answered = false;
    // The action at the end opens a modal dialog and does not return until it closes, so this work
    // has to be queued first and runs in the dialog's own event loop. A failed ASSERT leaves only
    // the lambda; the flag answered shows the test that it ran through.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CVT8PosPropDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // News from other programs while the dialog is open: P1 went, the whole list changed.
        forget("P1");
        EXPECT_EQ(app.OnDossierNotify(DsNtfPosDeleted, folder, "P1"), 1);
        EXPECT_EQ(app.OnDossierNotify(DsNtfPosChanged, folder, QString()), 1);
        // Gives a refresh the chance to run while the dialog is open. It has to wait, because the
        // dialog is still working on the record of P2 and reading the list again would free it.
        QCoreApplication::processEvents();
        dialog->field(CVT8PosProp::IdName)->setText("R2");
        dialog->field(CVT8PosProp::IdPage)->setText("7");
        dialog->field(CVT8PosProp::IdTitle)->setText("neu");
        answered = true;
        dialog->okButton()->click();
    });
    frame->acceleratorAction(kProperties)->trigger();
    ASSERT_TRUE(answered);
    // The row shows the change at once; the news waited for the dialog and comes now.
    EXPECT_EQ(names(doc), (QStringList{"P1", "R2", "P3"}));
    // The record is looked up anew under its new name, and the pointer is used only before
    // settle(), since the list read again there may replace it.
    auto* renamed = dynamic_cast<CVT8ProjPos*>(doc->FindPosition("R2"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->m_szTitle, "neu");
    EXPECT_EQ(renamed->m_szPage, "7");
    settle();
    // Now the delayed news has been handled: P1 is gone, and the renamed position comes back from
    // the store with its change.
    EXPECT_EQ(names(doc), (QStringList{"R2", "P3"}));
    EXPECT_EQ(info("R2").title, "neu");
    EXPECT_EQ(info("R2").access, 0);
    EXPECT_EQ(windowOf(doc)->listView()->model()->rowCount(), 2);
}

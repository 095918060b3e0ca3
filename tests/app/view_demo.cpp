// Shows the demo position list section in the real main window, detailed form, for screenshots:
//   sections_view_demo [positions] [milliseconds before it quits] [short]
// It works in a temporary suite home of its own.
#include "sections/ViewDemo.h"

#include "app/Dossier.h"
#include "app/ui/Mainfrm.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"

#include "sections/ui/PosList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

// Exits with 2 when the temporary home or its project cannot be made, otherwise with the value of
// the event loop.
int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    // The default of 40 holds only when the argument is absent: a text that is no number gives 0
    // through toInt, and so an empty list.
    const int count = args.size() > 1 ? args[1].toInt() : 40;
    const int quitAfter = args.size() > 2 ? args[2].toInt() : 0;

    // Declared before the application object and so destroyed after it: the folder is still there
    // while the window and its documents are taken down.
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    // The override comes before the home and the project are made, so that both land in the
    // temporary folder.
    suite::setSuiteRootOverride(home.path() + "/suite");
    if (!suite::makeSuiteHome(home.path() + "/suite")) return 2;
    const QString group = home.path() + "/Gruppe";
    QDir().mkpath(group);
    QvProjectRecord record;
    record.name = QString::fromUtf8("Brücke");
    record.sectionMask = QvTypeCalc | QvTypeFem | QvTypeWord;
    QString error;
    if (!qvproj_CreateProject(group, record, error)) return 2;

    CDossierApp app;
    app.LocateProfile(false);
    auto owned = std::make_unique<CMainFrame>(app);
    // The plain pointer is taken before the move, since owned is empty afterwards.
    CMainFrame* frame = owned.get();
    app.attachMainFrame(std::move(owned));
    CRegisteredTemplate entry;
    entry.resourceId = 109;
    entry.sectionType = 1;
    entry.impl = demo::makeTemplate(109, 1);
    app.docManager().AddDocTemplate(std::move(entry));
    // The template for section type 1 and the records are both in place before OpenProjectSection
    // asks for that type.
    demo::nextRecords() = demo::generated(count);

    frame->resize(1100, 640);
    frame->show();
    QString folder;
    qvproj_GetProjectDir(group, record.name, QvTypeCalc, folder);
    QDir().mkpath(folder);
    QElapsedTimer clock;
    clock.start();
    app.OpenProjectSection(1, folder, record.name, group);
    if (QMdiSubWindow* window = frame->mdiArea()->activeSubWindow()) window->setGeometry(10, 10, 900, 520);
    // The event loop is not running yet, so the pending events are worked off here and their time
    // counts as part of opening.
    QApplication::processEvents();
    std::fprintf(stderr, "opened and shown %d positions: %lld ms\n", count, clock.elapsed());
    // A header click on the date column and the repaint that follows, then a scroll to the end.
    if (auto* list = frame->findChild<CPosList*>()) {
        clock.restart();
        // Emitting the header's signal stands in for the mouse click; repaint() paints at once
        // where update() would only queue it, so the painting is inside the measured time.
        list->header()->sectionClicked(2);
        list->viewport()->repaint();
        std::fprintf(stderr, "date sort and repaint: %lld ms\n", clock.elapsed());
        clock.restart();
        list->scrollToBottom();
        list->viewport()->repaint();
        std::fprintf(stderr, "scroll to the end and repaint: %lld ms\n", clock.elapsed());
        list->scrollToTop();
        // The word is read only as the third argument, so the milliseconds must be given too: "500
        // 0 short" shows 500 positions in the short form and does not quit by itself.
        if (args.size() > 3 && args[3] == "short") {
            clock.restart();
            list->view()->OnCmdMsg(32772, nullptr);
            list->viewport()->repaint();
            std::fprintf(stderr, "short form and repaint: %lld ms\n", clock.elapsed());
            clock.restart();
            list->SizeNameColumn();
            std::fprintf(stderr, "name column sized: %lld ms\n", clock.elapsed());
            clock.restart();
            list->doItemsLayout();
            std::fprintf(stderr, "layout: %lld ms\n", clock.elapsed());
        }
    }
    if (quitAfter > 0) QTimer::singleShot(quitAfter, &qapp, [&] {
        frame->mdiArea()->closeAllSubWindows();
        qapp.quit();
    });
    return qapp.exec();
}

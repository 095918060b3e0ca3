// dossier: the desktop program.
#include "app/Dossier.h"
#include "app/ui/Mainfrm.h"
#include "suite/ui/ReportDialogs.h"
#include "app/ui/ToolBarIcons.h"
#include "archive/ArchiveRoads.h"
#include "archive/ui/ArchiveDialogs.h"
#include "platform/Translations.h"
#include "platform/ui/HelpKey.h"
#include "platform/ui/QtMessagePresenter.h"
#include "sections/ui/TransferDialogs.h"
#include "Vt_8/ui/Vt8Dialogs.h"
#include "fem/ui/FemUi.h"
#include "Winword/Wwprjdc.h"
#include "Winword/ui/NewDocDlg.h"
#include "doctypes/ui/DocumentTypesPS.h"
#include "sektora/ui/SektoraForm.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/projects/ProjectServices.h"
#include "suite/ui/KonfDialog.h"
#include "suite/ui/LockDialog.h"
#include "suite/ui/QtIndicatorBackend.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// A session's end or a kill asks the program to close as the user would: the main window stores
// its place and the program's exit runs.
void closeOnTerminationSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}
// DOSSIER_EXIT_AFTER_SHOW=1 ends the process the moment the main window is first exposed, so that
// the start-up time can be measured as a whole process (bench/run.sh). Nothing is saved then.
class ExitAfterFirstShow : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose)
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed())
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (widget->windowHandle() == window && qobject_cast<CMainFrame*>(widget)) ::_exit(0);
        return false;
    }
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("dossier");
    QApplication::setApplicationVersion(DOSSIER_VERSION);
    QApplication::setWindowIcon(ProgramIcon());
    // The program speaks Russian, or English under an English locale; Qt's own dialogs (the file
    // dialogs of the archive roads) follow.
    platform::installTranslations();
    ExitAfterFirstShow exitAfterShow;
    if (qEnvironmentVariable("DOSSIER_EXIT_AFTER_SHOW") == "1") app.installEventFilter(&exitAfterShow);
    suite::ui::installQtIndicatorBackend();
    platform::installQtMessagePresenter();
    platform::ui::installHelp();
    sections::ui::installTransferDialogs();
    archive::ui::installArchiveDialogs();
    vt8::ui::installVt8Dialogs();
    fem::ui::installFemDialogs();
    winword::ui::installNewDocumentWizard();
    CWordProjDoc::setDocumentTypesSheet([](CWordProjDoc&) { doctypes::ui::ShowDocumentTypesSheet(); });
    sektora::ui::installSektoraForm();
    suite::ensureSuiteHome();
    // What a copy, deletion, restore or archive of an earlier run left unfinished is settled first.
    suite::recoverInterruptedWork();
    // Archives handed to the mail program at an earlier start have been read by now.
    archive::PurgeOldMailArchives();
    suite::ui::installQtKonfDialog();
    suite::ui::installQtLockDialog();
    suite::ui::installReportWidgets();

    CDossierApp dossier;
    dossier.setFrameFactory([](CDossierApp& owner) { return std::make_unique<CMainFrame>(owner); });
    switch (dossier.InitInstance(QApplication::arguments().mid(1))) {
    case CDossierApp::Start::Run:
        break;
    case CDossierApp::Start::Ended:
        return 0;
    case CDossierApp::Start::Failed:
        return 1;
    }
    closeOnTerminationSignals(app);
    const int rc = app.exec();
    dossier.ExitInstance();
    return rc;
}

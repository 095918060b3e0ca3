// dossier: the desktop program.
#include "suite/ui/QtIndicatorBackend.h"

#include <QApplication>
#include <QMainWindow>
#include "suite/DefaultSuiteHome.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("dossier");
    QApplication::setApplicationVersion(DOSSIER_VERSION);
    suite::ui::installQtIndicatorBackend();
    suite::ensureSuiteHome();
    QMainWindow window;
    window.setWindowTitle("DOSSIER");
    window.resize(900, 600);
    window.show();
    return app.exec();
}

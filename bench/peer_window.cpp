// The peer of the program's start-up figure: the least a Qt widgets program does to show a main
// window. Like the program with DOSSIER_EXIT_AFTER_SHOW=1, it ends when the window is first exposed.
#include <QApplication>
#include <QMainWindow>
#include <QWindow>

#include <unistd.h>

namespace {
class ExitAfterFirstShow : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose)
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed()) ::_exit(0);
        return false;
    }
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ExitAfterFirstShow exitAfterShow;
    app.installEventFilter(&exitAfterShow);
    QMainWindow window;
    window.setWindowTitle("peer");
    window.resize(800, 600);
    window.show();
    return app.exec();
}

// dossier-desktop-files SHARE: writes the system-wide desktop files of the program (menu entry,
// MIME package, the file manager's folder action) under SHARE, as `cmake --install` puts them
// under <prefix>/share. The texts are those of the per-user registration, naming the program by
// its name on PATH and the icon by its theme name.
#include "app/DesktopFiles.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: dossier-desktop-files SHARE\n";
        return 2;
    }
    QString error;
    if (!app::writeDesktopFiles(QString::fromLocal8Bit(argv[1]), "dossier", app::kIconName,
                                /*executableAction=*/false, nullptr, &error)) {
        err << "dossier-desktop-files: " << error << '\n';
        return 1;
    }
    return 0;
}

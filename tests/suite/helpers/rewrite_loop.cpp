// Second process of the crash-safety test: rewrites a settings file, a section's position list and a
// project's information file over and over, each time with a new generation number, until killed.
//   rewrite_loop ROOT SETTINGS GROUP PROJECT
#include "suite/settings/IniFile.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) return 2;
    suite::setSuiteRootOverride(args[1]);
    const QString settings = args[2], group = args[3], project = args[4];
    const QString padding(20000, 'x');
    for (long generation = 1;; ++generation) {
        const QString g = QString::number(generation);
        if (ini_write_string(settings, "Block", "Value", 'G' + g + ':' + padding + ':' + g) != 0) return 3;
        AtlsrvPosRequest request;
        request.group = group;
        request.project = project;
        request.position = "A1";
        request.title = 'T' + g;
        if (atlsrv_PosRequest(11, request) != 0) return 4;
        suite::ProjectInfo info;
        if (!suite::readProjectInfo(group, project, info)) return 5;
        info.record.title = 'P' + g + " title " + g;
        QString error;
        if (!suite::writeProjectInfo(group, info, error)) return 6;
        if (generation == 1) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

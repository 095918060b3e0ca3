// A second process that copies or deletes a project through the project services, so that a test
// can have it killed at a known step (DOSSIER_TEST_HOOKS) and look at what it left.
//   work_helper copy GROUP PROJECT TARGET-GROUP TARGET-PROJECT
//   work_helper delete GROUP PROJECT TYPE
// The suite home comes from VIREON_HOME. Exit 0 done, 1 refused, 2 usage.
#include "suite/projects/ProjectServices.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 5 && args[0] == "copy") {
        QString error;
        if (suite::copyProject(args[1], args[2], args[3], args[4], error)) return 0;
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    if (args.size() == 4 && args[0] == "delete") return qvproj_DeleteProject(args[1], args[2], args[3].toUInt(nullptr, 0)) ? 0 : 1;
    std::fprintf(stderr, "usage: work_helper copy|delete ...\n");
    return 2;
}

// A program of another workstation for the tests of shared group folders: DOSSIER_TEST_HOOKS
// gives it the host name and boot id that it records ("host=alpha,boot-id=...").
//   lock ROOT GROUP PROJECT TYPE       locks the section, prints "locked", holds it until stdin ends
//   open ROOT GROUP PROJECT TYPE       marks the section as open in a window, prints "open", holds
//                                      the mark until stdin ends
//   reserve ROOT GROUP PROJECT NAME    reserves the position, prints the answer, holds it until stdin ends
//   create ROOT GROUP PROJECT NAME     creates the position, prints the answer
// "hold" ends the process with _exit before anything is given back, as a crash would.
#include "suite/positions/PositionService.h"
#include "suite/projects/OpenMark.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {
void say(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Until stdin ends or says "release"; "crash" leaves at once without giving anything back.
void waitForTheTest()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "crash") ::_exit(3);
        if (line == "release") break;
    }
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 5) return 2;
    suite::setSuiteRootOverride(args[1]);
    const QString& group = args[2];
    const QString& project = args[3];
    if (args[0] == "lock") {
        const quint32 type = args[4].toUInt(nullptr, 0);
        QString folder;
        const int rc = qvproj_LockProject(group, project, type, folder);
        say(rc == QvLocked ? QStringLiteral("locked") : QStringLiteral("refused %1").arg(rc));
        if (rc != QvLocked) return 1;
        waitForTheTest();
        qvproj_ReleaseProject(group, project, type);
        return 0;
    }
    if (args[0] == "open") {
        QString folder;
        qvproj_GetProjectDir(group, project, args[4].toUInt(nullptr, 0), folder);
        suite::OpenMark mark;
        say(mark.enter(folder) ? QStringLiteral("open") : QStringLiteral("no mark"));
        waitForTheTest();
        return 0;
    }
    if (args[0] == "reserve") {
        AtlsrvPosRequest request{group, project, args[4], {}, {}, {}};
        say(QString::number(atlsrv_PosRequest(AtlsrvReserve, request)));
        waitForTheTest();
        atlsrv_PosRequest(AtlsrvRelease, request);
        return 0;
    }
    if (args[0] == "create") {
        say(QString::number(suite::createPosition(group, project, args[4], "Helfer", "v8")));
        return 0;
    }
    return 2;
}

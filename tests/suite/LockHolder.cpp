// A second process for the lock tests: locks a section of a project and holds the lock until its
// standard input ends or says "release".
//   suite_lock_holder ROOT GROUP PROJECT TYPE
// Prints "locked FOLDER" or "refused CODE" and flushes.
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    suite::setSuiteRootOverride(QString::fromLocal8Bit(argv[1]));
    const QString group = QString::fromLocal8Bit(argv[2]);
    const QString project = QString::fromLocal8Bit(argv[3]);
    const quint32 type = QString::fromLatin1(argv[4]).toUInt(nullptr, 0);
    QString folder;
    const int rc = qvproj_LockProject(group, project, type, folder);
    if (rc != QvLocked) {
        std::printf("refused %d\n", rc);
        std::fflush(stdout);
        return 1;
    }
    std::printf("locked %s\n", folder.toLocal8Bit().constData());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line))
        if (line == "release") break;
    qvproj_ReleaseProject(group, project, type);
    return 0;
}

// A second program working on a calculation section while a test works on it too.
//   reserve ROOT GROUP PROJECT NAME GO     waits for the file GO, takes NAME, prints the answer,
//                                          holds it until its input ends
//   rename ROOT GROUP PROJECT NAME N       renames NAME to NAMEX and back, N times each way
//   copy ROOT GROUP FROM TO GO             waits for GO, then copies every position of FROM's section
//                                          into TO's with the transfer engine; prints the names copied
//   delete ROOT GROUP PROJECT NAME -       removes NAME from the section and deletes its file
//   title ROOT GROUP PROJECT NAME TITLE    gives NAME the title
#include "Vt_8/Vt8prjdc.h"
#include "sections/Placer.h"
#include "suite/positions/PositionService.h"
#include "suite/settings/SuiteHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

namespace {
void waitFor(const QString& path)
{
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(path) && !deadline.hasExpired()) QThread::usleep(200);
}

void print(const QString& line)
{
    std::fputs((line + '\n').toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 6) return 2;
    suite::setSuiteRootOverride(args[1]);
    const QString group = args[2];
    if (args[0] == "reserve") {
        AtlsrvPosRequest request;
        request.group = group;
        request.project = args[3];
        request.position = args[4];
        waitFor(args[5]);
        print(QString::number(atlsrv_PosRequest(AtlsrvReserve, request)));
        std::string line;
        while (std::getline(std::cin, line)) {}
        return 0;
    }
    if (args[0] == "rename") {
        AtlsrvPosRequest request;
        request.group = group;
        request.project = args[3];
        const QString name = args[4], other = args[4] + "X";
        for (int i = 0; i < args[5].toInt(); ++i) {
            request.position = name;
            if (!atlsrv_RenamePosition(request, other)) return 1;
            request.position = other;
            if (!atlsrv_RenamePosition(request, name)) return 1;
        }
        return 0;
    }
    if (args[0] == "delete" || args[0] == "title") {
        AtlsrvPosRequest request;
        request.group = group;
        request.project = args[3];
        request.position = args[4];
        request.title = args[5];
        const bool removing = args[0] == "delete";
        if (atlsrv_PosRequest(removing ? AtlsrvRemove : AtlsrvTitleChanged, request) != AtlsrvDone) return 1;
        if (removing) QFile::remove(request.folder + '/' + request.fileName);
        return 0;
    }
    if (args[0] == "copy") {
        CVT8ProjDoc source, target;
        if (!source.OnOpenDocument(suite::calculationSectionFolder(group, args[3]), args[3], group)
            || !target.OnOpenDocument(suite::calculationSectionFolder(group, args[4]), args[4], group))
            return 1;
        waitFor(args[5]);
        CPlacer placer(nullptr);
        for (CProjPos* p = source.m_pFirstPos; p; p = p->m_pNext)
            if (placer.TransferPos(&source, &target, p)) print(p->m_szName);
        return 0;
    }
    return 2;
}

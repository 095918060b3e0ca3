// Second process of the position service tests.
//   reserve ROOT GROUP PROJECT NAME SIGNALDIR   takes NAME (answer in SIGNALDIR/reserved), holds it
//                                               until SIGNALDIR/release appears, then gives it back
//   pages ROOT GROUP PROJECT NAME N             sets NAME's start page to 1..N, one change each
//   create ROOT GROUP PROJECT PREFIX N          creates PREFIX1..PREFIXn (some may be taken already)
//   GROUP PROJECT MODE NAME...                  the calculation program: writes its arguments,
//                                               working folder and the start handshake it reads
//                                               to calc-run.txt in the suite home
#include "suite/settings/AtIni.h"
#include "suite/positions/PositionService.h"
#include "suite/settings/SuiteHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

static void writeText(const QString& path, const QString& text)
{
    QFile file(path + ".tmp");
    if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
    file.close();
    QFile::rename(path + ".tmp", path);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 6 && args[0] == "reserve") {
        suite::setSuiteRootOverride(args[1]);
        AtlsrvPosRequest request;
        request.group = args[2];
        request.project = args[3];
        request.position = args[4];
        const QDir signal(args[5]);
        writeText(signal.filePath("reserved"), QString::number(atlsrv_PosRequest(AtlsrvReserve, request)));
        QDeadlineTimer deadline(60000);
        while (!QFileInfo::exists(signal.filePath("release")) && !deadline.hasExpired()) QThread::msleep(10);
        writeText(signal.filePath("released"), QString::number(atlsrv_PosRequest(AtlsrvRelease, request)));
        return 0;
    }
    if (args.size() == 6 && args[0] == "pages") {
        suite::setSuiteRootOverride(args[1]);
        for (int i = 1; i <= args[5].toInt(); ++i)
            if (!atlsrv_SetPosStartPageNum(args[2], args[3], args[4], QString::number(i))) return 1;
        return 0;
    }
    if (args.size() == 6 && args[0] == "create") {
        suite::setSuiteRootOverride(args[1]);
        for (int i = 1; i <= args[5].toInt(); ++i) {
            const int answer = suite::createPosition(args[2], args[3], args[4] + QString::number(i), "Helfer", "v8");
            if (answer != AtlsrvDone && answer != AtlsrvExists) return 1;
        }
        return 0;
    }
    // The calculation program: VIREON_HOME names the suite home.
    atini_SetType(1);
    QString text = "cwd=" + QDir::currentPath() + '\n';
    for (const QString& a : args) text += "arg=" + a + '\n';
    for (const char* key : {"Gruppe", "Bezeichnung", "Titel", "Position"}) {
        QString value;
        text += QString::fromLatin1(key) + '=' + (atini_ReadString(value, "Projekt", key) ? value : "<missing>") + '\n';
    }
    writeText(suite::suiteFilePath("calc-run.txt"), text);
    return 0;
}

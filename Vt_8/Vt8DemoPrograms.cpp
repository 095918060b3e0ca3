#include "Vt_8/Vt8DemoPrograms.h"

#include "Vt_8/Vt8prjdc.h"
#include "base/AtomicFile.h"
#include "suite/positions/Calculation.h"
#include "suite/settings/IniFile.h"
#include "suite/settings/SuiteHome.h"

#include <QDir>
#include <QFile>

namespace {
// Logs what it was started with and shows the shared settings, where the start handshake
// ("Projekt") stands. It interprets none of its arguments.
constexpr char kScript[] = R"sh(#!/bin/sh
# Stand-in for the calculation programs of the suite in a demo home.
root=$(dirname "$0")/..
printf '%s %s\n' "$(date '+%F %T')" "$*" >> "$root/vt-demo.log"
if command -v xdg-open >/dev/null 2>&1; then
    exec xdg-open "$root/qv.ini"
fi
exec cat "$root/qv.ini"
)sh";
} // namespace

bool vt8::ConfigureDemoPrograms(QString& error)
{
    const QString relative = QStringLiteral("bin/vt-demo.sh");
    const QString path = suite::suiteRoot() + '/' + relative;
    if (!QDir().mkpath(suite::suiteRoot() + "/bin")) {
        error = QStringLiteral("cannot create %1").arg(suite::suiteRoot() + "/bin");
        return false;
    }
    if (!QFile::exists(path)) {
        QString why;
        if (!suite::writeFileAtomically(path, QByteArray(kScript), &why)) {
            error = QStringLiteral("cannot write %1: %2").arg(path, why);
            return false;
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    for (const char* key : {CVT8ProjDoc::kDataProgramKey, CVT8ProjDoc::kProtocolProgramKey, kCalculationProgramKey}) {
        QString value;
        if (ini_read_string(suite::qvIniPath(), "Programme", key, value) == 0 && !value.trimmed().isEmpty()) continue;
        if (ini_write_string(suite::qvIniPath(), "Programme", key, relative) != 0) {
            error = QStringLiteral("cannot write [Programme] %1 of %2").arg(key, suite::qvIniPath());
            return false;
        }
    }
    return true;
}

#include "Vt_8/Vt8DemoPrograms.h"

#include "Vt_8/Vt8prjdc.h"
#include "base/AtomicFile.h"
#include "suite/positions/Calculation.h"
#include "suite/settings/IniFile.h"
#include "suite/settings/SuiteHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

// The demo calculation: started as GROUP PROJECT MODE NAME..., it keeps a result file per
// position in the project's dossier (dossier-cli output-add), so that the sections' "Viewer"
// sub-menus and the viewer show them; then it does what the other demo programs do.
constexpr char kCalcScript[] = R"sh(#!/bin/sh
# Stand-in for the calculation program of the suite in a demo home.
root=$(dirname "$0")/..
cli=@CLI@
group=$1; project=$2; shift 3 2>/dev/null || exit 0
printf '%s calculation %s %s %s
' "$(date '+%F %T')" "$group" "$project" "$*" >> "$root/vt-demo.log"
if [ -x "$cli" ]; then
    out=$(mktemp -d)
    for name in "$@"; do
        printf 'Ergebnisse der Position %s
berechnet %s
' "$name" "$(date '+%F %T')" > "$out/$name.txt"
        "$cli" --home "$root" output-add "$group" "$project" "ВЕЛТРА" "$name" "Результаты" "$out/$name.txt" >/dev/null 2>&1
    done
    rm -rf "$out"
fi
exec "$root/bin/vt-demo.sh" "$group" "$project" "$@"
)sh";

// dossier-cli of this installation: this program, or the one beside it.
QString cliProgram()
{
    const QString self = QCoreApplication::applicationFilePath();
    if (QFileInfo(self).fileName() == "dossier-cli") return self;
    return QFileInfo(self).absolutePath() + "/dossier-cli";
}

QString shellQuoted(const QString& text)
{
    QString out = text;
    out.replace('\'', "'\\''");
    return '\'' + out + '\'';
}

bool writeScript(const QString& path, const QByteArray& content, QString& error)
{
    if (QFile::exists(path)) return true;
    QString why;
    if (!suite::writeFileAtomically(path, content, &why)) {
        error = QStringLiteral("cannot write %1: %2").arg(path, why);
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return true;
}
} // namespace

bool vt8::ConfigureDemoPrograms(QString& error)
{
    const QString relative = QStringLiteral("bin/vt-demo.sh");
    const QString path = suite::suiteRoot() + '/' + relative;
    if (!QDir().mkpath(suite::suiteRoot() + "/bin")) {
        error = QStringLiteral("cannot create %1").arg(suite::suiteRoot() + "/bin");
        return false;
    }
    const QString calcRelative = QStringLiteral("bin/vt-demo-calc.sh");
    if (!writeScript(path, QByteArray(kScript), error)) return false;
    if (!writeScript(suite::suiteRoot() + '/' + calcRelative,
                     QByteArray(kCalcScript).replace("@CLI@", shellQuoted(cliProgram()).toUtf8()), error))
        return false;
    for (const char* key : {CVT8ProjDoc::kDataProgramKey, CVT8ProjDoc::kProtocolProgramKey, kCalculationProgramKey}) {
        QString value;
        if (ini_read_string(suite::qvIniPath(), "Programme", key, value) == 0 && !value.trimmed().isEmpty()) continue;
        const QString program = QString::fromLatin1(key) == QString::fromLatin1(kCalculationProgramKey) ? calcRelative : relative;
        if (ini_write_string(suite::qvIniPath(), "Programme", key, program) != 0) {
            error = QStringLiteral("cannot write [Programme] %1 of %2").arg(key, suite::qvIniPath());
            return false;
        }
    }
    return true;
}

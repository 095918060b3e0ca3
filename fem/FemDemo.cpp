#include "fem/FemDemo.h"

#include "base/AtomicFile.h"
#include "suite/settings/IniFile.h"
#include "suite/settings/SuiteHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Stands in for the FEM programs: new, edit, calc [--again] and results write descriptors and
// results in the working folder (the section folder), log argv and folder, and tell the project
// manager with notifications 40 (model added) and 50 (model changed).
constexpr char kScript[] = R"sh(#!/bin/sh
# Stand-in for the finite-element programs of the suite in a demo home.
root=${VIREON_HOME:-$(dirname "$0")/..}
cli=${DOSSIER_CLI:-}
[ -n "$cli" ] || cli=@CLI@
[ -x "$cli" ] || cli=$(command -v dossier-cli)
{
    printf '%s folder=%s argv:' "$(date '+%F %T')" "$PWD"
    for a in "$@"; do printf ' [%s]' "$a"; done
    printf '\n'
} >> "$root/fem-demo.log"
action=$1; shift
[ "$1" = "--again" ] && shift
model=$1
notify() { [ -n "$cli" ] && "$cli" notify "$@" >/dev/null 2>&1; return 0; }
state() {   # state FILE STATUS TEXT
    sed -i -e "s/^Status=.*/Status=$2/" -e "s/^StatusText=.*/StatusText=$3/" "$1"
}
case $action in
new)
    n=1
    while [ -e "MODELL$n.ds" ]; do n=$((n + 1)); done
    model=MODELL$n
    printf '* input of %s\n' "$model" > "$model.inp"
    printf '[Menu]\nStatus=Neu\nStatusText=Новая\nStatusOhneErgebnisse=Neu\n[Modell]\nTitel=Новая модель %s\nProgramm=Lumen\n' "$n" > "$model.ds.part"
    mv "$model.ds.part" "$model.ds"
    notify 40 "$PWD" "$(printf '%s\n%s' "$model" "$model.ds")"
    ;;
edit)
    [ -f "$model.ds" ] || exit 1
    [ -f "$model.inp" ] || printf '* input of %s\n' "$model" > "$model.inp"
    grep -q '^Status=Neu' "$model.ds" && state "$model.ds" Eingabe 'Ввод'
    notify 50 "$PWD" "$model"
    ;;
calc)
    [ -f "$model.ds" ] || exit 1
    mkdir -p "$model.erg"
    printf 'results of %s, %s\n' "$model" "$(date '+%F %T')" > "$model.erg/ergebnis.txt"
    state "$model.ds" Berechnet 'Рассчитана'
    if grep -q '^Datum=' "$model.ds"; then
        sed -i "s/^Datum=.*/Datum=$(date '+%Y-%m-%dT%H:%M:%S')/" "$model.ds"
    else
        printf 'Datum=%s\n' "$(date '+%Y-%m-%dT%H:%M:%S')" >> "$model.ds"
    fi
    notify 50 "$PWD" "$model"
    ;;
results)
    if command -v xdg-open >/dev/null 2>&1 && [ -n "$DISPLAY$WAYLAND_DISPLAY" ]; then
        exec xdg-open "$model.erg" >/dev/null 2>&1
    fi
    cat "$model.erg/"* >> "$root/fem-demo.log" 2>/dev/null
    ;;
*)
    exit 2
    ;;
esac
exit 0
)sh";

// A null date leaves out the Datum line of the descriptor. The results flag decides whether the
// .erg and .unt folders are made, independently of the status text.
struct DemoModel {
    const char* name;
    const char* status;
    const char* text;
    const char* title;
    int nodes;
    int elements;
    const char* date;
    bool results;
};

const DemoModel kModels[] = {
    {"PLATTE", "Berechnet", "Рассчитана", "Плита перекрытия", 1250, 1180, "2024-03-01T10:20:00", true},
    {"RAHMEN", "Eingabe", "Ввод", "Рама каркаса", 420, 388, nullptr, false},
    {"TRAEGER", "Fehler", "Ошибка", "Балка пролётом 12 м", 96, 80, "2024-02-12T16:05:00", false},
};

// Replaces the file as a whole through the atomic writer and joins path and reason into the error
// text.
bool write(const QString& path, const QByteArray& content, QString& error)
{
    QString why;
    if (suite::writeFileAtomically(path, content, &why)) return true;
    error = QStringLiteral("cannot write %1: %2").arg(path, why);
    return false;
}
} // namespace

bool fem::ConfigureDemoProgram(const QString& cliPath, QString& error)
{
    const QString bin = suite::suiteRoot() + "/bin";
    const QString path = bin + "/fem-demo";
    if (!QDir().mkpath(bin)) {
        error = QStringLiteral("cannot create %1").arg(bin);
        return false;
    }
    // An existing script is left alone, so a different cliPath has no effect until the file is
    // removed.
    if (!QFile::exists(path)) {
        QString script = QString::fromUtf8(kScript);
        QString quoted = cliPath;
        // Puts the path into a single-quoted shell word, where a quote can't be escaped directly:
        // it's becomes 'it'\''s'. Blanks and "$" in the path then stay literal in the script.
        quoted.replace('\'', QLatin1String("'\\''"));
        script.replace(QLatin1String("@CLI@"), '\'' + quoted + '\'');
        if (!write(path, script.toUtf8(), error)) return false;
        // The script is started by its path and so needs the execute bits: read, write and execute
        // for the owner, read and execute for the others.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    for (const char* section : {"Lumen", "Nodalis"})
        for (const char* key : {"exe", "start"}) {
            QString value;
            // A key that can't be read and one with a blank value are both treated as unset;
            // anything else is the user's choice and stays.
            if (ini_read_string(suite::qvIniPath(), section, key, value) == 0 && !value.trimmed().isEmpty()) continue;
            // "exe" has to point at the folder the script was written to, because $LEXE/fem-demo
            // and $NEXE/fem-demo are looked up there.
            const QString folder = suite::suiteRoot() + (qstrcmp(key, "exe") == 0 ? "/bin" : "/dossier");
            if (ini_write_string(suite::qvIniPath(), section, key, folder) != 0) {
                error = QStringLiteral("cannot write [%1] %2 of %3").arg(section, key, suite::qvIniPath());
                return false;
            }
        }
    return true;
}

bool fem::AddDemoModels(const QString& folder, QString& error)
{
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    for (const DemoModel& m : kModels) {
        const QString base = folder + '/' + m.name;
        // The descriptor is the mark of a finished model, as it is written last. If an earlier
        // step fails, no .ds exists and the next run writes the model's files again.
        if (QFileInfo::exists(base + ".ds")) continue;
        if (!write(base + ".inp", QStringLiteral("* input of %1\nNODES %2\nELEMENTS %3\n").arg(m.name).arg(m.nodes).arg(m.elements).toUtf8(), error))
            return false;
        if (m.results) {
            if (!QDir().mkpath(base + ".erg") || !QDir().mkpath(base + ".unt")) {
                error = QStringLiteral("cannot create %1.erg").arg(base);
                return false;
            }
            // The chain stops at the first file that fails, so error describes that one.
            if (!write(base + ".erg/verschiebungen.res", QByteArray("node dx dy dz\n1 0.0 0.0 -1.25\n"), error)
                || !write(base + ".erg/spannungen.res", QByteArray("element sx sy\n1 12.5 8.1\n"), error)
                || !write(base + ".unt/lastfall1.txt", QByteArray("LF1 Eigengewicht\n"), error))
                return false;
        }
        // The three texts go in with one arg() call, so a "%" in a title can't be taken for a
        // placeholder. The two calls after it then fill %4 and %5 with the numbers, 1250 and 1180
        // for PLATTE.
        QString ds = QStringLiteral("[Menu]\nStatus=%1\nStatusText=%2\nStatusOhneErgebnisse=Eingabe\n[Modell]\nTitel=%3\n"
                                    "Programm=Lumen\nKnoten=%4\nElemente=%5\n")
                         .arg(m.status, m.text, m.title).arg(m.nodes).arg(m.elements);
        if (m.date) ds += QStringLiteral("Datum=%1\n").arg(m.date);
        if (!write(base + ".ds", ds.toUtf8(), error)) return false;
    }
    return true;
}

/*
 * Reads and stores the suite's configuration and forwards requests for its dialog to an installed
 * callback, or prints a notice on stderr when there is none. The folder values span three stores:
 * the registry store for the root, qv.ini for the program folder and dossier.ini for the help
 * folder. Each apply function first reads the current state and writes only what differs from it.
 * Steps already stored are not rolled back when a later one fails.
 */
#include "suite/runtime/KonfDialog.h"

#include "platform/RegistryStore.h"
#include "base/IniDocument.h"
#include "suite/settings/IniFile.h"
#include "suite/runtime/Programs.h"
#include "suite/settings/SuiteHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {
// Built on first use, so the callback can be set or asked for at any point of program start.
suite::KonfDialogBackend& backend()
{
    static suite::KonfDialogBackend value;
    return value;
}

const QString kSection = "RadezozAzuvuzi";
} // namespace

int qv_konf_Dialog(QObject* parent, int flags, int mode)
{
    if (backend()) return backend()(parent, flags, mode);
    QTextStream(stderr) << "dossier: the suite's configuration needs attention (configuration mode " << mode << ")\n";
    return 0;
}

namespace suite {

void setKonfDialogBackend(KonfDialogBackend value) { backend() = std::move(value); }

// Values that cannot be found stay empty: the program folder when no folder listed under "start"
// exists, the help folder when none of them holds a dossier.ini.
KonfValues readKonfValues()
{
    KonfValues values;
    values.root = suiteRoot();
    values.rootFixed = !qEnvironmentVariable("VIREON_HOME").isEmpty();
    qv_suche_pfad(kSection, "start", values.programFolder);
    QString profile;
    if (qv_suche_datei(kSection, "start", "dossier.ini", profile) == 0)
        ini_read_string(profile, "Pfade", "Hilfe", values.helpFolder, 255);
    return values;
}

bool applyKonfValues(const KonfValues& values, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const KonfValues current = readKonfValues();
    // Trimmed and cleaned before the comparison, so that a trailing slash does not count as a
    // change: "/opt/suite/ " becomes "/opt/suite".
    const QString root = QDir::cleanPath(values.root.trimmed());
    if (root.isEmpty() || !QFileInfo(root).isDir()) return fail("the installation folder does not exist: " + root);
    if (root != current.root) {
        if (current.rootFixed) return fail("the installation folder is set by VIREON_HOME");
        platform::RegistryStore store;
        if (!store.writeString(platform::RegistryHive::CurrentUser, "Software\\Vireon", QString(), root)
            || !store.writeString(platform::RegistryHive::CurrentUser, "Software\\Vireon", "zu2022.ini", root))
            return fail("the installation folder cannot be stored in " + store.filePath());
    }
    const QString qvIni = qvIniPath();
    const QString programFolder = QDir::cleanPath(values.programFolder.trimmed());
    // An empty program folder means "leave the setting alone"; it does not clear the stored one.
    if (!programFolder.isEmpty() && programFolder != QDir::cleanPath(current.programFolder)) {
        if (!QFileInfo(programFolder).isDir()) return fail("the folder does not exist: " + programFolder);
        if (ini_write_string(qvIni, kSection, "start", programFolder) != 0) return fail("cannot write " + qvIni);
    }
    QString profile;
    // Looked up again rather than taken from the values read above, because "start" may just have
    // been rewritten. If no listed folder holds the file, the first one that exists is where it
    // will be made.
    if (qv_suche_datei(kSection, "start", "dossier.ini", profile) != 0) {
        QString folder;
        // With no help folder given there is nothing left to store, so a missing program folder is
        // a failure only when one was given.
        if (qv_suche_pfad(kSection, "start", folder) != 0) return values.helpFolder.isEmpty() || fail("no folder for dossier.ini");
        profile = folder + "/dossier.ini";
    }
    // The existence test matters when the program folder moves: the help folder can equal the old
    // value while the new folder has no dossier.ini yet, and comparing values alone would skip
    // making it. An empty help folder neither clears the stored one nor makes a file.
    if (!values.helpFolder.trimmed().isEmpty() && (values.helpFolder.trimmed() != current.helpFolder
                                                   || !QFileInfo::exists(profile))) {
        if (ini_write_string(profile, "Pfade", "Hilfe", values.helpFolder.trimmed()) != 0)
            return fail("cannot write " + profile);
    }
    return true;
}

// ---- program sections of qv.ini ------------------------------------------------------------------

namespace {
const QString kGroupSection = "Gruppen";
}

QList<KonfProgramEntry> readKonfProgramEntries()
{
    QList<KonfProgramEntry> entries;
    IniDocument doc;
    // A qv.ini that cannot be loaded gives the same empty list as one without program entries.
    if (!doc.load(qvIniPath())) return entries;
    for (const QString& section : doc.sectionNames()) {
        if (section.compare(kGroupSection, Qt::CaseInsensitive) == 0) continue;
        for (const QString& key : doc.keys(section))
            entries.append({section, key, doc.value(section, key).value_or(QString())});
    }
    return entries;
}

bool applyKonfProgramEntries(const QList<KonfProgramEntry>& entries, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // Runs through the whole list before the first write or deletion below. Names and values are
    // checked in their trimmed form because that is the form written later.
    for (const KonfProgramEntry& e : entries) {
        if (e.section.trimmed().compare(kGroupSection, Qt::CaseInsensitive) == 0)
            return fail(QCoreApplication::translate("KonfDialog", "Группы изменяются командами группы, не здесь."));
        if (e.section.trimmed().isEmpty() || e.key.trimmed().isEmpty()
            || !IniDocument::validName(e.section.trimmed(), false) || !IniDocument::validName(e.key.trimmed(), true))
            return fail(QCoreApplication::translate("KonfDialog", "Недопустимое имя: [%1] %2").arg(e.section, e.key));
        if (!IniDocument::validValue(e.value.trimmed()))
            return fail(QCoreApplication::translate("KonfDialog", "Недопустимое значение: %1").arg(e.value));
    }
    const QString qvIni = qvIniPath();
    const QList<KonfProgramEntry> current = readKonfProgramEntries();
    // Entries are matched by section and key, ignoring case and outer blanks. [Tools] Start and
    // [tools] start are therefore one entry, and changing only the case of a name changes nothing
    // in the file.
    const auto sameEntry = [](const KonfProgramEntry& a, const KonfProgramEntry& b) {
        return a.section.trimmed().compare(b.section.trimmed(), Qt::CaseInsensitive) == 0
            && a.key.trimmed().compare(b.key.trimmed(), Qt::CaseInsensitive) == 0;
    };
    // Deletes by the names read from the file, not by the caller's spelling. An empty list of
    // entries removes every program entry; the groups' section is not in current and so is not
    // touched.
    for (const KonfProgramEntry& old : current) {
        const bool kept = std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return sameEntry(e, old); });
        if (!kept && ini_delete_entry(qvIni, old.section, old.key) != 0) return fail("cannot write " + qvIni);
    }
    for (const KonfProgramEntry& e : entries) {
        const auto it = std::find_if(current.begin(), current.end(), [&](const auto& c) { return sameEntry(c, e); });
        if (it != current.end() && it->value == e.value.trimmed()) continue;
        if (ini_write_string(qvIni, e.section.trimmed(), e.key.trimmed(), e.value.trimmed()) != 0)
            return fail("cannot write " + qvIni);
    }
    return true;
}

} // namespace suite

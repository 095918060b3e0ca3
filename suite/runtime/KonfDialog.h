#pragma once
// The suite's configuration dialog (modes: 0 settings, 1 help folder missing, 3 settings file
// missing): the installation root, the folder of the project manager's settings file and its
// help folder. The widget layer installs the dialog; without one (dossier-cli, tests) the call
// only says that the configuration needs attention.
#include <QList>
#include <QString>
#include <functional>

class QObject;

int qv_konf_Dialog(QObject* parent, int flags, int mode);

namespace suite {

using KonfDialogBackend = std::function<int(QObject* parent, int flags, int mode)>;
void setKonfDialogBackend(KonfDialogBackend backend);   // empty restores the headless form

// What the dialog shows and changes.
struct KonfValues {
    QString root;            // the installation root (registry store "Software\Vireon")
    bool rootFixed = false;  // named by the environment (VIREON_HOME): not changed here
    QString programFolder;   // qv.ini "RadezozAzuvuzi"/"start": the folder of dossier.ini
    QString helpFolder;      // dossier.ini "Pfade"/"Hilfe"
};
KonfValues readKonfValues();
// Stores what differs from the current values; a missing dossier.ini in the program folder is
// made with the help folder. False with the reason when something could not be stored.
bool applyKonfValues(const KonfValues& values, QString* error = nullptr);

// One entry of the program sections of qv.ini (every section but the groups' "Gruppen").
struct KonfProgramEntry {
    QString section;
    QString key;
    QString value;
    friend bool operator==(const KonfProgramEntry&, const KonfProgramEntry&) = default;
};
QList<KonfProgramEntry> readKonfProgramEntries();
// Makes the program sections of qv.ini hold exactly entries: changed and new values are written,
// entries not among them removed; the rest of the file stays as it is. Nothing is written when an
// entry names "Gruppen" or a name or value that an INI line cannot hold.
bool applyKonfProgramEntries(const QList<KonfProgramEntry>& entries, QString* error = nullptr);

} // namespace suite

#pragma once
// Registration of the program's file types with the desktop: the keys of the registry store, as
// the suite's other programs read them, and the freedesktop files that make a file manager open
// ".qvp", ".dsp" and ".dsb" files with dossier and offer "open folder as project".
// Unregistering removes exactly what registering wrote.
#include "app/DesktopFiles.h"

#include <QString>
#include <QStringList>

namespace platform {
class RegistryStore;
}

namespace app {

// The folder verb's key name under "Directory\shell" (the first letter is O with diaeresis).
QString folderVerbKeyName();
// The icon index written for the template counted from 1: the count, 4 for the second template,
// and 0 when the program carries no icon at the count's index.
int DefaultIconIndex(int count, bool programHasIconAtCount);
// The program in a command line of the registry: quoted when it holds blanks.
QString registryProgram(const QString& programPath);

// Registry part. `documentStrings` in registration order. False when a template's keys could not
// all be written (the others are still tried).
bool RegisterShellFileTypes(platform::RegistryStore& store, const QStringList& documentStrings,
                            const QString& programPath, bool compat);
bool UnregisterShellFileTypes(platform::RegistryStore& store, const QStringList& documentStrings);

// Desktop part, under `dataHome` ($XDG_DATA_HOME): the files of app/DesktopFiles.h, naming the
// program by its path. The desktop databases are brought up to date when their tools are
// installed; their absence is no error.
bool InstallDesktopFiles(const QString& dataHome, const QString& programPath, QString* error = nullptr);
bool RemoveDesktopFiles(const QString& dataHome);

} // namespace app

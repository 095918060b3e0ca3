#pragma once
// The freedesktop files that tell a desktop about the program: the MIME package for ".qvp",
// ".dsp" and ".dsb", the menu entry that opens those files, and the file manager's "open folder
// as project" action. The same texts serve the per-user registration at start-up (written under
// $XDG_DATA_HOME, naming the program by its path) and the system-wide files that the installation
// puts under <prefix>/share (naming it "dossier", written at build time by dossier-desktop-files).
// Only QtCore: the build tool links this and nothing of the program.
#include <QString>
#include <QStringList>

namespace app {

// The desktop entry's file name, its id for xdg-mime and the menus; the same in both places, so
// that a per-user entry left by an earlier run stands in for the system-wide one, never beside it.
inline constexpr char kDesktopEntryName[] = "vireon-dossier.desktop";
// The icon's name in the hicolor theme.
inline constexpr char kIconName[] = "vireon-dossier";

struct DesktopFiles {
    QString mimePackage;
    QString desktopEntry;
    QString folderAction;
};
// The three files under a data folder ($XDG_DATA_HOME, or <prefix>/share).
DesktopFiles desktopFilePaths(const QString& dataHome);
QString mimePackageXml();
// `icon`: a theme name or an absolute file; empty writes no Icon key.
QString desktopEntryText(const QString& programPath, const QString& icon = QString());
QString folderActionText(const QString& programPath, const QString& icon = QString());
// A program path as one argument of a desktop entry's Exec key (quoted and escaped as needed);
// empty when it cannot be written there (a line break in the path).
QString desktopExecProgram(const QString& programPath);

// Writes the files whose contents differ; `changed` tells whether any did. The service menu gets
// the owner's execute bit when `executableAction` (file managers run a user's own only then).
bool writeDesktopFiles(const QString& dataHome, const QString& programPath, const QString& icon,
                       bool executableAction, bool* changed, QString* error);

// The system-wide files stand for the program when the program runs from <prefix>/bin, its
// desktop entry stands in <prefix>/share/applications and the desktop reads <prefix>/share (one
// of `systemDataDirs`, $XDG_DATA_DIRS). A run from the build folder, or from a prefix the desktop
// does not read, registers for the user instead.
bool systemDesktopFilesInstalled(const QString& programPath, const QStringList& systemDataDirs);
// $XDG_DATA_DIRS as the desktop reads it (its default when unset).
QStringList systemDataDirs();
// The program's icon beside it (<prefix>/share/icons), for a per-user entry; empty when none.
QString iconBesideProgram(const QString& programPath);

} // namespace app

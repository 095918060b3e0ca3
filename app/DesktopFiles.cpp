/*
 * Puts together the texts of three desktop integration files and writes them under a data folder.
 * writeDesktopFiles takes the places from desktopFilePaths and the texts from the three text
 * builders, compares each with what is on disk and replaces only what differs. Both Exec lines
 * pass through desktopExecProgram, so the quoting rules live in one place. The remaining functions
 * look at the system side: which data folders the desktop reads, whether an installed entry
 * already serves the running program, and which icon stands beside it.
 */
#include "app/DesktopFiles.h"

#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>

namespace app {
namespace {

// These names go both into the MIME package and into the entry's MimeType key. The desktop links a
// file to the program only through equal names, so both texts take them from here.
const QString kMimeProject = "application/x-qv-project";
const QString kMimeBackup = "application/x-qv-dossier-backup";
const QString kMimeCabBackup = "application/x-qv-dossier-backup-cab";

// The folder verb's name, as the registry's key name without its "&" (O with diaeresis first).
QString folderActionName() { return QString(QChar(0xD6)) + "ffnen als qv-Projekt"; }

// Gives the whole line with its line break, or nothing. The templates therefore put the
// placeholder directly before the next key, and an empty icon leaves no blank line behind.
QString iconLine(const QString& icon) { return icon.isEmpty() ? QString() : "Icon=" + icon + '\n'; }

// Compares after links and ".." are resolved. The canonical path of a missing folder is empty, so
// two missing folders do not count as the same one.
bool sameFolder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

DesktopFiles desktopFilePaths(const QString& dataHome)
{
    // The order must follow the fields of DesktopFiles, since the values are assigned by position.
    return {dataHome + "/mime/packages/vireon-dossier.xml", dataHome + "/applications/" + kDesktopEntryName,
            dataHome + "/kio/servicemenus/vireon-dossier-folder.desktop"};
}

// A project archive is a cabinet with a reserved header area (where its archive record lives);
// the record's own signature lies beyond what file managers read of a file.
QString mimePackageXml()
{
    // The inner match is nested in the outer one, so both must hold. The mask tests that one flag
    // bit alone; other flags in the same word do not disturb the match.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="%1">
    <comment>qv-Projekt</comment>
    <glob pattern="*.qvp"/>
  </mime-type>
  <mime-type type="%2">
    <comment>qv Dossier backup</comment>
    <glob pattern="*.dsb"/>
  </mime-type>
  <mime-type type="%3">
    <comment>qv Dossier backup</comment>
    <sub-class-of type="application/vnd.ms-cab-compressed"/>
    <glob pattern="*.dsp"/>
    <magic priority="70">
      <match type="string" offset="0" value="MSCF">
        <match type="little16" offset="30" value="0x0004" mask="0x0004"/>
      </match>
    </magic>
  </mime-type>
</mime-info>
)")
        .arg(kMimeProject, kMimeBackup, kMimeCabBackup);
}

// Two layers of escaping, applied in this order: first the quoting of an argument, then the
// escapes of the file format. /opt/a$b/x becomes "/opt/a\$b/x" with its quotes, and then
// "/opt/a\\$b/x". An empty path comes back empty, which callers read as a refusal.
QString desktopExecProgram(const QString& programPath)
{
    // A line break would end the Exec line and turn the rest of the path into a line of its own.
    if (programPath.contains('\n') || programPath.contains('\r')) return QString();
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (QChar c : programPath) needsQuotes = needsQuotes || reserved.contains(c);
    QString arg;
    if (needsQuotes) {
        arg = "\"";
        for (QChar c : programPath) {
            // These four keep a special meaning inside double quotes; for the other reserved
            // characters the quotes are enough.
            if (c == '"' || c == '`' || c == '$' || c == '\\') arg += '\\';
            arg += c;
        }
        arg += '"';
    } else {
        arg = programPath;
    }
    // Then the escapes of a string value and of field codes.
    arg.replace('\\', "\\\\");
    // A single percent sign would start a field code: /opt/50%/x is written as /opt/50%%/x.
    arg.replace('%', "%%");
    return arg;
}

// "%f": the program opens the one file it is given (the last argument), so the desktop starts it
// once per file; the second start hands its file to the running program.
QString desktopEntryText(const QString& programPath, const QString& icon)
{
    // One arg call with all the values replaces the placeholders in a single pass, so a "%2"
    // inside the program path is not filled in again. "%f" has no digit and stays as it is.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=DOSSIER\n"
                          "GenericName=Project manager\n"
                          "GenericName[ru]=%5\n"
                          "Comment=Find, open and archive the projects of the Vireon suite\n"
                          "Comment[ru]=%6\n"
                          "Keywords=project;archive;structural;engineering;Vireon;\n"
                          "Keywords[ru]=%7\n"
                          "Exec=%1 %f\n"
                          "%8"
                          "Terminal=false\n"
                          "StartupNotify=true\n"
                          "StartupWMClass=dossier\n"
                          "Categories=Science;Engineering;\n"
                          "MimeType=%2;%3;%4;\n")
        .arg(desktopExecProgram(programPath), kMimeProject, kMimeBackup, kMimeCabBackup,
             QString::fromUtf8("Менеджер проектов"),
             QString::fromUtf8("Поиск, открытие и архивирование проектов пакета Vireon"),
             QString::fromUtf8("проект;архив;расчёт;конструкции;Vireon;"), iconLine(icon));
}

QString folderActionText(const QString& programPath, const QString& icon)
{
    // The id in Actions and the one in the group's heading must agree, or the action is not found.
    // The placeholders count by the order of the arguments, not by their place in the text.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Service\n"
                          "MimeType=inode/directory;\n"
                          "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                          "Actions=openAsProject;\n"
                          "\n"
                          "[Desktop Action openAsProject]\n"
                          "Name=%1\n"
                          "%3"
                          "Exec=%2 %f\n")
        .arg(folderActionName(), desktopExecProgram(programPath), iconLine(icon));
}

bool writeDesktopFiles(const QString& dataHome, const QString& programPath, const QString& icon,
                       bool executableAction, bool* changed, QString* error)
{
    // Set before the first return, so the caller has a defined value even after a failure. When a
    // later file fails, it still tells that an earlier one was written.
    if (changed) *changed = false;
    // Tested before anything is written: an unusable path leaves the folder untouched.
    if (desktopExecProgram(programPath).isEmpty()) {
        if (error) *error = "the program path cannot stand in a desktop entry";
        return false;
    }
    const DesktopFiles files = desktopFilePaths(dataHome);
    const QList<QPair<QString, QString>> contents = {{files.mimePackage, mimePackageXml()},
                                                     {files.desktopEntry, desktopEntryText(programPath, icon)},
                                                     {files.folderAction, folderActionText(programPath, icon)}};
    for (const auto& [path, text] : contents) {
        const QByteArray bytes = text.toUtf8();
        QFile existing(path);
        // The size is compared first, so the content is read only when it can be equal. A missing
        // or unreadable file goes on to be written.
        if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() && existing.readAll() == bytes)
            continue;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString why;
        if (!suite::writeFileAtomically(path, bytes, &why)) {
            if (error) *error = path + ": " + why;
            return false;
        }
        if (changed) *changed = true;
    }
    // Stands outside the loop so that a file with the right text but without the bit gets it too.
    // This alone does not set `changed`.
    if (executableAction && !(QFile::permissions(files.folderAction) & QFileDevice::ExeOwner))
        QFile::setPermissions(files.folderAction, QFile::permissions(files.folderAction) | QFileDevice::ExeOwner);
    return true;
}

QStringList systemDataDirs()
{
    QStringList dirs;
    // Relative entries are invalid and ignored, as the base directory rules say.
    for (const QString& dir : qEnvironmentVariable("XDG_DATA_DIRS").split(':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir)) dirs.append(dir);
    // The default also serves when the variable holds nothing but relative entries.
    if (dirs.isEmpty()) dirs = {"/usr/local/share", "/usr/share"};
    return dirs;
}

bool systemDesktopFilesInstalled(const QString& programPath, const QStringList& systemDataDirs)
{
    // For /opt/v/bin/dossier this is /opt/v/bin/../share; sameFolder resolves the ".." before
    // comparing.
    const QString share = QFileInfo(programPath).absolutePath() + "/../share";
    if (!QFileInfo(desktopFilePaths(share).desktopEntry).isFile()) return false;
    for (const QString& dir : systemDataDirs)
        if (sameFolder(dir, share)) return true;
    return false;
}

QString iconBesideProgram(const QString& programPath)
{
    // cleanPath drops the trailing slash, hence the one added after it. /opt/v/bin/dossier leads
    // to /opt/v/share/icons/hicolor/scalable/apps/vireon-dossier.svg.
    const QString icon = QDir::cleanPath(QFileInfo(programPath).absolutePath() + "/../share/icons/hicolor/scalable/apps/")
        + '/' + kIconName + ".svg";
    // A string value of a desktop entry holds no line break; a backslash would need escaping.
    if (icon.contains('\n') || icon.contains('\r') || icon.contains('\\')) return QString();
    return QFileInfo(icon).isFile() ? icon : QString();
}

} // namespace app

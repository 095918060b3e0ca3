#include "app/ShellRegistration.h"

#include "app/TemplateSlots.h"
#include "platform/RegistryStore.h"
#include "base/AtomicFile.h"
#include "base/Diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace app {
namespace {

constexpr char kUnit[] = "Dossier";
using platform::RegistryHive;

const QString kMimeProject = "application/x-qv-project";
const QString kMimeBackup = "application/x-qv-dossier-backup";
const QString kMimeCabBackup = "application/x-qv-dossier-backup-cab";

bool ownsExtension(const platform::RegistryStore& store, const QString& extension, const QString& id)
{
    QString current;
    return store.readString(RegistryHive::ClassesRoot, extension, QString(), current) && current == id;
}

// A parent key that only our keys made is removed with them; one that holds anything stays.
void removeIfEmpty(platform::RegistryStore& store, const QString& key)
{
    if (store.keyExists(RegistryHive::ClassesRoot, key) && store.subKeys(RegistryHive::ClassesRoot, key).isEmpty()
        && store.valueNames(RegistryHive::ClassesRoot, key).isEmpty())
        store.deleteKeyTree(RegistryHive::ClassesRoot, key);
}

void runIfPresent(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(1000);
        qv_message("Desktop database update did not finish", tool, QString(), kUnit, __LINE__);
        return;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qv_message("Desktop database update failed", tool, QString::fromLocal8Bit(process.readAll()).trimmed(),
                   kUnit, __LINE__);
}

void updateDatabases(const QString& dataHome)
{
    runIfPresent("update-mime-database", {dataHome + "/mime"});
    runIfPresent("update-desktop-database", {dataHome + "/applications"});
}

} // namespace

QString folderVerbKeyName() { return QString(QChar(0xD6)) + "&ffnen als qv-Projekt"; }

int DefaultIconIndex(int count, bool programHasIconAtCount)
{
    if (!programHasIconAtCount) return 0;
    return count == 2 ? 4 : count;
}

QString registryProgram(const QString& programPath)
{
    return programPath.contains(' ') || programPath.contains('\t') ? '"' + programPath + '"' : programPath;
}

bool RegisterShellFileTypes(platform::RegistryStore& store, const QStringList& documentStrings,
                            const QString& programPath, bool compat)
{
    const QString program = registryProgram(programPath);
    const QString openCommand = program + " \"%1\"";
    bool allWritten = true;
    int count = 0;
    for (const QString& docString : documentStrings) {
        ++count;
        const QString id = documentStringField(docString, 5);
        if (id.isEmpty()) continue;
        QString name = documentStringField(docString, 6);
        if (name.isEmpty()) name = id;
        const QString extension = documentStringField(docString, 4);

        // Every start registers again: only what differs is written.
        auto write = [&](const QString& key, const QString& valueName, const QString& value) {
            QString current;
            if (store.readString(RegistryHive::ClassesRoot, key, valueName, current) && current == value) return true;
            return store.writeString(RegistryHive::ClassesRoot, key, valueName, value);
        };
        // The program file carries no icon resources, so every type shows icon 0.
        constexpr bool kProgramHasIcons = false;
        const bool ok = write(id, QString(), name)
            && (!compat || write(id + "\\DefaultIcon", QString(),
                                 program + ',' + QString::number(DefaultIconIndex(count, kProgramHasIcons))))
            && write(QString("%1\\shell\\open\\%2").arg(id, "command"), QString(), openCommand)
            && [&] {
                   if (extension.isEmpty()) return true;
                   QString current;
                   const bool foreign = store.readString(RegistryHive::ClassesRoot, extension, QString(), current)
                       && !current.isEmpty() && current != id;
                   if (foreign) return true;   // another program's file type keeps its extension
                   if (!write(extension, QString(), id)) return false;
                   if (count != 1 || !compat) return true;
                   return write(extension + "\\ShellNew", "NullFile", QString())
                       && write(extension + "\\ShellNew", "Command", program + " /n \"%1\"");
               }()
            && (count != 1 || !compat
                || write("Directory\\shell\\" + folderVerbKeyName() + "\\command", QString(), openCommand));
        if (!ok) {
            allWritten = false;
            qv_message("Shell registration failed", id, store.filePath(), kUnit, __LINE__);
        }
    }
    return allWritten;
}

bool UnregisterShellFileTypes(platform::RegistryStore& store, const QStringList& documentStrings)
{
    bool ok = true;
    for (const QString& docString : documentStrings) {
        const QString id = documentStringField(docString, 5);
        const QString extension = documentStringField(docString, 4);
        if (!extension.isEmpty() && !id.isEmpty() && ownsExtension(store, extension, id))
            ok = store.deleteKeyTree(RegistryHive::ClassesRoot, extension) && ok;
        if (!id.isEmpty() && store.keyExists(RegistryHive::ClassesRoot, id))
            ok = store.deleteKeyTree(RegistryHive::ClassesRoot, id) && ok;
    }
    const QString verb = "Directory\\shell\\" + folderVerbKeyName();
    if (store.keyExists(RegistryHive::ClassesRoot, verb)) ok = store.deleteKeyTree(RegistryHive::ClassesRoot, verb) && ok;
    removeIfEmpty(store, "Directory\\shell");
    removeIfEmpty(store, "Directory");
    return ok;
}

DesktopFiles desktopFilePaths(const QString& dataHome)
{
    return {dataHome + "/mime/packages/vireon-dossier.xml", dataHome + "/applications/vireon-dossier.desktop",
            dataHome + "/kio/servicemenus/vireon-dossier-folder.desktop"};
}

// A project archive is a cabinet with a reserved header area (where its archive record lives);
// the record's own signature lies beyond what file managers read of a file.
QString mimePackageXml()
{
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

QString desktopExecProgram(const QString& programPath)
{
    if (programPath.contains('\n') || programPath.contains('\r')) return QString();
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (QChar c : programPath) needsQuotes = needsQuotes || reserved.contains(c);
    QString arg;
    if (needsQuotes) {
        arg = "\"";
        for (QChar c : programPath) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') arg += '\\';
            arg += c;
        }
        arg += '"';
    } else {
        arg = programPath;
    }
    // Then the escapes of a string value and of field codes.
    arg.replace('\\', "\\\\");
    arg.replace('%', "%%");
    return arg;
}

QString desktopEntryText(const QString& programPath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=DOSSIER\n"
                          "GenericName=Project manager\n"
                          "Comment=Find, open and archive the projects of the Vireon suite\n"
                          "Exec=%1 %f\n"
                          "Terminal=false\n"
                          "Categories=Office;Engineering;\n"
                          "MimeType=%2;%3;%4;\n")
        .arg(desktopExecProgram(programPath), kMimeProject, kMimeBackup, kMimeCabBackup);
}

QString folderActionText(const QString& programPath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Service\n"
                          "MimeType=inode/directory;\n"
                          "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                          "Actions=openAsProject;\n"
                          "\n"
                          "[Desktop Action openAsProject]\n"
                          "Name=%1\n"
                          "Exec=%2 %f\n")
        .arg(folderVerbKeyName().remove('&'), desktopExecProgram(programPath));
}

bool InstallDesktopFiles(const QString& dataHome, const QString& programPath, QString* error)
{
    if (desktopExecProgram(programPath).isEmpty()) {
        if (error) *error = "the program path cannot stand in a desktop entry";
        return false;
    }
    const DesktopFiles files = desktopFilePaths(dataHome);
    const QList<QPair<QString, QString>> contents = {{files.mimePackage, mimePackageXml()},
                                                     {files.desktopEntry, desktopEntryText(programPath)},
                                                     {files.folderAction, folderActionText(programPath)}};
    bool changed = false;
    for (const auto& [path, text] : contents) {
        const QByteArray bytes = text.toUtf8();
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() && existing.readAll() == bytes)
            continue;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString why;
        if (!suite::writeFileAtomically(path, bytes, &why)) {
            if (error) *error = path + ": " + why;
            return false;
        }
        changed = true;
    }
    // File managers run service menus only when they are executable.
    if (!(QFile::permissions(files.folderAction) & QFileDevice::ExeOwner))
        QFile::setPermissions(files.folderAction, QFile::permissions(files.folderAction) | QFileDevice::ExeOwner);
    if (changed) updateDatabases(dataHome);
    return true;
}

bool RemoveDesktopFiles(const QString& dataHome)
{
    const DesktopFiles files = desktopFilePaths(dataHome);
    bool ok = true;
    bool removed = false;
    for (const QString& path : {files.mimePackage, files.desktopEntry, files.folderAction}) {
        if (!QFileInfo::exists(path)) continue;
        removed = true;
        ok = QFile::remove(path) && ok;
    }
    if (removed) updateDatabases(dataHome);
    return ok;
}

} // namespace app

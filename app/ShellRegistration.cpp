/*
 * Writes and removes the file type keys in the registry store and the desktop files under the data
 * home. Registering and unregistering both derive their keys from the document strings, so they
 * must get the same list to reach the same keys. The desktop half works on a fixed set of files
 * and starts the database tools only when some file was changed or was there to remove.
 */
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

// Compares the extension's default value with id exactly; a value that cannot be read counts as
// not owned, so the caller leaves that key alone.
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

// Runs the tool and blocks until it ends, at most about 21 seconds. Trouble is only reported by
// message, so the callers' results do not depend on it.
void runIfPresent(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return;
    QProcess process;
    // Puts the error output into the same channel, so that readAll below has it for the message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        // kill only asks the system to end the process; this short wait lets it finish before the
        // QProcess is destroyed.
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

// The first letter is built from its code point, which keeps the key name independent of the
// source file's encoding. Registering and unregistering must both take the name from here, or the
// verb's key would stay behind.
QString folderVerbKeyName() { return QString(QChar(0xD6)) + "&ffnen als qv-Projekt"; }

int DefaultIconIndex(int count, bool programHasIconAtCount)
{
    // With icons present, counts 1, 2, 3 give 1, 4, 3; without them each type gets 0.
    if (!programHasIconAtCount) return 0;
    return count == 2 ? 4 : count;
}

QString registryProgram(const QString& programPath)
{
    // For "/opt/my tools/prog" the quotes keep the path one argument, and the open command becomes
    // "/opt/my tools/prog" "%1".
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
        // Counted before the check for an id, so a skipped string still uses up its number. The
        // ShellNew values and the folder verb belong to position 1, not to the first string that
        // has an id.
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
        // The && chain ends at this type's first failed write. The extension comes after the id's
        // own keys, so it is not pointed at an id whose name or open command could not be written.
        const bool ok = write(id, QString(), name)
            && (!compat || write(id + "\\DefaultIcon", QString(),
                                 program + ',' + QString::number(DefaultIconIndex(count, kProgramHasIcons))))
            && write(QString("%1\\shell\\open\\%2").arg(id, "command"), QString(), openCommand)
            && [&] {
                   if (extension.isEmpty()) return true;
                   QString current;
                   // An extension with no readable value, or an empty one, counts as free and is
                   // taken. A foreign one skips ShellNew too, yet counts as success, so the folder
                   // verb is still written.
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
    // In the lines below the delete stands left of "&& ok": the other way round, one failure would
    // skip the deletes after it.
    bool ok = true;
    for (const QString& docString : documentStrings) {
        const QString id = documentStringField(docString, 5);
        const QString extension = documentStringField(docString, 4);
        // The whole tree goes, ShellNew included, but only while the extension still names our id.
        if (!extension.isEmpty() && !id.isEmpty() && ownsExtension(store, extension, id))
            ok = store.deleteKeyTree(RegistryHive::ClassesRoot, extension) && ok;
        if (!id.isEmpty() && store.keyExists(RegistryHive::ClassesRoot, id))
            ok = store.deleteKeyTree(RegistryHive::ClassesRoot, id) && ok;
    }
    const QString verb = "Directory\\shell\\" + folderVerbKeyName();
    if (store.keyExists(RegistryHive::ClassesRoot, verb)) ok = store.deleteKeyTree(RegistryHive::ClassesRoot, verb) && ok;
    // The inner key goes first: "Directory" is not empty as long as it holds "shell".
    removeIfEmpty(store, "Directory\\shell");
    removeIfEmpty(store, "Directory");
    return ok;
}

bool InstallDesktopFiles(const QString& dataHome, const QString& programPath, QString* error)
{
    bool changed = false;
    const bool ok = writeDesktopFiles(dataHome, programPath, iconBesideProgram(programPath),
                                      /*executableAction=*/true, &changed, error);
    // Does not look at ok: when writing fails but some change was reported, the databases still
    // have to follow it.
    if (changed) updateDatabases(dataHome);
    return ok;
}

bool RemoveDesktopFiles(const QString& dataHome)
{
    const DesktopFiles files = desktopFilePaths(dataHome);
    bool ok = true;
    bool removed = false;
    for (const QString& path : {files.mimePackage, files.desktopEntry, files.folderAction}) {
        if (!QFileInfo::exists(path)) continue;
        // Set before the removal is tried, so the databases are updated even if it fails. Files
        // already gone are skipped, and a second call returns true without starting the tools.
        removed = true;
        ok = QFile::remove(path) && ok;
    }
    if (removed) updateDatabases(dataHome);
    return ok;
}

} // namespace app

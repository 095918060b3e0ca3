/*
 * Creates new documents and opens existing ones by their type, using commands from Document.cfg,
 * the ShellNew keys of the registry and the desktop's templates folder. AllNewCommands merges the
 * three sources; CreateDocument makes the file of one command, runs the command's program if it
 * has one and passes the file to OpenDocument. OpenDocument reads Document.cfg, tries the command
 * for the extension and otherwise turns to the desktop. SaveToConfig replaces only the entries
 * handled here and relies on m_bReadComplete, which LoadFromConfig sets, so load before saving.
 */
#include "sections/Dsshell.h"

#include "base/Diagnostics.h"
#include "base/FileChangeLock.h"
#include "platform/DesktopOpener.h"
#include "platform/MessageService.h"
#include "platform/RegistryStore.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/OfficeWriter.h"
#include "suite/runtime/Programs.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/settings/EnvTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace {
constexpr char kUnit[] = "Dsshell";
constexpr char kProgramSection[] = "RadezozAzuvuzi";
constexpr char kStartKey[] = "start";
constexpr char kConfigFile[] = "Document.cfg";
constexpr int kTypeIdChars = 259;
constexpr int kCmdLineChars = 511;

using platform::RegistryHive;

// The embedded suite home's document types: a plain text and an explanatory note, whose
// templates lie beside Document.cfg. Opening is left to the desktop.
const suite::DefaultSuiteFileRegistrar kDefaultConfig(QString::fromUtf8(kConfigFile), [] {
    // The values under [New] must match the names registered below, because CreateDocument looks a
    // template up by that value.
    return QByteArray("; Document types of the project manager: new-document templates and open commands.\n"
                      "[New]\n"
                      "Текстовый документ=Текст.txt\n"
                      "Пояснительная записка=Записка.ott\n"
                      "[Open]\n");
});
const suite::DefaultSuiteFileRegistrar kDefaultText(QString::fromUtf8("Текст.txt"), [] { return QByteArray(); });
const suite::DefaultSuiteFileRegistrar kDefaultNote(QString::fromUtf8("Записка.ott"), [] {
    return suite::makeOfficeDocument(suite::OfficeKind::Ott, QString::fromUtf8("Пояснительная записка"), QString(),
                                     {QString::fromUtf8("Пояснительная записка"), QString()});
});

bool isLeftOut(const QString& extension)
{
    // The whole extension is compared, dot included: ".DOC" is left out, ".docx" is not.
    for (const char* e : {".pos", ".qvp", ".doc"})
        if (extension.compare(QLatin1String(e), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A program of the suite's Windows installations ("C:\Progs\view.exe"): no program here.
bool isWindowsProgram(const QString& program)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // Each test is enough by itself: "view.exe" counts without a path, "D:tool" without a
    // backslash.
    return program.contains('\\') || drive.match(program).hasMatch()
        || program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
}

// The first "%s" (or "%1") of one argument replaced by the file, inside that argument.
bool substituteFirst(QStringList& arguments, int from, const QString& placeholder, const QString& file)
{
    for (int i = from; i < arguments.size(); ++i) {
        const qsizetype at = arguments[i].indexOf(placeholder);
        if (at < 0) continue;
        // The argument list is already split, so a file name with spaces needs no quoting:
        // "--in=%s" and "/d/a b.txt" give the single argument "--in=/d/a b.txt".
        arguments[i] = arguments[i].left(at) + file + arguments[i].mid(at + placeholder.size());
        return true;
    }
    return false;
}

// Whether a name has an extension: a "." after its last "/".
bool hasExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    // "a.b/c" has no extension, since its dot lies before the slash; ".cfg" counts as having one,
    // as 0 is greater than -1.
    return dot >= 0 && dot > name.lastIndexOf('/');
}

QString startFolder()
{
    QString folder;
    // A failed lookup and an unset folder look the same to the callers: an empty string, meaning
    // that there is no place for Document.cfg.
    if (qv_suche_pfad(kProgramSection, kStartKey, folder) != 0) return QString();
    return folder;
}

} // namespace

// ---- new commands ----------------------------------------------------------------------------

bool CShellNewCommand::ReadShellNew(const QString& extension)
{
    // The members are assigned only after the last check, so a false result leaves the command as
    // it was.
    const platform::RegistryStore store;
    QString typeId;
    if (!store.readString(RegistryHive::ClassesRoot, extension, QString(), typeId) || typeId.isEmpty()) return false;
    typeId.truncate(kTypeIdChars);
    // A type without an open key in the registry is not offered for new documents.
    if (!store.keyExists(RegistryHive::ClassesRoot, typeId + "\\shell\\open")) return false;
    QString key = extension + "\\ShellNew";
    if (!store.keyExists(RegistryHive::ClassesRoot, key)) {
        // The second place to look is below the type id, as in ".xyz\Some.Type\ShellNew".
        key = extension + '\\' + typeId + "\\ShellNew";
        if (!store.keyExists(RegistryHive::ClassesRoot, key)) return false;
    }
    int kind = KindNone;
    QByteArray data, command;
    QString value;
    // The reads go from the weakest to the strongest value, each hit replacing the kind before it:
    // a key with both NullFile and FileName ends as a template, and FileName also replaces the
    // bytes taken from Data.
    if (store.readString(RegistryHive::ClassesRoot, key, "NullFile", value)) kind = KindEmptyFile;
    if (store.readString(RegistryHive::ClassesRoot, key, "Data", value)) {
        kind = KindData;
        data = value.toUtf8();
    }
    if (store.readString(RegistryHive::ClassesRoot, key, "FileName", value)) {
        kind = KindShellTemplate;
        data = value.toUtf8();
    }
    // Without this value the array stays null, which CreateDocument takes as "no program to run".
    if (store.readString(RegistryHive::ClassesRoot, key, "Command", value)) command = value.toUtf8();
    if (kind == KindNone) return false;   // a Command alone makes no file
    QString name;
    // The result is not checked: a type without a display name is still accepted.
    store.readString(RegistryHive::ClassesRoot, typeId, QString(), name);
    m_szExtension = extension;
    m_szName = name;
    m_nKind = kind;
    m_pData = data;
    m_nDataSize = int(data.size());
    m_pCommand = command;
    m_nCommandSize = int(command.size());
    m_source = FromRegistry;
    return true;
}

bool CShellNewCommand::SetTemplate(const QString& name, const QString& templateFile)
{
    // The members are filled before the check, so after a false result the name and the file are
    // set and only the extension is empty.
    m_szName = name;
    m_nKind = KindSuiteTemplate;
    m_pData = templateFile.toUtf8();
    m_nDataSize = int(m_pData.size());
    m_pCommand.clear();
    m_nCommandSize = 0;
    m_source = FromConfig;
    const QString suffix = QFileInfo(templateFile).suffix();
    if (name.isEmpty() || templateFile.isEmpty() || !hasExtension(templateFile) || suffix.isEmpty()) {
        qv_message("New command template without extention", templateFile, QString(), kUnit, __LINE__);
        m_szExtension.clear();
        return false;
    }
    // Only the last part counts: "a.tar.gz" gives ".gz".
    m_szExtension = '.' + suffix;
    return true;
}

QString CShellNewCommand::TemplateFile() const
{
    // m_pData holds a UTF-8 file name for the two template kinds but the document's bytes for
    // KindData, so other kinds must not be read as a name.
    return m_nKind == KindShellTemplate || m_nKind == KindSuiteTemplate ? QString::fromUtf8(m_pData) : QString();
}

QString CShellNewCommand::TargetPath(const QString& folder, const QString& fileName) const
{
    QString target = QDir::cleanPath(folder) + '/' + fileName;
    // A name typed with an extension is kept, even if it differs from the command's: for ".ott",
    // "plan" becomes "plan.ott" and "plan.txt" stays.
    if (!hasExtension(fileName)) {
        if (!m_szExtension.startsWith('.')) target += '.';
        target += m_szExtension;
    }
    return target;
}

bool CShellNewCommand::CreateDocument(const QString& folder, const QString& fileName, QString* targetOut,
                                      QObject* context)
{
    // Serves two steps below: finding the source of a shell template and finding a program named
    // without a path. Suite templates need neither.
    const QString templateFolder = m_nKind == KindSuiteTemplate ? QString() : sections::shellTemplatesFolder();
    const QString target = TargetPath(folder, fileName);
    // Set before any check, so the caller learns the intended path even when the creation fails.
    if (targetOut) *targetOut = target;
    // The name must be a bare one; a slash would move the document out of the chosen folder.
    if (fileName.isEmpty() || fileName.contains('/')) return false;

    switch (m_nKind) {
    case KindEmptyFile: {
        QFile file(target);
        // NewOnly makes the open fail when the file exists, so an existing document is not
        // emptied.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
        file.close();
        break;
    }
    case KindData: {
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            platform::ShowMessage(79, {target});
            return false;
        }
        // The data must be written completely; a short write (a full disk) removes the file again.
        const bool written = file.write(m_pData) == m_pData.size() && file.flush() && ::fsync(file.handle()) == 0;
        file.close();
        // NewOnly above ensures that the file is this call's own, so removing it cannot take away
        // an older document.
        if (!written) {
            file.remove();
            return false;
        }
        break;
    }
    case KindShellTemplate: {
        const QString name = TemplateFile();
        if (templateFolder.isEmpty()) {
            qv_message("File not found", name, QString(), kUnit, __LINE__);
            return false;
        }
        // The template must lie directly in the templates folder, so a name with a path is
        // refused.
        if (name.isEmpty() || name.contains('/') || name.contains('\\')) return false;
        if (fio_copy_new(templateFolder + '/' + name, target) != 0) return false;
        break;
    }
    case KindSuiteTemplate: {
        QString source;
        // Searched under the same section and key as Document.cfg itself.
        if (qv_suche_datei(kProgramSection, kStartKey, TemplateFile(), source) != 0) {
            qv_message("File not found", TemplateFile(), QString(), kUnit, __LINE__);
            return false;
        }
        if (fio_copy_new(source, target) != 0) return false;
        break;
    }
    // A command that was never filled in has no file to make.
    default: return false;
    }

    // A program that finishes the new file (kind 1 too: the ".qvp" type runs "dossier /n").
    if (m_nKind != KindSuiteTemplate && !m_pCommand.isNull()) {
        const QString commandLine = QString::fromUtf8(m_pCommand);
        QStringList argv = suite::splitCommandLine(commandLine);
        if (argv.isEmpty() || argv[0].isEmpty()) return false;
        QString program = argv[0];
        // A bare name is looked for in the templates folder first and then on the PATH. A name
        // with a slash is used as given, and one that is not found becomes empty, which the start
        // below reports as a failure.
        if (!program.contains('/')) {
            if (!templateFolder.isEmpty() && QFileInfo(templateFolder + '/' + program).isFile())
                program = templateFolder + '/' + program;
            else
                program = QStandardPaths::findExecutable(program);
        }
        // Counting from 1 leaves the program name alone. Without a "%1" the arguments stay as they
        // are and the file is not passed, unlike in ResolveArgv.
        substituteFirst(argv, 1, QStringLiteral("%1"), target);
        if (program.isEmpty() || !suite::startDetached(program, argv.mid(1), folder)) {
            platform::ShowMessage(80, {commandLine});
            return false;
        }
    }
    // A false result from here or from the program above does not mean that there is no file: the
    // new document stays in its folder.
    if (!sections::OpenDocument(target, context)) {
        platform::ShowMessage(81, {target});
        return false;
    }
    return true;
}

// ---- open commands ---------------------------------------------------------------------------

bool CShellOpenCommand::Set(const QString& extension, const QString& name, const QString& commandLine)
{
    m_szExtension = extension;
    m_szName = name;
    m_szCommandLine = commandLine;
    // Kind 2 marks a complete command and 0 an incomplete one, which SaveToConfig skips.
    m_nKind = extension.isEmpty() || commandLine.isEmpty() ? 0 : 2;
    return m_nKind == 2;
}

bool CShellOpenCommand::ResolveArgv(const QString& file, QString& program, QStringList& arguments) const
{
    QStringList argv = suite::splitCommandLine(m_szCommandLine);
    if (argv.isEmpty() || argv[0].isEmpty() || isWindowsProgram(argv[0])) return false;
    // An absolute path must name an executable file, and a bare name is searched on the PATH. A
    // relative path with a slash is refused, as its meaning would depend on the current folder of
    // the process.
    const QFileInfo info(argv[0]);
    if (info.isAbsolute())
        program = info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    else if (!argv[0].contains('/'))
        program = QStandardPaths::findExecutable(argv[0]);
    else
        program.clear();
    if (program.isEmpty()) return false;
    arguments = argv.mid(1);
    // Arguments without a place for the file give way to the file alone.
    if (!substituteFirst(arguments, 0, QStringLiteral("%s"), file)) arguments = QStringList{file};
    return true;
}

bool CShellOpenCommand::Execute(const QString& folder, const QString& file)
{
    QString program;
    QStringList arguments;
    // False tells OpenDocument to fall back to the desktop.
    if (!ResolveArgv(file, program, arguments)) return false;
    return suite::startDetached(program, arguments, folder);
}

// ---- the commands of Document.cfg ------------------------------------------------------------

bool CDocTypeCommands::LoadFromConfig()
{
    // Emptying the lists keeps a second load from doubling the entries; it also destroys the
    // commands, so pointers from FindOpenCommand end here.
    m_newCommands.clear();
    m_openCommands.clear();
    m_bReadComplete = true;
    EnvHandle tree = env_open(1);
    if (!tree) {
        qv_message("env_open FAILED", QString(), QString(), kUnit, __LINE__);
        m_bReadComplete = false;
        return false;
    }
    bool found = false;
    const QString path = sections::documentConfigPath(&found);
    // A missing Document.cfg is no error and counts as completely read. After a failed read the
    // loops still take what the tree holds, but the cleared flag blocks saving.
    if (found && env_read_file(path, tree) != 0) {
        qv_message("Could not read file", path, QString(), kUnit, __LINE__);
        m_bReadComplete = false;
    }
    QString key, value;
    EnvCursor cursor;
    for (int kind = env_get_first(tree, "New", key, value, cursor); kind != EnvNone;
         kind = env_get_next(tree, "New", key, value, cursor)) {
        if (kind != EnvPlain) continue;   // not ours: kept as it is on saving
        auto command = std::make_unique<CShellNewCommand>();
        // The result is not used: an entry whose template has no extension stays in the list, so
        // SaveToConfig can write it back.
        command->SetTemplate(key, value);
        m_newCommands.push_back(std::move(command));
    }
    const QString delimiter = env_get_delimiter();
    for (int kind = env_get_first(tree, "Open", key, value, cursor); kind != EnvNone;
         kind = env_get_next(tree, "Open", key, value, cursor)) {
        QString commandLine, description;
        // Two forms are accepted: a plain entry, extension = command line, which has no
        // description, and a subsection named after the extension with CmdLine and Description.
        if (kind == EnvPlain) {
            commandLine = value;
        } else {
            env_get_string(tree, "Open" + delimiter + key, "CmdLine", 1, commandLine);
            env_get_string(tree, "Open" + delimiter + key, "Description", 1, description);
            commandLine.truncate(kCmdLineChars);
        }
        if (key.isEmpty() || commandLine.isEmpty()) continue;
        if (FindOpenCommand(key)) continue;   // the first one wins, as FindOpenCommand answers
        auto command = std::make_unique<CShellOpenCommand>();
        command->Set(key, description, commandLine);
        m_openCommands.push_back(std::move(command));
    }
    env_close(tree);
    return m_bReadComplete;
}

bool CDocTypeCommands::SaveToConfig()
{
    const QString folder = startFolder();
    if (folder.isEmpty()) {
        qv_message("Entry not found in qv4.ini:", kProgramSection, kStartKey, kUnit, __LINE__);
        return false;
    }
    // What could not be read completely would be lost by writing it back.
    if (!m_bReadComplete) return false;
    const QString path = QDir::cleanPath(folder) + '/' + kConfigFile;
    // Taken before the file is read and kept until the function returns, so reading, changing and
    // writing are one step for everyone who uses the same lock.
    const suite::FileChangeLock lock(path);
    if (!lock.held()) return false;
    EnvHandle tree = env_open(1);
    if (!tree) {
        qv_message("env_open FAILED", QString(), QString(), kUnit, __LINE__);
        return false;
    }
    // The present file is the starting point, not the lists, so that entries this class does not
    // handle survive the writing. A file that does not exist yet starts as an empty tree.
    const int read = QFileInfo::exists(path) ? env_read_file(path, tree) : 0;
    if (read != 0) {
        qv_message("Could not read file", path, QString(), kUnit, __LINE__);
        env_close(tree);
        return false;
    }
    // Only the plain entries of "New" and every entry of "Open" are ours.
    QString key, value;
    EnvCursor cursor;
    // Keys are collected first and deleted afterwards, so the cursor does not walk a tree that is
    // changing. A name that occurs twice is collected twice and therefore deleted twice.
    QStringList plainNew;
    for (int kind = env_get_first(tree, "New", key, value, cursor); kind != EnvNone;
         kind = env_get_next(tree, "New", key, value, cursor))
        if (kind == EnvPlain) plainNew.append(key);
    for (const QString& k : plainNew) env_delete(tree, "New", k, 1);
    QStringList openKeys;
    for (int kind = env_get_first(tree, "Open", key, value, cursor); kind != EnvNone;
         kind = env_get_next(tree, "Open", key, value, cursor))
        openKeys.append(key);
    for (const QString& k : openKeys) env_delete(tree, "Open", k, 0);
    // Both sections are there in the written file even when their lists are empty.
    if (!env_exist(tree, QString(), "New", 1)) env_create_subenv(tree, QString(), "New");
    if (!env_exist(tree, QString(), "Open", 1)) env_create_subenv(tree, QString(), "Open");

    bool ok = true;
    QHash<QString, int> occurrences;
    for (const auto& command : m_newCommands) {
        // Commands of the registry and of the templates folder have other kinds and do not belong
        // in Document.cfg.
        if (command->m_nKind != CShellNewCommand::KindSuiteTemplate || command->m_szName.isEmpty()
            || command->TemplateFile().isEmpty())
            continue;
        // Names may repeat under "New", and the number keeps the entries apart: a second "Note" is
        // written as occurrence 2. Lower case makes "Note" and "note" share one count.
        const int occurrence = ++occurrences[command->m_szName.toLower()];
        // The call stands before "&& ok", so the remaining entries are still put after a failure.
        ok = env_put_string(tree, "New", command->m_szName, occurrence, command->TemplateFile()) == 0 && ok;
    }
    const QString delimiter = env_get_delimiter();
    for (const auto& command : m_openCommands) {
        if (command->m_nKind != 2) continue;
        const QString sub = "Open" + delimiter + command->m_szExtension;
        // An entry read in the plain form comes back as a subsection; LoadFromConfig understands
        // both.
        ok = env_put_string(tree, sub, "CmdLine", 1, command->m_szCommandLine) == 0 && ok;
        ok = env_put_string(tree, sub, "Description", 1, command->m_szName) == 0 && ok;
    }
    // One failed put above is enough to skip the writing, and the file keeps its former content.
    ok = ok && env_write_file(path, tree) == 0;
    env_close(tree);
    return ok;
}

CShellOpenCommand* CDocTypeCommands::FindOpenCommand(const QString& extension) const
{
    // The opening functions pass QFileInfo::suffix(), so keys under "Open" match without a dot:
    // "pdf", not ".pdf". The list keeps ownership of the command returned.
    for (const auto& command : m_openCommands)
        if (command->m_szExtension.compare(extension, Qt::CaseInsensitive) == 0) return command.get();
    return nullptr;
}

std::vector<std::unique_ptr<CShellNewCommand>> CDocTypeCommands::AllNewCommands()
{
    std::vector<std::unique_ptr<CShellNewCommand>> all;
    CDocTypeCommands config;
    // The result is not checked, so a faulty Document.cfg does not hide the offers of the other
    // two sources.
    config.LoadFromConfig();
    for (auto& command : config.m_newCommands) all.push_back(std::move(command));
    for (auto& command : sections::registryNewCommands()) all.push_back(std::move(command));
    for (auto& command : sections::templatesFolderNewCommands()) all.push_back(std::move(command));
    // The registry and folder lists are already filtered; this pass catches the entries of
    // Document.cfg. The order of the sources is kept.
    std::erase_if(all, [](const std::unique_ptr<CShellNewCommand>& c) { return isLeftOut(c->m_szExtension); });
    return all;
}

namespace sections {

QString documentConfigPath(bool* found)
{
    QString path;
    const bool there = qv_suche_datei(kProgramSection, kStartKey, kConfigFile, path) == 0;
    if (found) *found = there;
    if (there) return path;
    // When the search finds nothing, the answer is the path that SaveToConfig would write to, with
    // *found false. It is empty only if there is no start folder either.
    const QString folder = startFolder();
    return folder.isEmpty() ? QString() : QDir::cleanPath(folder) + '/' + kConfigFile;
}

QString shellTemplatesFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TemplatesLocation);
    // An empty result means "no templates folder" to the callers; they then offer no folder
    // templates and refuse to create from one.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return QString();
    // xdg-user-dirs sets a folder to the home folder to turn it off.
    if (QDir(folder).canonicalPath() == QDir(QDir::homePath()).canonicalPath()) return QString();
    return QDir::cleanPath(folder);
}

std::vector<std::unique_ptr<CShellNewCommand>> registryNewCommands()
{
    std::vector<std::unique_ptr<CShellNewCommand>> list;
    const platform::RegistryStore store;
    for (const QString& key : store.subKeys(RegistryHive::ClassesRoot, QString())) {
        // Of the keys at the root only those with a leading dot are extensions; the rest, such as
        // type ids, are passed over.
        if (!key.startsWith('.') || isLeftOut(key)) continue;
        auto command = std::make_unique<CShellNewCommand>();
        if (command->ReadShellNew(key)) list.push_back(std::move(command));
    }
    return list;
}

std::vector<std::unique_ptr<CShellNewCommand>> templatesFolderNewCommands()
{
    std::vector<std::unique_ptr<CShellNewCommand>> list;
    const QString folder = shellTemplatesFolder();
    if (folder.isEmpty()) return list;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : files) {
        const QString name = info.fileName();
        // Hidden files and "~" backups are no templates, and a name needs both parts: "Letter.odt"
        // passes, "Makefile" does not.
        if (name.startsWith('.') || name.endsWith('~') || info.suffix().isEmpty() || info.completeBaseName().isEmpty())
            continue;
        if (!info.isFile()) continue;
        auto command = std::make_unique<CShellNewCommand>();
        command->m_szExtension = '.' + info.suffix();
        if (isLeftOut(command->m_szExtension)) continue;
        // The split is at the last dot: "Letter.v2.odt" is offered as "Letter.v2" with the
        // extension ".odt".
        command->m_szName = info.completeBaseName();
        command->m_nKind = CShellNewCommand::KindShellTemplate;
        // Only the bare name is stored; CreateDocument looks the folder up again and refuses a
        // name with a path.
        command->m_pData = name.toUtf8();
        command->m_nDataSize = int(command->m_pData.size());
        command->m_source = CShellNewCommand::FromTemplatesFolder;
        list.push_back(std::move(command));
    }
    return list;
}

bool PlanOpenDocument(const QString& fullPath, OpenPlan& plan)
{
    // Works out what OpenDocument would use without starting anything, so the two must keep the
    // same order: the configured command first, then the desktop. The reset keeps values of an
    // earlier plan from surviving a failure.
    plan = OpenPlan();
    const QFileInfo info(fullPath);
    if (!info.exists()) {
        qv_error("File bot found", fullPath, QString(), kUnit, __LINE__);
        return false;
    }
    const QString file = info.absoluteFilePath();
    CDocTypeCommands commands;
    commands.LoadFromConfig();
    if (const CShellOpenCommand* command = commands.FindOpenCommand(info.suffix())) {
        if (command->ResolveArgv(file, plan.program, plan.arguments)) return true;
    }
    // A command that could not be resolved may already have changed plan.program, so both fields
    // are set anew here.
    plan.desktop = true;
    plan.program = platform::desktopOpenerProgram();
    plan.arguments = QStringList{file};
    return true;
}

bool OpenDocument(const QString& fullPath, QObject* context)
{
    const QFileInfo info(fullPath);
    if (!info.exists()) {
        qv_error("File bot found", fullPath, QString(), kUnit, __LINE__);
        return false;
    }
    const QString file = info.absoluteFilePath();
    // Loaded on each call, so a change to Document.cfg takes effect with the next document.
    CDocTypeCommands commands;
    commands.LoadFromConfig();
    if (CShellOpenCommand* command = commands.FindOpenCommand(info.suffix()))
        if (command->Execute(info.absolutePath(), file)) return true;
    // The lambda holds its own copy of the path, which stays valid if the callback runs after this
    // function has returned.
    return platform::openWithDesktop(file, context, [file](int) { platform::ShowMessage(81, {file}); });
}

QString JoinCommandLine(const QString& program, const QString& arguments)
{
    QString shown = program;
    // Without the quotes SplitCommandLine would end the program at its first blank: "/opt/my view"
    // would come back as "/opt/my".
    if (program.contains(' ') || program.contains('\t')) shown = '"' + program + "\" ";
    QString args = arguments.trimmed();
    // The placeholder shows where the file goes; ResolveArgv would pass the file alone in any
    // case.
    if (args.isEmpty()) args = QStringLiteral("%s");
    return shown + ' ' + args;
}

void SplitCommandLine(const QString& commandLine, QString& program, QString& arguments)
{
    program.clear();
    arguments.clear();
    qsizetype i = 0;
    const qsizetype n = commandLine.size();
    while (i < n && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
    // For a line with "/opt/my view" in quotes followed by -p %s, the program is /opt/my view and
    // the arguments are -p %s. Without a closing quote the whole rest is the program and the
    // arguments stay empty.
    if (i < n && commandLine[i] == '"') {
        const qsizetype end = commandLine.indexOf('"', i + 1);
        program = commandLine.mid(i + 1, end < 0 ? -1 : end - i - 1);
        i = end < 0 ? n : end + 1;
    } else {
        qsizetype end = i;
        while (end < n && commandLine[end] != ' ' && commandLine[end] != '\t') ++end;
        program = commandLine.mid(i, end - i);
        i = end;
    }
    arguments = commandLine.mid(i).trimmed();
}

} // namespace sections

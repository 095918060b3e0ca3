/*
 * Turns the commands of Document.cfg into editable rows, checks what the user enters, and writes
 * the rows back. Load fills the row lists from the command holder and clears the change flags; the
 * row operations set a flag, and Save rebuilds just the lists whose flag is set. The two Accept
 * functions correct their text arguments in place, show a message on refusal and return its id,
 * with 0 for accepted. Accepting a template can also copy a file into the start folder.
 */
#include "doctypes/DocTypesNewDlg.h"

#include "platform/MessageService.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/Programs.h"

#include <QDir>
#include <QFileInfo>

namespace doctypes {
namespace {

// Returns the button the user pressed. Refusals discard it through the comma operator: "say(139),
// 139" shows the message and then returns the id itself.
int say(int id, const QStringList& args = {}, platform::MsgButtons buttons = platform::MsgButtons::Ok,
        platform::MsgIcon icon = platform::MsgIcon::Exclamation)
{
    return platform::ShowMessage(id, args, buttons, icon);
}

bool sameFolder(const QString& a, const QString& b)
{
    // Cleaning removes "." and ".." parts and doubled separators from the text alone, so symbolic
    // links are not resolved.
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

// The row that moves up into the gap gets selected, or the new last one. Removing index 2 of 3
// rows gives qMin(2, 1) = 1, removing index 0 gives 0, and an emptied list gives -1.
int selectAfterRemove(int index, int count) { return count == 0 ? -1 : qMin(index, count - 1); }

} // namespace

QString StartFolder()
{
    QString folder;
    if (qv_suche_pfad("RadezozAzuvuzi", "start", folder) != 0) return {};
    // Cleaned here because the template search compares this path with a plain ==.
    return QDir::cleanPath(folder);
}

bool IsStorableName(const QString& name)
{
    return !name.contains('=') && !name.contains('\n') && !name.contains('\r');
}

bool IsStorableExtension(const QString& extension)
{
    // An empty text passes this loop, so callers test for emptiness themselves.
    for (QChar c : extension)
        if (c == '\\' || c == '=' || c == '/' || c == '\n' || c == '\r' || c.unicode() < 0x20) return false;
    return true;
}

QString CleanExtension(const QString& extension)
{
    // Leading dots go one by one, inner ones stay: " ..tar.gz" becomes "tar.gz".
    QString e = extension.trimmed();
    while (e.startsWith('.')) e.remove(0, 1);
    return e;
}

int AcceptNewType(QString& name, QString& templateFile, const QList<NewRow>& others, bool* focusTemplate)
{
    name = name.trimmed();
    templateFile = templateFile.trimmed();
    if (focusTemplate) *focusTemplate = false;
    if (name.isEmpty()) return say(61315), 61315;
    if (!IsStorableName(name)) return say(139), 139;
    // Type names are compared with case, unlike the template file names below.
    for (const NewRow& row : others)
        if (row.name == name) return say(61298, {name}), 61298;
    // From here on each refusal concerns the template, so the focus target changes before the next
    // check.
    if (focusTemplate) *focusTemplate = true;
    if (templateFile.isEmpty()) return say(61316), 61316;
    const QString start = StartFolder();
    if (start.isEmpty()) return say(61312), 61312;
    const QFileInfo info(templateFile);
    const QString bare = info.fileName();
    // Rows hold bare names in one folder, so two templates with the same file name would share one
    // file.
    for (const NewRow& row : others)
        if (QFileInfo(row.templateFile).fileName().compare(bare, Qt::CaseInsensitive) == 0)
            return say(61317, {bare}), 61317;
    // A name without "/" is taken as already lying in the start folder; nothing is copied then.
    if (!templateFile.contains('/') || sameFolder(info.absolutePath(), start)) {
        templateFile = bare;
        return 0;
    }
    const QString target = start + '/' + bare;
    int code = 0;
    if (QFileInfo::exists(target)) {
        // Declining to replace the existing file counts as a refusal, and templateFile keeps its
        // full path.
        if (say(61299, {bare}, platform::MsgButtons::OkCancel, platform::MsgIcon::Question) != platform::IdOk)
            return 61299;
        code = fio_copy(templateFile, target);
    } else {
        code = fio_copy_new(templateFile, target);
    }
    // The result code picks the path to show: 1 names the source, 2 and 3 the target, any other
    // failure both.
    switch (code) {
    case 0:
        templateFile = bare;
        return 0;
    case 1: return say(61295, {templateFile}), 61295;
    case 2: return say(61296, {target}), 61296;
    case 3: return say(61297, {target}), 61297;
    default: return say(61294, {templateFile, target}), 61294;
    }
}

int AcceptOpenType(QString& extension, const QString& program, const QString& description,
                   const QList<OpenRow>& others)
{
    Q_UNUSED(description);
    // The caller's text is cleaned even when a check below refuses it.
    extension = CleanExtension(extension);
    if (extension.isEmpty() || !IsStorableExtension(extension) || program.trimmed().isEmpty()) return say(139), 139;
    for (const OpenRow& row : others)
        if (row.extension.compare(extension, Qt::CaseInsensitive) == 0) return say(61300, {extension}), 61300;
    return 0;
}

bool DocTypesModel::Load()
{
    const bool complete = m_holder.LoadFromConfig();
    newRows.clear();
    openRows.clear();
    // Commands of another kind or without a template file get no row.
    for (const auto& command : m_holder.m_newCommands)
        if (command->m_nKind == CShellNewCommand::KindSuiteTemplate && !command->TemplateFile().isEmpty())
            newRows.append({command->m_szName, command->TemplateFile()});
    for (const auto& command : m_holder.m_openCommands)
        if (command->m_nKind == 2) openRows.append({command->m_szExtension, command->m_szName, command->m_szCommandLine});
    newChanged = openChanged = false;
    return complete;
}

bool DocTypesModel::Save()
{
    // Without a change the file is not touched.
    if (!newChanged && !openChanged) return true;
    if (newChanged) {
        m_holder.m_newCommands.clear();
        for (const NewRow& row : newRows) {
            auto command = std::make_unique<CShellNewCommand>();
            command->SetTemplate(row.name, row.templateFile);
            m_holder.m_newCommands.push_back(std::move(command));
        }
    }
    if (openChanged) {
        m_holder.m_openCommands.clear();
        for (const OpenRow& row : openRows) {
            auto command = std::make_unique<CShellOpenCommand>();
            command->Set(row.extension, row.description, row.commandLine);
            m_holder.m_openCommands.push_back(std::move(command));
        }
    }
    if (!m_holder.SaveToConfig()) {
        const QString path = sections::documentConfigPath();
        say(61296, {path.isEmpty() ? QStringLiteral("Document.cfg") : path}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return false;
    }
    // Reached after a successful write only; after a failure the flags stay set, so the next Save
    // tries again.
    newChanged = openChanged = false;
    return true;
}

int DocTypesModel::OtherSourceCount() const
{
    return int(sections::registryNewCommands().size() + sections::templatesFolderNewCommands().size());
}

int DocTypesModel::InsertNew(int selected, const NewRow& row)
{
    // The new row goes before the selected one; -1 or any other index outside the list appends.
    // With 3 rows, selected 1 puts it at 1 and moves the old row to 2.
    const int at = selected >= 0 && selected <= newRows.size() ? selected : int(newRows.size());
    newRows.insert(at, row);
    newChanged = true;
    return at;
}

int DocTypesModel::RemoveNew(int index)
{
    // A bad index changes nothing and leaves the flag alone.
    if (index < 0 || index >= newRows.size()) return -1;
    newRows.removeAt(index);
    newChanged = true;
    return selectAfterRemove(index, int(newRows.size()));
}

int DocTypesModel::InsertOpen(int selected, const OpenRow& row)
{
    const int at = selected >= 0 && selected <= openRows.size() ? selected : int(openRows.size());
    openRows.insert(at, row);
    openChanged = true;
    return at;
}

int DocTypesModel::RemoveOpen(int index)
{
    if (index < 0 || index >= openRows.size()) return -1;
    openRows.removeAt(index);
    openChanged = true;
    return selectAfterRemove(index, int(openRows.size()));
}

} // namespace doctypes

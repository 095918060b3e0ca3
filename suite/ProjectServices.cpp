/*
 * Manages groups of projects: qv.ini maps group names to folders, and a project is a subfolder
 * with an information file and section folders. Calls resolve group and project names to a folder
 * through groupFolder and projectFolder before they load, save, lock, copy or delete there.
 * Section masks are worked out from the folders on disk, and the stored mask only fills in what
 * the disk cannot tell. Changes of qv.ini take the change lock first, then load, check and save.
 * Files that could not be deleted wait in a list shared under a mutex until qv_fio_flush.
 */
#include "suite/ProjectServices.h"

#include "platform/CodePage.h"
#include "platform/MessageService.h"
#include "suite/Diagnostics.h"
#include "suite/FileIO.h"
#include "suite/FileChangeLock.h"
#include "suite/IniDocument.h"
#include "suite/ProjectLock.h"
#include "suite/SectionTypes.h"
#include "suite/SuiteHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using suite::IniDocument;
using suite::ProjectLock;
using suite::SectionTypes;

namespace {

constexpr const char* kUnit = "Projserv";
constexpr const char* kGroupsSection = "Gruppen";
constexpr const char* kGroupFile = "qvgruppe.ini";
constexpr const char* kGroupInfoSection = "GruppeInfo";
constexpr const char* kProjectFile = "qv_proj.ini";
constexpr const char* kProjectSection = "Projekt";
// The same section name as kProjectSection, as the UTF-16 view that the title reader needs; the
// two have to stay equal.
constexpr QStringView kProjectSectionName = u"Projekt";

// Sizes count a closing zero as in a C buffer: with size 4, "abcdef" becomes "abc" and "abc" stays
// whole.
QString cut(const QString& text, int size) { return text.size() < size ? text : text.left(size - 1); }

// A folder given by a caller: blanks and trailing separators removed, relative to the working folder.
QString cleanFolder(const QString& folder, const QString& base = QString())
{
    QString f = folder.trimmed();
    while (f.size() > 1 && (f.endsWith('/') || f.endsWith('\\'))) f.chop(1);
    // Blank input gives an empty result, which callers read as no folder, rather than the working
    // folder.
    if (f.isEmpty()) return {};
    return QDir::cleanPath(base.isEmpty() ? QFileInfo(f).absoluteFilePath() : QDir(base).absoluteFilePath(f));
}

// The private folders of the services (a copy being made, a project being deleted) are no projects.
bool privateFolderName(const QString& name) { return name.startsWith(QLatin1String(".#")); }

std::shared_ptr<const IniDocument> qvIni()
{
    auto doc = IniDocument::loadCached(suite::qvIniPath());
    // A missing file is treated like an unreadable one, so callers have a single null case.
    if (doc && !doc->exists()) return nullptr;
    return doc;
}

// The registered groups in file order; false when qv.ini cannot be read.
bool registeredGroups(QList<QvGroupEntry>& groups)
{
    groups.clear();
    const auto doc = qvIni();
    if (!doc) return false;
    for (const QString& key : doc->keys(kGroupsSection)) {
        // a relative folder in qv.ini lies in the suite home
        const QString folder = cleanFolder(doc->value(kGroupsSection, key).value_or(QString()), suite::suiteRoot());
        // Entries without a name or a folder are passed over; the rest of the list still counts.
        if (key.isEmpty() || folder.isEmpty()) continue;
        groups.append({cut(key, qvsize::GroupName), folder});
    }
    return true;
}

bool findRegistered(const QString& name, QvGroupEntry& entry)
{
    // The comparison ignores case and outer blanks, and the first match in file order wins.
    QList<QvGroupEntry> groups;
    if (!registeredGroups(groups)) return false;
    for (const QvGroupEntry& g : groups)
        if (g.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) { entry = g; return true; }
    return false;
}

// A group name, or the absolute path of a folder standing in for one.
bool groupFolder(const QString& group, QString& folder)
{
    folder.clear();
    const QString g = group.trimmed();
    if (g.isEmpty()) return false;
    QvGroupEntry entry;
    // Registered names come first; only a text that names no group is tried as a path.
    if (findRegistered(g, entry)) {
        folder = entry.folder;
        return true;
    }
    // A relative path is refused, since its meaning would change with the working folder. The
    // folder itself need not exist.
    if (!QDir::isAbsolutePath(g) || g.size() >= qvsize::GroupPath) return false;
    folder = cleanFolder(g);
    return true;
}

bool projectFolder(const QString& group, const QString& project, QString& folder)
{
    folder.clear();
    // checkName refuses separators and "..", so the joined path stays directly below the group's
    // folder. Whether a project is there is left to the caller.
    if (!suite::checkName(project, qvsize::ProjectName).isEmpty()) return false;
    QString base;
    if (!groupFolder(group, base)) return false;
    folder = base + '/' + project;
    return true;
}

// These two types are formats of one section and use one subfolder, so a folder's presence alone
// does not tell them apart.
bool sharesCalcFolder(quint32 type) { return type == QvTypeCalc || type == QvTypeCalcOld; }

// The section types of the folders that a project has. Calculation folders without a marker
// file keep the type that the information file names for them.
quint32 sectionMaskOf(const QString& folder, quint32 stored)
{
    quint32 mask = 0;
    bool calcSeen = false;
    for (const QvSectionType& t : SectionTypes::all()) {
        const QString sub = folder + '/' + t.subFolder;
        if (!QFileInfo(sub).isDir()) continue;
        if (sharesCalcFolder(t.type)) {
            // Both calculation types lead to the same folder; the first one met settles the format
            // for both.
            if (calcSeen) continue;
            calcSeen = true;
            quint32 found = SectionTypes::typeOfSectionFolder(sub);
            // Without a marker the stored bits decide, the current format before the old one. With
            // neither bit stored the folder adds nothing to the mask.
            if (found == 0) found = (stored & QvTypeCalc) ? QvTypeCalc : (stored & QvTypeCalcOld);
            mask |= found;
        } else {
            mask |= t.type;
        }
    }
    return mask;
}

QString readValue(const IniDocument& doc, const char* section, const char* key, int size)
{
    return cut(doc.value(section, key).value_or(QString()), size);
}

bool loadProject(const QString& folder, suite::ProjectInfo& info)
{
    if (!qvproj_IsProject(folder)) return false;
    IniDocument doc;
    if (!doc.load(folder + '/' + kProjectFile)) return false;
    QvProjectRecord& r = info.record;
    // The name comes from the folder and not from the file, so a folder renamed by hand stays
    // consistent.
    r.name = cut(QFileInfo(folder).fileName(), qvsize::ProjectName);
    r.title = readValue(doc, kProjectSection, "Titel", qvsize::Title);
    r.code1 = readValue(doc, kProjectSection, "Code1", qvsize::Code);
    r.code2 = readValue(doc, kProjectSection, "Code2", qvsize::Code);
    r.author = readValue(doc, kProjectSection, "Autor", qvsize::Author);
    r.date = readValue(doc, kProjectSection, "Datum", qvsize::Date);
    bool ok = false;
    // Base 0 reads the prefix: "0x1c" gives 28, and so does "28". Text that is no number counts as
    // mask 0.
    const quint32 stored = doc.value(kProjectSection, "Bereiche").value_or(QString()).toUInt(&ok, 0);
    r.sectionMask = sectionMaskOf(folder, ok ? stored : 0);
    info.footer = readValue(doc, kProjectSection, "Fusszeile", qvsize::Footer);
    info.blocks.clear();
    for (const QString& block : qvInfoBlockNames()) {
        QStringList lines;
        const int count = doc.value(block, "Zeilen").value_or(QString()).toInt();
        // The cap of 1000 keeps a wrong count in the file from making an endless list. A missing
        // line is read as empty, so later lines keep their position.
        for (int i = 1; i <= count && i <= 1000; ++i)
            lines.append(cut(doc.value(block, QStringLiteral("Zeile%1").arg(i)).value_or(QString()), qvsize::InfoLine));
        // A block without lines still adds an empty list, because blocks are found by their index
        // in qvInfoBlockNames().
        info.blocks.append(lines);
    }
    return true;
}

// Values take one line in the file, so line breaks become blanks: "a\r\nb" turns into "a", two
// blanks and "b".
QString singleLine(const QString& text) { return QString(text).replace('\r', ' ').replace('\n', ' ').trimmed(); }

// The checks of every text of the information; empty when it can be stored.
QString checkInfo(const suite::ProjectInfo& info)
{
    const QvProjectRecord& r = info.record;
    const struct {
        const QString& text;
        int size;
        const char* what;
    } fields[] = {{r.title, qvsize::Title, "Название"},   {r.code1, qvsize::Code, "Код 1"},
                  {r.code2, qvsize::Code, "Код 2"},        {r.author, qvsize::Author, "Исполнитель"},
                  {r.date, qvsize::Date, "Дата"},          {info.footer, qvsize::Footer, "Сноска в документах"}};
    // Lengths are measured on the single-line form, since that is what saveProject writes. The
    // table holds references into info and copies nothing.
    for (const auto& f : fields)
        if (singleLine(f.text).size() >= f.size)
            return QStringLiteral("Поле «%1» длиннее %2 символов.").arg(QString::fromUtf8(f.what)).arg(f.size - 1);
    for (const QStringList& block : info.blocks)
        for (const QString& line : block)
            if (singleLine(line).size() >= qvsize::InfoLine)
                return QStringLiteral("Строка описания длиннее %1 символов.").arg(qvsize::InfoLine - 1);
    return {};
}

bool saveProject(const QString& folder, const suite::ProjectInfo& info, quint32 storedMask, QString& error)
{
    IniDocument doc;
    const QString path = folder + '/' + kProjectFile;
    // The present file is loaded and then changed. createProject comes here before the file
    // exists, so load has to accept a missing file.
    if (!doc.load(path, &error)) return false;
    const QvProjectRecord& r = info.record;
    doc.setValue(kProjectSection, "Titel", singleLine(r.title));
    doc.setValue(kProjectSection, "Code1", singleLine(r.code1));
    doc.setValue(kProjectSection, "Code2", singleLine(r.code2));
    doc.setValue(kProjectSection, "Autor", singleLine(r.author));
    doc.setValue(kProjectSection, "Datum", singleLine(r.date));
    doc.setValue(kProjectSection, "Bereiche", QStringLiteral("0x%1").arg(storedMask, 0, 16));
    doc.setValue(kProjectSection, "Fusszeile", singleLine(info.footer));
    for (int b = 0; b < qvInfoBlockNames().size(); ++b) {
        const QString& block = qvInfoBlockNames()[b];
        // The old block goes first: when 5 lines shrink to 3, Zeile4 and Zeile5 would otherwise
        // stay behind.
        doc.removeSection(block);
        // Blocks that the caller did not supply are written with a count of 0.
        const QStringList lines = b < info.blocks.size() ? info.blocks[b] : QStringList();
        doc.setValue(block, "Zeilen", QString::number(lines.size()));
        for (int i = 0; i < lines.size(); ++i)
            doc.setValue(block, QStringLiteral("Zeile%1").arg(i + 1), singleLine(lines[i]));
    }
    if (!doc.save(path, &error)) {
        if (error.isEmpty()) error = QStringLiteral("Не удалось записать %1.").arg(path);
        return false;
    }
    return true;
}

// False means that the file could not be loaded, and mask is then unchanged; callers therefore
// start it at 0. An unreadable number gives 0 and true.
bool storedMaskOf(const QString& folder, quint32& mask)
{
    IniDocument doc;
    if (!doc.load(folder + '/' + kProjectFile)) return false;
    bool ok = false;
    mask = doc.value(kProjectSection, "Bereiche").value_or(QString()).toUInt(&ok, 0);
    if (!ok) mask = 0;
    return true;
}

bool updateStoredMask(const QString& folder, quint32 mask)
{
    IniDocument doc;
    const QString path = folder + '/' + kProjectFile;
    if (!doc.load(path)) return false;
    doc.setValue(kProjectSection, "Bereiche", QStringLiteral("0x%1").arg(mask, 0, 16));
    return doc.save(path);
}

// Makes the section folders of mask (calculation: with the marker of its format). The mask
// bits that name no known section type are left alone.
bool makeSections(const QString& folder, quint32 mask, QString& error)
{
    if ((mask & QvTypeCalc) && (mask & QvTypeCalcOld)) mask &= ~quint32(QvTypeCalcOld);   // one folder: the current format
    for (const QvSectionType& t : SectionTypes::all()) {
        if (!(mask & t.type)) continue;
        const QString sub = folder + '/' + t.subFolder;
        // mkdir makes no parents, so the project folder must exist. A section folder that is
        // already there is kept with its contents.
        if (!QFileInfo(sub).isDir() && !QDir().mkdir(sub)) {
            error = QStringLiteral("Не удалось создать папку %1.").arg(sub);
            return false;
        }
        // Only a folder of unknown format gets a marker; one that has a format keeps it, even if
        // mask asks for the other. NewOnly makes the open fail instead of emptying an existing
        // file.
        if (sharesCalcFolder(t.type) && SectionTypes::typeOfSectionFolder(sub) == 0) {
            QFile marker(sub + '/' + (t.type == QvTypeCalc ? SectionTypes::markerCalc : SectionTypes::markerOld));
            if (!marker.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                error = QStringLiteral("Не удалось создать файл %1.").arg(marker.fileName());
                return false;
            }
        }
    }
    return true;
}

QString sectionFolder(const QString& projectFolder, quint32 type)
{
    QvSectionType info;
    // An unknown type gives an empty path, which callers must test before using it.
    if (!SectionTypes::byType(type, info)) return {};
    return projectFolder + '/' + info.subFolder;
}

// Every lock in a project or section tree that another live process holds.
bool foreignLockIn(const QString& folder, QString& holder)
{
    // The folder itself is examined along with its subfolders; linked folders are not entered.
    QStringList folders{folder};
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) folders.append(it.next());
    for (const QString& f : folders) {
        suite::LockOwner owner;
        // Only locks reported as Held count. The caller's own locks and stale ones do not stop the
        // operation.
        if (ProjectLock::inspect(f, &owner) == ProjectLock::Held) {
            holder = owner.describe();
            return true;
        }
    }
    return false;
}

bool removeTree(const QString& folder)
{
    // QDir::removeRecursively removes symbolic links themselves, never what they point to.
    return QDir(folder).removeRecursively();
}

QMutex& purgeMutex()
{
    static QMutex mutex;
    return mutex;
}

// Access needs purgeMutex to be held, because the returned list is shared by the threads.
QStringList& pendingPurges()
{
    static QStringList list;
    return list;
}

} // namespace

// ---- groups ------------------------------------------------------------------------------------

int qvproj_GetGroupList(QList<QvGroupEntry>& groups)
{
    if (!registeredGroups(groups)) return 0;
    return 1;
}

int qvproj_GetGroupListSort(QList<QvGroupEntry>& groups)
{
    if (!registeredGroups(groups)) return 0;
    // A stable sort keeps names that differ only in case in their file order.
    std::stable_sort(groups.begin(), groups.end(), [](const QvGroupEntry& a, const QvGroupEntry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return 1;
}

int qvproj_GetGroupInfo(const QString& group, QList<QvProjectRecord>& projects)
{
    projects.clear();
    QString folder;
    if (!groupFolder(group, folder) || !QFileInfo(folder).isDir()) return 0;
    QList<FioEntry> entries;
    // Mode 2 is needed because mode 1 would leave out the folders, which are the projects.
    if (fio_listdir(folder, "*", 2, entries) != 0) return 0;
    for (const FioEntry& e : entries) {
        if (!(e.attributes & FioFolder) || privateFolderName(e.name)) continue;
        suite::ProjectInfo info;
        // Folders that are no project or cannot be read are left out without a message. A group
        // without projects answers 1 with an empty list; 0 means that the group's folder could not
        // be listed.
        if (loadProject(folder + '/' + e.name, info)) projects.append(info.record);
    }
    return 1;
}

int qvproj_GetGroupInfoSort(const QString& group, QList<QvProjectRecord>& projects)
{
    if (!qvproj_GetGroupInfo(group, projects)) return 0;
    std::stable_sort(projects.begin(), projects.end(), [](const QvProjectRecord& a, const QvProjectRecord& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return 1;
}

int qvproj_GetGroupName(const QString& folder, QString& groupName)
{
    groupName.clear();
    const QString wanted = cleanFolder(folder);
    if (wanted.isEmpty()) return 0;
    QList<QvGroupEntry> groups;
    if (!registeredGroups(groups)) return 0;
    for (const QvGroupEntry& g : groups)
        if (g.folder == wanted) {
            groupName = g.name;
            return 1;
        }
    return 0;
}

int qvproj_GetGroupNote(const QString& group, QString& note)
{
    note.clear();
    QString folder;
    QString name;
    if (!groupFolder(group, folder) || !suite::readGroupFile(folder, name, note)) return 0;
    // readGroupFile gives three blanks for a missing note, so a blank text is answered here as no
    // note.
    if (note.trimmed().isEmpty()) {
        note.clear();
        return 0;
    }
    note = cut(note, qvsize::GroupName);
    return 1;
}

int qvproj_GetGroupPath(const QString& group, QString& folder) { return groupFolder(group, folder) ? 1 : 0; }

// ---- projects and sections ---------------------------------------------------------------------

int qvproj_IsProject(const QString& folder)
{
    // Tested before any path is built, so that a blank name does not end up naming some real
    // folder.
    if (folder.trimmed().isEmpty()) return 0;
    const QString f = cleanFolder(folder);
    return QFileInfo(f).isDir() && QFileInfo(f + '/' + kProjectFile).isFile() ? 1 : 0;
}

quint32 qvproj_TryBestType(const QString& folder)
{
    // The information file decides first; only a folder that is no project is judged by its
    // contents.
    if (qvproj_IsProject(folder)) return QvTypeProject;
    return SectionTypes::guessFromContent(cleanFolder(folder));
}

int qvproj_BGInfoByType(quint32 type, QvSectionType& info) { return SectionTypes::byType(type, info) ? 1 : 0; }

int qvproj_BGInfoBySubdir(const QString& subFolder, QvSectionType& info)
{
    return SectionTypes::bySubFolder(subFolder, info) ? 1 : 0;
}

int qvproj_BGInfoByAlias(const QString& displayName, QvSectionType& info)
{
    return SectionTypes::byDisplayName(displayName, info) ? 1 : 0;
}

int qvproj_GetProjectDir(const QString& group, const QString& project, quint32 type, QString& folder)
{
    QString base;
    folder.clear();
    if (!projectFolder(group, project, base)) return 0;
    if (type & (QvTypeProject | QvTypeFolder)) {
        // Section bits win over the project and folder flags: the project flag with a section bit
        // leads to the section's folder, while the flag alone leads to the project folder.
        if (type & ~quint32(QvTypeProject | QvTypeFolder) & QvSubfolderTypes) type &= QvSubfolderTypes;
        else {
            folder = base;
            return 1;
        }
    }
    folder = sectionFolder(base, type);
    return folder.isEmpty() ? 0 : 1;
}

int qvproj_GetProjInfo(const QString& group, const QString& project, QvProjectRecord& record)
{
    QString folder;
    suite::ProjectInfo info;
    if (!projectFolder(group, project, folder) || !loadProject(folder, info)) return 0;
    // The caller's record is written only on success and keeps its old content when 0 is returned.
    record = info.record;
    return 1;
}

int qvproj_GetProjectFooter(const QString& group, const QString& project, QString& footer)
{
    footer.clear();
    suite::ProjectInfo info;
    if (!suite::readProjectInfo(group, project, info)) return 0;
    // Without a footer of its own a project gets one from name and title: "P1" and "Haus" give "P1
    // - Haus", cut to the footer size.
    footer = info.footer.isEmpty() ? cut(info.record.name + " - " + info.record.title, qvsize::Footer)
                                   : info.footer;
    return 1;
}

int qvproj_GetInfLineNumber(const QString& group, const QString& project, const QString& block)
{
    suite::ProjectInfo info;
    if (!suite::readProjectInfo(group, project, info)) return -1;
    for (int b = 0; b < qvInfoBlockNames().size(); ++b)
        if (qvInfoBlockNames()[b].compare(block, Qt::CaseInsensitive) == 0)
            return b < info.blocks.size() ? int(info.blocks[b].size()) : 0;
    return -1;
}

int qvproj_GetInfStrings(const QString& group, const QString& project, const QString& block, int lineCount,
                         QStringList& lines)
{
    lines.clear();
    suite::ProjectInfo info;
    if (!suite::readProjectInfo(group, project, info)) return 0;
    for (int b = 0; b < qvInfoBlockNames().size(); ++b)
        if (qvInfoBlockNames()[b].compare(block, Qt::CaseInsensitive) == 0) {
            // A negative length would make mid return the whole list, so it is raised to 0 and
            // gives no lines.
            lines = info.blocks.value(b).mid(0, std::max(0, lineCount));
            return 1;
        }
    return 0;
}

int qvproj_CreateProject(const QString& group, const QvProjectRecord& record, QString& error)
{
    suite::ProjectInfo info;
    info.record = record;
    return suite::createProject(group, info, error) ? 1 : 0;
}

int qvproj_EditProject(const QString& group, const QString& project, quint32 mask, int /*reserved*/, QString& error)
{
    error.clear();
    QString folder;
    if (!projectFolder(group, project, folder) || !qvproj_IsProject(folder)) {
        error = QStringLiteral("Проект %1 в группе %2 не найден.").arg(project, group);
        return 0;
    }
    quint32 stored = 0;
    storedMaskOf(folder, stored);
    // This call only adds sections: folders whose bits are missing from mask stay, and they
    // reappear in the mask computed next.
    if (!makeSections(folder, mask, error)) return 0;
    // The requested bits join the stored ones only as a hint for a calculation folder without a
    // marker; the result still follows the folders on disk.
    const quint32 now = sectionMaskOf(folder, stored | (mask & QvSubfolderTypes));
    if (!updateStoredMask(folder, now)) {
        error = QStringLiteral("Не удалось записать %1.").arg(folder + '/' + kProjectFile);
        return 0;
    }
    return 1;
}

int qvproj_DeleteProject(const QString& group, const QString& project, quint32 type)
{
    QString folder;
    // A project folder that is a symbolic link is refused, since the steps below are meant for a
    // real folder inside the group.
    if (!projectFolder(group, project, folder) || !qvproj_IsProject(folder) || QFileInfo(folder).isSymLink())
        return 0;
    QString holder;
    if (type == QvTypeProject) {
        // Locks are searched in the whole tree, because a section can be locked without the
        // project folder being locked.
        if (foreignLockIn(folder, holder)) {
            qv_message("Project is locked", project, holder, kUnit, __LINE__);
            return 0;
        }
        // Take the project out of sight first, so that a failure half way leaves no half project.
        const QString parent = QFileInfo(folder).absolutePath();
        // The private name lies beside the project, so the rename stays in one folder, and its
        // ".#" start hides it from the group's list.
        const QString aside = suite::privateName(parent, "deleted", project);
        if (!QDir().rename(folder, aside)) {
            qv_message("Cannot delete project", folder, QString(), kUnit, __LINE__);
            return 0;
        }
        if (!removeTree(aside)) {
            // If the removal stops half way, what is left goes back under its old name, where the
            // user can find it.
            QDir().rename(aside, folder);
            qv_message("Cannot delete project completely", folder, QString(), kUnit, __LINE__);
            return 0;
        }
        return 1;
    }
    // For a section the type must be present in the mask computed from the disk before its folder
    // is looked for.
    if (!qvproj_ExistProject(group, project, type)) return 0;
    const QString sub = sectionFolder(folder, type);
    if (sub.isEmpty() || QFileInfo(sub).isSymLink()) return 0;
    if (foreignLockIn(sub, holder)) {
        qv_message("Project section is locked", sub, holder, kUnit, __LINE__);
        return 0;
    }
    // The section moves aside within the project folder under a name that no section type uses, so
    // it stops counting as a section at once.
    const QString aside = suite::privateName(folder, "deleted", QFileInfo(sub).fileName());
    if (!QDir().rename(sub, aside)) return 0;
    if (!removeTree(aside)) {
        QDir().rename(aside, sub);
        qv_message("Cannot delete project section completely", sub, QString(), kUnit, __LINE__);
        return 0;
    }
    quint32 stored = 0;
    storedMaskOf(folder, stored);
    // The deleted type is taken out of the stored bits first, and the rest is worked out again
    // from the folders that remain.
    updateStoredMask(folder, sectionMaskOf(folder, stored & ~type));
    return 1;
}

int qvproj_ExistProject(const QString& group, const QString& project, quint32 type)
{
    QString folder;
    if (!projectFolder(group, project, folder) || !qvproj_IsProject(folder)) return 0;
    // Type 0 and the project type ask only whether the project is there, which needs no reading of
    // the file.
    if (type == 0 || type == QvTypeProject) return 1;
    QvProjectRecord record;
    if (!qvproj_GetProjInfo(group, project, record)) return 0;
    // The whole set of bits is required: with mask 6, type 2 answers 1, but type 3 gives 2 and
    // answers 0.
    return (record.sectionMask & type) == type ? 1 : 0;
}

int qvproj_CheckProjectName(const QString& name) { return suite::checkName(name, qvsize::ProjectName).isEmpty() ? 1 : 0; }

int qvproj_LockProject(const QString& group, const QString& project, quint32 type, QString& folder, int /*reserved*/)
{
    folder.clear();
    QString target;
    // The folder flag is taken out because the existence test wants its bits in the section mask,
    // which holds section types only.
    if (!qvproj_GetProjectDir(group, project, type, target) || !qvproj_ExistProject(group, project, type & ~quint32(QvTypeFolder))
        || !QFileInfo(target).isDir())
        return QvLockFailed;
    QString error;
    suite::LockOwner owner;
    switch (ProjectLock::acquire(target, &error)) {
    case ProjectLock::Ours:
        folder = target;
        return QvLocked;
    case ProjectLock::Stale: {
        // The former owner is read before the takeover, because both the question and the later
        // message name it.
        ProjectLock::inspect(target, &owner);
        const QString text = QStringLiteral("Раздел %1 заблокирован процессом, который уже завершён (%2).\n"
                                            "Снять эту блокировку и заблокировать раздел для себя?")
                                 .arg(target, owner.describe());
        // A stale lock is taken over only on a clear yes; other answers leave it in place and
        // report QvLockStale.
        if (platform::ShowMessageText(0, text, platform::MsgButtons::YesNo, platform::MsgIcon::Question)
            != platform::IdYes)
            return QvLockStale;
        if (!ProjectLock::takeOver(target, &error)) return QvLockHeld;
        qv_message("Stale lock taken over", target, owner.describe(), kUnit, __LINE__);
        // The path is handed out only together with QvLocked; on the other results folder stays
        // empty.
        folder = target;
        return QvLocked;
    }
    case ProjectLock::Free:
    case ProjectLock::Held:
        break;
    }
    // Here the lock was not obtained. No error text means that somebody holds it; a text means
    // that locking itself failed.
    return error.isEmpty() ? QvLockHeld : QvLockFailed;
}

int qvproj_ReleaseProject(const QString& group, const QString& project, quint32 type, int /*reserved*/)
{
    QString target;
    // The folder is found in the same way as for locking, so the call needs the same group,
    // project and type.
    if (!qvproj_GetProjectDir(group, project, type, target)) return 0;
    return ProjectLock::release(target) ? 1 : 0;
}

int qvproj_GetUser(QString& name)
{
    name = ProjectLock::currentOwner().user;
    return name.isEmpty() ? 0 : 1;
}

int qv_fio_purge(const QString& folder, const QString& fileName)
{
    // Only a plain name is accepted, so the path built below cannot leave the given folder.
    if (folder.trimmed().isEmpty() || fileName.isEmpty() || fileName == "." || fileName == ".."
        || fileName.contains('/') || fileName.contains(QChar(0)))
        return 1;
    const QString path = QDir::cleanPath(folder) + '/' + fileName;
    if (fio_purge(path) == 0) return 0;
    QMutexLocker lock(&purgeMutex());
    // A file that cannot be deleted now is noted once for qv_fio_flush, and the call still answers
    // 0. So 0 means deleted, absent or put off.
    if (!pendingPurges().contains(path)) pendingPurges().append(path);
    return 0;
}

void qv_fio_flush()
{
    // The mutex is held through the deletions and the messages. It is not recursive, so qv_message
    // must not lead back into qv_fio_purge or this function.
    QMutexLocker lock(&purgeMutex());
    QStringList left;
    for (const QString& path : pendingPurges())
        if (fio_purge(path) != 0) left.append(path);
    for (const QString& path : left) qv_message("Cannot delete file", path, QString(), kUnit, __LINE__);
    // Files that failed again stay noted for the next flush; the others are forgotten.
    pendingPurges() = left;
}

// ---- what the suite's dialogs build on ---------------------------------------------------------

namespace suite {

// Answers an empty text for a usable name, otherwise the reason to show. As in cut, size counts a
// closing zero: with size 9, 8 characters are the most.
QString checkName(const QString& name, int size)
{
    if (name.trimmed().isEmpty()) return QStringLiteral("Имя не задано.");
    if (name.size() >= size) return QStringLiteral("Имя длиннее %1 символов.").arg(size - 1);
    if (name == "." || name == "..") return QStringLiteral("Имя «%1» недопустимо.").arg(name);
    if (name != name.trimmed() || name.endsWith('.'))
        return QStringLiteral("Имя не может начинаться или кончаться пробелом, а также кончаться точкой.");
    // Control characters cannot be shown, so the message puts "^" in their place.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            return QStringLiteral("Имя содержит недопустимый символ «%1».").arg(c.unicode() < 0x20 ? QStringLiteral("^") : QString(c));
    return {};
}

namespace {
QString checkGroupName(const QString& name)
{
    QString why = checkName(name, qvsize::GroupName);
    // A group's name becomes a key in qv.ini; a start of "[" or ";" would read as a section or a
    // comment there.
    if (why.isEmpty() && (!IniDocument::validName(name, true) || name.startsWith('[') || name.startsWith(';')))
        why = QStringLiteral("Имя «%1» недопустимо для группы.").arg(name);
    return why;
}

bool qvIniForWriting(IniDocument& doc, QString& error)
{
    const QString path = qvIniPath();
    // The file must exist already: a missing qv.ini is an error here and is not made anew. Callers
    // take the change lock before this load, so that they change the latest content.
    if (!QFileInfo(path).isFile() || !doc.load(path, &error) || !doc.exists()) {
        qv_message("Cannot find qv.ini", path, QString(), kUnit, __LINE__);
        error = QStringLiteral("Файл %1 не найден.").arg(path);
        return false;
    }
    return true;
}
} // namespace

namespace {
// The title from the information file `file`, opened relative to the folder dirFd (AT_FDCWD for
// a full path); folder names the project folder for the rare case that needs the slow check.
// One open, one pread and one close for a file that fits the buffer: fstat only when the read
// cannot tell a regular file (nothing read, an error, or more to come).
bool readTitleAt(int dirFd, const char* file, const QString& folder, QString& title)
{
    title.clear();
    const int fd = ::openat(dirFd, file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A missing file means no project. With other errors, such as a refused access, the file may
    // still be there, so the slower check decides; the title is then empty.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? false : qvproj_IsProject(folder) != 0;
    char buffer[4096];
    ssize_t n;
    do n = ::pread(fd, buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    QByteArray bytes;
    if (n > 0 && size_t(n) < sizeof buffer) {
        // A short first read at offset 0 is the whole of a regular file: pipes refuse pread
        // (ESPIPE), folders refuse reading (EISDIR).
        bytes = QByteArray::fromRawData(buffer, qsizetype(n));
    } else {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return false;   // not a file: no project
        }
        // A file above the size limit still counts as a project, only without a title. The same
        // goes for an empty one.
        if (n > 0 && st.st_size <= IniDocument::maxFileSize) {
            // The file may have shrunk between the read and fstat; the array must still hold the n
            // bytes that were read.
            bytes.resize(std::max(qsizetype(st.st_size), qsizetype(n)));
            std::memcpy(bytes.data(), buffer, size_t(n));
            qsizetype got = n;
            // The first 4096 bytes are there already: for a file of 10000 bytes the loop asks for
            // the other 5904, and for the rest again after a short read.
            while (got < bytes.size()) {
                const ssize_t more = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(got));
                if (more < 0 && errno == EINTR) continue;
                if (more <= 0) break;
                got += more;
            }
            // If the file ended early, the unread tail of the array is cut off before decoding.
            bytes.truncate(got);
        }
    }
    ::close(fd);
    // For a small file bytes only points into buffer, so it has to be decoded before this function
    // returns.
    const platform::DecodedText decoded = platform::decodeLegacyText(bytes);
    title = cut(IniDocument::valueInText(decoded.text, kProjectSectionName, u"Titel").value_or(QString()),
                qvsize::Title);
    return true;
}
} // namespace

bool readProjectTitle(const QString& folder, QString& title)
{
    title.clear();
    if (folder.trimmed().isEmpty()) return false;
    // AT_FDCWD has no effect on an absolute path, and cleanFolder made this one absolute.
    return readTitleAt(AT_FDCWD, QFile::encodeName(cleanFolder(folder) + '/' + kProjectFile).constData(), folder, title);
}

bool readProjectTitleAt(int groupFd, const QByteArray& name, const QString& folder, QString& title)
{
    title.clear();
    if (name.isEmpty()) return false;
    QByteArray file;
    // Reserving the full length, slash included, keeps the three appends to one allocation, which
    // counts when many projects are read.
    file.reserve(name.size() + 1 + qsizetype(std::strlen(kProjectFile)));
    file.append(name).append('/').append(kProjectFile);
    // The name is used as raw file name bytes relative to groupFd. The descriptor remains the
    // caller's and is not closed here.
    return readTitleAt(groupFd, file.constData(), folder, title);
}

bool readProjectInfo(const QString& group, const QString& project, ProjectInfo& info)
{
    QString folder;
    return projectFolder(group, project, folder) && loadProject(folder, info);
}

bool writeProjectInfo(const QString& group, const ProjectInfo& info, QString& error)
{
    error.clear();
    QString folder;
    // The project is found by the name in the record, so this call cannot rename one.
    if (!projectFolder(group, info.record.name, folder) || !qvproj_IsProject(folder)) {
        error = QStringLiteral("Проект %1 в группе %2 не найден.").arg(info.record.name, group);
        return false;
    }
    error = checkInfo(info);
    if (!error.isEmpty()) return false;
    quint32 stored = 0;
    storedMaskOf(folder, stored);
    // The mask in the caller's record is ignored; the one written comes from the folders and the
    // stored bits.
    return saveProject(folder, info, sectionMaskOf(folder, stored), error);
}

bool createProject(const QString& group, const ProjectInfo& info, QString& error)
{
    error.clear();
    const QString& name = info.record.name;
    const QString why = checkName(name, qvsize::ProjectName);
    if (!why.isEmpty()) {
        error = QStringLiteral("Недопустимое имя проекта «%1»: %2").arg(name, why);
        return false;
    }
    QString base;
    if (!groupFolder(group, base)) {
        error = QStringLiteral("Группа %1 не найдена.").arg(group);
        return false;
    }
    if (!QFileInfo(base).isDir()) {
        error = QStringLiteral("Папка группы %1 не найдена.").arg(base);
        return false;
    }
    // The texts are checked before the folder is made, so a refused field leaves nothing on disk.
    error = checkInfo(info);
    if (!error.isEmpty()) return false;
    const QString folder = base + '/' + name;
    // exists() is false for a dangling link, which still occupies the name; hence the second test.
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()) {
        error = qvproj_IsProject(folder) ? QStringLiteral("Проект %1 уже есть в группе %2.").arg(name, group)
                                         : QStringLiteral("Папка %1 уже существует.").arg(folder);
        return false;
    }
    if (!QDir().mkdir(folder)) {
        error = QStringLiteral("Не удалось создать папку %1.").arg(folder);
        return false;
    }
    // The information file comes last: until it is there the folder is no project.
    if (!makeSections(folder, info.record.sectionMask, error)
        || !saveProject(folder, info, sectionMaskOf(folder, info.record.sectionMask), error)) {
        // The folder was made by this call, since mkdir fails on an existing one, so removing it
        // touches nothing older.
        removeTree(folder);
        return false;
    }
    return true;
}

bool readGroupFile(const QString& folder, QString& name, QString& note)
{
    name.clear();
    note.clear();
    IniDocument doc;
    if (!doc.load(cleanFolder(folder) + '/' + kGroupFile) || !doc.exists()) return false;
    name = cut(doc.value(kGroupInfoSection, "Name").value_or(QString()), qvsize::GroupName);
    // A group file without a name is treated like a missing one.
    if (name.isEmpty()) return false;
    note = cut(doc.value(kGroupInfoSection, "Info").value_or(QStringLiteral("   ")), qvsize::GroupNote);
    return true;
}

bool createGroup(const QString& folder, const QString& name, const QString& note, QString& error)
{
    error = checkGroupName(name);
    if (!error.isEmpty()) return false;
    const QString dir = cleanFolder(folder);
    // cleanFolder turns a relative path into an absolute one, so the text as given is tested as
    // well.
    if (dir.isEmpty() || !QDir::isAbsolutePath(folder.trimmed()) || dir.size() >= qvsize::GroupPath) {
        error = QStringLiteral("Папка группы должна быть задана полным путём короче %1 символов.").arg(qvsize::GroupPath);
        return false;
    }
    if (singleLine(note).size() >= qvsize::GroupNote) {
        error = QStringLiteral("Описание группы длиннее %1 символов.").arg(qvsize::GroupNote - 1);
        return false;
    }
    // The lock is held until the function returns, which covers the load, the checks and the save.
    const suite::FileChangeLock qvLock(qvIniPath());   // no other change of qv.ini in between
    IniDocument qv;
    if (!qvIniForWriting(qv, error)) return false;
    QList<QvGroupEntry> groups;
    registeredGroups(groups);
    // Neither a name, whatever its case, nor a folder may be registered twice.
    for (const QvGroupEntry& g : groups) {
        if (g.name.compare(name, Qt::CaseInsensitive) == 0) {
            error = QStringLiteral("Группа %1 уже есть.").arg(g.name);
            return false;
        }
        if (g.folder == dir) {
            error = QStringLiteral("Папка %1 уже зарегистрирована как группа %2.").arg(dir, g.name);
            return false;
        }
    }
    QString existingName, existingNote;
    // A folder whose group file has the same name is accepted, so a group taken out of qv.ini can
    // be added again.
    if (readGroupFile(dir, existingName, existingNote) && existingName.compare(name, Qt::CaseInsensitive) != 0) {
        error = QStringLiteral("Папка %1 уже принадлежит группе %2.").arg(dir, existingName);
        return false;
    }
    if (!QDir().mkpath(dir)) {
        error = QStringLiteral("Не удалось создать папку %1.").arg(dir);
        return false;
    }
    // The group file is written before qv.ini, so no entry leads to a folder without one. If the
    // last step fails, registerGroupFolder can still add the folder.
    IniDocument groupFile;
    const QString groupPath = dir + '/' + kGroupFile;
    if (!groupFile.load(groupPath, &error)) return false;
    groupFile.setValue(kGroupInfoSection, "Name", name);
    groupFile.setValue(kGroupInfoSection, "Info", singleLine(note));
    if (!groupFile.save(groupPath, &error)) return false;
    qv.setValue(kGroupsSection, name, dir);
    if (!qv.saveCached(qvIniPath(), &error)) {
        qv_message("Cann't add group", name, error, kUnit, __LINE__);
        return false;
    }
    return true;
}

bool registerGroupFolder(const QString& folder, QString& name, QString& error)
{
    error.clear();
    QString note;
    const QString dir = cleanFolder(folder);
    if (!readGroupFile(dir, name, note)) {
        error = QStringLiteral("В папке %1 нет файла группы.").arg(dir);
        return false;
    }
    // The name comes from a file that may have been written elsewhere, so it passes the same
    // checks as a typed one.
    if (!checkGroupName(name).isEmpty()) {
        error = checkGroupName(name);
        return false;
    }
    const suite::FileChangeLock qvLock(qvIniPath());   // no other change of qv.ini in between
    IniDocument qv;
    if (!qvIniForWriting(qv, error)) return false;
    QList<QvGroupEntry> groups;
    registeredGroups(groups);
    // The same name with the same folder is no conflict, so registering a group again succeeds.
    for (const QvGroupEntry& g : groups)
        if (g.name.compare(name, Qt::CaseInsensitive) == 0 && g.folder != dir) {
            error = QStringLiteral("Группа %1 уже есть (папка %2).").arg(g.name, g.folder);
            return false;
        }
    qv.setValue(kGroupsSection, name, dir);
    if (!qv.saveCached(qvIniPath(), &error)) {
        qv_message("Cann't add group", name, error, kUnit, __LINE__);
        return false;
    }
    return true;
}

bool unregisterGroup(const QString& name, QString& error)
{
    error.clear();
    const suite::FileChangeLock qvLock(qvIniPath());   // no other change of qv.ini in between
    IniDocument qv;
    if (!qvIniForWriting(qv, error)) return false;
    // Only the entry in qv.ini goes; the group's folder and its projects stay on disk.
    if (!qv.removeKey(kGroupsSection, name.trimmed())) {
        error = QStringLiteral("Группа %1 не зарегистрирована.").arg(name);
        return false;
    }
    if (!qv.saveCached(qvIniPath(), &error)) {
        qv_message("Bad removing ", name, error, kUnit, __LINE__);
        return false;
    }
    return true;
}

// The leading "::" is needed: without it the name would mean this function, which would call
// itself without end.
bool foreignLockIn(const QString& folder, QString& holder) { return ::foreignLockIn(folder, holder); }

QStringList projectFiles(const QString& folder)
{
    QStringList files;
    const QDir root(folder);
    // The System flag brings in dangling links too, which a plain listing leaves out.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // Lock files are left out, so that a copy does not start out locked by the owner of the
        // source.
        if (fi.fileName() == ProjectLock::fileName) continue;
        const QString rel = root.relativeFilePath(fi.filePath());
        // The closing slash marks a real folder; a link to a folder goes without it and is copied
        // as a link.
        files.append(fi.isDir() && !fi.isSymLink() ? rel + '/' : rel);
    }
    // Sorting puts a folder before its contents, as "a/" comes before "a/b"; copyProject relies on
    // this to make folders first.
    std::sort(files.begin(), files.end());
    return files;
}

bool copyProject(const QString& group, const QString& project, const QString& targetGroup,
                 const QString& targetProject, QString& error, const CopyProgress& progress)
{
    error.clear();
    QString source;
    if (!projectFolder(group, project, source) || !qvproj_IsProject(source)) {
        error = QStringLiteral("Проект %1 в группе %2 не найден.").arg(project, group);
        return false;
    }
    const QString why = checkName(targetProject, qvsize::ProjectName);
    if (!why.isEmpty()) {
        error = QStringLiteral("Недопустимое имя проекта «%1»: %2").arg(targetProject, why);
        return false;
    }
    QString base;
    if (!groupFolder(targetGroup, base) || !QFileInfo(base).isDir()) {
        error = QStringLiteral("Папка группы %1 не найдена.").arg(targetGroup);
        return false;
    }
    const QString target = base + '/' + targetProject;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        error = QStringLiteral("Папка %1 уже существует.").arg(target);
        return false;
    }
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    const QString canonicalBase = QFileInfo(base).canonicalFilePath();
    // Resolved paths are compared so that a link cannot hide a target inside the source. The added
    // slash keeps "/g/p10" from passing as a part of "/g/p1".
    if (canonicalBase == canonicalSource || canonicalBase.startsWith(canonicalSource + '/')) {
        error = QStringLiteral("Проект нельзя копировать в свою же папку.");
        return false;
    }
    // Copy into a private folder and rename it into place at the end: the copy appears whole or not at all.
    const QString staging = privateName(base, "copy", targetProject);
    if (!QDir().mkdir(staging)) {
        error = QStringLiteral("Не удалось создать папку в %1.").arg(base);
        return false;
    }
    // The list is complete before copying starts, which gives the progress call its total.
    const QStringList files = projectFiles(source);
    int done = 0;
    for (const QString& rel : files) {
        const QString from = source + '/' + rel;
        const QString to = staging + '/' + rel;
        bool ok = true;
        const QFileInfo fi(from);
        if (rel.endsWith('/')) ok = QDir().mkpath(to);
        else if (fi.isSymLink()) ok = QFile::link(fi.symLinkTarget(), to);
        else ok = QFile::copy(from, to);
        if (!ok) {
            error = QStringLiteral("Не удалось скопировать %1.").arg(from);
            removeTree(staging);
            return false;
        }
        ++done;
        // The callback runs after each copied entry, folders included, and cancels by returning
        // false; the private folder is then removed.
        if (progress && !progress(done, int(files.size()))) {
            error = QStringLiteral("Копирование прервано.");
            removeTree(staging);
            return false;
        }
    }
    // Source and target of this rename share one parent, so no data move, and until it succeeds
    // the target name stays unused by this call.
    if (!QDir().rename(staging, target)) {
        error = QStringLiteral("Не удалось создать папку %1.").arg(target);
        removeTree(staging);
        return false;
    }
    return true;
}

QString privateName(const QString& folder, const QString& what, const QString& name)
{
    // The random number is padded to 8 hex digits: "copy" and "P1" with 48879 give
    // ".#copy-P1-0000beef". The ".#" has to match privateFolderName, or half-made copies would be
    // listed as projects.
    return folder + QStringLiteral("/.#%1-%2-%3").arg(what, name).arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
}

} // namespace suite

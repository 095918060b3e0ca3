#pragma once
// The suite's project and group services (the qvproj_ calls) and the deletion of position files.
//
// Groups are registered in section "Gruppen" of qv.ini (key = group name, value = folder); a
// group's folder holds "qvgruppe.ini" ([GruppeInfo] Name, Info). A project is a folder holding
// "qv_proj.ini"; its sections are sub-folders named after their section type (suite/projects/SectionTypes.h).
//
// Wherever a group is asked for, the folder path of an unregistered group (or of any folder that
// holds projects) is accepted in its place. Names that contain a path separator, are "." or "..",
// or would otherwise lead outside their folder are refused by every call that builds a path.
//
// Names found on disk are taken as the file system spells them (suite/runtime/FileIO.h: fio_decodeName):
// whatever Linux allows in a folder name works, and no name is cut. The rules of the suite's
// Windows installations (qvproj_CheckProjectName, the 80-byte fields) apply to the names that a
// user gives to a new project or group.
//
// Result sense as the callers rely on it: non-zero on success, except qvproj_LockProject
// (0 = locked). The descriptive text fields carry the byte sizes of the records as length limits:
// a field holds at most size - 1 characters; longer input is refused where it is written.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// Section type bits that the services themselves name.
enum QvSectionBits : quint32 {
    QvTypeCalc = 0x1,            // calculation section
    QvTypeCalcOld = 0x2,         // calculation section of the older format (same sub-folder as 1)
    QvTypeFem = 0x4,
    QvTypeDrafta = 0x8,
    QvTypeWord = 0x20,
    QvTypeZizez = 0x200,
    QvTypeSektora = 0x400,
    QvSubfolderTypes = 0x7AF,    // every section type that has a sub-folder
    QvTypeProject = 0x8000,      // the project folder itself
    QvTypeGroup = 0x10000,       // browser only
    QvTypeFolder = 0x20000,      // a folder of no known kind
    QvTypeDrive = 0x40000,       // browser only
};

// Field sizes (bytes including the terminator in the records of the suite).
namespace qvsize {
constexpr int GroupName = 80;
constexpr int GroupPath = 256;     // also a group given as a folder path
constexpr int GroupNote = 256;     // "Info" of the group file (up to 255 characters)
constexpr int ProjectName = 80;
constexpr int Title = 256;
constexpr int Code = 80;
constexpr int Author = 80;
constexpr int Date = 80;
constexpr int SubFolder = 80;
constexpr int DisplayName = 80;
constexpr int InfoLine = 256;
constexpr int Footer = 256;
constexpr int Path = 256;
} // namespace qvsize

// Group list entry.
struct QvGroupEntry {
    QString name;     // < qvsize::GroupName
    QString folder;   // < qvsize::GroupPath, no trailing separator; the path as qv.ini has it when unreachable
    QString unreachable;   // why the folder cannot be reached from this machine (no path mapping); empty: it can
};

// Project record.
struct QvProjectRecord {
    QString name;          // the project folder's name
    QString title;
    QString code1;
    QString code2;
    QString author;
    QString date;
    quint32 sectionMask = 0;   // the section type bits of the sections that the project has
};

// Section type record.
struct QvSectionType {
    quint32 type = 0;
    QString subFolder;
    QString displayName;
};

// The descriptive blocks of a project's information.
inline const QStringList& qvInfoBlockNames()
{
    static const QStringList names{"Allgemein", "Architekt", "Bauherr"};
    return names;
}

// ---- groups ------------------------------------------------------------------------------------

// The registered groups (qv.ini "Gruppen"), in file order / by name (case ignored). A folder
// given by a Windows path is made local through the path mapping (suite/settings/PathMapping.h);
// a group whose Windows path no mapping covers is listed with its reason and is not reached
// (every call below fails for it), never taken for a folder relative to the suite home.
int qvproj_GetGroupList(QList<QvGroupEntry>& groups);
int qvproj_GetGroupListSort(QList<QvGroupEntry>& groups);
// The projects of a group (name or folder), in folder order / by name (case ignored).
int qvproj_GetGroupInfo(const QString& group, QList<QvProjectRecord>& projects);
int qvproj_GetGroupInfoSort(const QString& group, QList<QvProjectRecord>& projects);
// Non-zero when folder is the folder of a registered group; name receives its name.
int qvproj_GetGroupName(const QString& folder, QString& groupName);
// Non-zero when the group has a note (the group file's "Info").
int qvproj_GetGroupNote(const QString& group, QString& note);
// The group's folder: a registered group's folder, or the folder itself when a path was given.
// Non-zero when the group is known (the folder need not exist).
int qvproj_GetGroupPath(const QString& group, QString& folder);

// ---- projects and sections ---------------------------------------------------------------------

int qvproj_IsProject(const QString& folder);
// The section type bits that the folder's content suggests (0 when none); 0x8000 for a project.
quint32 qvproj_TryBestType(const QString& folder);
int qvproj_BGInfoByType(quint32 type, QvSectionType& info);
int qvproj_BGInfoBySubdir(const QString& subFolder, QvSectionType& info);
int qvproj_BGInfoByAlias(const QString& displayName, QvSectionType& info);

// The folder of the project (type 0x8000 or 0x20000) or of one of its sections; empty and 0 when
// the group, the name or the type is unknown. The folder need not exist.
int qvproj_GetProjectDir(const QString& group, const QString& project, quint32 type, QString& folder);
int qvproj_GetProjInfo(const QString& group, const QString& project, QvProjectRecord& record);
// The stored footer; "<name> - <title>" when none was stored.
int qvproj_GetProjectFooter(const QString& group, const QString& project, QString& footer);
// The number of lines of a block ("Allgemein", "Architekt", "Bauherr"); 0 or less = none.
int qvproj_GetInfLineNumber(const QString& group, const QString& project, const QString& block);
// Up to lineCount lines of the block (each < qvsize::InfoLine); non-zero when the block exists.
int qvproj_GetInfStrings(const QString& group, const QString& project, const QString& block, int lineCount,
                         QStringList& lines);

// Creates the project folder, its information file and the section folders of record.sectionMask;
// the other fields of the record are stored when given. On failure error says why.
int qvproj_CreateProject(const QString& group, const QvProjectRecord& record, QString& error);
// Gives the project the sections of mask (adds the missing section folders; existing sections
// are kept with their content). `reserved` is 0.
int qvproj_EditProject(const QString& group, const QString& project, quint32 mask, int reserved, QString& error);
// Deletes the whole project (0x8000) or one section. Refused while another live process holds a
// lock in what would be deleted.
int qvproj_DeleteProject(const QString& group, const QString& project, quint32 type);
// Non-zero when the project (type 0 or 0x8000) or its section of that type exists.
int qvproj_ExistProject(const QString& group, const QString& project, quint32 type);
// Non-zero when the text is acceptable as a project name: not empty, shorter than 80 characters,
// no path separator or other character that a shared Windows folder refuses, not "." or "..",
// no blank at either end or dot at the end.
int qvproj_CheckProjectName(const QString& name);

// Locks a section (or the project folder, 0x8000; each folder has a lock of its own) for this
// process: 0 when locked, and folder receives the locked folder. Otherwise one of QvLockResult.
// A lock left by a process that is gone is taken over only when the user agrees to it (asked
// through the message service; headless: no, QvLockStale). See suite/projects/ProjectLock.h.
enum QvLockResult { QvLocked = 0, QvLockHeld = 1, QvLockStale = 2, QvLockFailed = 3 };
int qvproj_LockProject(const QString& group, const QString& project, quint32 type, QString& folder,
                       int reserved = 0);
// Gives a lock of this process back; non-zero when released or there was none. A lock that
// another process holds is left alone (0).
int qvproj_ReleaseProject(const QString& group, const QString& project, quint32 type, int reserved = 0);
// The current user's name.
int qvproj_GetUser(QString& name);

// Deletes a position's file (0 = deleted, not there, or kept for a later try; non-zero = refused:
// a name with a separator). qv_fio_flush finishes deletions that could not be done at once and is
// called after a series of deletions and at exit.
int qv_fio_purge(const QString& folder, const QString& fileName);
void qv_fio_flush();

// ---- what the suite's dialogs build on ---------------------------------------------------------

namespace suite {

// Everything stored about a project: the record plus the info blocks and the footer.
struct ProjectInfo {
    QvProjectRecord record;
    QList<QStringList> blocks;   // in the order of qvInfoBlockNames(); missing = empty
    QString footer;
};

// The check of a name that a user gives to something new, saying why: empty when acceptable.
QString checkName(const QString& name, int size);
// The check of a name that is to address something on disk: one name that the file system can
// hold (no "/", not "." or ".."); empty when acceptable.
QString checkFoundName(const QString& name);

// Reads / writes the information of an existing project. write keeps the section mask as it is
// on disk (the folders decide it); true on success.
bool readProjectInfo(const QString& group, const QString& project, ProjectInfo& info);
// The title alone of the project in `folder` (what a tree of many projects shows): one file read,
// no section folder looked at. False when the folder holds no project; a project whose file
// cannot be read has an empty title.
bool readProjectTitle(const QString& folder, QString& title);
// The same for the project folder `name` (as the file system spells it) inside the open folder
// groupFd, whose full path is `folder`: the look-ups of the folder's path are not repeated.
bool readProjectTitleAt(int groupFd, const QByteArray& name, const QString& folder, QString& title);
bool writeProjectInfo(const QString& group, const ProjectInfo& info, QString& error);
// Creates a project with all of info (qvproj_CreateProject with the blocks and the footer).
bool createProject(const QString& group, const ProjectInfo& info, QString& error);

// Makes a group folder with its group file and registers it; a folder that exists is used.
bool createGroup(const QString& folder, const QString& name, const QString& note, QString& error);
// Registers an existing folder whose group file has a name; name receives it. qv.ini gets the
// folder as the Windows installations name it where a path mapping covers it.
bool registerGroupFolder(const QString& folder, QString& name, QString& error);
// Removes the registration only; the folder and its projects stay.
bool unregisterGroup(const QString& name, QString& error);
// Why the group (a registered name or a folder path) cannot be reached from this machine: a
// Windows path that no path mapping covers gives its reason; empty otherwise.
QString groupUnreachable(const QString& group);
// The group file's name and note of a folder; false when it has no group file with a name.
bool readGroupFile(const QString& folder, QString& name, QString& note);

// Copies a project to another group and/or name. progress(done, total) is called per file and
// answers false to cancel (the partial copy is then removed). The target must not exist. The lock
// files are not copied; the copy's information carries the new name.
using CopyProgress = std::function<bool(int done, int total)>;
bool copyProject(const QString& group, const QString& project, const QString& targetGroup,
                 const QString& targetProject, QString& error, const CopyProgress& progress = {});

// Template projects: a project whose information carries "Vorlage=1" in any registered group, and
// every project in the folder "Vorlagen" of the suite home. A new project made from one is a copy
// of its sections and files (as copyProject makes it: whole or not at all) with the new project's
// information; the copy is no template.
struct ProjectTemplate {
    QString group;     // the registered group's name, or the folder "Vorlagen" as a path
    QString project;
    QString folder;    // the template's project folder
    QString title;
};
QString templatesFolder();                       // <suite home>/Vorlagen
bool isTemplateProject(const QString& projectFolder);
// Sets or removes the mark "Vorlage=1" of an existing project.
bool setTemplateMark(const QString& projectFolder, bool on, QString& error);
QList<ProjectTemplate> listProjectTemplates();   // "Vorlagen" first, then the groups by name
// "GROUP/PROJECT" (the group a registered name, a folder path, or "Vorlagen"); false with error
// when that is no template.
bool findProjectTemplate(const QString& groupAndProject, ProjectTemplate& found, QString& error);
// Makes the project info.record.name in group from the template: its files, the sections of
// info.record.sectionMask that it lacks, and info as the project's information.
bool createProjectFromTemplate(const QString& group, const ProjectInfo& info, const ProjectTemplate& from,
                               QString& error, const CopyProgress& progress = {});

// The files and sub-folders of a project or section that copying would take (relative paths).
QStringList projectFiles(const QString& folder);

// True when a live process other than this one holds a lock in folder or below it (what
// qvproj_DeleteProject refuses to delete); holder then describes it.
bool foreignLockIn(const QString& folder, QString& holder);

// A new name in folder for work in progress (".#what-name-random"): listings of groups, projects and
// sections leave such names out.
QString privateName(const QString& folder, const QString& what, const QString& name);

// A private work folder (".#what-name-random", made in `parent`) for work that must appear whole or
// not at all: a copy being made, a project being deleted, a restore being built, an archive being
// written. While its process works in it the folder holds a locked file ".lock" and the user's
// journal of unfinished work ($XDG_STATE_HOME/dossier/unfinished) names it, so that a process that
// ends early leaves nothing that recoverInterruptedWork does not find. The destructor removes
// the folder with whatever is still in it (never following a link).
class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool create(const QString& parent, const QString& what, const QString& name, QString* error = nullptr);
    const QString& path() const { return m_path; }
    bool isValid() const { return !m_path.isEmpty(); }
    // Removes the folder and its journal entry now.
    void remove();

private:
    QString m_path;
    QString m_journalEntry;
    int m_lockFd = -1;
    int m_journalFd = -1;
};

// Finishes or rolls back what a copy, deletion, restore or archive of a process that ended early
// (killed, crashed, power lost) left behind: a deletion is finished, a copy or a restore that was
// not yet in place is removed, a replacement that was half done is put back to the old project, so
// that a project is always the old one or the new one and no private folder stays. Work of a
// process that still runs is left alone. With groupFolder empty: the work that this user's
// journal lists (what both programs do at their start; one listing of a small folder when there
// is nothing to do). With a group folder: that too, and every private folder directly in that
// group folder, whoever left it (what the operations on a group do first).
void recoverInterruptedWork(const QString& groupFolder = QString());

// A restore's new project or section, built in a private folder beside the old one and put in
// its place in one step (renameat2 RENAME_EXCHANGE where the file system has it; elsewhere the old
// folder is moved into the private folder first, which recovery moves back if the process ends
// before the new one is in place).
class RestoreStaging {
public:
    enum class Result { Done, Locked, Failed };

    // Makes the private folder with a new project of that name holding the sections of mask,
    // without a position list (the archive brings its own, or the list is built from the restored
    // position files). type is the project (0x8000) or the section that will be put in place.
    bool begin(const QString& group, const QString& project, quint32 type, quint32 mask, QString& error);
    // What receives the archive: the new project's folder or its section folder of `type`.
    const QString& folder() const { return m_fresh; }
    // Whether a project or section folder stood at the target when begin() looked.
    bool replaces() const;
    // Puts the new folder in place. An existing project or section is replaced (Locked: another
    // live process holds a lock inside it; holder says who), then removed; a section put into an
    // existing project also gives it the rest of the sections of mask.
    Result commit(QString& error, QString* holder = nullptr);

private:
    PrivateFolder m_work;
    QString m_group;
    QString m_project;
    QString m_target;   // the folder that is put in place
    QString m_fresh;    // what goes there
    quint32 m_type = 0;
    quint32 m_mask = 0;
};

} // namespace suite

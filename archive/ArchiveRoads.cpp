/*
 * Saves a project or section as an archive, restores one, and hands one to the mail program.
 * Saving settles target and scope through the installed CArchiveUi, packs into a temporary file
 * and moves that onto the target. Restoring finds out the archive's kind, lets the user choose
 * project and group, extracts, and opens the result through the section host. Mailing saves the
 * document with m_bSendMode set, which makes SaveArchive pack straight into the given file, and
 * afterwards puts the document's state back.
 */
#include "archive/ArchiveRoads.h"

#include "archive/ProjectArchive.h"
#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "sections/CommandTable.h"
#include "sections/Projdoc.h"
#include "sections/ProjFrame.h"
#include "sections/SectionHost.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/FileIO.h"
#include "Vt_8/Vt8prjdc.h"
#include "suite/projects/SectionTypes.h"

#include <QCoreApplication>
#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

namespace archive {

namespace {
constexpr char kUnit[] = "ArchiveRoads";
std::unique_ptr<CArchiveUi>& installedUi()
{
    // A local static exists from the first call on, so setInstance can be called early. It stays
    // null until then.
    static std::unique_ptr<CArchiveUi> ui;
    return ui;
}

QString sectionDisplayName(int type)
{
    QvSectionType info;
    return qvproj_BGInfoByType(quint32(type), info) ? suite::SectionTypes::shownName(info.displayName) : QString();
}

// The device of the file system that holds path (the folder of a file that does not exist yet).
bool deviceOf(const QString& path, dev_t& device)
{
    struct stat st {};
    QString probe = path;
    // Climbs until something exists: for /data/new/a.dsp with only /data present it tries the
    // file, /data/new, then /data. The root is its own parent, which ends the loop.
    while (!probe.isEmpty()) {
        if (::stat(QFile::encodeName(probe).constData(), &st) == 0) {
            device = st.st_dev;
            return true;
        }
        const QString parent = QFileInfo(probe).absolutePath();
        if (parent == probe) break;
        probe = parent;
    }
    return false;
}

// The result is absolute and cleaned, so two such folders can be compared as text; symbolic links
// are not resolved.
QString folderOf(const QString& file) { return QDir::cleanPath(QFileInfo(file).absolutePath()); }
} // namespace

ScopeButtons ScopeButtonsFor(const BackupRequest& request, bool fileDialog)
{
    // A project document can only be packed whole. For a section, the selected positions are
    // offered only when at least one is selected.
    ScopeButtons buttons;
    if (request.sectionType == QvTypeProject) {
        buttons.scope = ScopeWholeProject;
        buttons.sectionEnabled = false;
        buttons.selectedEnabled = false;
        return buttons;
    }
    if (fileDialog) buttons.sectionText = platform::messageText(57684, {request.sectionName});
    buttons.selectedEnabled = request.selectedCount > 0;
    return buttons;
}

// The answers when no user interface is installed: false counts as cancelled, so SaveArchive and
// OpenArchive end before they pack or extract anything.
bool CArchiveUi::BackupFileDialog(const BackupRequest&, QString&, int&) { return false; }
bool CArchiveUi::WhatBackupDialog(const BackupRequest&, int&) { return false; }
bool CArchiveUi::OpenArchiveDialog(const QString&, QString&) { return false; }
bool CArchiveUi::UnpackToDialog(QString& project, QString& group, qint32, quint8)
{
    project.clear();
    group.clear();
    return false;
}

// The reference holds until the next setInstance, which destroys the previous object. Setting null
// brings the cancelling one back.
CArchiveUi& CArchiveUi::instance()
{
    static CArchiveUi cancelling;
    return installedUi() ? *installedUi() : cancelling;
}

void CArchiveUi::setInstance(std::unique_ptr<CArchiveUi> ui) { installedUi() = std::move(ui); }

// ---- saving ----------------------------------------------------------------------------------

qint64 FreeSpaceOf(const QString& folder)
{
    struct statvfs vfs {};
    // -1 means unknown, which MoveArchiveOnto does not take for a full disk.
    if (::statvfs(QFile::encodeName(folder).constData(), &vfs) != 0) return -1;
    // f_bavail leaves out blocks reserved for the superuser and counts in units of f_frsize: 1000
    // blocks of 4096 bytes are 4096000 bytes. Both are widened first so that the product does not
    // overflow a 32-bit type.
    return qint64(quint64(vfs.f_bavail) * quint64(vfs.f_frsize));
}

// True means that the archive is at target. On false the temporary file is gone if the user
// declined for lack of room, but kept if the move itself failed.
bool MoveArchiveOnto(const QString& tempFile, const QString& target)
{
    const QFileInfo temp(tempFile);
    dev_t tempDevice = 0;
    dev_t targetDevice = 0;
    // The target is judged by its folder, since a rename changes the folder's entry. If either
    // device cannot be found the answer is false, and the file is copied, which works on one file
    // system too.
    const bool sameFileSystem = deviceOf(tempFile, tempDevice) && deviceOf(folderOf(target), targetDevice)
                                && tempDevice == targetDevice;
    // A rename needs no room; a copy to another file system needs the whole archive there.
    if (folderOf(tempFile) != folderOf(target) && !sameFileSystem) {
        // An archive already at target is not counted as room: the copy replaces it only when
        // complete, so both are on the disk for a moment.
        const qint64 free = FreeSpaceOf(folderOf(target));
        if (free >= 0) {
            // The user may still go on with OK, and the copy is then tried. An archive of 1536000
            // bytes is shown as 1500.00KB.
            if (temp.size() > free) {
                platform::MessageRequest request;
                request.id = 61288;
                request.text = platform::messageText(
                    61288, {QString::asprintf("%.2fKB", double(temp.size()) / 1024.0), target});
                request.buttons = platform::MsgButtons::OkCancel;
                request.icon = platform::MsgIcon::Exclamation;
                request.defaultButton = platform::IdCancel;
                if (platform::ShowRequest(request) != platform::IdOk) {
                    QFile::remove(tempFile);
                    return false;
                }
            }
        }
    }
    // A failed move is told to the user; the temporary archive stays for another try.
    auto notMoved = [&](const char* what) {
        qv_message(what, tempFile, target, kUnit, __LINE__);
        platform::ShowMessage(61294, {QDir::toNativeSeparators(tempFile), QDir::toNativeSeparators(target)});
        return false;
    };
    if (sameFileSystem) {
        // rename replaces an existing target in one step, so there is no moment with half an
        // archive under that name.
        if (::rename(QFile::encodeName(tempFile).constData(), QFile::encodeName(target).constData()) == 0) {
            // The packed archive is on the disk already; the rename is made durable with its folder.
            const int fd = ::open(QFile::encodeName(folderOf(target)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // A folder that cannot be opened or synced does not count as a failure: the archive is
            // already in place.
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
            return true;
        }
        return notMoved("MoveArchiveOnto: rename failed");
    }
    // fio_copy replaces the target only with a complete copy.
    if (fio_copy(tempFile, target) != 0) return notMoved("MoveArchiveOnto: copy failed");
    QFile::remove(tempFile);
    return true;
}

// An empty fileName asks for file and scope together; a given one asks for the scope only. False
// covers cancelling as well as failure.
bool SaveArchive(CProjDoc& document, const QString& fileName)
{
    const int sectionType = document.GetSectionType();
    QStringList names;
    if (sectionType != QvTypeProject) document.GetFilesOfSelectedPos(names);

    CSectionHost* host = CSectionHost::instance();
    BackupRequest request;
    request.sectionType = sectionType;
    request.selectedCount = int(names.size());
    request.sectionName = sectionDisplayName(sectionType);
    request.projectName = document.m_szProject;
    request.initialFolder = host ? host->backupDir() : QString();

    QString target = fileName;
    int scope = ScopeWholeProject;
    if (target.isEmpty()) {
        if (!CArchiveUi::instance().BackupFileDialog(request, target, scope) || target.isEmpty()) return false;
        // Remembered before packing, so it holds even if the save fails later: /backup/a.dsp
        // stores "/backup/".
        if (host) host->setBackupDir(folderOf(target) + '/');
    } else if (!CArchiveUi::instance().WhatBackupDialog(request, scope)) {
        return false;
    }
    // The busy cursor from here on: over the dialogs it would hide the normal one.
    platform::WaitCursor wait;
    // A scope that the dialog could not offer is never packed.
    if (sectionType == QvTypeProject) scope = ScopeWholeProject;
    // Without a selection there is nothing to pack for this scope.
    if (scope == ScopeSelectedPositions && names.isEmpty()) return false;

    QString folder;
    if (scope == ScopeWholeProject) {
        qvproj_GetProjectDir(document.m_szGroup, document.m_szProject, QvTypeProject, folder);
        // A folder that is gone is as unknown as one without a name.
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            platform::ShowMessage(61219, {document.m_szProject, document.m_szGroup});
            return false;
        }
    } else {
        qvproj_GetProjectDir(document.m_szGroup, document.m_szProject, quint32(sectionType), folder);
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            platform::ShowMessage(61243, {request.sectionName, document.m_szProject, document.m_szGroup});
            return false;
        }
    }

    QString packFile = target;
    // Packing elsewhere first keeps an older archive at target intact if packing fails. In send
    // mode the file is packed in place and no move follows.
    if (!document.m_bSendMode) {
        packFile = fio_tmpnam(QString(), "qv_");
        if (packFile.isEmpty()) return false;
    }
    bool packed = false;
    switch (scope) {
    case ScopeWholeProject:
        packed = PackFolder(folder, packFile, KindWholeProject);
        break;
    case ScopeCurrentSection:
        packed = PackFolder(folder, packFile, sectionType);
        break;
    default:
        packed = PackSelectedFiles(packFile, folder, names, sectionType);
        break;
    }
    // The move is reached only after successful packing; equal names mean that the archive is
    // already where it belongs.
    const bool saved = packed && (packFile == target || MoveArchiveOnto(packFile, target));
    // A saved archive is confirmed where the user looks next; a mail archive is the mail's affair.
    if (CSectionHostFrame* frame = host ? host->mainFrame() : nullptr; saved && !document.m_bSendMode && frame)
        frame->setStatusPrompt(QCoreApplication::translate("ArchiveRoads", "Архив сохранён: %1").arg(target));
    return saved;
}

// ---- restoring -------------------------------------------------------------------------------

void CUnpackTarget::Propose(const QString& project, const QString& group)
{
    m_strGroup = group;
    // A name that the check refuses leaves the field empty instead of proposing it.
    m_strProject = qvproj_CheckProjectName(project) ? project.toUpper() : QString();
}

QStringList CUnpackTarget::ProjectList() const
{
    QStringList names;
    QList<QvProjectRecord> records;
    if (m_strGroup.isEmpty() || !qvproj_GetGroupInfo(m_strGroup, records)) return names;
    for (const QvProjectRecord& record : records) names.append(record.name.toUpper());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The collator compares by the user's locale and ignores case; the stable sort keeps names
    // that compare equal in their given order.
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

bool CUnpackTarget::TypeProject(const QString& text)
{
    // False rejects the text and leaves the previous name as it was.
    const QString upper = text.toUpper();
    // An emptied field is allowed: OK stays disabled until a name is there.
    if (!upper.isEmpty() && !qvproj_CheckProjectName(upper)) return false;
    m_strProject = upper;
    return true;
}

void CUnpackTarget::TakeBrowserChoice(const QString& group, const QString& name, quint32 kind)
{
    // A chosen folder becomes the group itself, by its path. For other entries their group is
    // taken, and the project name typed so far stays.
    if (kind == QvTypeFolder) {
        QString folder;
        qvproj_GetProjectDir(group, name, QvTypeProject, folder);
        m_strGroup = folder;
    } else {
        m_strGroup = group;
    }
}

bool CUnpackTarget::Accept()
{
    QString registered;
    // Swaps a group, such as a folder path from TakeBrowserChoice, for its registered name if it
    // has one; otherwise it is passed on as it stands.
    if (qvproj_GetGroupName(m_strGroup, registered)) m_strGroup = registered;
    return PrepareRestoreTarget(m_strGroup, m_strProject, m_nArchiveKind);
}

QObject* OpenArchive(const QString& givenPath)
{
    CSectionHost* host = CSectionHost::instance();
    QString path = givenPath;
    if (path.isEmpty() && !CArchiveUi::instance().OpenArchiveDialog(host ? host->backupDir() : QString(), path))
        return nullptr;
    if (path.isEmpty()) return nullptr;

    // Only the last suffix goes: P12.rev.dsp proposes P12.rev. The group proposed is that of the
    // document in the first project frame, if there is one.
    QString project = QFileInfo(path).completeBaseName();
    QString group;
    if (CProjFrameHost* host = CProjFrameHost::instance()) {
        const QList<CProjFrame*> frames = host->FramesInWindowOrder();
        if (!frames.isEmpty() && frames.first())
            if (CProjDoc* doc = frames.first()->GetActiveDocument()) group = doc->m_szGroup;
    }

    // These values stand for packer archives, whose information is not read here.
    qint32 kind = KindWholeProject;
    quint8 whole = 1;
    if (!IsPackerArchive(path) && !ReadArchiveInfo(path, kind, whole)) {
        platform::ShowMessage(61245, {path}, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return nullptr;
    }
    // The dialog may change project and group, so everything below uses its choice and not the
    // proposals.
    if (!CArchiveUi::instance().UnpackToDialog(project, group, kind, whole)) return nullptr;
    if (!ExtractArchive(group, project, path, kind)) return nullptr;

    QString folder;
    // Asked for after extraction, with the final names. Without a host the files are restored but
    // nothing is opened, and the result is null.
    qvproj_GetProjectDir(group, project, quint32(kind), folder);
    QObject* opened = host ? host->OpenProjectSection(kind, folder, project, group) : nullptr;
    auto* document = qobject_cast<CProjDoc*>(opened);
    // Only a CVT8ProjDoc can be repaired; a null document fails the cast too and is logged.
    // Otherwise a refresh is posted, but only if a document did open.
    if (FollowUpOf(kind, whole) == RestoreFollowUp::Repair) {
        if (auto* calc = dynamic_cast<CVT8ProjDoc*>(document))
            calc->RepairProject();
        else
            qv_message("OpenArchive: no calculation section to repair", folder, QString(), kUnit, __LINE__);
    } else if (CSectionHostFrame* frame = host ? host->mainFrame() : nullptr; document && frame) {
        frame->PostCommand(cmd::Refresh);
    }
    return opened;
}

// ---- sending ---------------------------------------------------------------------------------

QString MailArchiveRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/dossier/mail";
}

void PurgeOldMailArchives(qint64 maxAgeSeconds)
{
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-maxAgeSeconds);
    const QDir root(MailArchiveRoot());
    for (const QFileInfo& entry : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // Links are passed over so that the removal stays with real folders in this root. With a
        // maximum age of 86400, folders changed within the last day are kept.
        if (entry.isSymLink() || entry.lastModified().toUTC() > limit) continue;
        QDir(entry.filePath()).removeRecursively();
    }
}

bool MailAvailable() { return !QStandardPaths::findExecutable("xdg-email").isEmpty(); }

bool SendArchive(CProjDoc& document)
{
    const QString program = QStandardPaths::findExecutable("xdg-email");
    if (program.isEmpty()) return false;

    // Send mode, modified flag and title are changed for the save only. No return lies between
    // here and the lines that restore them, so keep it that way when adding error exits.
    document.m_bSendMode = 1;
    const bool wasModified = document.IsModified();
    document.SetModifiedFlag(true);
    const QString oldTitle = document.GetTitle();
    // Both places are filled in one call, so a project name that contains %2 is not expanded
    // again.
    const QString attachmentName = QString("%1%2").arg(document.m_szProject, ".dsp");
    document.SetTitle(attachmentName);

    bool sent = false;
    QDir().mkpath(MailArchiveRoot());
    // The X's are replaced by a unique name, so two mails of one project do not share a folder.
    QTemporaryDir folder(MailArchiveRoot() + "/XXXXXX");
    if (folder.isValid()) {
        // The mail program reads the attachment after xdg-email has returned: the folder stays
        // and goes at a later start (PurgeOldMailArchives).
        folder.setAutoRemove(false);
        // A slash would be read as a folder: A/B.dsp becomes A_B.dsp. The replacement works on a
        // copy, as the title keeps the name unchanged.
        const QString file = folder.filePath(QString(attachmentName).replace('/', '_'));
        if (document.OnSaveDocument(file)) {
            // True says that the program was started, not that a mail was sent.
            sent = QProcess::startDetached(program, {"--attach", file});
            if (!sent) qv_message("SendArchive: xdg-email could not be started", program, file, kUnit, __LINE__);
        } else {
            // Automatic removal is off by now, so a failed save has to clear its folder itself.
            QDir(folder.path()).removeRecursively();
        }
    }

    document.SetModifiedFlag(wasModified);
    document.m_bSendMode = 0;
    document.SetTitle(oldTitle);
    return sent;
}

} // namespace archive

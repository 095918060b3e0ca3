/*
 * Keeps a section whose store is a plain folder: a record stands for a group of files sharing a
 * base name, and the list comes from a directory listing. Reading makes records from the main
 * files it finds, while copying, renaming and deleting work on the whole group that PositionFiles
 * returns. New files are made before old ones go, and a copy that fails midway is taken back.
 * These methods build their paths from m_szSectionDir, so it has to be set before they run.
 */
#include "sections/Dirprjdc.h"

#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "sections/DocView.h"
#include "base/Diagnostics.h"
#include "suite/runtime/FileIO.h"
#include "suite/projects/ProjectServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr char kUnit[] = "Dirprjdc";

QString joinPath(const QString& folder, const QString& name) { return QDir::cleanPath(folder) + '/' + name; }

// A base name that no file of the folder starts with. It begins with a dot, so a listing of the
// section never takes it for a position.
QString temporaryBaseName(const QString& folder)
{
    // Eight random letters are drawn again until no file has the base. An unreadable folder also
    // gives an empty list, so the loop ends there too.
    for (;;) {
        QString base = QStringLiteral(".#dossier-");
        for (int i = 0; i < 8; ++i) base += QChar('a' + QRandomGenerator::global()->bounded(26));
        if (sections::positionFiles(folder, base).isEmpty()) return base;
    }
}

void purgeFiles(const QString& folder, const QStringList& files)
{
    for (const QString& file : files) fio_purge(joinPath(folder, file));
}
} // namespace

namespace sections {

// The dot in the prefix keeps neighbours apart: PLATTE takes "PLATTE" and "PLATTE.x.dat" but not
// "PLATTE2.ds". Letter case counts.
QStringList positionFiles(const QString& folder, const QString& name)
{
    QStringList files;
    // With an empty name the prefix would be a lone dot and match hidden files, which callers
    // might then delete.
    if (name.isEmpty()) return files;
    QList<FioEntry> entries;
    // A failed listing looks the same to the caller as a position without files.
    if (fio_listdir(folder, QStringLiteral("*"), FioFile, entries) != 0) return files;
    const QString prefix = name + '.';
    for (const FioEntry& entry : entries)
        if (entry.name == name || entry.name.startsWith(prefix)) files.append(entry.name);
    return files;
}

bool fileIsFree(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting, for instance on a pipe without a reader.
    const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    bool free = true;
    // Record locks of any process (an open file description's lock conflicts with all others).
    struct flock lock {};
    // A write lock conflicts with read locks as well as write locks. Start and length stay 0 from
    // the initialiser, which means the whole file, and F_OFD_GETLK needs l_pid to be 0. The call
    // only asks; it sets no lock.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) free = false;
    // Whole-file locks.
    if (free) {
        // flock has no such query, so the lock is really taken and given back at once. Only
        // EWOULDBLOCK means another holder; other errors, such as a file system without flock,
        // leave the file counted as free.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            free = errno != EWOULDBLOCK;
        else
            ::flock(fd, LOCK_UN);
    }
    // Closing drops this process's own record locks on the file: the program takes none on
    // position files.
    ::close(fd);
    return free;
}

} // namespace sections

CDirProjDoc::CDirProjDoc(const QString& extension)
{
    if (extension.isEmpty())
        qv_message("No extension specified", QString(), QString(), kUnit, __LINE__);
    else
        m_szExtension = sections::boundedText(extension, kExtensionChars);
    OnCommand(kRefreshCommand, [this](int) { OnRefresh(); });
    OnUpdateCommand(kRefreshCommand, [](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetText(QCoreApplication::translate("Dirprjdc", "&Актуализировать\tF5"));
    });
}

QStringList CDirProjDoc::PositionFiles(const QString& folder, const QString& name) const
{
    return sections::positionFiles(folder, name);
}

QString CDirProjDoc::MainFileName(const QString& name) const { return name + '.' + m_szExtension; }

void CDirProjDoc::ReadPosInfo(const QString&, CDirProjPos*) {}

std::unique_ptr<CProjPos> CDirProjDoc::CreateNewProjPos(const CProjPos* templatePos)
{
    return InitNewDirPos(std::make_unique<CDirProjPos>(), templatePos);
}

std::unique_ptr<CProjPos> CDirProjDoc::InitNewDirPos(std::unique_ptr<CDirProjPos> pos, const CProjPos* templatePos)
{
    // DeletePosition compares this pointer and ignores records of other documents.
    pos->m_pDoc = this;
    if (templatePos) {
        pos->SetName(templatePos->m_szName);
        if (const auto* dir = dynamic_cast<const CDirProjPos*>(templatePos)) {
            pos->m_szFileName = dir->m_szFileName;
            pos->m_nFileTime = dir->m_nFileTime;
        }
    }
    return pos;
}

bool CDirProjDoc::OnNewDocument()
{
    qv_message("No new document supported", m_szSectionDir, QString(), kUnit, __LINE__);
    return false;
}

void CDirProjDoc::ReadPositions()
{
    QList<FioEntry> entries;
    // For any letter case the whole folder is listed and the loop below compares the endings
    // itself.
    const QString pattern = m_bExtensionAnyCase ? QStringLiteral("*") : "*." + m_szExtension;
    if (fio_listdir(m_szSectionDir, pattern, FioFile, entries) != 0) {
        qv_message("Failed fio_listdir:", m_szSectionDir, "*." + m_szExtension, kUnit, __LINE__);
        return;
    }
    const QString suffix = '.' + m_szExtension;
    for (const FioEntry& entry : entries) {
        if (m_bExtensionAnyCase && !entry.name.endsWith(suffix, Qt::CaseInsensitive)) continue;
        // The name ends at the first dot, so "PLATTE.x.ds" gives PLATTE, the base under which
        // positionFiles finds that file again.
        const QString name = entry.name.section('.', 0, 0);
        // A file whose name starts with a dot names no position (and our temporary copies do so).
        if (name.isEmpty()) continue;
        // A cut name would name other files than this position's.
        if (name.size() > MaxNameChars()) {
            qv_message("Position name too long:", m_szSectionDir, entry.name, kUnit, __LINE__);
            continue;
        }
        std::unique_ptr<CProjPos> record = CreateNewProjPos(nullptr);
        // pos points into record, so it is used only until record is moved into the list.
        auto* pos = dynamic_cast<CDirProjPos*>(record.get());
        if (!pos) {
            qv_message("CreateNewProjPos of a directory section made no CDirProjPos", m_szSectionDir, QString(),
                       kUnit, __LINE__);
            return;
        }
        pos->SetName(name);
        pos->m_szFileName = entry.name;
        pos->m_nFileTime = entry.time.toSecsSinceEpoch();
        ReadPosInfo(joinPath(m_szSectionDir, entry.name), pos);
        AppendPosition(std::move(record));
    }
}

// Only the main file is tested, not the rest of the group. A record that is no file record, or has
// no file name, counts as not free.
bool CDirProjDoc::IsPositionFree(CProjPos* position)
{
    const auto* pos = dynamic_cast<const CDirProjPos*>(position);
    if (!pos || pos->m_szFileName.isEmpty()) return false;
    return sections::fileIsFree(joinPath(m_szSectionDir, pos->m_szFileName));
}

void CDirProjDoc::DeletePosition(CProjPos* position)
{
    if (!position || position->m_pDoc != this) return;
    platform::WaitCursor wait;
    // The files go first because their names come from the record; the base class call then takes
    // the record out, and position is not used after it.
    for (const QString& file : PositionFiles(m_szSectionDir, position->m_szName))
        qv_fio_purge(m_szSectionDir, file);
    qv_fio_flush();
    CLinProjDoc::DeletePosition(position);
}

// A changed list or order writes nothing here, as the folder itself holds the positions.
void CDirProjDoc::OnPositionsChanged(bool, bool) {}

int CDirProjDoc::CopyPosFiles(const QString& sourceName, const QString& targetName, const QString& sourceFolder)
{
    platform::WaitCursor wait;
    const QStringList files = PositionFiles(sourceFolder, sourceName);
    if (files.isEmpty()) {
        qv_message("Failed fio_listdir:", sourceFolder, sourceName + ".*", kUnit, __LINE__);
        return 0;
    }
    QStringList copied;
    // Only the base name is exchanged: copying PLATTE to WAND turns "PLATTE.x.dat" into
    // "WAND.x.dat".
    for (const QString& file : files) {
        // Whatever follows the base name (".ext", ".x.dat" or nothing) stays.
        const QString target = targetName + file.mid(sourceName.size());
        if (fio_copy(joinPath(sourceFolder, file), joinPath(m_szSectionDir, target)) != 0) {
            platform::ShowMessage(41, {sourceName, sourceFolder, m_szSectionDir}, platform::MsgButtons::Ok,
                                  platform::MsgIcon::Stop);
            // fio_copy leaves no partial target behind; the files made before it go again.
            purgeFiles(m_szSectionDir, copied);
            return 0;
        }
        copied.append(target);
    }
    return 1;
}

// Works in three stages: copy under the base fresh, rename the old files to the base aside, rename
// the copy to name. Until the copy is complete the old files are untouched, and after that only
// renames within one folder remain, which rollBack can reverse.
int CDirProjDoc::ReplacePosFiles(const QString& sourceName, const QString& name, const QString& sourceFolder)
{
    const QStringList old = PositionFiles(m_szSectionDir, name);
    if (old.isEmpty()) return CopyPosFiles(sourceName, name, sourceFolder);

    const QString fresh = temporaryBaseName(m_szSectionDir);
    if (!CopyPosFiles(sourceName, fresh, sourceFolder)) return 0;
    const QStringList freshFiles = PositionFiles(m_szSectionDir, fresh);
    // Drawn only now, when the fresh files exist, so that the two temporary bases cannot be the
    // same.
    const QString aside = temporaryBaseName(m_szSectionDir);

    QList<std::pair<QString, QString>> moved;   // from, to
    auto rename = [&](const QString& from, const QString& to) {
        if (fio_rename(joinPath(m_szSectionDir, from), joinPath(m_szSectionDir, to)) != 0) {
            qv_message("Failed fio_rename:", joinPath(m_szSectionDir, from), to, kUnit, __LINE__);
            return false;
        }
        moved.append({from, to});
        return true;
    };
    auto rollBack = [&] {
        // Backwards, so the new files give up their names before the old ones return to them. By
        // then the copies carry the fresh base again, and the purge below finds them all by it.
        for (auto it = moved.crbegin(); it != moved.crend(); ++it)
            if (fio_rename(joinPath(m_szSectionDir, it->second), joinPath(m_szSectionDir, it->first)) != 0)
                qv_message("Failed to restore:", joinPath(m_szSectionDir, it->first), it->second, kUnit, __LINE__);
        purgeFiles(m_szSectionDir, PositionFiles(m_szSectionDir, fresh));
    };

    for (const QString& file : old)
        if (!rename(file, aside + file.mid(name.size()))) {
            rollBack();
            return 0;
        }
    for (const QString& file : freshFiles)
        if (!rename(file, name + file.mid(fresh.size()))) {
            rollBack();
            return 0;
        }
    // The point of no return: the new files all have their final names, so the old ones are no
    // longer needed for a rollback.
    for (const QString& file : PositionFiles(m_szSectionDir, aside)) qv_fio_purge(m_szSectionDir, file);
    qv_fio_flush();
    return 1;
}

bool CDirProjDoc::RenamePosition(int, const QString&, CProjPos* position, const QString& newName, QString& outName,
                                 CProjPos*& outPosition)
{
    // The out values start as the old position, so a refused rename leaves the caller with a valid
    // record and name.
    outPosition = position;
    outName = position ? position->m_szName : QString();
    if (!position) return false;
    const QString oldName = position->m_szName;
    // Names are put in upper case before the checks, so "wand" is tested and stored as WAND.
    const QString name = newName.toUpper();
    const QString fileName = MainFileName(name);

    if (!IsPositionFree(position)) {
        platform::ShowMessage(10, {oldName});
        return false;
    }
    // A dot in the name would make the listing read another name back.
    if (name.isEmpty() || name.contains('.') || fio_test_filename(fileName) != 0) {
        platform::ShowMessage(7, {fileName});
        return false;
    }
    if (fio_exist(m_szSectionDir, fileName)) {
        platform::ShowMessage(11, {fileName});
        return false;
    }
    if (!CopyPosFiles(oldName, name, m_szSectionDir)) return true;

    // The record is made while position still exists, since position is its template. The old
    // files and record go only after the copy succeeded, and outPosition then moves to the new
    // record, because the old pointer must not be used any more.
    std::unique_ptr<CProjPos> record = CreateNewProjPos(position);
    record->SetName(name);
    if (auto* dir = dynamic_cast<CDirProjPos*>(record.get())) dir->m_szFileName = fileName;
    DeletePosition(position);
    outPosition = AppendPosition(std::move(record));
    outName = outPosition->m_szName;
    return true;
}

// Prints the main file names in list order, skipping records that are no file records, and stops
// at the first failing call.
bool CDirProjDoc::PrintContents(PROTO_STREAM stream)
{
    if (!proto_stream_set_format(stream, "String")) return false;
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext)
        if (const auto* dir = dynamic_cast<const CDirProjPos*>(pos))
            if (!proto_stream_print_string(stream, dir->m_szFileName)) return false;
    return true;
}

void CDirProjDoc::OnRefresh()
{
    // The views are told last, since a rebuild collects the record pointers from the document's
    // list.
    DeleteContents();
    RefreshPositions(false);
    UpdateAllViews(nullptr, CDocView::HintRebuild);
}

/*
 * Moves the data of an old section folder into the section of a newly made project, with file
 * copies that can be undone. ConvertProject drives the run: it locks the source, has the user make
 * a project, locks that too, and hands the work to one Conversion object, whose route depends on
 * the new section type. The routes share the lists that placeFile, copyFiles and copyTree fill:
 * rollback walks the record of what was put in place, deleteSource the record of what was copied.
 * Failures travel up as false, and the first reason given stays in the report.
 */
#include "Common/Convert.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "sections/SectionHost.h"
#include "suite/positions/FemLibrary.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectLock.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/Indicator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace convert {
namespace {

constexpr char kUnit[] = "Convert";

// Message and text ids.
constexpr int kCannotCopy = 41;
constexpr int kNotConverted = 56;
constexpr int kConverting = 57;
constexpr int kNoSection = 59;
constexpr int kRollback = 60;
constexpr int kDraftaPlane = 61;
constexpr int kDeleting = 20;
constexpr int kPreparingFem = 63;
constexpr int kBuildingFem = 64;
constexpr int kNewDraftaProject = 61223;
constexpr int kNewProjectCaption = 61224;
constexpr int kDeleteOldData = 61238;
constexpr int kKeepPartial = 61241;
constexpr int kRepairing = 61242;

// The FEM library's own builder, unless a test put another one (or none) in its place.
bool buildWithFemLibrary(const QString& folder, QString& error)
{
    // The library has to start before its builder is called; the caller gets the reason through
    // error in either failing case.
    if (!dsfe_Init()) {
        error = QStringLiteral("the FEM library could not be started");
        return false;
    }
    // Only a negative result is a failure, so a result of 0 counts as built.
    if (dsfe_BuildDsFiles(folder) < 0) {
        error = QStringLiteral("the FEM folder could not be read: ") + folder;
        return false;
    }
    return true;
}

// The slot is a function-local static, so it is constructed at its first use and is ready even for
// a caller that runs during static initialisation. CanConvertTo and convertFem read the same slot,
// which keeps the offer and the work in step.
FemDescriptorBuilder& builderSlot()
{
    static FemDescriptorBuilder builder = buildWithFemLibrary;
    return builder;
}

// Starts out empty, and placeFile takes an empty slot to mean copyRegularFile.
FileCopier& copierSlot()
{
    static FileCopier copier;
    return copier;
}

QString joined(const QString& folder, const QString& name) { return folder + '/' + name; }

bool sameName(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Files of a project or of our own work that never travel with the data.
bool isInternal(const QString& name)
{
    // The same test serves two directions: copyFiles skips these names in the old data, and
    // emptyFolder leaves them standing in the new section. The ".#" prefix also covers the
    // ".#convert-" names that placeFile works with, so a leftover temporary file is not copied as
    // data.
    return sameName(name, "qv_proj.ini") || sameName(name, "#lock.qvs") || name.startsWith(".#")
           || sameName(name, "projekt.ini.lck") || sameName(name, "projekt.ini.idx");
}

// A real folder (no link to one).
bool isRealFolder(const QString& path)
{
    // lstat looks at the link itself, so a link to a folder answers false, as does a path that
    // does not exist.
    struct stat st {};
    return ::lstat(fio_encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Entry {
    QString name;
    // listEntries admits only folders and regular files, so false here means a regular file.
    bool folder = false;
};

// The files and folders of a folder, sorted by name; symbolic links are left out and logged, as
// are pipes, devices and sockets. False when it cannot be read.
bool listEntries(const QString& folder, QList<Entry>& entries)
{
    // Cleared before the open, so a caller that ignores the result, as purgeAnyCase does, works on
    // an empty list and not on old entries.
    entries.clear();
    DIR* dir = ::opendir(fio_encodeName(folder).constData());
    if (!dir) return false;
    // The descriptor belongs to dir and is closed with it; it must not be closed separately.
    const int fd = ::dirfd(dir);
    while (const dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        struct stat st {};
        // The name is looked up relative to the open folder and without following a link, so the
        // type tested below is that of the entry itself and not of a link's target.
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const QString name = fio_decodeName(QByteArray(d->d_name));
        if (S_ISLNK(st.st_mode)) {
            qv_message("Symbolic link left out of the conversion", joined(folder, name), QString(), kUnit, __LINE__);
            continue;
        }
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        entries.append({name, S_ISDIR(st.st_mode)});
    }
    ::closedir(dir);
    // readdir gives no particular order. Sorting makes the copy order repeatable, and with it the
    // order in which convertDrafta asks about the planes.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

QStringList filesOf(const QList<Entry>& entries)
{
    QStringList names;
    for (const Entry& e : entries)
        if (!e.folder) names.append(e.name);
    return names;
}

// Copies a regular file without following a link, keeping its permissions and modification
// time, synced; the target is made new (never replaced). 0 = copied.
int copyRegularFile(const QString& source, const QString& target)
{
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from hanging if the name
    // has become a pipe since it was listed; the fstat below then turns anything but a regular
    // file away.
    const int in = ::open(fio_encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return 1;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return 1;
    }
    const QByteArray out = fio_encodeName(target);
    // O_EXCL makes the open fail if the name exists, so from here on the file is known to be our
    // own and may be unlinked on failure. Mode 0600 keeps it private to the owner until the real
    // permissions are set at the end.
    const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::close(in);
        return 2;
    }
    // Result codes: 1 means the source could not be opened or read, 2 that the target could not be
    // made, 3 that writing, syncing or closing it failed.
    int result = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            result = 1;
            break;
        }
        if (n == 0) break;
        // write may take less than it was offered, so the rest is offered again: with n = 65536
        // and a first write of 40000, the second starts at buffer + 40000 with 25536 bytes.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write of 0 bytes counts as an error too, otherwise this loop could turn forever
            // without moving on.
            if (w <= 0) {
                result = 3;
                break;
            }
            done += w;
        }
        if (result) break;
    }
    // Permissions and times come after the last write, because writing would set the modification
    // time anew. Failing to set them does not fail the copy; failing to sync the data does.
    if (result == 0) {
        ::fchmod(fd, st.st_mode & 07777);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(fd, times);
        if (::fdatasync(fd) != 0) result = 3;
    }
    // close can still report a delayed write error, so its result decides as well, unless an
    // earlier error is already recorded.
    if (::close(fd) != 0 && result == 0) result = 3;
    ::close(in);
    // No partly written target is left behind; this is reached only after the O_EXCL open
    // succeeded.
    if (result != 0) ::unlink(out.constData());
    return result;
}

// One conversion: what it put in place (undone on failure) and what of the old data it copied
// (deleted when the user agrees at the end).
class Conversion {
public:
    // Keeps references, so the interface and the report must outlive the object. One object serves
    // one run: convertSection first, then rollback if it failed, or deleteSource if it succeeded
    // and the user agrees.
    Conversion(CConvertUi& ui, ConvertReport& report) : m_ui(ui), m_report(report) {}

    bool convertSection(const QString& source, const QString& group, const QString& target, quint32 oldType,
                        quint32 newType);
    void rollback();
    void deleteSource(const QString& source);

    // The road converted everything, so the old data may go.
    bool complete = false;

private:
    // Records the reason only if none is there yet, so the first and most specific one survives
    // while callers pass the failure up. It returns false so that a caller can write "return
    // fail(...)".
    bool fail(const QString& reason)
    {
        if (m_report.reason.isEmpty()) m_report.reason = reason;
        return false;
    }
    // A cancel is a failure with an extra flag: it returns false like fail, and so leads to the
    // same rollback.
    bool cancelled()
    {
        m_report.cancelled = true;
        return fail(QStringLiteral("cancelled"));
    }

    bool placeFile(const QString& source, const QString& target);
    bool copyFiles(const QString& sourceDir, const QString& targetDir, const QStringList& names, bool planeRename);
    bool copyTree(const QString& sourceDir, const QString& targetDir);
    bool copyAll(const QString& source, const QString& target, const QSet<QString>& leftOutPlanes = {});
    bool emptyFolder(const QString& folder);
    void purgeAnyCase(const QString& folder, const char* name);

    bool convertVt7Positions(const QString& source, const QString& target);
    bool convertFem(const QString& source, const QString& target);
    bool convertDrafta(const QString& source, const QString& group, const QString& target);

    CConvertUi& m_ui;
    ConvertReport& m_report;
    QStringList m_placed;        // files put in place, in order
    QStringList m_madeFolders;   // folders made, in order
    QStringList m_copiedSources; // old files that were copied (or belong to what was copied)
    QStringList m_sourceFolders; // old sub-folders copied whole, deepest first
};

bool Conversion::placeFile(const QString& source, const QString& target)
{
    // The temporary name lies in the target's own folder, which keeps the later rename within one
    // folder. Until that rename the final name does not exist, so a broken copy cannot be taken
    // for a finished one.
    const QFileInfo info(target);
    const QString temp = fio_tmpnam(info.absolutePath(), QStringLiteral(".#convert-"));
    if (temp.isEmpty()) return false;
    const FileCopier& copier = copierSlot();
    const int copied = copier ? copier(source, temp) : copyRegularFile(source, temp);
    if (copied != 0) {
        ::unlink(fio_encodeName(temp).constData());
        return false;
    }
    // Never over a file that is there: a taken name is a failed copy.
    if (fio_rename(temp, target) != 0) {
        ::unlink(fio_encodeName(temp).constData());
        return false;
    }
    // Recorded only once the rename has worked. If the name was already taken, the file that holds
    // it is not in the list, and rollback will not delete it.
    m_placed.append(target);
    ++m_report.filesCopied;
    return true;
}

// Copies the given names in order and stops at the first one that fails. Files placed before that
// stay where they are; undoing them is left to rollback, which ConvertProject calls once the
// failure has come up to it.
bool Conversion::copyFiles(const QString& sourceDir, const QString& targetDir, const QStringList& names,
                           bool planeRename)
{
    platform::WaitCursor wait;
    m_ui.OpenProgress(platform::messageText(kConverting), int(names.size()), true);
    for (const QString& name : names) {
        if (isInternal(name)) {
            // The old project file is not copied but is listed as if it were, so that deleting the
            // old data takes it along. The other internal names are left out of the list and so
            // stay.
            if (sameName(name, "qv_proj.ini")) m_copiedSources.append(joined(sourceDir, name));
            // Skipped names are stepped too, because the progress was opened with the full number
            // of names.
            if (!m_ui.Step()) {
                m_ui.CloseProgress();
                return cancelled();
            }
            continue;
        }
        QString targetName = name;
        // Puts the plane letters at positions 2 and 3 to "p1", whatever they were: "DFK3.DAT"
        // becomes "DFp1.DAT". Two names that differ only in those letters, such as "DFK3.DAT" and
        // "DFk3.DAT", end up as one target name, and the second copy then fails.
        if (planeRename && targetName.size() >= 4) targetName.replace(2, 2, QStringLiteral("p1"));
        if (!placeFile(joined(sourceDir, name), joined(targetDir, targetName))) {
            m_ui.CloseProgress();
            const QStringList args{name, sourceDir, targetDir};
            platform::ShowMessage(kCannotCopy, args, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
            return fail(platform::messageText(kCannotCopy, args));
        }
        m_copiedSources.append(joined(sourceDir, name));
        // A cancel counts even after the last file: everything may be copied by then, and it is
        // still undone.
        if (!m_ui.Step()) {
            m_ui.CloseProgress();
            return cancelled();
        }
    }
    m_ui.CloseProgress();
    return true;
}

// Works from the top down: the target folder is made first, then its files are copied, then each
// sub-folder is handled by a recursive call.
bool Conversion::copyTree(const QString& sourceDir, const QString& targetDir)
{
    QList<Entry> entries;
    if (!listEntries(sourceDir, entries)) return fail(QStringLiteral("%1 cannot be read").arg(sourceDir));
    // A real folder that is already there is used as it is and not recorded, so rollback leaves it
    // alone. A link in its place is refused, since copying through it would write somewhere else.
    if (!isRealFolder(targetDir)) {
        if (QFileInfo(targetDir).isSymLink() || fio_mkdir(targetDir) != 0)
            return fail(QStringLiteral("the folder %1 cannot be made").arg(targetDir));
        // Parents are recorded before their children; rollback walks the list backwards and so
        // reaches the children first.
        m_madeFolders.append(targetDir);
    }
    if (!copyFiles(sourceDir, targetDir, filesOf(entries), false)) return false;
    for (const Entry& e : entries)
        if (e.folder && !e.name.startsWith(".#")
            && !copyTree(joined(sourceDir, e.name), joined(targetDir, e.name)))
            return false;
    // Added after the recursion, so children come before their parent, for instance "a/b" before
    // "a". deleteSource needs this order, because a folder can go only when it is empty.
    m_sourceFolders.append(sourceDir);
    return true;
}

// Takes only the files directly in source; sub-folders need copyTree. With the default empty set
// nothing is left out.
bool Conversion::copyAll(const QString& source, const QString& target, const QSet<QString>& leftOutPlanes)
{
    QList<Entry> entries;
    if (!listEntries(source, entries)) return fail(QStringLiteral("%1 cannot be read").arg(source));
    QStringList names;
    for (const QString& name : filesOf(entries))
        if (!leftOutPlanes.contains(planeOf(name))) names.append(name);
    return copyFiles(source, target, names, false);
}

// Clears the way for placeFile, which fails on a name that is taken. Only files directly in the
// folder are deleted, sub-folders stay, and the first file that cannot be deleted ends the work.
// These deletions are not recorded, so rollback does not bring the files back.
bool Conversion::emptyFolder(const QString& folder)
{
    QList<Entry> entries;
    if (!listEntries(folder, entries)) return fail(QStringLiteral("%1 cannot be read").arg(folder));
    QStringList files;
    for (const QString& name : filesOf(entries))
        if (!isInternal(name)) files.append(name);   // the section's lock (ours) stays
    m_ui.OpenProgress(platform::messageText(kRollback), int(files.size()));
    bool ok = true;
    for (const QString& name : files) {
        if (fio_purge(joined(folder, name)) != 0) {
            ok = fail(QStringLiteral("%1 cannot be deleted").arg(joined(folder, name)));
            break;
        }
        m_ui.Step();
    }
    m_ui.CloseProgress();
    return ok;
}

// Lists the folder instead of building the path, because the file system may tell upper and lower
// case apart: "DFP1", "dfp1" and "DFp1" are all found.
void Conversion::purgeAnyCase(const QString& folder, const char* name)
{
    QList<Entry> entries;
    listEntries(folder, entries);
    for (const Entry& e : entries)
        if (!e.folder && sameName(e.name, name)) fio_purge(joined(folder, e.name));
}

// Undoes in the reverse order of making, files before folders, so that the folders are empty when
// their turn comes. A file that cannot be removed is logged and the rest still goes on.
void Conversion::rollback()
{
    if (m_placed.isEmpty() && m_madeFolders.isEmpty()) return;
    m_ui.OpenProgress(platform::messageText(kRollback), int(m_placed.size()));
    for (auto it = m_placed.crbegin(); it != m_placed.crend(); ++it) {
        if (fio_purge(*it) != 0) qv_message("A copy could not be undone", *it, QString(), kUnit, __LINE__);
        m_ui.Step();
    }
    m_ui.CloseProgress();
    for (auto it = m_madeFolders.crbegin(); it != m_madeFolders.crend(); ++it) fio_rmdir(*it);
    qv_message("Conversion undone", QString::number(m_placed.size()) + " files", QString(), kUnit, __LINE__);
    // The lists and the counter are reset, so a second call returns at once and the report does
    // not count copies that are gone.
    m_placed.clear();
    m_madeFolders.clear();
    m_report.filesCopied = 0;
}

// Works from the recorded lists and not from a new listing of the folder, so a file that was added
// to the old data during the conversion is left alone. The top folder itself is removed by
// ConvertProject.
void Conversion::deleteSource(const QString& source)
{
    platform::WaitCursor wait;
    // A cancel here only leaves old files that are copied already.
    m_ui.OpenProgress(platform::messageText(kDeleting), int(m_copiedSources.size()), true);
    for (const QString& file : std::as_const(m_copiedSources)) {
        if (fio_purge(file) != 0) qv_message("An old file could not be deleted", file, QString(), kUnit, __LINE__);
        if (!m_ui.Step()) break;
    }
    m_ui.CloseProgress();
    // Folders go only when nothing else is left in them (links and files that were not copied stay).
    for (const QString& folder : std::as_const(m_sourceFolders)) fio_rmdir(folder);
    m_report.sourceDeleted = true;
    (void)source;
}

// Each ".pos" file is logged and counted as failed, and the user then decides about the result.
// With three such files, failed is 3 and the question appears; with none, the question is skipped.
bool Conversion::convertVt7Positions(const QString& source, const QString& target)
{
    QList<Entry> entries;
    if (!listEntries(source, entries)) return fail(QStringLiteral("%1 cannot be read").arg(source));
    QStringList positions;
    for (const QString& name : filesOf(entries))
        if (name.endsWith(QLatin1String(".pos"), Qt::CaseInsensitive)) positions.append(name);
    int failed = 0;
    m_ui.OpenProgress(platform::messageText(kConverting), int(positions.size()), true);
    for (const QString& name : positions) {
        // The positions of the 7.x format cannot be read by this version.
        qv_message("this version has no convertion 7->8", joined(source, name), QString(), kUnit, __LINE__);
        ++failed;
        if (!m_ui.Step()) {
            m_ui.CloseProgress();
            return cancelled();
        }
    }
    m_ui.CloseProgress();
    if (failed > 0) {
        platform::MessageRequest question;
        question.id = kKeepPartial;
        question.text = platform::messageText(kKeepPartial);
        question.buttons = platform::MsgButtons::YesNo;
        question.icon = platform::MsgIcon::Information;
        // Yes keeps the new section and reports success, but complete stays false, so
        // ConvertProject does not offer to delete the old data.
        if (platform::ShowRequest(question) == platform::IdYes) return true;
        emptyFolder(target);
        return fail(QStringLiteral("%1 positions of the 7.x format could not be converted").arg(failed));
    }
    // Nothing to convert: what marks the old section goes with it.
    for (const QString& name : filesOf(entries))
        if (sameName(name, "posiverz.qvs") || sameName(name, "qv_proj.ini")) m_copiedSources.append(joined(source, name));
    complete = true;
    return true;
}

bool Conversion::convertFem(const QString& source, const QString& target)
{
    QList<Entry> entries;
    if (!listEntries(source, entries)) return fail(QStringLiteral("%1 cannot be read").arg(source));
    // Only sub-folders with these three endings are taken over, each with its whole content; other
    // sub-folders stay behind. The files next to them follow in copyAll.
    for (const char* extension : {".erg", ".unt", ".cad"})
        for (const Entry& e : entries)
            if (e.folder && e.name.endsWith(QLatin1String(extension), Qt::CaseInsensitive)
                && !copyTree(joined(source, e.name), joined(target, e.name)))
                return false;
    if (!copyAll(source, target)) return false;

    // The target is listed anew, since the ".ds" files to remove are the ones just copied. They go
    // before the builder runs, so that it does not meet the old ones; the old data keeps its own.
    QList<Entry> copied;
    listEntries(target, copied);
    QStringList descriptors;
    for (const QString& name : filesOf(copied))
        if (name.endsWith(QLatin1String(".ds"), Qt::CaseInsensitive)) descriptors.append(name);
    m_ui.OpenProgress(platform::messageText(kPreparingFem), int(descriptors.size()));
    for (const QString& name : descriptors) {
        fio_purge(joined(target, name));
        m_ui.Step();
    }
    m_ui.CloseProgress();

    const FemDescriptorBuilder& builder = builderSlot();
    // ConvertProject has already refused this section type through CanConvertTo when the slot is
    // empty; this check keeps the call below from invoking an empty std::function, which would
    // throw.
    if (!builder) return fail(QStringLiteral("the FEM library is not available"));
    m_ui.OpenWait(platform::messageText(kBuildingFem));
    QString error;
    const bool built = builder(target, error);
    m_ui.CloseWait();
    if (!built) {
        qv_message("dsfe_BuildDsFiles failed", target, error, kUnit, __LINE__);
        return fail(error.isEmpty() ? QStringLiteral("the FEM information files could not be built") : error);
    }
    complete = true;
    return true;
}

bool Conversion::convertDrafta(const QString& source, const QString& group, const QString& target)
{
    // Handles one plane in each pass of the loop, asking for a project of its own, until no plane
    // other than "p1" is left. The source is only read, so this set is what makes the loop move on
    // and end. It is also what keeps these planes out of the main section later.
    QSet<QString> handled;   // plane prefixes moved (lower case)
    for (;;) {
        QList<Entry> entries;
        if (!listEntries(source, entries)) return fail(QStringLiteral("%1 cannot be read").arg(source));
        QString prefix;
        for (const QString& name : filesOf(entries)) {
            const QString plane = planeOf(name);
            if (!plane.isEmpty() && plane != QLatin1String("p1") && !handled.contains(plane)) {
                // Keeps the spelling of the first file found for messages and the report, while
                // comparisons use lower case. With "DFK3.DAT" and "dfk3.txt" the prefix is "K3"
                // and the plane "k3", and both files go together.
                prefix = name.mid(2, 2);
                break;
            }
        }
        if (prefix.isEmpty()) break;
        const QString plane = prefix.toLower();

        platform::MessageRequest note;
        note.id = kDraftaPlane;
        note.text = platform::messageText(kDraftaPlane, {source, prefix});
        note.icon = platform::MsgIcon::Information;
        platform::ShowRequest(note);

        // A fresh copy for each plane: the dialog proposes the main project's group but may change
        // it, and the caller's group must stay as it is.
        QString planeGroup = group;
        QString planeProject;
        if (!m_ui.NewProject(planeGroup, planeProject, QvTypeDrafta, platform::messageText(kNewDraftaProject), prefix))
            return fail(QStringLiteral("no project was made for the Drafta plane %1").arg(prefix));
        QString planeFolder;
        if (!qvproj_ExistProject(planeGroup, planeProject, QvTypeDrafta)
            || !qvproj_GetProjectDir(planeGroup, planeProject, QvTypeDrafta, planeFolder)) {
            const QStringList args{planeProject, planeGroup, QStringLiteral("Drafta")};
            platform::ShowMessage(kNoSection, args, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
            return fail(platform::messageText(kNoSection, args));
        }
        QString locked;
        if (qvproj_LockProject(planeGroup, planeProject, QvTypeDrafta, locked) != QvLocked) {
            qv_message("Cann't lock project", planeProject, planeGroup, kUnit, __LINE__);
            return fail(QStringLiteral("the project %1 (%2) cannot be locked").arg(planeProject, planeGroup));
        }
        QStringList names;
        for (const QString& name : filesOf(entries))
            if (planeOf(name) == plane) names.append(name);
        // The plane's folder is not emptied first, so a file there that already has a needed name
        // makes the copy fail. Every file placed joins the same list as the others, so a failure
        // at a later plane also undoes the planes moved before it.
        const bool copied = copyFiles(source, planeFolder, names, true);
        if (copied) purgeAnyCase(planeFolder, "DFP1");
        // Released before the result is looked at, so the lock goes whether the copy worked or
        // not.
        qvproj_ReleaseProject(planeGroup, planeProject, QvTypeDrafta);
        if (!copied) return false;
        handled.insert(plane);
        m_report.planes.append({prefix, planeGroup, planeProject});
        suite::diagnostics::logInfo("Drafta plane moved", prefix + " -> " + planeProject + " (" + planeGroup + ")", source,
                             kUnit, __LINE__);
    }
    // What remains is plane "p1" and the files that belong to no plane; they keep their names,
    // since no renaming is asked for here.
    if (!copyAll(source, target, handled)) return false;
    purgeAnyCase(target, "DFP1");
    complete = true;
    return true;
}

bool Conversion::convertSection(const QString& source, const QString& group, const QString& target,
                                quint32 oldType, quint32 newType)
{
    // Has to come before any route, because the copies do not replace files that the new section
    // already holds.
    if (!emptyFolder(target)) return false;
    // The types handled here must match those that CanConvertTo accepts; one that is accepted
    // there but not handled here would fail only after the user has made a project and its section
    // was emptied.
    switch (newType) {
    case QvTypeCalc:
        // Only the old calculation type needs its positions looked at. Any other old type,
        // including 0 for unknown, is copied as it is, and ConvertProject then runs the repair on
        // it.
        if (oldType == QvTypeCalcOld) return convertVt7Positions(source, target);
        complete = copyAll(source, target);
        return complete;
    case QvTypeWord:
    case QvTypeSektora:
        complete = copyAll(source, target);
        return complete;
    case QvTypeCalcOld:
        if (!copyAll(source, target)) return false;
        fio_purge(joined(target, QStringLiteral("#info")));
        complete = true;
        return true;
    case QvTypeFem:
        return convertFem(source, target);
    case QvTypeDrafta:
        return convertDrafta(source, group, target);
    default:
        qv_message("Convert not implemented from: ", QString::number(oldType), QString::number(newType), kUnit,
                   __LINE__);
        return fail(QStringLiteral("no conversion into section type %1").arg(newType));
    }
}

// The common end of every refused or failed conversion. It keeps a reason that is already
// recorded, tells the user, and returns false for the caller to pass on.
bool failed(ConvertReport& report, const QString& reason)
{
    if (report.reason.isEmpty()) report.reason = reason;
    report.converted = false;
    platform::ShowMessage(kNotConverted, {}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    suite::diagnostics::logInfo("Conversion failed", report.reason, QString(), kUnit, __LINE__);
    return false;
}

// path below or equal to folder (both cleaned and absolute)
bool within(const QString& path, const QString& folder)
{
    // The slash is added so that only whole folder names match: "/data/old2" does not lie within
    // "/data/old", but "/data/old/x" does. The root already ends in a slash and gets no second
    // one.
    return path == folder || path.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

// Resolves links, so that two paths to the same place compare equal. canonicalFilePath is empty
// for a path that does not exist, and then the cleaned absolute path stands in.
QString canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

// Locks the old data's folder for this process; false (the user told why) when someone else holds it.
bool lockSource(const QString& source, ConvertReport& report, bool& readOnly)
{
    QString error;
    readOnly = false;
    // Old data on a medium that cannot be written (an archive disc) cannot be locked, and nobody
    // can change it through this folder either: it is read without a lock and never deleted.
    if (suite::ProjectLock::inspect(source) == suite::ProjectLock::Free
        && ::access(fio_encodeName(source).constData(), W_OK) != 0) {
        readOnly = true;
        suite::diagnostics::logInfo("Old data in a folder that cannot be written: converted without a lock", source,
                                    QString(), kUnit, __LINE__);
        return true;
    }
    // Ours lets the conversion go on, Stale asks the user first, and the other two answers fall
    // through to the refusal below.
    switch (suite::ProjectLock::acquire(source, &error)) {
    case suite::ProjectLock::Ours:
        return true;
    case suite::ProjectLock::Stale: {
        suite::LockOwner owner;
        suite::ProjectLock::inspect(source, &owner);
        const QString text = QCoreApplication::translate("Convert", "Папка %1 заблокирована процессом, который уже завершён (%2).\n"
                                            "Снять эту блокировку и заблокировать папку для себя?")
                                 .arg(source, owner.describe());
        // The order of the conditions matters: the lock is taken over only after the user has said
        // yes. A no and a failed takeover both end in the same refusal.
        if (platform::ShowMessageText(0, text, platform::MsgButtons::YesNo, platform::MsgIcon::Question)
                == platform::IdYes
            && suite::ProjectLock::takeOver(source, &error))
            return true;
        report.reason = QStringLiteral("%1 is locked by %2").arg(source, owner.describe());
        return false;
    }
    case suite::ProjectLock::Free:
    case suite::ProjectLock::Held:
        break;
    }
    suite::LockOwner owner;
    // The owner is named only if the lock is still held and its data could be read. Otherwise the
    // text from acquire is shown, or "?" if there is none.
    const bool known = suite::ProjectLock::inspect(source, &owner) == suite::ProjectLock::Held && owner.readable;
    const QString holder = known ? owner.describe() : (error.isEmpty() ? QStringLiteral("?") : error);
    platform::ShowMessageText(0, QCoreApplication::translate("Convert", "Папка %1 заблокирована: %2.").arg(source, holder),
                              platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    report.reason = QStringLiteral("%1 is locked by %2").arg(source, holder);
    return false;
}

// A failed repair is logged and does not turn the conversion into a failure; the copied data stays
// in place.
void repairCalculation(const QString& group, const QString& folder, CConvertUi& ui)
{
    struct Context {
        CConvertUi* ui;
        bool open = false;
    } context{&ui};
    // The lambda captures nothing and reaches its state through data. The values drive the
    // progress: a positive one opens it with that many steps, -1 moves it by one, -2 closes it. So
    // 5, then five times -1, then -2 is a full run. Steps that come while nothing is open are
    // ignored.
    auto callback = [](int value, void* data) {
        auto* c = static_cast<Context*>(data);
        if (value > 0 && !c->open) {
            c->ui->OpenProgress(platform::messageText(kRepairing), value);
            c->open = true;
        } else if (value == -1 && c->open) {
            c->ui->Step();
        } else if (value == -2 && c->open) {
            c->ui->CloseProgress();
            c->open = false;
        }
    };
    if (!atlsrv_RepairProject(group, folder, callback, &context))
        qv_message("The converted calculation section could not be repaired", folder, group, kUnit, __LINE__);
    // Closes the progress if the repair ended without sending -2.
    if (context.open) ui.CloseProgress();
}

} // namespace

// ---- the user interface's defaults ---------------------------------------------------------------

int CConvertUi::NewProject(QString& group, QString& project, quint32 type, const QString& /*caption*/,
                           const QString& /*plane*/)
{
    CSectionHostFrame* frame = CSectionHost::frame();
    quint32 typeWord = type;
    // Without a main frame the answer is 0, which the conversion takes as "no project was made"
    // and gives up.
    return frame ? frame->CreateProjectDialog(group, project, typeWord) : 0;
}

void CConvertUi::OpenProgress(const QString& caption, int steps, bool /*cancellable*/)
{
    // At most one progress indicator is open for this object; closing the old one first keeps its
    // handle from being lost. A handle of 0 means none.
    CloseProgress();
    m_progress = indicator_OpenProgress(parentObject(), steps, caption);
}

bool CConvertUi::Step()
{
    if (m_progress) indicator_Inc1(m_progress);
    return true;
}

void CConvertUi::CloseProgress()
{
    if (m_progress) indicator_Close(m_progress);
    m_progress = 0;
}

void CConvertUi::OpenWait(const QString& text)
{
    CloseWait();
    m_wait = indicator_OpenWait(parentObject(), text);
}

void CConvertUi::CloseWait()
{
    if (m_wait) indicator_Close(m_wait);
    m_wait = 0;
}

void CConvertUi::OpenSection(quint32 type, const QString& folder, const QString& project, const QString& group)
{
    if (CSectionHost* host = CSectionHost::instance()) host->OpenProjectSection(int(type), folder, project, group);
}

// ---- the conversion ------------------------------------------------------------------------------

bool CanConvertTo(quint32 newType)
{
    switch (newType) {
    case QvTypeCalc:
    case QvTypeCalcOld:
    case QvTypeDrafta:
    case QvTypeWord:
    case QvTypeSektora:
        return true;
    case QvTypeFem:
        // With the slot emptied through setFemDescriptorBuilder, the FEM section is refused before
        // anything is locked or asked.
        return bool(builderSlot());
    default:
        return false;
    }
}

void setFemDescriptorBuilder(FemDescriptorBuilder builder) { builderSlot() = std::move(builder); }
const FemDescriptorBuilder& femDescriptorBuilder() { return builderSlot(); }
void setFileCopierForTesting(FileCopier copier) { copierSlot() = std::move(copier); }

QString planeOf(const QString& fileName)
{
    if (fileName.size() < 4 || !fileName.startsWith(QLatin1String("df"), Qt::CaseInsensitive)) return QString();
    return fileName.mid(2, 2).toLower();
}

bool ConvertProject(QString& group, QString& project, const QString& folder, quint32 oldType, quint32 newType,
                    bool askDelete, CConvertUi& ui, ConvertReport* report)
{
    ConvertReport local;
    ConvertReport& r = report ? *report : local;
    // Resets a report that the caller may have used before; otherwise fail and failed would keep
    // its old reason.
    r = ConvertReport();
    // Kept for the log, because the new-project dialog writes the project it made into group and
    // project.
    const QString oldGroup = group;
    const QString oldProject = project;
    // Links in the given path are resolved here, so a link to a folder is accepted as the source,
    // and the folder check and the overlap test below work on the real place.
    const QString source = canonical(folder);

    if (!isRealFolder(source)) return failed(r, QStringLiteral("%1 is no folder").arg(folder));
    QvSectionType info;
    if (!CanConvertTo(newType) || !qvproj_BGInfoByType(newType, info)) {
        qv_message("Convert not implemented from: ", QString::number(oldType), QString::number(newType), kUnit,
                   __LINE__);
        return failed(r, newType == QvTypeFem
                             ? QStringLiteral("converting into the FEM section needs the FEM library")
                             : QStringLiteral("no conversion into section type %1").arg(newType));
    }

    // The old data's own folder is locked: the same "#lock.qvs" that the other programs see.
    const bool heldBefore = suite::ProjectLock::inspect(source) == suite::ProjectLock::Ours;
    bool readOnly = false;
    if (!lockSource(source, r, readOnly)) return failed(r, r.reason);
    // A lock that this process held before the call is left in place, and a read-only source has
    // none to release. Every return from here on has to call this first.
    const auto releaseSource = [&] {
        if (!heldBefore && !readOnly) suite::ProjectLock::release(source);
    };

    if (!ui.NewProject(group, project, newType, platform::messageText(kNewProjectCaption), QString())) {
        releaseSource();
        return failed(r, QStringLiteral("no new project was made"));
    }
    r.group = group;
    r.project = project;
    QString target;
    if (!qvproj_ExistProject(group, project, newType) || !qvproj_GetProjectDir(group, project, newType, target)
        || !isRealFolder(target)) {
        const QStringList args{project, group, info.displayName};
        platform::ShowMessage(kNoSection, args, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        releaseSource();
        return failed(r, platform::messageText(kNoSection, args));
    }
    const QString targetPath = canonical(target);
    // Both directions are dangerous: a target inside the source would mix new files into the old
    // data, and a source inside or equal to the target lies where emptyFolder and the copies work.
    // If both are the same folder, emptyFolder would delete the old files before they are copied.
    if (within(targetPath, source) || within(source, targetPath)) {
        platform::ShowMessageText(0, QCoreApplication::translate("Convert", "Папка %1 не может принять данные из папки %2.").arg(targetPath, source),
                                  platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        releaseSource();
        return failed(r, QStringLiteral("the new section %1 lies inside the old data %2 or holds it").arg(targetPath, source));
    }
    QString locked;
    if (qvproj_LockProject(group, project, newType, locked) != QvLocked) {
        qv_message("Cann't lock project", project, group, kUnit, __LINE__);
        releaseSource();
        return failed(r, QStringLiteral("the project %1 (%2) cannot be locked").arg(project, group));
    }
    ui.Repaint();

    Conversion conversion(ui, r);
    const bool ok = conversion.convertSection(source, group, target, oldType, newType);
    // The undoing happens while the new project is still locked, so its lock is released only
    // after that.
    if (!ok) conversion.rollback();
    qvproj_ReleaseProject(group, project, newType);
    if (!ok) {
        releaseSource();
        return failed(r, r.reason);
    }

    r.converted = true;
    r.sectionFolder = target;
    // Only this section type gets the repair, and it runs before the section is opened, so that
    // the document shows the repaired state.
    if (newType == QvTypeCalc) {
        ui.Repaint();
        repairCalculation(group, target, ui);
    }
    QString planes;
    for (const PlaneMove& plane : std::as_const(r.planes))
        planes += QStringLiteral("%1 -> %2 (%3); ").arg(plane.prefix, plane.project, plane.group);
    suite::diagnostics::logInfo("Converted", source + " (" + oldProject + ", " + oldGroup + ") -> " + target,
                         QStringLiteral("%1 files; %2").arg(r.filesCopied).arg(planes), kUnit, __LINE__);
    ui.OpenSection(newType, target, project, group);

    // The question comes only if the route finished completely: a section kept without its 7.x
    // positions does not qualify, nor does a source that cannot be written. The default button is
    // No, so a careless Enter keeps the old data.
    if (askDelete && conversion.complete && !readOnly) {
        platform::MessageRequest question;
        question.id = kDeleteOldData;
        question.text = platform::messageText(kDeleteOldData);
        question.buttons = platform::MsgButtons::YesNo;
        question.icon = platform::MsgIcon::Question;
        question.defaultButton = platform::IdNo;
        if (platform::ShowRequest(question) == platform::IdYes) {
            conversion.deleteSource(source);
            // The lock goes first, because a lock file still in the folder would keep it from
            // being empty and so from being removed.
            releaseSource();
            fio_rmdir(source);   // only when nothing is left in it
            return true;
        }
    }
    releaseSource();
    return true;
}

} // namespace convert

#include "archive/ProjectArchive.h"

#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "base/Diagnostics.h"
#include "suite/cabinet/CabinetFormat.h"
#include "suite/cabinet/CabinetReader.h"
#include "suite/runtime/FileIO.h"
#include "suite/projects/OpenMark.h"
#include "suite/projects/ProjectLock.h"
#include "suite/positions/PositionIndex.h"
#include "suite/positions/PositionService.h"
#include "suite/runtime/DdeApi.h"
#include "suite/positions/PositionStore.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/Programs.h"
#include "suite/runtime/TestHooks.h"
#include "suite/projects/SectionTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace archive {
namespace {

constexpr char kPackerSection[] = "RadezozAzuvuzi";
constexpr char kPackerKey[] = "exe";
constexpr char kPackerFile[] = "packer.pif";
constexpr char kPositionListFile[] = "projekt.ini";

PackRunner& installedRunner()
{
    static PackRunner runner;
    return runner;
}

// What PrepareRestoreTarget approved, for the ExtractArchive that follows it.
struct PreparedRestore {
    QString group;
    QString project;
    qint32 kind = 0;
    bool replace = false;   // the existing folder may be replaced once the archive came out whole
};

std::optional<PreparedRestore>& prepared()
{
    static std::optional<PreparedRestore> p;
    return p;
}

ExtractProgress& extractProgress()
{
    static ExtractProgress progress;
    return progress;
}

QString calcSubFolder()
{
    QvSectionType info;
    return qvproj_BGInfoByType(QvTypeCalc, info) ? info.subFolder : QString();
}

// A name of the selection must stay inside the packed folder.
bool staysInside(const QString& name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains('\\')) return false;
    for (const QString& part : name.split('/'))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
    return true;
}

// Every file below root with its size and time: what tells whether a program wrote anything.
QMap<QString, QPair<qint64, qint64>> snapshot(const QString& root)
{
    QMap<QString, QPair<qint64, qint64>> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        out.insert(path, {info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
    return out;
}

enum class PackerRun { NotFound, NotStarted, Ran };

// Runs the packer into target and waits for it. exitCode is set when it ran.
PackerRun runPacker(const QString& target, const QString& archivePath, int& exitCode)
{
    platform::WaitCursor wait;
    QString folder = QDir::cleanPath(target);
    if (!folder.endsWith('/')) folder += '/';

    QString packer;
    if (qv_suche_datei(kPackerSection, kPackerKey, kPackerFile, packer) != 0 || packer.isEmpty()) {
        platform::ShowMessage(61226);
        return PackerRun::NotFound;
    }

    // The calculation list is built anew from the restored position files.
    const QString calc = calcSubFolder();
    if (!calc.isEmpty()) fio_purge(folder + calc + '/' + kPositionListFile);

    // The packer and its arguments go as separate arguments: blanks in paths stay inside them.
    const QStringList arguments{"x", "/c", "/a", archivePath, folder};
    const QString workingFolder = QFileInfo(packer).absolutePath();
    QProcess process;
    process.setProgram(packer);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        QStringList shown{packer};
        for (const QString& a : arguments) shown << (a.contains(' ') ? '"' + a + '"' : a);
        platform::ShowMessage(61220, {shown.join(' '), QDir::toNativeSeparators(workingFolder)});
        return PackerRun::NotStarted;
    }
    // The windows stay painted while the packer runs; they take no input meanwhile.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                     && QCoreApplication::instance()->thread() == QThread::currentThread();
    while (!process.waitForFinished(gui ? 100 : -1))
        if (gui) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return PackerRun::Ran;
}

// fresh: target is a restore's private staging folder (thrown away when the extraction fails).
bool extractCabinet(const QString& archivePath, const QString& target, bool fresh)
{
    CabinetExtractOptions options;
    options.leftOut = InternalFileNames();
    options.freshTarget = fresh;
    if (const ExtractProgress& progress = extractProgress()) {
        CabinetReader reader;
        const qint64 total = reader.list(archivePath) ? reader.totalBytes() : 0;
        progress(0, total);
        options.notify = [progress, total](qint64 done) { progress(done, total); };
    }
    return fdiapi_DecompressCabinet(archivePath, target, options) != 0;
}

// A lock or index file inside an archive belongs to the machine where the archive was made:
// restored, a lock would stand as a stale lock over the restored folders. The cabinet reader does
// not write them; what the packer wrote is removed from folder, which holds only what the restore
// has just written.
void dropInternalFiles(const QString& folder)
{
    QDirIterator it(folder, InternalFileNames(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!it.fileInfo().isSymLink()) QFile::remove(file);
    }
}

void showDamaged(const QString& archivePath)
{
    platform::ShowMessage(61246, {QDir::toNativeSeparators(archivePath)}, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

QString kilobytes(double bytes) { return QString::asprintf("%.2fKB", bytes / 1024.0); }

// A size as a reader takes it in at a glance.
QString sizeText(double bytes)
{
    if (bytes < 1024.0 * 1024.0) return QCoreApplication::translate("ProjectArchive", "%1 КБ").arg(bytes / 1024.0, 0, 'f', 1);
    if (bytes < 1024.0 * 1024.0 * 1024.0) return QCoreApplication::translate("ProjectArchive", "%1 МБ").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
    return QCoreApplication::translate("ProjectArchive", "%1 ГБ").arg(bytes / (1024.0 * 1024.0 * 1024.0), 0, 'f', 2);
}

// The checks of a cabinet archive before anything is written: a sound cabinet holding files, a
// plausible ratio of what it unpacks to its size, and room for it where it goes.
bool checkBeforeRestore(const QString& archivePath, const QString& targetFolder, const QString& spaceFolder)
{
    CabinetReader reader;
    if (!reader.list(archivePath)) {
        qv_message("The archive cannot be restored", reader.errorString(), QString(), "ProjectArchive", __LINE__);
        showDamaged(archivePath);
        return false;
    }
    const qint64 archiveSize = QFileInfo(archivePath).size();
    const qint64 declared = reader.totalBytes();
    if (archiveSize > 0 && double(declared) > MaxExpansionRatio * double(archiveSize)) {
        platform::MessageRequest request;
        request.id = 61281;
        request.text = platform::messageText(61281, {QDir::toNativeSeparators(archivePath), sizeText(double(archiveSize)),
                                                     sizeText(double(declared)), QString::number(MaxExpansionRatio, 'f', 0)});
        request.buttons = platform::MsgButtons::YesNo;
        request.icon = platform::MsgIcon::Exclamation;
        request.defaultButton = platform::IdNo;
        if (platform::ShowRequest(request) != platform::IdYes) return false;
    }
    // What the files take on the target's file system, each rounded up to its allocation unit;
    // the old project stays until the new one is complete, so its space does not count.
    struct statvfs vfs {};
    if (::statvfs(QFile::encodeName(spaceFolder).constData(), &vfs) == 0) {
        const qint64 unit = vfs.f_frsize > 0 ? qint64(vfs.f_frsize) : 4096;
        qint64 needed = 0;
        for (const qint64 size : reader.entrySizes()) needed += (size + unit - 1) / unit * unit;
        const qint64 available = qint64(quint64(vfs.f_bavail) * quint64(vfs.f_frsize));
        if (needed > available) {
            qv_message(QStringLiteral("Not enough free space to restore the archive: it needs %1 bytes, %2 bytes are free")
                           .arg(needed)
                           .arg(available),
                       QDir::toNativeSeparators(archivePath), QDir::toNativeSeparators(spaceFolder), "ProjectArchive", __LINE__);
            platform::MessageRequest request;
            request.id = 61288;
            request.text = platform::messageText(61288, {kilobytes(double(needed)), QDir::toNativeSeparators(targetFolder)});
            request.buttons = platform::MsgButtons::OkCancel;
            request.icon = platform::MsgIcon::Exclamation;
            request.defaultButton = platform::IdCancel;
            if (platform::ShowRequest(request) != platform::IdOk) return false;
        }
    }
    return true;
}

// Extracts into target as it stands (no replacement was prepared): the reader renames the files
// in only when every one came out whole.
bool extractInPlace(const QString& archivePath, const QString& target, bool packer)
{
    if (packer) {
        int exitCode = -1;
        const PackerRun run = runPacker(target, archivePath, exitCode);
        if (run != PackerRun::Ran) return false;
        if (exitCode != 0) {
            showDamaged(archivePath);
            return false;
        }
        return true;
    }
    if (!extractCabinet(archivePath, target, false)) {
        showDamaged(archivePath);
        return false;
    }
    return true;
}

// The replace question of an existing project (61229) or section (61248).
bool replaceAgreed(const QString& group, const QString& project, quint32 type)
{
    int answer = 0;
    if (type == QvTypeProject) {
        answer = platform::ShowMessage(61229, {project, group}, platform::MsgButtons::YesNo, platform::MsgIcon::Question);
    } else {
        QvSectionType info;
        qvproj_BGInfoByType(type, info);
        answer = platform::ShowMessage(61248, {suite::SectionTypes::shownName(info.displayName), project, group}, platform::MsgButtons::YesNo,
                                       platform::MsgIcon::Question);
    }
    return answer == platform::IdYes;
}

bool folderThere(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Where a new project or section could not be made, PrepareRestoreTarget says so before the
// restore starts (the project itself is made only with the restored files).
QString whyNotCreatable(const QString& groupPath, const QString& project, const QString& projectDir)
{
    const QString why = suite::checkName(project, qvsize::ProjectName);
    if (!why.isEmpty()) return why;
    const QString parent = QFileInfo(projectDir).isDir() ? projectDir : groupPath;
    if (::access(QFile::encodeName(parent).constData(), W_OK | X_OK) != 0)
        return QCoreApplication::translate("ProjectArchive", "Нет права записи в папку %1.").arg(QDir::toNativeSeparators(parent));
    return {};
}

// The archive goes into a new project in a private folder of the group; only when it came out
// whole does it take the place of the project or section (or become the new project).
// Tells a running project manager what a restore changed: the restored sections' lists (every
// section of a whole project) and the project's sections, which may have grown.
void announceRestored(const QString& group, const QString& project, quint32 type)
{
    QString projectDir;
    qvproj_GetProjectDir(group, project, QvTypeProject, projectDir);
    if (projectDir.isEmpty()) return;
    for (quint32 bit = 1; bit <= QvSubfolderTypes; bit <<= 1) {
        if (!(bit & QvSubfolderTypes) || !(type == QvTypeProject || type == bit)) continue;
        QString folder;
        if (qvproj_ExistProject(group, project, bit) && qvproj_GetProjectDir(group, project, bit, folder))
            suite::announcePositionListChanged(folder);
    }
    suite::announcePositionChange(DsNtfProjChanged, projectDir, QString());
}

bool extractStaged(const QString& group, const QString& project, const QString& archivePath, quint32 type, bool packer,
                   bool replaceApproved)
{
    suite::RestoreStaging staging;
    QString error;
    if (!staging.begin(group, project, type, RestoreSectionMask, error)) {
        qv_message("The project for the restore could not be made", error, archivePath, "ProjectArchive", __LINE__);
        if (replaceApproved) showDamaged(archivePath);   // the fresh project is the extraction's first step
        else platform::ShowMessage(61232, {project, group, error});
        return false;
    }
    // A folder that appeared after the preparation is not replaced unasked.
    if (staging.replaces() && !replaceApproved && !replaceAgreed(group, project, type)) return false;
    const QString fresh = staging.folder();
    if (packer) {
        const auto before = snapshot(fresh);
        int exitCode = -1;
        const PackerRun run = runPacker(fresh, archivePath, exitCode);
        if (run != PackerRun::Ran) return false;
        if (exitCode != 0 || snapshot(fresh) == before) {
            showDamaged(archivePath);
            return false;
        }
        dropInternalFiles(fresh);
    } else if (!extractCabinet(archivePath, fresh, true)) {
        showDamaged(archivePath);
        return false;
    }
    suite::killPoint("restore-extracted");

    QString holder;
    switch (staging.commit(error, &holder)) {
    case suite::RestoreStaging::Result::Done:
        announceRestored(group, project, type);
        return true;
    case suite::RestoreStaging::Result::Locked:
        qv_message("The project to replace is locked", holder, archivePath, "ProjectArchive", __LINE__);
        break;
    case suite::RestoreStaging::Result::Failed:
        qv_message("The restored project could not be put in place", error, archivePath, "ProjectArchive", __LINE__);
        break;
    }
    platform::ShowMessage(61231, {project, group});
    return false;
}

} // namespace

bool IsPackerArchive(const QString& path) { return path.endsWith(QLatin1String(".dsb"), Qt::CaseInsensitive); }

bool IsArchiveKind(qint32 kind)
{
    const quint32 type = quint32(kind);
    if (type == QvTypeProject) return true;
    QvSectionType info;
    return (type & QvSubfolderTypes) == type && (type & (type - 1)) == 0 && qvproj_BGInfoByType(type, info)
           && !info.subFolder.isEmpty();
}

bool IsRegularFile(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QStringList InternalFileNames()
{
    return {QString::fromLatin1(suite::ProjectLock::fileName), QString::fromLatin1(suite::PositionStore::kLockFile),
            QString::fromLatin1(suite::positionindex::kIndexFile), QString::fromLatin1(suite::OpenMark::folderName)};
}

namespace {
enum class ArchiveCheck { Archive, NotRegular, Unreadable, NoRecord, UnknownKind };

ArchiveCheck readArchiveRecord(const QString& path, qint32& kind, quint8& wholeFolder)
{
    // Opened without waiting: a pipe or a device given as the archive would block the read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ArchiveCheck::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ArchiveCheck::NotRegular;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ArchiveCheck::Unreadable;
    }
    const QByteArray head = file.read(cabinet::kHeaderSize);
    if (head.size() < cabinet::kHeaderSize || !head.startsWith("MSCF")) return ArchiveCheck::NoRecord;
    if (!(cabinet::get16(head.constData() + 30) & cabinet::kFlagReservePresent)) return ArchiveCheck::NoRecord;
    const QByteArray reserve = file.read(2);
    if (reserve.size() < 2 || cabinet::get16(reserve.constData()) < ArchiveRecordSize) return ArchiveCheck::NoRecord;
    if (!file.seek(cabinet::kHeaderSize + cabinet::kReserveFieldsSize)) return ArchiveCheck::NoRecord;
    const QByteArray record = file.read(ArchiveRecordSize);
    if (record.size() < ArchiveRecordSize) return ArchiveCheck::NoRecord;
    const char* signature = record.constData() + SignatureOffset;
    if (qstrnlen(signature, VersionOffset - SignatureOffset) != sizeof(ArchiveSignature) - 1
        || std::memcmp(signature, ArchiveSignature, sizeof(ArchiveSignature)) != 0)
        return ArchiveCheck::NoRecord;
    const qint32 recordKind = qint32(cabinet::get32(record.constData() + KindOffset));
    if (!IsArchiveKind(recordKind)) {
        kind = recordKind;
        return ArchiveCheck::UnknownKind;
    }
    kind = recordKind;
    wholeFolder = quint8(record[WholeFolderOffset]);
    return ArchiveCheck::Archive;
}
} // namespace

bool ReadArchiveInfo(const QString& path, qint32& kind, quint8& wholeFolder)
{
    qint32 readKind = 0;
    quint8 readWhole = 0;
    if (readArchiveRecord(path, readKind, readWhole) != ArchiveCheck::Archive) return false;
    kind = readKind;
    wholeFolder = readWhole;
    return true;
}

QString WhyNotAnArchive(const QString& path)
{
    qint32 kind = 0;
    quint8 whole = 0;
    switch (readArchiveRecord(path, kind, whole)) {
    case ArchiveCheck::Archive: return {};
    case ArchiveCheck::NotRegular: return QStringLiteral("%1 is not a regular file").arg(path);
    case ArchiveCheck::Unreadable: return QStringLiteral("%1 cannot be read").arg(path);
    case ArchiveCheck::NoRecord: return QStringLiteral("%1 is not an archive").arg(path);
    case ArchiveCheck::UnknownKind:
        return QStringLiteral("%1 is not an archive of this system (kind 0x%2 names no section type)").arg(path).arg(quint32(kind), 0, 16);
    }
    return {};
}

QByteArray MakeArchiveRecord(qint32 kind, quint8 wholeFolder)
{
    QByteArray record(ArchiveRecordSize, '\0');
    std::memcpy(record.data() + SignatureOffset, ArchiveSignature, sizeof(ArchiveSignature));
    record[VersionOffset] = 1;
    cabinet::put32(record.data() + KindOffset, quint32(kind));
    record[WholeFolderOffset] = char(wholeFolder);
    return record;
}

bool SignArchive(const QString& archivePath, qint32 kind, quint8 wholeFolder)
{
    const QByteArray record = MakeArchiveRecord(kind, wholeFolder);
    return fciapi_SignTheCabinet(archivePath, record.constData(), int(record.size())) != 0;
}

double GetFolderSize(const QString& folder)
{
    // Links are not followed: what packing skips does not count.
    double total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isSymLink()) total += double(it.fileInfo().size());
    }
    return total;
}

double GetFilesSize(const QString& folder, const QStringList& names)
{
    double total = 0;
    for (const QString& name : names) {
        const QString path = folder + '/' + name;
        const QFileInfo info(path);
        if (info.isSymLink() || !info.exists()) continue;
        total += info.isDir() ? GetFolderSize(path) : double(info.size());
    }
    return total;
}

bool RunPackWorker(FciHandle handle, const PackJob& job)
{
    fciapi_LeaveOut(handle, InternalFileNames());
    if (!job.selectedFiles) return fciapi_CompressDirectory(handle, job.folder, QString(), 1, 0) != 0;
    for (const QString& name : job.names) {
        if (!staysInside(name)) {
            qv_message("A name of the selection leads out of the packed folder", name, job.folder, "ProjectArchive", __LINE__);
            fciapi_SetUserAbort(handle);   // an archive without it would count as complete
            return false;
        }
        const QString path = job.folder + '/' + name;
        const QFileInfo info(path);
        const bool ok = info.isDir() && !info.isSymLink()
                            ? fciapi_CompressDirectory(handle, path, info.fileName(), 1, 0) != 0
                            : fciapi_AddFile(handle, path, 0) != 0;
        if (!ok) return false;
    }
    return true;
}

int RunPackHeadless(const PackJob& job, const std::function<void(qint64)>& progress, const std::atomic<bool>* abort)
{
    // The abort is also passed on from the packing thread at each progress report, so that it takes
    // effect at the next block whatever the speed of the machine.
    auto opened = std::make_shared<std::atomic<FciHandle>>(0);
    CabinetNotify notify;
    if (progress || abort)
        notify = [progress, abort, opened](qint64 done) {
            if (progress) progress(done);
            if (abort && abort->load()) fciapi_SetUserAbort(opened->load());
        };
    const FciHandle handle = fciapi_Open(notify, QString(), job.archivePath, 0, ArchiveRecordSize, 0, 0);
    if (!handle) return -1;
    opened->store(handle);
    std::packaged_task<bool()> task([handle, &job] { return RunPackWorker(handle, job); });
    std::future<bool> done = task.get_future();
    std::thread worker(std::move(task));
    bool abortSent = false;
    while (done.wait_for(std::chrono::milliseconds(abort ? 20 : 1000)) != std::future_status::ready) {
        if (abort && !abortSent && abort->load()) {
            fciapi_SetUserAbort(handle);
            abortSent = true;
        }
    }
    worker.join();
    const bool packed = done.get();
    if (!packed) fciapi_SetUserAbort(handle);   // nothing of a failed job stays at the archive path
    const bool closed = fciapi_Close(handle) != 0;
    return packed && closed ? 1 : 0;
}

void SetPackRunner(PackRunner runner) { installedRunner() = std::move(runner); }

int RunPackJob(const PackJob& job)
{
    if (const PackRunner& runner = installedRunner()) return runner(job);
    return RunPackHeadless(job, {}, nullptr);
}

namespace {
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool holdsFileToPack(const QString& folder)
{
    const QStringList internal = InternalFileNames();
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // the marks of open windows are left out with their folder
        if (it.fileInfo().dir().dirName() == QLatin1String(suite::OpenMark::folderName)) continue;
        if (!it.fileInfo().isSymLink() && it.fileInfo().isFile() && !internal.contains(it.fileName())) return true;
    }
    return false;
}

// Packs the job into a private folder beside its archive path, signs and syncs the archive there,
// then renames it into place and syncs the folder.
bool packSigned(PackJob job, qint32 kind, quint8 wholeFolder)
{
    const QFileInfo given(job.archivePath);
    // Through a link the archive goes where the link points, as any rewrite of the file would.
    const QString finalPath = given.isSymLink() ? given.symLinkTarget() : given.absoluteFilePath();
    const QString folder = QFileInfo(finalPath).absolutePath();
    const QString name = QFileInfo(finalPath).fileName();
    suite::PrivateFolder work;
    QString error;
    if (!work.create(folder, QStringLiteral("pack"), name, &error)) {
        qv_message("The archive could not be written", error, QDir::toNativeSeparators(finalPath), "ProjectArchive", __LINE__);
        return false;
    }
    job.archivePath = work.path() + '/' + name;
    if (RunPackJob(job) != 1) return false;
    std::vector<cabinet::EntryDigest> digests;
    if (!fciapi_TakeDigests(job.archivePath, digests)) {
        qv_message("The archive was not written by the cabinet library: what it holds cannot be checked",
                   QDir::toNativeSeparators(finalPath), QString(), "ProjectArchive", __LINE__);
        return false;
    }
    if (!SignArchive(job.archivePath, kind, wholeFolder)) return false;
    suite::killPoint("pack-signed");
    suite::pausePoint("pack-verify");
    // Proven restorable before it replaces anything: every entry read back and compared with what
    // was read while packing. The old archive stays where it is otherwise.
    QString differs;
    if (fdiapi_VerifyCabinet(job.archivePath, digests, &differs) == 0) {
        platform::ShowMessage(61283, {QDir::toNativeSeparators(finalPath), differs}, platform::MsgButtons::Ok,
                              platform::MsgIcon::Exclamation);
        return false;
    }
    const QByteArray packed = QFile::encodeName(job.archivePath);
    const QByteArray target = QFile::encodeName(finalPath);
    struct stat old {};
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) ::chmod(packed.constData(), old.st_mode & 07777);
    if (::rename(packed.constData(), target.constData()) != 0) {
        qv_message("The archive could not be put in place", QString::fromLocal8Bit(std::strerror(errno)),
                   QDir::toNativeSeparators(finalPath), "ProjectArchive", __LINE__);
        return false;
    }
    syncFolder(folder);
    return true;
}
} // namespace

bool PackFolder(const QString& folder, const QString& archivePath, qint32 kind)
{
    platform::WaitCursor wait;
    if (QFileInfo(folder).isDir() && !holdsFileToPack(folder)) {
        platform::ShowMessage(61282, {QDir::toNativeSeparators(folder)}, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return false;
    }
    PackJob job;
    job.archivePath = archivePath;
    job.folder = folder;
    job.totalBytes = GetFolderSize(folder);
    return packSigned(job, kind, 1);
}

bool PackSelectedFiles(const QString& archivePath, const QString& folder, const QStringList& names, qint32 kind)
{
    platform::WaitCursor wait;
    PackJob job;
    job.archivePath = archivePath;
    job.folder = folder;
    job.names = names;
    job.selectedFiles = true;
    job.totalBytes = GetFilesSize(folder, names);
    return packSigned(job, kind, 0);
}


bool PrepareRestoreTarget(const QString& group, const QString& project, qint32 kind)
{
    prepared().reset();
    QString groupPath;
    qvproj_GetGroupPath(group, groupPath);
    if (groupPath.isEmpty() || !QFileInfo(groupPath).isDir()) {
        platform::ShowMessage(61228, {QDir::toNativeSeparators(groupPath)});
        return false;
    }
    if (!IsArchiveKind(kind)) {
        qv_message("No archive of this system has this kind", QString::number(quint32(kind), 16), project, "ProjectArchive", __LINE__);
        return false;
    }
    // A project that an interrupted restore or deletion left half done is whole again first.
    suite::recoverInterruptedWork(groupPath);
    const quint32 type = quint32(kind);
    if (fio_exist(groupPath, project) && !qvproj_ExistProject(group, project, QvTypeProject)) {
        platform::ShowMessage(61247, {project, QDir::toNativeSeparators(groupPath)});
        return false;
    }

    PreparedRestore restore{group, project, kind, false};
    QString projectDir;
    QString target;
    qvproj_GetProjectDir(group, project, QvTypeProject, projectDir);
    qvproj_GetProjectDir(group, project, type, target);
    if (folderThere(target)) {
        if (!replaceAgreed(group, project, type)) return false;
        // Nothing is deleted here: the restore replaces the old data once the archive came out whole.
        QString holder;
        if (suite::foreignLockIn(target, holder)) {
            qv_message("The project to replace is locked", holder, target, "ProjectArchive", __LINE__);
            platform::ShowMessage(61231, {project, group});
            return false;
        }
        restore.replace = true;
    } else {
        const QString why = whyNotCreatable(groupPath, project, projectDir);
        if (!why.isEmpty()) {
            platform::ShowMessage(61232, {project, group, why});
            return false;
        }
    }
    prepared() = restore;
    return true;
}

bool ExtractArchive(const QString& group, const QString& project, const QString& archivePath, qint32 kind)
{
    PreparedRestore restore;
    const bool wasPrepared = prepared() && prepared()->group == group && prepared()->project == project && prepared()->kind == kind;
    if (wasPrepared) restore = *prepared();
    prepared().reset();

    const bool packer = IsPackerArchive(archivePath);
    const quint32 type = packer ? QvTypeProject : quint32(kind);
    if (!IsRegularFile(archivePath) || !IsArchiveKind(qint32(type))) {
        platform::ShowMessage(61245, {QDir::toNativeSeparators(archivePath)}, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return false;
    }
    QString groupPath;
    QString target;
    qvproj_GetGroupPath(group, groupPath);
    qvproj_GetProjectDir(group, project, type, target);
    if (groupPath.isEmpty() || !QFileInfo(groupPath).isDir() || target.isEmpty()) {
        platform::ShowMessage(61219, {project, group});
        return false;
    }
    if (!packer && !checkBeforeRestore(archivePath, target, groupPath)) return false;

    if (!wasPrepared && folderThere(target)) {
        // Asked for without the preparation: the archive goes into the folder as it stands.
        if (!QFileInfo(target).isDir()) {
            platform::ShowMessage(61219, {project, group});
            return false;
        }
        QString into;
        qvproj_GetProjectDir(group, project, packer ? QvTypeFolder : type, into);
        if (!extractInPlace(archivePath, into, packer)) return false;
        announceRestored(group, project, type);
        return true;
    }
    return extractStaged(group, project, archivePath, type, packer, restore.replace);
}

bool RunPacker(const QString& target, const QString& archivePath)
{
    int exitCode = -1;
    return runPacker(target, archivePath, exitCode) == PackerRun::Ran;
}

void SetExtractProgress(ExtractProgress progress) { extractProgress() = std::move(progress); }

RestoreFollowUp FollowUpOf(qint32 kind, quint8 wholeFolder)
{
    return kind == qint32(QvTypeCalc) && wholeFolder == 0 ? RestoreFollowUp::Repair : RestoreFollowUp::Refresh;
}

} // namespace archive

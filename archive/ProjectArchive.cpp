#include "archive/ProjectArchive.h"

#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "suite/Diagnostics.h"
#include "suite/CabinetFormat.h"
#include "suite/CabinetReader.h"
#include "suite/FileIO.h"
#include "suite/ProjectLock.h"
#include "suite/ProjectServices.h"
#include "suite/Programs.h"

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
#include <future>
#include <optional>
#include <thread>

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
    bool replace = false;        // an existing project or section is replaced once the archive came out whole
    bool dropPositionList = false;   // the calculation section's list is built anew after the restore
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

bool extractCabinet(const QString& archivePath, const QString& target)
{
    CabinetExtractOptions options;
    if (const ExtractProgress& progress = extractProgress()) {
        CabinetReader reader;
        const qint64 total = reader.list(archivePath) ? reader.totalBytes() : 0;
        progress(0, total);
        options.notify = [progress, total](qint64 done) { progress(done, total); };
    }
    return fdiapi_DecompressCabinet(archivePath, target, options) != 0;
}

// A lock file inside an archive is the lock of a program on the machine where the archive was
// made; restored, it would stand as a stale lock over the restored folders. folder holds only what
// the restore has just written.
void dropArchivedLocks(const QString& folder)
{
    QDirIterator it(folder, {QString::fromLatin1(suite::ProjectLock::fileName)}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString lock = it.next();
        if (!it.fileInfo().isSymLink()) QFile::remove(lock);
    }
}

// Extracts (or lets the packer extract) into target, which receives the archive over what it
// holds. positionList, when given, is the calculation list to build anew: it is set aside, not
// deleted, until the archive came out whole.
bool extractInPlace(const QString& archivePath, const QString& target, bool packer, const QString& positionList)
{
    auto damaged = [&]() {
        platform::ShowMessage(61246, {QDir::toNativeSeparators(archivePath)}, platform::MsgButtons::Ok,
                              platform::MsgIcon::Exclamation);
        return false;
    };
    if (packer) {
        int exitCode = -1;
        const PackerRun run = runPacker(target, archivePath, exitCode);
        if (run != PackerRun::Ran) return false;
        if (exitCode != 0) return damaged();
        dropArchivedLocks(target);
        return true;
    }
    QString aside;
    if (!positionList.isEmpty() && QFileInfo(positionList).isFile() && !QFileInfo(positionList).isSymLink()) {
        aside = suite::privateName(QFileInfo(positionList).absolutePath(), "list", QFileInfo(positionList).fileName());
        if (!QFile::rename(positionList, aside)) aside.clear();
    }
    if (!extractCabinet(archivePath, target)) {
        if (!aside.isEmpty() && !QFileInfo::exists(positionList)) QFile::rename(aside, positionList);
        return damaged();
    }
    if (!aside.isEmpty()) QFile::remove(aside);
    dropArchivedLocks(target);
    return true;
}

// Builds the replacement beside the old project or section: a new project with the standard
// sections in a hidden staging folder, the archive over it; only then the old data is swapped out.
bool extractReplacing(const QString& group, const QString& project, const QString& archivePath, qint32 kind,
                      bool packer)
{
    const quint32 type = quint32(kind);
    const bool wholeProject = type == QvTypeProject;
    QString projectDir;
    QString old;
    qvproj_GetProjectDir(group, project, QvTypeProject, projectDir);
    qvproj_GetProjectDir(group, project, type, old);
    if (projectDir.isEmpty() || old.isEmpty()) {
        platform::ShowMessage(61219, {project, group});
        return false;
    }
    auto cannotReplace = [&]() {
        platform::ShowMessage(61231, {project, group});
        return false;
    };
    auto damaged = [&]() {
        platform::ShowMessage(61246, {QDir::toNativeSeparators(archivePath)}, platform::MsgButtons::Ok,
                              platform::MsgIcon::Exclamation);
        return false;
    };

    // The fresh project beside the old one is the first part of the extraction: when it cannot be
    // made (a full disk, typically) the archive could not be restored there, and the old project
    // was never touched.
    auto notExtracted = [&](const QString& why) {
        qv_message("The replacement of a project could not be made", why, archivePath, "ProjectArchive", __LINE__);
        return damaged();
    };
    const QString parent = wholeProject ? QFileInfo(projectDir).absolutePath() : projectDir;
    const QString staging = suite::privateName(parent, "restore", project);
    if (!QDir().mkdir(staging)) return notExtracted(QStringLiteral("Cannot make the folder %1").arg(staging));
    struct StagingGuard {
        QString path;
        ~StagingGuard() { QDir(path).removeRecursively(); }
    } guard{staging};

    QvProjectRecord record;
    record.name = project;
    record.sectionMask = RestoreSectionMask;
    QString error;
    if (!qvproj_CreateProject(staging, record, error)) return notExtracted(error);
    QString fresh;
    qvproj_GetProjectDir(staging, project, type, fresh);
    QString freshCalc;
    qvproj_GetProjectDir(staging, project, QvTypeCalc, freshCalc);
    if (!freshCalc.isEmpty()) fio_purge(freshCalc + '/' + kPositionListFile);
    if (fresh.isEmpty() || !QFileInfo(fresh).isDir()) return notExtracted(QStringLiteral("No section folder in %1").arg(staging));

    if (packer) {
        const auto before = snapshot(fresh);
        int exitCode = -1;
        const PackerRun run = runPacker(fresh, archivePath, exitCode);
        if (run != PackerRun::Ran) return false;
        if (exitCode != 0 || snapshot(fresh) == before) return damaged();
    } else if (!extractCabinet(archivePath, fresh)) {
        return damaged();
    }
    dropArchivedLocks(fresh);

    // The swap: old aside, new into place, old removed; any failure puts everything back.
    QString holder;
    if (suite::foreignLockIn(old, holder)) return cannotReplace();
    const bool oldThere = QFileInfo(old).isDir() && !QFileInfo(old).isSymLink();
    const QString aside = suite::privateName(QFileInfo(old).absolutePath(), "replaced", QFileInfo(old).fileName());
    if (oldThere && !QDir().rename(old, aside)) return cannotReplace();
    if (!QDir().rename(fresh, old)) {
        if (oldThere) QDir().rename(aside, old);
        return cannotReplace();
    }
    if (oldThere) QDir(aside).removeRecursively();

    if (!wholeProject) {
        // The rest of the standard sections, and the old calculation list built anew, as after a
        // deletion and re-creation of the section.
        qvproj_EditProject(group, project, RestoreSectionMask, 0, error);
        QString calc;
        qvproj_GetProjectDir(group, project, QvTypeCalc, calc);
        if (!calc.isEmpty() && QDir::cleanPath(calc) != QDir::cleanPath(old)) fio_purge(calc + '/' + kPositionListFile);
    }
    return true;
}

} // namespace

bool IsPackerArchive(const QString& path) { return path.endsWith(QLatin1String(".dsb"), Qt::CaseInsensitive); }

bool ReadArchiveInfo(const QString& path, qint32& kind, quint8& wholeFolder)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(cabinet::kHeaderSize);
    if (head.size() < cabinet::kHeaderSize || !head.startsWith("MSCF")) return false;
    if (!(cabinet::get16(head.constData() + 30) & cabinet::kFlagReservePresent)) return false;
    const QByteArray reserve = file.read(2);
    if (reserve.size() < 2 || cabinet::get16(reserve.constData()) < ArchiveRecordSize) return false;
    if (!file.seek(cabinet::kHeaderSize + cabinet::kReserveFieldsSize)) return false;
    const QByteArray record = file.read(ArchiveRecordSize);
    if (record.size() < ArchiveRecordSize) return false;
    const char* signature = record.constData() + SignatureOffset;
    if (qstrnlen(signature, VersionOffset - SignatureOffset) != sizeof(ArchiveSignature) - 1
        || std::memcmp(signature, ArchiveSignature, sizeof(ArchiveSignature)) != 0)
        return false;
    kind = qint32(cabinet::get32(record.constData() + KindOffset));
    wholeFolder = quint8(record[WholeFolderOffset]);
    return true;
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
    const FciHandle handle = fciapi_Open(progress ? CabinetNotify(progress) : CabinetNotify(), QString(),
                                         job.archivePath, 0, ArchiveRecordSize, 0, 0);
    if (!handle) return -1;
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

bool PackFolder(const QString& folder, const QString& archivePath, qint32 kind)
{
    platform::WaitCursor wait;
    PackJob job;
    job.archivePath = archivePath;
    job.folder = folder;
    job.totalBytes = GetFolderSize(folder);
    if (RunPackJob(job) != 1) return false;
    return SignArchive(archivePath, kind, 1);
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
    if (RunPackJob(job) != 1) return false;
    return SignArchive(archivePath, kind, 0);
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
    const quint32 type = quint32(kind);
    if (fio_exist(groupPath, project) && !qvproj_ExistProject(group, project, QvTypeProject)) {
        platform::ShowMessage(61247, {project, QDir::toNativeSeparators(groupPath)});
        return false;
    }

    PreparedRestore restore{group, project, kind, false, true};
    if (qvproj_ExistProject(group, project, type)) {
        int answer = 0;
        if (type == QvTypeProject) {
            answer = platform::ShowMessage(61229, {project, group}, platform::MsgButtons::YesNo, platform::MsgIcon::Question);
        } else {
            QvSectionType info;
            qvproj_BGInfoByType(type, info);
            answer = platform::ShowMessage(61248, {info.displayName, project, group}, platform::MsgButtons::YesNo,
                                           platform::MsgIcon::Question);
        }
        if (answer != platform::IdYes) return false;
        // Nothing is deleted here: the restore replaces the old data once the archive came out whole.
        QString old;
        QString holder;
        qvproj_GetProjectDir(group, project, type, old);
        if (old.isEmpty() || suite::foreignLockIn(old, holder)) {
            platform::ShowMessage(61231, {project, group});
            return false;
        }
        restore.replace = true;
    } else {
        QString error;
        const bool ok = qvproj_ExistProject(group, project, QvTypeProject)
                            ? qvproj_EditProject(group, project, RestoreSectionMask, 0, error) != 0
                            : [&] {
                                  QvProjectRecord record;
                                  record.name = project;
                                  record.sectionMask = RestoreSectionMask;
                                  return qvproj_CreateProject(group, record, error) != 0;
                              }();
        if (!ok) {
            platform::ShowMessage(61232, {project, group, error});
            return false;
        }
    }
    prepared() = restore;
    return true;
}

bool ExtractArchive(const QString& group, const QString& project, const QString& archivePath, qint32 kind)
{
    PreparedRestore restore;
    if (prepared() && prepared()->group == group && prepared()->project == project && prepared()->kind == kind)
        restore = *prepared();
    prepared().reset();

    const bool packer = IsPackerArchive(archivePath);
    const quint32 type = packer ? QvTypeProject : quint32(kind);
    if (restore.replace) return extractReplacing(group, project, archivePath, qint32(type), packer);

    QString target;
    qvproj_GetProjectDir(group, project, packer ? QvTypeFolder : type, target);
    if (target.isEmpty() || !QFileInfo(target).isDir()) {
        platform::ShowMessage(61219, {project, group});
        return false;
    }
    QString positionList;
    if (restore.dropPositionList && !packer) {
        QString calc;
        qvproj_GetProjectDir(group, project, QvTypeCalc, calc);
        if (!calc.isEmpty()) positionList = calc + '/' + kPositionListFile;
    }
    return extractInPlace(archivePath, target, packer, positionList);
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

#pragma once
// Project archives: the cabinet archive (".dsp", a cabinet whose per-cabinet reserved area starts
// with the ArchiveRecord) and the older packer archive (".dsb", restored by the external packer).
//
// Packing runs in a worker thread behind a progress window that can abort it; the program
// installs its progress dialogs as the pack runner, headless code (dossier-cli, tests) runs the
// worker with terminal progress. Everything else runs on the calling thread.
//
// A restore never loses the data it replaces: the archive is extracted into a private staging
// folder beside the target, and the old project or section is replaced only when every entry came
// out whole.
#include "suite/cabinet/CabinetApi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace archive {

inline constexpr qint32 KindWholeProject = 0x8000;
inline constexpr int ArchiveRecordSize = 6170;
inline constexpr int SignatureOffset = 6144;
inline constexpr int VersionOffset = 6164;
inline constexpr int KindOffset = 6165;
inline constexpr int WholeFolderOffset = 6169;
inline constexpr char ArchiveSignature[] = "qv Dossier archieve";
inline constexpr quint32 RestoreSectionMask = 0x7AF;   // every section type with a sub-folder
// An archive whose files together are more than this many times the archive's own size is
// restored only after an explicit yes: real archives stay far below it (deflate itself cannot go
// much beyond 1000:1), so more is the sign of a damaged or crafted archive meant to fill the disk.
inline constexpr double MaxExpansionRatio = 1000.0;

// The scope radio buttons of the archive dialogs.
enum ArchiveScope : int { ScopeWholeProject = 0, ScopeCurrentSection = 1, ScopeSelectedPositions = 2 };

// True for a name ending in ".dsb" (without case): a packer archive.
bool IsPackerArchive(const QString& path);

// A kind that an archive of this system carries: the whole project (0x8000) or exactly one known
// section type that has a sub-folder. Anything else (combined bits, 0x20000, unknown types) would
// address folders that no archive was made of.
bool IsArchiveKind(qint32 kind);

// TRUE when the file is a cabinet archive of this system (a regular file with the record and a
// kind of IsArchiveKind); kind and wholeFolder are set only then.
bool ReadArchiveInfo(const QString& path, qint32& kind, quint8& wholeFolder);
// Why ReadArchiveInfo refuses the file (for the command line); empty when it takes it.
QString WhyNotAnArchive(const QString& path);
// True when path names a regular file (a link to one counts): archives are read only from those.
bool IsRegularFile(const QString& path);

// The names of the suite's internal files that no archive carries and no restore writes: the
// locks ("#lock.qvs", "projekt.ini.lck"), the position list's index ("projekt.ini.idx", made
// again from the restored list) and the folder of the open windows' marks (".#open").
QStringList InternalFileNames();
QByteArray MakeArchiveRecord(qint32 kind, quint8 wholeFolder);   // ArchiveRecordSize bytes
bool SignArchive(const QString& archivePath, qint32 kind, quint8 wholeFolder);

double GetFolderSize(const QString& folder);
double GetFilesSize(const QString& folder, const QStringList& names);

// One packing job: the whole folder (names empty, selectedFiles false) or the names inside it.
struct PackJob {
    QString archivePath;
    QString folder;
    QStringList names;
    bool selectedFiles = false;
    double totalBytes = 0;   // GetFolderSize / GetFilesSize, the progress total
};

// The worker of a job on an open handle: TRUE when everything was packed.
bool RunPackWorker(FciHandle handle, const PackJob& job);

// Runs a job to its end and gives the end value of the progress window: 1 packed, 0 failed or
// aborted, -1 the archive could not be opened. It opens the archive (fciapi_Open with the
// 6170-byte reserve), runs RunPackWorker in a worker thread and closes the handle afterwards.
using PackRunner = std::function<int(const PackJob& job)>;
void SetPackRunner(PackRunner runner);   // empty: the headless runner
int RunPackJob(const PackJob& job);      // through the installed runner
// The headless runner: progress (cumulative bytes) on the worker thread; abort watched if given.
int RunPackHeadless(const PackJob& job, const std::function<void(qint64)>& progress,
                    const std::atomic<bool>* abort = nullptr);

// Both pack into a private folder beside archivePath, sign the archive there and sync it, and only
// then rename it over archivePath and sync the folder: whenever the process ends, archivePath holds
// the old archive or the new one, signed. A folder without any file to pack is refused (message
// 61282): such an archive could not be restored.
bool PackFolder(const QString& folder, const QString& archivePath, qint32 kind);
bool PackSelectedFiles(const QString& archivePath, const QString& folder, const QStringList& names, qint32 kind);

// Asks and checks everything before a restore (run by the OK of the target dialog); nothing is
// written. The replace question is asked whenever the folder that the archive would go into
// exists; a "Yes" is remembered for ExtractArchive, which replaces it only after a complete
// extraction. A new project is made only by a successful ExtractArchive.
bool PrepareRestoreTarget(const QString& group, const QString& project, qint32 kind);
// Restores: the archive is checked first (a regular file, a sound cabinet holding at least one
// file; more than MaxExpansionRatio times its size asks message 61281; more than the free space of
// the target's file system asks 61288), then extracted into a new project in a private folder of
// the group, which is put in place in one step (suite::RestoreStaging). Only the restored project
// or section changes: the calculation section's list goes only with the calculation section or
// the whole project. Without a prepared replacement an existing target folder receives the
// archive in place (the reader renames its files in only when all came out whole).
bool ExtractArchive(const QString& group, const QString& project, const QString& archivePath, qint32 kind);
bool RunPacker(const QString& target, const QString& archivePath);

// Progress of the cabinet extractions that ExtractArchive runs (bytes written so far, cumulative,
// and the archive's total), called on the extracting thread; empty: none.
using ExtractProgress = std::function<void(qint64 bytesDone, qint64 bytesTotal)>;
void SetExtractProgress(ExtractProgress progress);

// What follows a successful restore: the calculation section's repair for selected calculation
// positions, else a refresh of the opened section.
enum class RestoreFollowUp { Repair, Refresh };
RestoreFollowUp FollowUpOf(qint32 kind, quint8 wholeFolder);

} // namespace archive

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
#include "suite/CabinetApi.h"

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

// The scope radio buttons of the archive dialogs.
enum ArchiveScope : int { ScopeWholeProject = 0, ScopeCurrentSection = 1, ScopeSelectedPositions = 2 };

// True for a name ending in ".dsb" (without case): a packer archive.
bool IsPackerArchive(const QString& path);

// TRUE when the file is a cabinet archive of this system; kind and wholeFolder are set only then.
bool ReadArchiveInfo(const QString& path, qint32& kind, quint8& wholeFolder);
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

bool PackFolder(const QString& folder, const QString& archivePath, qint32 kind);
bool PackSelectedFiles(const QString& archivePath, const QString& folder, const QStringList& names, qint32 kind);

// Asks and checks everything before a restore (run by the OK of the target dialog). A "Yes" to
// replacing an existing project or section is remembered for ExtractArchive, which replaces it
// only after a complete extraction.
bool PrepareRestoreTarget(const QString& group, const QString& project, qint32 kind);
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

#pragma once
// The cabinet library's calls (VRcmprRt): packing into a cabinet archive with a reserved header
// area, signing that area, and extracting an archive below a folder.
//
// A handle from fciapi_Open belongs to the thread that packs with it; fciapi_SetUserAbort may be
// called from any thread at any time (also with a handle that is already closed). The pack calls
// return only when their files are read and compressed, so their result is the whole truth about
// them. Every failure is reported as a diagnostic (unit "VRcmprRt") with its reason, which
// fciapi_GetLastError and the error out-parameter of fdiapi_DecompressCabinet also give.
#include "suite/cabinet/CabinetFormat.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

using FciHandle = quintptr;   // 0 = none

// The progress message of the packing and extracting calls: bytes done so far, cumulative.
inline constexpr int WM_ARCHIVE_PROGRESS = 0x400 + 51;
using CabinetNotify = std::function<void(qint64 bytesDone)>;   // called on the working thread

// Opens a new archive at archivePath with a zeroed per-cabinet reserved area of cbReserveHeader
// bytes. diskName and mediaSize are unused (one cabinet, no disk set); the folder and data
// reserves must be 0. 0 on failure.
FciHandle fciapi_Open(CabinetNotify notify, const QString& diskName, const QString& archivePath, int mediaSize,
                      quint16 cbReserveHeader, quint8 cbReserveFolder, quint8 cbReserveData);
// Packs folder's files (its whole tree when recurse is non-zero), named relative to folder behind
// prefix ("" or a folder name). Symbolic links are neither followed nor stored. Non-zero on success.
int fciapi_CompressDirectory(FciHandle handle, const QString& folder, const QString& prefix, int recurse, int flags);
// Packs one file under its own name (no folder). Non-zero on success.
int fciapi_AddFile(FciHandle handle, const QString& filePath, int flags);
// File names (the last part of a path) that the pack calls of this handle leave out.
void fciapi_LeaveOut(FciHandle handle, const QStringList& fileNames);
// Makes the running pack call (and every later one) return 0.
void fciapi_SetUserAbort(FciHandle handle);
// Writes the archive and frees the handle. Non-zero when the archive is complete; after a failed
// or aborted pack call nothing is left at the archive path and the result is 0.
int fciapi_Close(FciHandle handle);
QString fciapi_GetLastError(FciHandle handle);   // the reason of the last failure of an open handle
// The entries that the last successful fciapi_Close of archivePath wrote, each with its size and
// the SHA-256 of the bytes read while packing; given once (taken out). False when there are none.
bool fciapi_TakeDigests(const QString& archivePath, std::vector<cabinet::EntryDigest>& digests);

// Writes record (size bytes) at the start of the reserved area of a closed archive and syncs the
// file to the disk; the area must be at least that large. Non-zero on success.
int fciapi_SignTheCabinet(const QString& archivePath, const char* record, int size);

struct CabinetExtractOptions {
    CabinetNotify notify;                      // cumulative bytes written
    const std::atomic<bool>* abort = nullptr;  // set from any thread: the extraction stops, writing nothing
    QString* error = nullptr;                  // the reason of a failure
    QStringList leftOut;                       // file names (last part) of entries not written
    // targetFolder is a private folder of the caller's, made for this extraction and thrown away
    // when it fails: entries are written straight to their names (no temporary names, no renames).
    bool freshTarget = false;
};

// Reads every entry of the archive back through the reader (every block, nothing written) and
// compares the entries with digests: their names in order, their sizes and the SHA-256 of their
// bytes. Non-zero when all are equal; otherwise 0 and why (if given) names the first entry that
// differs and how.
int fdiapi_VerifyCabinet(const QString& archivePath, const std::vector<cabinet::EntryDigest>& digests, QString* why);

// Extracts every entry below targetFolder (which must exist), creating sub-folders. Every name is
// checked first; a damaged archive writes nothing. Non-zero on success.
int fdiapi_DecompressCabinet(const QString& archivePath, const QString& targetFolder);
int fdiapi_DecompressCabinet(const QString& archivePath, const QString& targetFolder, const CabinetExtractOptions& options);

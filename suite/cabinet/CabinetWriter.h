#pragma once
// Writes one cabinet file ("MSCF") with MSZIP blocks deflated by libdeflate.
//
// Files are streamed: they are read 32 KiB at a time and the compressed blocks go to a spool file
// beside the archive, so memory stays bounded whatever the file sizes; the finished archive is the
// header, the folder and file entries and then the spooled blocks (copied inside the kernel where
// it can). Each block is compressed on its own, without the preceding input as history, so the
// blocks of one batch compress on several cores and the archive is byte for byte the same whatever
// the thread count. A new cabinet folder starts only when the next file would pass the 65535
// blocks of one folder.
//
// Everything the format cannot hold is refused with a message in errorString(): more than 65535
// files, a name longer than 255 bytes, a file larger than one folder holds, an archive of 4 GiB or
// more, a file date outside 1980..2107, a name with "\" in it. A file that changes size while it is
// read fails the call. Symbolic links and special files are never followed or read: they are
// skipped and listed in skipped(). Folders hold no entry of their own in the format, so an empty
// folder is not stored, and an archive without any file is not written at all (no reader takes a
// cabinet without files). Files of the names given to setLeftOutNames are left out silently.
//
// While the files are read, a SHA-256 of each file's bytes is taken (on the compressing threads,
// beside the compression): digests() gives, after a successful finish(), every entry as packed,
// so that the archive can be read back and compared before anyone relies on it.
//
// A writer is used by one thread; requestAbort() may be called from any thread at any time. A
// failed or aborted writer leaves no archive at the path.
#include "suite/cabinet/CabinetFormat.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QFile;
class QSaveFile;
class QThreadPool;

class CabinetWriter {
public:
    // Called on the packing thread with the bytes read so far (cumulative).
    using Progress = std::function<void(qint64 bytesDone)>;

    CabinetWriter();
    ~CabinetWriter();
    CabinetWriter(const CabinetWriter&) = delete;
    CabinetWriter& operator=(const CabinetWriter&) = delete;

    void setProgress(Progress progress);
    void setThreadCount(int threads);   // 0 = one per core (the default)
    // Batches (4 blocks per thread each) that may be compressing while the next one is read: 3 by
    // default, enough that no core waits for the slowest block of one batch; 1 waits for each
    // batch before the next is handed over (the benchmark's peer).
    void setBatchesAhead(int batches);
    void setCompressionLevel(int level);   // 1..9 (as zlib counts them), 6 by default
    // Blocks per cabinet folder before a new one starts: 65535 (the format's bound) unless lowered,
    // which tests use to reach several folders with small files.
    void setFolderBlockLimit(int blocks);
    // File names (the last part of a path, compared exactly) that are never packed.
    void setLeftOutNames(const QStringList& names) { m_leftOut = names; }

    // Starts a new archive at archivePath with a zeroed per-cabinet reserve of headerReserve bytes
    // (0 = none). Nothing appears at the path before finish().
    bool open(const QString& archivePath, int headerReserve);
    // Adds every file of folder (and of its sub-folders when recurse), named relative to folder
    // behind prefix ("" or a name). Entries are taken in name order.
    bool addDirectory(const QString& folder, const QString& prefix, bool recurse);
    // Adds one file as entryName ("/" or "\" separate folders inside the name).
    bool addFile(const QString& path, const QString& entryName);
    // Writes the archive; false (and no archive) after any failure or an abort.
    bool finish();
    void discard();

    void requestAbort() { m_abort.store(true); }
    bool abortRequested() const { return m_abort.load(); }

    QString errorString() const { return m_error; }
    QStringList skipped() const { return m_skipped; }   // the paths of links and special files
    qint64 bytesDone() const { return m_bytesDone; }
    int fileCount() const;
    // Every entry in archive order with its size and the SHA-256 of the bytes that were read:
    // complete after a successful finish().
    const std::vector<cabinet::EntryDigest>& digests() const { return m_digests; }

private:
    struct Impl;
    bool fail(const QString& message);
    bool addTree(const QString& folder, const QString& namePrefix, bool recurse);

    std::unique_ptr<Impl> d;
    std::atomic<bool> m_abort{false};
    QString m_error;
    QStringList m_skipped;
    QStringList m_leftOut;
    std::vector<cabinet::EntryDigest> m_digests;
    qint64 m_bytesDone = 0;
    Progress m_progress;
    int m_threads = 0;
    int m_level = 6;
    int m_batchesAhead = 3;
    int m_folderBlocks = 0xFFFF;
};

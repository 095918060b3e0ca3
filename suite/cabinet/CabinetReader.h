#pragma once
// Reads a cabinet file with libmspack and extracts it below one target folder.
//
// Every entry name is checked before anything is written: an empty name, an absolute one ("/" or
// "\" first), a drive letter, an empty, "." or ".." component (also once "\" became "/"), more than
// 255 bytes, invalid UTF-8 in a name marked UTF-8, an overlong UTF-8 form of "/", "\" or NUL, two
// entries that meet after the separators are unified (or one entry that is the folder of another),
// or a path that would pass through a symbolic link or replace a folder makes the whole archive
// count as damaged, and nothing of it is written. Names not marked UTF-8 are read as UTF-8 when
// valid and otherwise in the Windows Cyrillic code page, as the suite's Windows installations
// write them. Cabinet sets (archives continued in another file) are refused.
//
// Before any of that the cabinet's own tables are checked against what the file holds: the file
// is at least as long as its header says, the declared folders, files and data blocks are all
// there, no block reaches past the end or into the tables, no two folders share data, every file
// lies inside its folder's data and no two files share the same bytes (a writer lays the files of
// a folder one after the other, so a cabinet whose entries overlap could declare far more than it
// holds). A cabinet without any file is refused as well, as libmspack and cabextract refuse it:
// it restores nothing. Only regular files are read (a pipe or device is refused, never waited on).
//
// Every block that carries a checksum is verified (a block without one has the value 0, which the
// format allows). MSZIP, stored, LZX and Quantum folders are all read: libmspack decodes them and
// the names are checked the same way whatever the compression.
//
// Files are first extracted under hidden temporary names beside their targets and renamed into
// place only when every entry came out whole: a damaged block or an abort leaves the target folder
// as it was (sub-folders made on the way are removed again). Into a fresh private folder of the
// caller's (setFreshTarget), which the caller throws away when the extraction fails, every entry is
// written straight to its name instead, relative to its folder's descriptor and never through a
// link; the names are checked all the same before anything is written.
#include "suite/cabinet/CabinetFormat.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

class CabinetReader {
public:
    // Called on the extracting thread with the bytes written so far (cumulative).
    using Progress = std::function<void(qint64 bytesDone)>;

    void setProgress(Progress progress) { m_progress = std::move(progress); }
    void requestAbort() { m_abort.store(true); }   // from any thread
    void setAbortFlag(const std::atomic<bool>* flag) { m_abortFlag = flag ? flag : &m_abort; }   // watched instead
    // Entries whose file name (the last part) is one of these are checked but not written.
    void setLeftOutNames(const QStringList& names) { m_leftOut = names; }
    // The target folder is the caller's own, made for this extraction and discarded on failure.
    void setFreshTarget(bool fresh) { m_freshTarget = fresh; }

    // Checks the archive and its names; entryNames() and totalBytes() then describe it.
    bool list(const QString& archivePath);
    bool extract(const QString& archivePath, const QString& targetFolder);
    // Checks the archive as list() does and reads every entry's bytes (every block), writing
    // nothing: digests gets each entry in archive order with its size and SHA-256. A block that
    // fails its checksum or cannot be unpacked fails the call naming the entry.
    bool digest(const QString& archivePath, std::vector<cabinet::EntryDigest>& digests);

    QString errorString() const { return m_error; }
    QStringList entryNames() const { return m_names; }   // "/" separated, in archive order
    qint64 totalBytes() const { return m_total; }
    // The size of each entry, in archive order (what extracting writes).
    const std::vector<qint64>& entrySizes() const { return m_sizes; }

    // The name of one entry as stored (raw bytes and whether it is marked UTF-8): empty when the
    // name is acceptable, with the "/" separated relative path in name; otherwise why not.
    static QString checkEntryName(const QByteArray& raw, bool markedUtf8, QString& name);

private:
    struct Session;
    bool run(const QString& archivePath, const QString* targetFolder, std::vector<cabinet::EntryDigest>* digests = nullptr);
    bool fail(const QString& message);
    // A fresh target's extraction with the blocks unpacked on several cores; false with no error
    // when the archive must be read one entry after the other instead.
    bool writeInParallel(int archiveFd, int root, const void* layout, const std::vector<void*>& tableOrder,
                         const QString& target, const QString& shownArchive, qint64& written);

    Progress m_progress;
    std::atomic<bool> m_abort{false};
    const std::atomic<bool>* m_abortFlag = &m_abort;
    QString m_error;
    QStringList m_leftOut;
    bool m_freshTarget = false;
    QStringList m_names;
    std::vector<qint64> m_sizes;
    qint64 m_total = 0;
};

/*
 * Puts the cabinet writer and reader behind free functions that work with numeric handles and
 * report failures as diagnostics. Packing runs from fciapi_Open through the pack calls to
 * fciapi_Close, which takes the session out of a shared registry and keeps the digests of a
 * finished archive under its absolute path. fciapi_TakeDigests hands those out once, and
 * fdiapi_VerifyCabinet can then compare them with what the reader gets back. The registry's mutex
 * guards its two tables and the handle counter, while the long packing and writing run outside it.
 * Signing, verifying and extracting need a path, not a handle.
 */
#include "suite/cabinet/CabinetApi.h"

#include "suite/cabinet/CabinetFormat.h"
#include "suite/cabinet/CabinetReader.h"
#include "suite/cabinet/CabinetWriter.h"
#include "base/Diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

const char* const kUnit = "VRcmprRt";

// Held by shared pointer: a call that has looked a session up keeps it alive even when
// fciapi_Close takes it out of the table meanwhile.
struct Session {
    CabinetWriter writer;
    QString path;   // absolute
    int reported = 0;   // skipped paths already reported
};

struct Registry {
    QMutex mutex;
    QHash<FciHandle, std::shared_ptr<Session>> open;
    QHash<QString, std::vector<cabinet::EntryDigest>> written;   // by absolute archive path, until taken
    // Starts at 1, since 0 is the failure result of fciapi_Open.
    FciHandle next = 1;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// The lock ends with this lookup, so a long pack call on one thread does not hold up
// fciapi_SetUserAbort on another. An unknown or closed handle gives a null pointer and adds
// nothing to the table.
std::shared_ptr<Session> find(FciHandle handle)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.open.value(handle);
}

// Turns the writer's state after a pack call into messages and the call's result. The skipped list
// is taken to grow only at its end: with reported at 2 and five paths listed, paths 2, 3 and 4 are
// reported now and not again by the next call.
int finishCall(Session& s, bool ok, int line)
{
    const QStringList skipped = s.writer.skipped();
    for (; s.reported < skipped.size(); ++s.reported)
        qv_message(QStringLiteral("Not packed: a symbolic link or special file"),
                   QDir::toNativeSeparators(skipped[s.reported]), QString(), kUnit, line);
    if (!ok) qv_message(QStringLiteral("The archive could not be packed"), s.writer.errorString(), QString(), kUnit, line);
    return ok ? 1 : 0;
}

} // namespace

FciHandle fciapi_Open(CabinetNotify notify, const QString& /*diskName*/, const QString& archivePath, int /*mediaSize*/,
                      quint16 cbReserveHeader, quint8 cbReserveFolder, quint8 cbReserveData)
{
    if (cbReserveFolder != 0 || cbReserveData != 0) {
        qv_message(QStringLiteral("Folder and data reserves are not supported"), archivePath, QString(), kUnit, __LINE__);
        return 0;
    }
    auto session = std::make_shared<Session>();
    session->writer.setProgress(std::move(notify));
    // Fixed at opening, so the key that fciapi_Close stores digests under does not move with the
    // working directory.
    session->path = QFileInfo(archivePath).absoluteFilePath();
    if (!session->writer.open(archivePath, cbReserveHeader)) {
        qv_message(QStringLiteral("The archive could not be created"), session->writer.errorString(), QString(), kUnit, __LINE__);
        return 0;
    }
    // Registered only once the writer is open, so a failed opening leaves no session behind.
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const FciHandle handle = r.next++;
    r.open.insert(handle, session);
    return handle;
}

int fciapi_CompressDirectory(FciHandle handle, const QString& folder, const QString& prefix, int recurse, int /*flags*/)
{
    const auto s = find(handle);
    if (!s) return 0;
    const bool ok = s->writer.addDirectory(folder, prefix, recurse != 0);
    return finishCall(*s, ok, __LINE__);
}

int fciapi_AddFile(FciHandle handle, const QString& filePath, int /*flags*/)
{
    const auto s = find(handle);
    if (!s) return 0;
    const QString name = QFileInfo(filePath).fileName();
    // A backslash is an ordinary character in a file name here, but the reader turns it into "/":
    // a file named "a\b.txt" would come back as b.txt in a folder a.
    if (name.contains('\\')) {
        qv_message(QStringLiteral("The archive could not be packed"),
                   QStringLiteral("The name %1 holds \"\\\", which separates folders in a cabinet file.").arg(filePath),
                   QString(), kUnit, __LINE__);
        s->writer.requestAbort();   // the archive would miss the file: nothing more is packed
        return 0;
    }
    const bool ok = s->writer.addFile(filePath, name);
    return finishCall(*s, ok, __LINE__);
}

void fciapi_LeaveOut(FciHandle handle, const QStringList& fileNames)
{
    if (const auto s = find(handle)) s->writer.setLeftOutNames(fileNames);
}

void fciapi_SetUserAbort(FciHandle handle)
{
    if (const auto s = find(handle)) s->writer.requestAbort();
}

int fciapi_Close(FciHandle handle)
{
    // Taking the session out under the lock lets only one of two closes of the same handle go on;
    // the other gets null and returns 0. The lock is released before finish(), which may write for
    // long.
    std::shared_ptr<Session> s;
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        s = r.open.take(handle);
    }
    if (!s) return 0;
    // Must be read before finish(), which can set an error of its own. An earlier error has had
    // its message from the pack call, and an abort was asked for, so only a failure that first
    // appears in finish() is reported below.
    const bool reported = s->writer.abortRequested() || !s->writer.errorString().isEmpty();
    const bool ok = s->writer.finish();
    if (!ok && !reported)
        qv_message(QStringLiteral("The archive could not be written"), s->writer.errorString(), QString(), kUnit, __LINE__);
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // Kept for the caller that checks the archive next; a caller that never asks leaves a few.
    if (ok && r.written.size() >= 16) r.written.clear();
    // At most 16 archives are remembered, as the clearing above comes before the insertion. A
    // failed close removes the path's older digests, so they cannot be taken for those of the
    // archive that failed.
    if (ok) r.written.insert(s->path, s->writer.digests());
    else r.written.remove(s->path);
    return ok ? 1 : 0;
}

QString fciapi_GetLastError(FciHandle handle)
{
    const auto s = find(handle);
    return s ? s->writer.errorString() : QString();
}

// The path is made absolute as in fciapi_Open, but links are not resolved: the same file reached
// through a link is not found. When the result is false, digests is left as it was.
bool fciapi_TakeDigests(const QString& archivePath, std::vector<cabinet::EntryDigest>& digests)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.written.find(QFileInfo(archivePath).absoluteFilePath());
    if (it == r.written.end()) return false;
    digests = std::move(it.value());
    r.written.erase(it);
    return true;
}

int fdiapi_VerifyCabinet(const QString& archivePath, const std::vector<cabinet::EntryDigest>& digests, QString* why)
{
    // Returns 0 so that each check can report and leave in one statement.
    auto differs = [&](const QString& reason) {
        if (why) *why = reason;
        qv_message(QStringLiteral("The archive does not read back as it was packed"), QDir::toNativeSeparators(archivePath),
                   reason, kUnit, __LINE__);
        return 0;
    };
    CabinetReader reader;
    std::vector<cabinet::EntryDigest> read;
    if (!reader.digest(archivePath, read)) return differs(reader.errorString());
    // The shared positions are compared first, then a surplus on either side. With three entries
    // packed and two read back that match, common is 2 and digests[2] is named as lacking; an
    // entry lost from the middle already shows as a differing name at its position.
    const size_t common = std::min(read.size(), digests.size());
    for (size_t i = 0; i < common; ++i) {
        const cabinet::EntryDigest& packed = digests[i];
        const cabinet::EntryDigest& back = read[i];
        if (back.name != packed.name)
            return differs(QStringLiteral("%1 was packed, but the archive holds %2 in its place").arg(packed.name, back.name));
        if (back.size != packed.size)
            return differs(QStringLiteral("%1 was packed with %2 bytes and reads back with %3").arg(packed.name).arg(packed.size).arg(back.size));
        if (back.sha256 != packed.sha256)
            return differs(QStringLiteral("%1 reads back with other bytes than were packed").arg(packed.name));
    }
    if (digests.size() > common)
        return differs(QStringLiteral("%1 was packed, but the archive lacks it").arg(digests[common].name));
    if (read.size() > common)
        return differs(QStringLiteral("the archive holds %1, which was not packed").arg(read[common].name));
    if (why) why->clear();
    return 1;
}

int fciapi_SignTheCabinet(const QString& archivePath, const char* record, int size)
{
    using namespace cabinet;
    auto refuse = [&](const QString& why) {
        qv_message(QStringLiteral("The archive could not be signed"), QDir::toNativeSeparators(archivePath), why, kUnit, __LINE__);
        return 0;
    };
    if (!record || size <= 0) return refuse(QStringLiteral("no record"));
    // Tested before opening, because opening with ReadWrite would create a missing file.
    if (!QFileInfo(archivePath).isFile()) return refuse(QStringLiteral("not a regular file"));
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadWrite)) return refuse(file.errorString());
    const QByteArray head = file.read(kHeaderSize + kReserveFieldsSize);
    if (head.size() < kHeaderSize + kReserveFieldsSize || !head.startsWith("MSCF"))
        return refuse(QStringLiteral("not a cabinet file"));
    // The flag comes first: without it, the bytes at 36 are not a reserve size but already belong
    // to the next table.
    if (!(get16(head.constData() + 30) & kFlagReservePresent) || get16(head.constData() + 36) < size)
        return refuse(QStringLiteral("the reserved area is smaller than the record"));
    // The record starts at byte 40, so one of 1000 bytes needs a file of at least 1040. The write
    // therefore replaces existing bytes and never lengthens the archive.
    if (file.size() < kHeaderSize + kReserveFieldsSize + size) return refuse(QStringLiteral("the file is cut short"));
    // flush() hands QFile's own buffer to the system; the fsync below covers only what has got
    // that far.
    if (!file.seek(kHeaderSize + kReserveFieldsSize) || file.write(record, size) != size || !file.flush())
        return refuse(file.errorString());
    // A signed archive is complete only once the record is on the disk: it is renamed into place next.
    if (::fsync(file.handle()) != 0) return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    return 1;
}

// Default options mean no progress calls, nothing left out, and extraction under temporary names
// that are renamed at the end.
int fdiapi_DecompressCabinet(const QString& archivePath, const QString& targetFolder)
{
    return fdiapi_DecompressCabinet(archivePath, targetFolder, CabinetExtractOptions{});
}

int fdiapi_DecompressCabinet(const QString& archivePath, const QString& targetFolder, const CabinetExtractOptions& options)
{
    CabinetReader reader;
    reader.setProgress(options.notify);
    reader.setAbortFlag(options.abort);
    reader.setLeftOutNames(options.leftOut);
    reader.setFreshTarget(options.freshTarget);
    const bool ok = reader.extract(archivePath, targetFolder);
    // Cleared on success too, so no older text stays in the caller's string.
    if (options.error) *options.error = ok ? QString() : reader.errorString();
    if (!ok) qv_message(QStringLiteral("The archive could not be extracted"), reader.errorString(), QString(), kUnit, __LINE__);
    return ok ? 1 : 0;
}

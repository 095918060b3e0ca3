#include "suite/cabinet/CabinetWriter.h"

#include "suite/cabinet/CabinetFormat.h"
#include "suite/cabinet/Sha256.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <libdeflate.h>

using namespace cabinet;

namespace {

struct FileEntry {
    quint32 size = 0;
    quint32 offset = 0;   // in the uncompressed data of its folder
    quint16 folder = 0;
    quint16 date = 0;
    quint16 time = 0;
    quint16 attribs = 0;
    QByteArray name;      // "\" separated, UTF-8
};

struct FolderEntry {
    qint64 spoolOffset = 0;
    int blocks = 0;
    qint64 bytes = 0;
};

// The bytes of one file inside a block's input; the segments of a block follow each other.
struct Segment {
    int file = 0;
    int length = 0;
    bool ends = false;   // the last bytes of the file
};

struct Block {
    QByteArray input;
    std::vector<Segment> segments;
    QByteArray output;       // "CK" and the deflate stream
    quint32 checksum = 0;    // of the CFDATA entry
    bool ok = false;
};

// One compressor per thread. Every block is a deflate stream of its own without the preceding
// input as history (which the format allows and gcab does too): priming each block with the
// previous 32 KiB cost more than half again the compression time for a few per cent of size on
// text, and a block's bytes still depend on its input alone. A whole block is one buffer, which is
// what libdeflate is made for: about twice zlib's speed at the same level, with smaller output.
struct Compressor {
    libdeflate_compressor* c = nullptr;
    int level = 0;
    ~Compressor()
    {
        if (c) libdeflate_free_compressor(c);
    }
};

void compressBlock(Block& b, int level)
{
    thread_local Compressor t;
    if (t.c && t.level != level) {
        libdeflate_free_compressor(t.c);
        t.c = nullptr;
    }
    if (!t.c) {
        t.c = libdeflate_alloc_compressor(level);
        if (!t.c) return;
        t.level = level;
    }
    const size_t bound = libdeflate_deflate_compress_bound(t.c, size_t(b.input.size()));
    b.output.resize(qsizetype(2 + bound));
    b.output[0] = 'C';
    b.output[1] = 'K';
    const size_t packed = libdeflate_deflate_compress(t.c, b.input.constData(), size_t(b.input.size()), b.output.data() + 2, bound);
    b.ok = packed > 0 && 2 + packed <= 0xFFFF;
    b.output.resize(qsizetype(2 + packed));
    if (b.ok)
        b.checksum = blockChecksum(reinterpret_cast<const unsigned char*>(b.output.constData()), quint16(b.output.size()),
                                   quint16(b.input.size()));
}

// Adds the segments' bytes (data: where the first one starts) to the digest of the file being read
// and keeps the digest of each file that ends. Files follow each other in the blocks, so one
// digest is open at a time.
void hashSegments(cabinet::Sha256& hash, std::vector<QByteArray>& digests, const std::vector<Segment>& segments,
                  const char* data)
{
    for (const Segment& s : segments) {
        if (s.length > 0) {
            hash.add(data, s.length);
            data += s.length;
        }
        if (!s.ends) continue;
        if (digests.size() <= size_t(s.file)) digests.resize(size_t(s.file) + 1);
        digests[size_t(s.file)] = hash.result();
    }
}

void hashBlocks(cabinet::Sha256& hash, std::vector<QByteArray>& digests, const std::vector<Block>& blocks)
{
    for (const Block& b : blocks) hashSegments(hash, digests, b.segments, b.input.constData());
}

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

// Writes everything or fails with the system's reason: a write cut short (the disk filled up
// within it) is followed by another, whose failure carries the reason.
bool writeWhole(QFileDevice& file, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 put = file.write(data, size);
        if (put <= 0) return false;
        data += put;
        size -= put;
    }
    return true;
}
bool writeWhole(QFileDevice& file, const QByteArray& data) { return writeWhole(file, data.constData(), data.size()); }

// Appends the spooled blocks behind the header: inside the kernel where it can (no copy through
// this process), by reading and writing otherwise.
bool copySpool(int from, int to, qint64 toOffset, qint64 bytes)
{
    off_t in = 0;
    off_t out = off_t(toOffset);
    while (bytes > 0) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(std::min<qint64>(bytes, 1 << 30)), 0);
        if (n > 0) {
            bytes -= n;
            continue;
        }
        if (n == 0) {
            errno = EIO;   // the work file is shorter than what was spooled
            return false;
        }
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) return false;
        break;   // not offered between these files: copy by hand
    }
    std::vector<char> buffer(bytes > 0 ? 1 << 20 : 0);
    while (bytes > 0) {
        const ssize_t got = ::pread(from, buffer.data(), size_t(std::min<qint64>(bytes, qint64(buffer.size()))), in);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) errno = EIO;
        if (got <= 0) return false;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.data() + done, size_t(got - done), out);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += put;
            out += put;
        }
        in += got;
        bytes -= got;
    }
    return true;
}

} // namespace

struct CabinetWriter::Impl {
    QString path;
    int reserve = 0;
    std::unique_ptr<QSaveFile> out;
    std::unique_ptr<QTemporaryFile> spool;
    qint64 spoolSize = 0;
    qint64 entryBytes = 0;   // CFFILE entries with their names

    std::vector<FileEntry> files;
    std::vector<FolderEntry> folders;
    bool folderOpen = false;

    QByteArray pending;      // input of the block being filled
    int pendingFill = 0;
    std::vector<Segment> pendingSegments;
    cabinet::Sha256 hash;                  // used by one hashing task at a time
    std::vector<QByteArray> fileDigests;   // by file index, as the hashing tasks finish them
    std::vector<Block> batch;      // being filled
    // Batches handed over and not written yet, oldest first: compressing on the pool while the
    // next ones are read, written in order as they are done.
    struct InFlight {
        std::vector<Block> blocks;
        QFuture<void> compressing;
        QFuture<void> hashing;
    };
    std::deque<InFlight> inFlight;
    std::unique_ptr<QThreadPool> hashPool;   // one thread: the digests are taken batch after batch
    size_t batchesAhead = 3;

    int threads = 0;
    int level = 6;
    qint64 folderBytes = kMaxFolderBytes;
    std::unique_ptr<QThreadPool> pool;

    qint64 headerBytes() const
    {
        return kHeaderSize + (reserve > 0 ? kReserveFieldsSize + reserve : 0) +
               qint64(folders.size()) * kFolderEntrySize + entryBytes;
    }
    int batchBlocks() const { return std::max(1, threads) * 4; }
};

CabinetWriter::CabinetWriter() : d(std::make_unique<Impl>()) {}

CabinetWriter::~CabinetWriter() { discard(); }

void CabinetWriter::setProgress(Progress progress) { m_progress = std::move(progress); }

void CabinetWriter::setThreadCount(int threads) { m_threads = std::max(0, threads); }

void CabinetWriter::setFolderBlockLimit(int blocks) { m_folderBlocks = std::clamp(blocks, 1, kMaxBlocksPerFolder); }

void CabinetWriter::setBatchesAhead(int batches) { m_batchesAhead = std::clamp(batches, 1, 16); }

void CabinetWriter::setCompressionLevel(int level) { m_level = std::clamp(level, 1, 9); }

int CabinetWriter::fileCount() const { return int(d->files.size()); }

bool CabinetWriter::fail(const QString& message)
{
    if (m_error.isEmpty()) m_error = message;
    return false;
}

bool CabinetWriter::open(const QString& archivePath, int headerReserve)
{
    discard();
    m_error.clear();
    m_skipped.clear();
    m_digests.clear();
    m_bytesDone = 0;
    m_abort.store(false);
    d = std::make_unique<Impl>();
    if (headerReserve < 0 || headerReserve > kMaxHeaderReserve)
        return fail(QStringLiteral("A reserved header area of %1 bytes is outside the cabinet format (0..%2).")
                        .arg(headerReserve)
                        .arg(kMaxHeaderReserve));
    d->path = QFileInfo(archivePath).absoluteFilePath();
    d->reserve = headerReserve;
    // Both files unbuffered: a write that finds the disk full fails at once with its reason, and no
    // buffer is left for a close to lose (QSaveFile commits even when its last flush failed).
    d->out = std::make_unique<QSaveFile>(d->path);
    if (!d->out->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString why = d->out->errorString();
        d->out.reset();
        return fail(QStringLiteral("Cannot create the archive %1: %2").arg(nativePath(archivePath), why));
    }
    d->spool = std::make_unique<QTemporaryFile>(QFileInfo(d->path).absolutePath() + "/.cabspool-XXXXXX");
    if (!static_cast<QFile&>(*d->spool).open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        const QString why = d->spool->errorString();
        discard();
        return fail(QStringLiteral("Cannot create a work file beside %1: %2").arg(nativePath(archivePath), why));
    }
    d->level = m_level;
    d->batchesAhead = size_t(m_batchesAhead);
    d->folderBytes = qint64(m_folderBlocks) * kBlockSize;
    d->threads = m_threads > 0 ? m_threads : std::max(1, QThread::idealThreadCount());
    if (d->threads > 1) {
        d->pool = std::make_unique<QThreadPool>();
        d->pool->setMaxThreadCount(d->threads);
        d->hashPool = std::make_unique<QThreadPool>();
        d->hashPool->setMaxThreadCount(1);
    }
    d->pending = QByteArray(kBlockSize, Qt::Uninitialized);
    return true;
}

void CabinetWriter::discard()
{
    if (!d) return;
    if (d->pool) d->pool->waitForDone();
    if (d->hashPool) d->hashPool->waitForDone();
    if (d->out) d->out->cancelWriting();
    d->out.reset();
    d->spool.reset();   // removes the work file
    d->batch.clear();
    d->inFlight.clear();
}

namespace {

// Appends compressed blocks to the spool behind those written before.
bool writeBlocks(auto& d, std::vector<Block>& blocks, QString& error)
{
    FolderEntry& folder = d.folders.back();
    for (const Block& b : blocks) {
        if (!b.ok) {
            error = QStringLiteral("Compression of a block failed.");
            return false;
        }
        char head[kDataHeaderSize];
        put32(head, b.checksum);
        put16(head + 4, quint16(b.output.size()));
        put16(head + 6, quint16(b.input.size()));
        if (!writeWhole(*d.spool, head, kDataHeaderSize) || !writeWhole(*d.spool, b.output)) {
            error = QStringLiteral("Cannot write the work file of the archive: %1").arg(d.spool->errorString());
            return false;
        }
        d.spoolSize += kDataHeaderSize + b.output.size();
        if (++folder.blocks > kMaxBlocksPerFolder) {
            error = QStringLiteral("A cabinet folder holds at most %1 blocks.").arg(kMaxBlocksPerFolder);
            return false;
        }
    }
    blocks.clear();
    if (d.headerBytes() + d.spoolSize > kMaxCabinetBytes) {
        error = QStringLiteral("The archive would reach 4 GiB, more than a cabinet file can hold.");
        return false;
    }
    return true;
}

// Waits for the oldest batch in flight and writes it.
bool writeOldest(auto& d, QString& error)
{
    auto& oldest = d.inFlight.front();
    oldest.compressing.waitForFinished();
    oldest.hashing.waitForFinished();
    const bool ok = writeBlocks(d, oldest.blocks, error);
    d.inFlight.pop_front();
    return ok;
}

// Hands the filled batch over to compression. With a pool the batch compresses in the background
// while the next ones are read (its digests taken in order on a thread of their own), and the
// batches before it are written in order as they are done, waiting only when too many are ahead;
// drain (at the end of a cabinet folder) waits for everything and writes it.
bool flushBatch(CabinetWriter::Progress& progress, qint64 bytesDone, auto& impl, QString& error, bool drain)
{
    auto& d = impl;
    const int level = d.level;
    const auto compress = [level](Block& b) { compressBlock(b, level); };
    if (!d.batch.empty()) {
        if (d.pool) {
            d.inFlight.emplace_back();
            auto& added = d.inFlight.back();   // a deque: stays where it is while others come and go
            added.blocks = std::move(d.batch);
            d.batch.clear();
            std::vector<Block>* blocks = &added.blocks;
            added.hashing = QtConcurrent::run(d.hashPool.get(), [&d, blocks] { hashBlocks(d.hash, d.fileDigests, *blocks); });
            added.compressing = QtConcurrent::map(d.pool.get(), added.blocks, compress);
        } else {
            hashBlocks(d.hash, d.fileDigests, d.batch);
            for (Block& b : d.batch) compress(b);
            if (!writeBlocks(d, d.batch, error)) return false;
        }
    }
    while (!d.inFlight.empty()
           && (drain || d.inFlight.size() > d.batchesAhead
               || (d.inFlight.front().compressing.isFinished() && d.inFlight.front().hashing.isFinished())))
        if (!writeOldest(d, error)) return false;
    if (progress) progress(bytesDone);
    return true;
}

void pushPending(auto& d)
{
    Block b;
    d.pending.resize(d.pendingFill);
    b.input = std::move(d.pending);
    b.segments = std::move(d.pendingSegments);
    d.pendingSegments.clear();
    d.batch.push_back(std::move(b));
    d.pending = QByteArray(kBlockSize, Qt::Uninitialized);
    d.pendingFill = 0;
}

} // namespace

bool CabinetWriter::addFile(const QString& path, const QString& entryName)
{
    if (!d->out) return fail(QStringLiteral("The archive is not open."));
    if (!m_error.isEmpty()) return false;
    if (m_abort.load()) return fail(QStringLiteral("Packing was cancelled."));

    QString name = entryName;
    name.replace('/', '\\');
    if (m_leftOut.contains(name.mid(name.lastIndexOf('\\') + 1))) return true;
    const QByteArray encoded = name.toUtf8();
    if (encoded.isEmpty()) return fail(QStringLiteral("An entry of the archive has no name."));
    if (encoded.size() > kMaxNameBytes)
        return fail(QStringLiteral("The name %1 is longer than the %2 bytes that a cabinet file allows.")
                        .arg(name)
                        .arg(kMaxNameBytes));

    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(local.constData(), &st) != 0)
        return fail(QStringLiteral("Cannot read %1: %2").arg(nativePath(path), QString::fromLocal8Bit(strerror(errno))));
    if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return fail(QStringLiteral("%1 is a folder, not a file.").arg(nativePath(path)));
        m_skipped << path;   // links are not followed, devices and pipes not read
        return true;
    }
    const int fd = ::open(local.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("Cannot open %1: %2").arg(nativePath(path), QString::fromLocal8Bit(strerror(errno))));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(QStringLiteral("%1 changed while it was packed.").arg(nativePath(path)));

    const qint64 size = st.st_size;
    if (size > kMaxFolderBytes)
        return fail(QStringLiteral("%1 is %2 bytes long; a cabinet file holds files of at most %3 bytes.")
                        .arg(nativePath(path))
                        .arg(size)
                        .arg(kMaxFolderBytes));
    FileEntry entry;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    if (!toDosDateTime(when, entry.date, entry.time))
        return fail(QStringLiteral("%1 is dated %2; a cabinet file holds dates from 1980 to 2107 only.")
                        .arg(nativePath(path), when.toString(Qt::ISODate)));
    if (int(d->files.size()) >= kMaxFiles)
        return fail(QStringLiteral("A cabinet file holds at most %1 files.").arg(kMaxFiles));

    if (d->folderOpen && d->folders.back().bytes + size > d->folderBytes) {
        if (d->pendingFill > 0) pushPending(*d);
        if (!flushBatch(m_progress, m_bytesDone, *d, m_error, true)) return false;
        d->folderOpen = false;
    }
    if (!d->folderOpen) {
        if (int(d->folders.size()) >= kMaxFolders)
            return fail(QStringLiteral("A cabinet file holds at most %1 folders.").arg(kMaxFolders));
        FolderEntry folder;
        folder.spoolOffset = d->spoolSize;
        d->folders.push_back(folder);
        d->folderOpen = true;
    }
    FolderEntry& folder = d->folders.back();
    entry.size = quint32(size);
    entry.offset = quint32(folder.bytes);
    entry.folder = quint16(d->folders.size() - 1);
    entry.attribs = kAttribArchive;
    if (!(st.st_mode & S_IWUSR)) entry.attribs |= kAttribReadOnly;
    bool ascii = true;
    for (char c : encoded) ascii = ascii && quint8(c) < 0x80;
    if (!ascii) entry.attribs |= kAttribUtf8Name;
    entry.name = encoded;
    d->entryBytes += kFileEntrySize + encoded.size() + 1;
    d->files.push_back(entry);
    folder.bytes += size;
    const int index = int(d->files.size() - 1);
    auto segment = [&]() -> Segment& {
        if (d->pendingSegments.empty() || d->pendingSegments.back().file != index) d->pendingSegments.push_back({index, 0, false});
        return d->pendingSegments.back();
    };

    qint64 left = size;
    while (left > 0) {
        if (m_abort.load()) return fail(QStringLiteral("Packing was cancelled."));
        const qint64 want = std::min<qint64>(left, kBlockSize - d->pendingFill);
        const ssize_t got = ::read(fd, d->pending.data() + d->pendingFill, size_t(want));
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(QStringLiteral("Cannot read %1: %2").arg(nativePath(path), QString::fromLocal8Bit(strerror(errno))));
        }
        if (got == 0) return fail(QStringLiteral("%1 became shorter while it was packed.").arg(nativePath(path)));
        d->pendingFill += int(got);
        segment().length += int(got);
        left -= got;
        m_bytesDone += got;
        if (d->pendingFill == kBlockSize) {
            pushPending(*d);
            if (int(d->batch.size()) >= d->batchBlocks() && !flushBatch(m_progress, m_bytesDone, *d, m_error, false))
                return false;
        }
    }
    char probe;
    ssize_t extra;
    do {
        extra = ::read(fd, &probe, 1);
    } while (extra < 0 && errno == EINTR);
    if (extra != 0) return fail(QStringLiteral("%1 became longer while it was packed.").arg(nativePath(path)));
    segment().ends = true;
    if (d->headerBytes() + d->spoolSize > kMaxCabinetBytes)
        return fail(QStringLiteral("The archive would reach 4 GiB, more than a cabinet file can hold."));
    if (m_progress) m_progress(m_bytesDone);
    return true;
}

bool CabinetWriter::addDirectory(const QString& folder, const QString& prefix, bool recurse)
{
    if (!d->out) return fail(QStringLiteral("The archive is not open."));
    if (!m_error.isEmpty()) return false;
    const QFileInfo info(folder);
    if (!info.isDir()) return fail(QStringLiteral("The folder %1 was not found.").arg(nativePath(folder)));
    QString namePrefix = prefix;
    namePrefix.replace('/', '\\');
    while (namePrefix.endsWith('\\')) namePrefix.chop(1);
    while (namePrefix.startsWith('\\')) namePrefix.remove(0, 1);
    return addTree(info.absoluteFilePath(), namePrefix, recurse);
}

bool CabinetWriter::addTree(const QString& folder, const QString& namePrefix, bool recurse)
{
    const QByteArray local = QFile::encodeName(folder);
    DIR* dir = ::opendir(local.constData());
    if (!dir)
        return fail(QStringLiteral("Cannot read the folder %1: %2").arg(nativePath(folder), QString::fromLocal8Bit(strerror(errno))));
    std::vector<QByteArray> names;
    errno = 0;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0)
        return fail(QStringLiteral("Cannot read the folder %1: %2").arg(nativePath(folder), QString::fromLocal8Bit(strerror(readError))));
    std::sort(names.begin(), names.end());   // byte order: the same archive on every run

    for (const QByteArray& raw : names) {
        if (m_abort.load()) return fail(QStringLiteral("Packing was cancelled."));
        const QString name = QFile::decodeName(raw);
        const QString path = folder + '/' + name;
        if (QFile::encodeName(name) != raw)
            return fail(QStringLiteral("The name of %1 is not valid UTF-8.").arg(nativePath(path)));
        if (name.contains('\\'))
            return fail(QStringLiteral("The name %1 holds \"\\\", which separates folders in a cabinet file.").arg(nativePath(path)));
        if (m_leftOut.contains(name)) continue;
        const QString entry = namePrefix.isEmpty() ? name : namePrefix + '\\' + name;
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return fail(QStringLiteral("Cannot read %1: %2").arg(nativePath(path), QString::fromLocal8Bit(strerror(errno))));
        if (S_ISDIR(st.st_mode)) {
            if (recurse && !addTree(path, entry, true)) return false;
        } else if (S_ISREG(st.st_mode)) {
            if (!addFile(path, entry)) return false;
        } else {
            m_skipped << path;   // links are not followed, devices and pipes not read
        }
    }
    return true;
}

bool CabinetWriter::finish()
{
    if (!d->out) return fail(QStringLiteral("The archive is not open."));
    if (m_error.isEmpty() && m_abort.load()) fail(QStringLiteral("Packing was cancelled."));
    if (m_error.isEmpty() && d->folderOpen) {
        if (d->pendingFill > 0) pushPending(*d);
        flushBatch(m_progress, m_bytesDone, *d, m_error, true);
        d->folderOpen = false;
    }
    if (m_error.isEmpty() && d->files.empty())
        fail(QStringLiteral("There is no file to pack: a cabinet file without files cannot be read back."));
    if (m_error.isEmpty()) {
        // Empty files behind the last block's bytes.
        hashSegments(d->hash, d->fileDigests, d->pendingSegments, nullptr);
        d->pendingSegments.clear();
        if (d->fileDigests.size() != d->files.size())
            fail(QStringLiteral("The digests of the packed files are incomplete."));
    }
    if (!m_error.isEmpty()) {
        discard();
        return false;
    }

    const qint64 headerEnd = kHeaderSize + (d->reserve > 0 ? kReserveFieldsSize + d->reserve : 0);
    const qint64 filesStart = headerEnd + qint64(d->folders.size()) * kFolderEntrySize;
    const qint64 dataStart = filesStart + d->entryBytes;
    const qint64 total = dataStart + d->spoolSize;
    if (total > kMaxCabinetBytes) {
        fail(QStringLiteral("The archive would reach 4 GiB, more than a cabinet file can hold."));
        discard();
        return false;
    }

    QByteArray head(qsizetype(dataStart), '\0');
    char* p = head.data();
    std::memcpy(p, "MSCF", 4);
    put32(p + 8, quint32(total));
    put32(p + 16, quint32(filesStart));
    p[24] = 3;   // version 1.3
    p[25] = 1;
    put16(p + 26, quint16(d->folders.size()));
    put16(p + 28, quint16(d->files.size()));
    put16(p + 30, d->reserve > 0 ? kFlagReservePresent : 0);
    if (d->reserve > 0) put16(p + 36, quint16(d->reserve));   // cbCFFolder, cbCFData and the reserve stay 0
    char* q = p + headerEnd;
    for (const FolderEntry& f : d->folders) {
        put32(q, quint32(dataStart + f.spoolOffset));
        put16(q + 4, quint16(f.blocks));
        put16(q + 6, kCompressMszip);
        q += kFolderEntrySize;
    }
    for (const FileEntry& f : d->files) {
        put32(q, f.size);
        put32(q + 4, f.offset);
        put16(q + 8, f.folder);
        put16(q + 10, f.date);
        put16(q + 12, f.time);
        put16(q + 14, f.attribs);
        std::memcpy(q + kFileEntrySize, f.name.constData(), size_t(f.name.size()));
        q += kFileEntrySize + f.name.size() + 1;
    }

    bool ok = writeWhole(*d->out, head) && d->out->flush() && d->spool->flush();
    QString why = d->out->errorString();
    if (ok && !copySpool(d->spool->handle(), d->out->handle(), head.size(), d->spoolSize)) {
        ok = false;
        why = QString::fromLocal8Bit(strerror(errno));
    }
    if (ok && !d->out->commit()) {
        ok = false;
        why = d->out->errorString();
    }
    if (!ok) {
        fail(QStringLiteral("Cannot write the archive %1: %2").arg(nativePath(d->path), why));
        discard();
        return false;
    }
    m_digests.clear();
    m_digests.reserve(d->files.size());
    for (size_t i = 0; i < d->files.size(); ++i) {
        const FileEntry& f = d->files[i];
        m_digests.push_back({QString::fromUtf8(f.name).replace('\\', '/'), qint64(f.size), d->fileDigests[i]});
    }
    d->out.reset();
    d->spool.reset();
    return true;
}

#include "suite/cabinet/CabinetReader.h"

#include "base/CodePage.h"
#include "suite/cabinet/CabinetFormat.h"
#include "suite/cabinet/Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <QtConcurrent/QtConcurrentMap>

#include <libdeflate.h>
#include <mspack.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace cabinet;

namespace {

// libmspack reaches files only through these calls: new files are made with O_EXCL and
// O_NOFOLLOW, so an extraction never writes through a link or over a file it did not create.
// Takes the bytes of the entries that a verification reads back and hashes them on a thread of its
// own, so that unpacking and hashing overlap.
class DigestSink {
public:
    DigestSink() : m_thread([this] { hashAll(); }) {}
    ~DigestSink()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void begin(int entry)
    {
        m_written = 0;
        startChunk(entry);
    }
    void write(const char* data, size_t bytes)
    {
        m_written += qint64(bytes);
        while (bytes > 0) {
            const size_t n = std::min(bytes, size_t(kChunk - m_current.data.size()));
            m_current.data.append(data, qsizetype(n));
            data += n;
            bytes -= n;
            if (m_current.data.size() == kChunk) {
                const int entry = m_current.entry;
                push(std::move(m_current));
                startChunk(entry);
            }
        }
    }
    qint64 written() const { return m_written; }
    void end()
    {
        m_current.ends = true;
        push(std::move(m_current));
    }
    // Every digest, once all that was pushed is hashed.
    std::vector<QByteArray> results()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
        return m_digests;
    }

private:
    static constexpr qsizetype kChunk = 1 << 18;
    static constexpr size_t kQueued = 16;
    struct Chunk {
        QByteArray data;
        int entry = 0;
        bool ends = false;
    };
    void startChunk(int entry)
    {
        m_current = Chunk{QByteArray(), entry, false};
        m_current.data.reserve(kChunk);
    }
    void push(Chunk&& chunk)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < kQueued; });
        m_queue.push_back(std::move(chunk));
        lock.unlock();
        m_changed.notify_all();
    }
    void hashAll()
    {
        cabinet::Sha256 hash;
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
                if (m_queue.empty()) return;
                chunk = std::move(m_queue.front());
                m_queue.pop_front();
                m_busy = true;
            }
            m_changed.notify_all();
            hash.add(chunk.data.constData(), chunk.data.size());
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (chunk.ends) {
                    if (m_digests.size() <= size_t(chunk.entry)) m_digests.resize(size_t(chunk.entry) + 1);
                    m_digests[size_t(chunk.entry)] = hash.result();
                }
                m_busy = false;
            }
            m_changed.notify_all();
        }
    }

    Chunk m_current;
    qint64 m_written = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::vector<QByteArray> m_digests;
    std::thread m_thread;   // last: started once everything above is made
};

// The name under which a verification's entries are "written": into the digest sink.
const char kDigestTarget[] = "\x01digest";

// A name given to libmspack that starts with this byte is opened relative to Context::dirFd.
constexpr char kRelativeMark = '\x02';

struct Context {
    DigestSink* sink = nullptr;   // set while a verification reads
    int dirFd = -1;               // the folder that relative names are made in
    const std::atomic<bool>* abort = nullptr;
    CabinetReader::Progress* progress = nullptr;
    qint64 written = 0;
    qint64 reported = 0;
};

struct System {
    mspack_system base;
    Context* context;
};

// A file opened for reading only when it is a regular file: a pipe or a device would block the
// reader, or never end. -1 otherwise (errno says why; EINVAL for a file of another kind).
int openRegularFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The archive is read through a buffer of its own: libmspack asks for every block header and block
// separately, which would be two system calls per 32 KiB.
constexpr size_t kReadBuffer = 1 << 16;

struct PosixFile {
    int fd;
    bool output;
    Context* context;
    std::vector<char> buffer;   // input only
    size_t at = 0;              // next unread byte in buffer
    size_t end = 0;             // bytes in buffer
    off_t filePos = 0;          // the descriptor's offset: just past the buffered bytes

    off_t position() const { return filePos - off_t(end - at); }
};

mspack_file* sysOpen(mspack_system* self, const char* filename, int mode)
{
    int fd = -1;
    if (mode == MSPACK_SYS_OPEN_READ)
        fd = openRegularFile(filename);
    else if (mode == MSPACK_SYS_OPEN_WRITE && reinterpret_cast<System*>(self)->context->sink
             && std::strcmp(filename, kDigestTarget) == 0)
        return reinterpret_cast<mspack_file*>(new PosixFile{-1, true, reinterpret_cast<System*>(self)->context, {}});
    else if (mode == MSPACK_SYS_OPEN_WRITE && filename[0] == kRelativeMark)
        fd = ::openat(reinterpret_cast<System*>(self)->context->dirFd, filename + 1,
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    else if (mode == MSPACK_SYS_OPEN_WRITE)
        fd = ::open(filename, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    const bool output = mode == MSPACK_SYS_OPEN_WRITE;
    auto* f = new PosixFile{fd, output, reinterpret_cast<System*>(self)->context, {}};
    if (!output) f->buffer.resize(kReadBuffer);
    return reinterpret_cast<mspack_file*>(f);
}

void sysClose(mspack_file* file)
{
    auto* f = reinterpret_cast<PosixFile*>(file);
    if (!f) return;
    if (f->fd >= 0) ::close(f->fd);
    delete f;
}

// One read(2), retried on EINTR: bytes read, 0 at the end, -1 on failure.
ssize_t readSome(PosixFile& f, char* into, size_t bytes)
{
    for (;;) {
        const ssize_t got = ::read(f.fd, into, bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) f.filePos += got;
        return got;
    }
}

int sysRead(mspack_file* file, void* buffer, int bytes)
{
    auto* f = reinterpret_cast<PosixFile*>(file);
    if (!f || bytes < 0) return -1;
    char* into = static_cast<char*>(buffer);
    int done = 0;
    while (done < bytes) {
        const size_t want = size_t(bytes - done);
        if (f->at < f->end) {
            const size_t n = std::min(want, f->end - f->at);
            std::memcpy(into + done, f->buffer.data() + f->at, n);
            f->at += n;
            done += int(n);
            continue;
        }
        const bool direct = want >= f->buffer.size();   // also every read of an output file
        const ssize_t got = direct ? readSome(*f, into + done, want) : readSome(*f, f->buffer.data(), f->buffer.size());
        if (got < 0) return -1;
        if (got == 0) break;
        if (direct) {
            done += int(got);
        } else {
            f->at = 0;
            f->end = size_t(got);
        }
    }
    return done;
}

int sysWrite(mspack_file* file, void* buffer, int bytes)
{
    auto* f = reinterpret_cast<PosixFile*>(file);
    if (!f || bytes < 0) return -1;
    if (f->context && f->context->abort && f->context->abort->load()) return -1;
    if (f->fd < 0) {   // an entry read back for its digest
        f->context->sink->write(static_cast<const char*>(buffer), size_t(bytes));
        return bytes;
    }
    int done = 0;
    while (done < bytes) {
        const ssize_t put = ::write(f->fd, static_cast<const char*>(buffer) + done, size_t(bytes - done));
        if (put < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += int(put);
    }
    f->filePos += done;
    if (f->output && f->context) {
        Context& c = *f->context;
        c.written += done;
        if (c.progress && *c.progress && c.written - c.reported >= (1 << 20)) {
            c.reported = c.written;
            (*c.progress)(c.written);
        }
    }
    return done;
}

int sysSeek(mspack_file* file, off_t offset, int mode)
{
    auto* f = reinterpret_cast<PosixFile*>(file);
    if (!f) return -1;
    if (mode == MSPACK_SYS_SEEK_CUR) {
        offset += f->position();
        mode = MSPACK_SYS_SEEK_START;
    }
    const off_t bufferStart = f->filePos - off_t(f->end);
    if (mode == MSPACK_SYS_SEEK_START && offset >= bufferStart && offset <= f->filePos) {
        f->at = size_t(offset - bufferStart);   // inside what is buffered already
        return 0;
    }
    const off_t now = ::lseek(f->fd, offset, mode == MSPACK_SYS_SEEK_START ? SEEK_SET : SEEK_END);
    if (now < 0) return -1;
    f->filePos = now;
    f->at = f->end = 0;
    return 0;
}

off_t sysTell(mspack_file* file)
{
    auto* f = reinterpret_cast<PosixFile*>(file);
    return f ? f->position() : -1;
}

void sysMessage(mspack_file*, const char*, ...) {}
void* sysAlloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void sysFree(void* p) { std::free(p); }
void sysCopy(void* src, void* dest, size_t bytes) { std::memmove(dest, src, bytes); }

QString mspackError(int code)
{
    switch (code) {
    case MSPACK_ERR_OPEN: return QStringLiteral("it cannot be opened");
    case MSPACK_ERR_READ: return QStringLiteral("it cannot be read");
    case MSPACK_ERR_WRITE: return QStringLiteral("a file cannot be written");
    case MSPACK_ERR_SEEK: return QStringLiteral("it is cut short");
    case MSPACK_ERR_NOMEMORY: return QStringLiteral("memory ran out");
    case MSPACK_ERR_SIGNATURE: return QStringLiteral("it is not a cabinet file");
    case MSPACK_ERR_DATAFORMAT: return QStringLiteral("its structure is damaged");
    case MSPACK_ERR_CHECKSUM: return QStringLiteral("a block fails its checksum");
    case MSPACK_ERR_DECRUNCH: return QStringLiteral("compressed data is damaged");
    default: return QStringLiteral("error %1").arg(code);
    }
}

// Overlong UTF-8 forms of "/", "\" and NUL: refused even in names read in the Windows code page,
// where they would be harmless letters, because other readers take them for UTF-8.
bool holdsOverlongSeparator(const QByteArray& raw)
{
    static const QByteArray forms[] = {
        QByteArray("\xC0\xAF", 2),         QByteArray("\xE0\x80\xAF", 3), QByteArray("\xF0\x80\x80\xAF", 4),
        QByteArray("\xC1\x9C", 2),         QByteArray("\xE0\x81\x9C", 3), QByteArray("\xF0\x80\x81\x9C", 4),
        QByteArray("\xC0\x80", 2),         QByteArray("\xE0\x80\x80", 3), QByteArray("\xF0\x80\x80\x80", 4),
    };
    for (const QByteArray& form : forms)
        if (raw.contains(form)) return true;
    return false;
}

// Reads a cabinet file front to back through a buffer: the block headers of a large archive are
// many small reads.
class LayoutReader {
public:
    LayoutReader(int fd, qint64 size) : m_fd(fd), m_size(size) {}
    qint64 size() const { return m_size; }
    // Bytes at offset into out; false when the file ends before or reading fails.
    bool read(qint64 offset, char* out, qint64 bytes)
    {
        if (offset < 0 || bytes < 0 || offset + bytes > m_size) return false;
        while (bytes > 0) {
            if (offset < m_start || offset >= m_start + qint64(m_buffer.size())) {
                m_buffer.resize(kReadBuffer);
                ssize_t got;
                do got = ::pread(m_fd, m_buffer.data(), m_buffer.size(), off_t(offset));
                while (got < 0 && errno == EINTR);
                if (got <= 0) return false;
                m_buffer.resize(size_t(got));
                m_start = offset;
            }
            const qint64 at = offset - m_start;
            const qint64 n = std::min<qint64>(bytes, qint64(m_buffer.size()) - at);
            std::memcpy(out, m_buffer.data() + at, size_t(n));
            out += n;
            offset += n;
            bytes -= n;
        }
        return true;
    }

private:
    int m_fd;
    qint64 m_size;
    std::vector<char> m_buffer;
    qint64 m_start = 0;
};

// Where the blocks and files of a checked cabinet lie: what a reading of every block on several
// cores needs.
struct BlockPlace {
    qint64 at = 0;        // the block's data (behind its header and reserve)
    int packed = 0;
    int unpacked = 0;
    quint32 checksum = 0;
};
struct FolderPlace {
    int compression = 0;  // the low bits of typeCompress
    std::vector<BlockPlace> blocks;
};
struct FilePlace {
    qint64 offset = 0;    // in its folder's unpacked data
    qint64 size = 0;
    int folder = 0;
};
struct Layout {
    std::vector<FolderPlace> folders;
    std::vector<FilePlace> files;   // in the order of the file table
};

// The cabinet's own tables checked against what the file holds, before libmspack reads it: the
// header's counts, every folder's chain of data blocks, every file's place in its folder. The
// sizes of the files come out in sizes, the places of blocks and files in layout. Empty when the
// layout is sound, else why not.
QString checkLayout(LayoutReader& in, std::vector<qint64>& sizes, Layout& layout)
{
    sizes.clear();
    layout = Layout{};
    char head[kHeaderSize + kReserveFieldsSize];
    if (!in.read(0, head, kHeaderSize)) return QStringLiteral("its header is cut short");
    const qint64 declared = get32(head + 8);
    const qint64 filesAt = get32(head + 16);
    const int folderCount = get16(head + 26);
    const int fileCount = get16(head + 28);
    const quint16 flags = get16(head + 30);
    if (declared > in.size())
        return QStringLiteral("it declares %1 bytes but holds %2").arg(declared).arg(in.size());
    if (fileCount == 0) return QStringLiteral("it holds no file");
    if (folderCount == 0) return QStringLiteral("it declares %1 files but no folder").arg(fileCount);
    qint64 at = kHeaderSize;
    int folderReserve = 0;
    int blockReserve = 0;
    if (flags & kFlagReservePresent) {
        if (!in.read(kHeaderSize, head + kHeaderSize, kReserveFieldsSize)) return QStringLiteral("its header is cut short");
        at += kReserveFieldsSize + get16(head + kHeaderSize);
        folderReserve = quint8(head[kHeaderSize + 2]);
        blockReserve = quint8(head[kHeaderSize + 3]);
    }

    struct Folder {
        qint64 start = 0;
        int blocks = 0;
        qint64 end = 0;     // past its last block
        qint64 bytes = 0;   // uncompressed
        int index = 0;
        int compression = 0;
        std::vector<BlockPlace> places;
    };
    std::vector<Folder> folders(static_cast<size_t>(folderCount));
    for (int i = 0; i < folderCount; ++i) {
        char entry[kFolderEntrySize];
        if (!in.read(at, entry, kFolderEntrySize) || at + kFolderEntrySize + folderReserve > declared)
            return QStringLiteral("it declares %1 folders but holds fewer").arg(folderCount);
        folders[size_t(i)].start = get32(entry);
        folders[size_t(i)].blocks = get16(entry + 4);
        folders[size_t(i)].compression = get16(entry + 6) & 0x000F;
        folders[size_t(i)].index = i;
        at += kFolderEntrySize + folderReserve;
    }
    if (filesAt < at) return QStringLiteral("its file entries overlap its folder entries");

    struct File {
        qint64 offset;
        qint64 size;
        int folder;
    };
    std::vector<File> files;
    files.reserve(size_t(fileCount));
    at = filesAt;
    for (int i = 0; i < fileCount; ++i) {
        char entry[kFileEntrySize];
        if (!in.read(at, entry, kFileEntrySize)) return QStringLiteral("it declares %1 files but holds %2").arg(fileCount).arg(i);
        const int folder = get16(entry + 8);
        if (folder >= 0xFFFD) return QStringLiteral("it continues in another cabinet file");
        if (folder >= folderCount)
            return QStringLiteral("a file lies in folder %1 of %2").arg(folder + 1).arg(folderCount);
        files.push_back({qint64(get32(entry + 4)), qint64(get32(entry)), folder});
        at += kFileEntrySize;
        // The name and its zero byte.
        char c = 1;
        int length = 0;
        while (c != 0) {
            if (length > kMaxNameBytes || !in.read(at, &c, 1))
                return QStringLiteral("it declares %1 files but holds %2").arg(fileCount).arg(i);
            ++at;
            ++length;
        }
    }
    if (at > declared) return QStringLiteral("its file entries reach past its declared size");
    const qint64 tablesEnd = at;

    // The blocks of each folder, in the order they lie: right behind the tables, one folder after
    // the other, up to the declared end (as every writer lays them out). So no two folders share
    // data, and the declared counts of files and blocks are all there is.
    std::vector<Folder> byStart = folders;
    std::sort(byStart.begin(), byStart.end(), [](const Folder& a, const Folder& b) { return a.start < b.start; });
    qint64 previousEnd = tablesEnd;
    for (Folder& f : byStart) {
        if (f.blocks == 0) {
            f.end = f.start;
            continue;
        }
        if (f.start < previousEnd) return QStringLiteral("the data of folder %1 overlaps other data").arg(f.index + 1);
        if (f.start > previousEnd)
            return QStringLiteral("%1 bytes before the data of folder %2 belong to nothing declared").arg(f.start - previousEnd).arg(f.index + 1);
        qint64 p = f.start;
        for (int b = 0; b < f.blocks; ++b) {
            char block[kDataHeaderSize];
            if (!in.read(p, block, kDataHeaderSize) || p + kDataHeaderSize + blockReserve > declared)
                return QStringLiteral("folder %1 declares %2 blocks but holds %3").arg(f.index + 1).arg(f.blocks).arg(b);
            const int packed = get16(block + 4);
            const int unpacked = get16(block + 6);
            if (unpacked > kBlockSize)
                return QStringLiteral("a block of folder %1 unpacks to %2 bytes, more than %3").arg(f.index + 1).arg(unpacked).arg(kBlockSize);
            f.places.push_back({p + kDataHeaderSize + blockReserve, packed, unpacked, get32(block)});
            p += kDataHeaderSize + blockReserve + packed;
            if (p > declared) return QStringLiteral("folder %1 declares %2 blocks but holds %3").arg(f.index + 1).arg(f.blocks).arg(b);
            f.bytes += unpacked;
        }
        f.end = p;
        previousEnd = p;
    }
    if (previousEnd != declared)
        return QStringLiteral("its blocks end at %1 but it declares %2 bytes").arg(previousEnd).arg(declared);
    for (const Folder& f : byStart) folders[size_t(f.index)] = f;

    // Each file inside its folder's data, and no two files on the same bytes: a writer lays the
    // files of a folder one after the other.
    for (const File& f : files)
        if (f.offset + f.size > folders[size_t(f.folder)].bytes)
            return QStringLiteral("a file of %1 bytes at %2 reaches past the %3 bytes of its folder")
                .arg(f.size)
                .arg(f.offset)
                .arg(folders[size_t(f.folder)].bytes);
    std::vector<File> ordered = files;
    std::sort(ordered.begin(), ordered.end(), [](const File& a, const File& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.offset < b.offset;
    });
    for (size_t i = 1; i < ordered.size(); ++i) {
        const File& a = ordered[i - 1];
        const File& b = ordered[i];
        if (a.folder == b.folder && a.size > 0 && b.size > 0 && a.offset + a.size > b.offset)
            return QStringLiteral("two files share the bytes at %1 of folder %2").arg(b.offset).arg(b.folder + 1);
    }
    for (const File& f : files) sizes.push_back(f.size);
    for (Folder& f : folders) layout.folders.push_back({f.compression, std::move(f.places)});
    for (const File& f : files) layout.files.push_back({f.offset, f.size, f.folder});
    return {};
}

// Every block of every MSZIP folder unpacked on several cores, each block on its own, its checksum
// checked, and the files' bytes hashed (different files at once): what reading back an archive of
// ours costs on a machine with many cores. Our writer's blocks carry no history; a block that
// needs the blocks before it (another writer's archive, or damage) ends this with NeedsSequential
// and libmspack reads the archive from the start instead, which also reports any damage.
enum class ParallelRead { Done, Damaged, NeedsSequential, Cancelled, Failed };

struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor()
    {
        if (d) libdeflate_free_decompressor(d);
    }
};

// The bytes of one file inside a window of unpacked blocks.
struct WindowPart {
    size_t file;        // index in the layout's files
    const char* data;
    qint64 bytes;
    bool starts;        // the file's first bytes
    bool ends;          // its last bytes
};

// Reads every block of the layout's folders in windows and hands each window's file parts to
// take (on the pool, different files at once; the parts of one file come window after window, in
// order). take returns false to stop; Failed then. Files without bytes are not handed over.
template <typename Take>
ParallelRead readInParallel(int fd, const Layout& layout, const QStringList& names, QString& why,
                            const std::atomic<bool>& abort, const CabinetReader::Progress& progress, Take take)
{
    for (const FolderPlace& f : layout.folders)
        if (f.compression != kCompressMszip) return ParallelRead::NeedsSequential;
    // A pool of its own, whose threads end with this reading: nothing that the threads hold for
    // themselves (the libraries' per-thread state) outlives it.
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    qint64 done = 0;
    constexpr qint64 kWindow = 8 << 20;   // unpacked bytes in memory at a time

    for (size_t folder = 0; folder < layout.folders.size(); ++folder) {
        const std::vector<BlockPlace>& blocks = layout.folders[folder].blocks;
        std::vector<size_t> files;   // of this folder, by offset
        for (size_t i = 0; i < layout.files.size(); ++i)
            if (layout.files[i].folder == int(folder)) files.push_back(i);
        std::sort(files.begin(), files.end(),
                  [&](size_t a, size_t b) { return layout.files[a].offset < layout.files[b].offset; });
        qint64 windowStart = 0;   // unpacked offset of the window's first block
        size_t b0 = 0;
        while (b0 < blocks.size()) {
            if (abort.load()) return ParallelRead::Cancelled;
            size_t b1 = b0;
            qint64 unpacked = 0;
            while (b1 < blocks.size() && (b1 == b0 || unpacked + blocks[b1].unpacked <= kWindow)) unpacked += blocks[b1++].unpacked;
            // The window's blocks lie one after the other: one read.
            const qint64 first = blocks[b0].at;
            const qint64 last = blocks[b1 - 1].at + blocks[b1 - 1].packed;
            std::vector<char> packed(size_t(last - first));
            for (size_t got = 0; got < packed.size();) {
                const ssize_t n = ::pread(fd, packed.data() + got, packed.size() - got, off_t(first + qint64(got)));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return ParallelRead::NeedsSequential;
                got += size_t(n);
            }
            std::vector<char> out(static_cast<size_t>(unpacked));
            struct Job {
                size_t block;
                qint64 outAt;
                int result = 0;   // 0 whole, 1 checksum, 2 not on its own
            };
            std::vector<Job> jobs;
            jobs.reserve(b1 - b0);
            qint64 outAt = 0;
            for (size_t b = b0; b < b1; ++b) {
                jobs.push_back({b, outAt});
                outAt += blocks[b].unpacked;
            }
            QtConcurrent::blockingMap(&pool, jobs, [&](Job& job) {
                const BlockPlace& place = blocks[job.block];
                const auto* data = reinterpret_cast<const unsigned char*>(packed.data() + (place.at - first));
                if (place.checksum != 0 && blockChecksum(data, quint16(place.packed), quint16(place.unpacked)) != place.checksum) {
                    job.result = 1;
                    return;
                }
                thread_local Decompressor t;
                size_t produced = 0;
                if (!t.d || place.packed < 2 || data[0] != 'C' || data[1] != 'K'
                    || libdeflate_deflate_decompress(t.d, data + 2, size_t(place.packed - 2), out.data() + job.outAt,
                                                     size_t(place.unpacked), &produced) != LIBDEFLATE_SUCCESS
                    || produced != size_t(place.unpacked))
                    job.result = 2;
            });
            for (const Job& job : jobs) {
                if (job.result == 2) return ParallelRead::NeedsSequential;
                if (job.result == 1) {
                    // named by the first file that has bytes in the block
                    const qint64 from = windowStart + job.outAt;
                    const qint64 to = from + blocks[job.block].unpacked;
                    QString owner = QStringLiteral("a block of folder %1").arg(folder + 1);
                    for (size_t i : files)
                        if (layout.files[i].size > 0 && layout.files[i].offset < to && layout.files[i].offset + layout.files[i].size > from) {
                            owner = names.value(qsizetype(i));
                            break;
                        }
                    why = QStringLiteral("%1: a block fails its checksum").arg(owner);
                    return ParallelRead::Damaged;
                }
            }
            // The bytes of each file in this window, different files at once.
            std::vector<WindowPart> parts;
            const qint64 windowEnd = windowStart + unpacked;
            for (size_t i : files) {
                const FilePlace& f = layout.files[i];
                const qint64 from = std::max(f.offset, windowStart);
                const qint64 to = std::min(f.offset + f.size, windowEnd);
                if (from >= to) continue;   // also every empty file
                parts.push_back({i, out.data() + (from - windowStart), to - from, from == f.offset, f.offset + f.size <= windowEnd});
            }
            std::atomic<bool> stopped{false};
            QtConcurrent::blockingMap(&pool, parts, [&](const WindowPart& p) {
                if (!stopped.load() && !take(p)) stopped.store(true);
            });
            if (stopped.load()) return ParallelRead::Failed;
            done += unpacked;
            if (progress) progress(done);
            windowStart = windowEnd;
            b0 = b1;
        }
    }
    return ParallelRead::Done;
}

ParallelRead digestInParallel(int fd, const Layout& layout, const QStringList& names, std::vector<QByteArray>& digests,
                              QString& why, const std::atomic<bool>& abort, const CabinetReader::Progress& progress)
{
    digests.assign(layout.files.size(), QByteArray());
    std::vector<std::unique_ptr<cabinet::Sha256>> open(layout.files.size());
    const ParallelRead result = readInParallel(fd, layout, names, why, abort, progress, [&](const WindowPart& p) {
        if (p.starts) open[p.file] = std::make_unique<cabinet::Sha256>();
        open[p.file]->add(p.data, p.bytes);
        if (p.ends) {
            digests[p.file] = open[p.file]->result();
            open[p.file].reset();
        }
        return true;
    });
    if (result != ParallelRead::Done) return result;
    // Empty files, and any file the blocks did not reach (the layout check keeps every file inside
    // its folder's data, so only empty ones).
    for (size_t i = 0; i < digests.size(); ++i)
        if (digests[i].isEmpty()) {
            if (layout.files[i].size != 0) return ParallelRead::NeedsSequential;
            digests[i] = cabinet::Sha256().result();
        }
    return ParallelRead::Done;
}

// The folder below root (a "/" separated relative path, "" for root itself), made where missing,
// opened without following any link on the way: a descriptor of the caller's, -1 (errno) else.
int openFolderBelow(int root, const QString& folder)
{
    int at = ::dup(root);
    if (at < 0 || folder.isEmpty()) return at;
    for (const QString& part : folder.split('/')) {
        const QByteArray name = QFile::encodeName(part);
        if (::mkdirat(at, name.constData(), 0777) != 0 && errno != EEXIST) {
            const int why = errno;
            ::close(at);
            errno = why;
            return -1;
        }
        const int next = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int why = errno;
        ::close(at);
        errno = why;
        if (next < 0) return -1;
        at = next;
    }
    return at;
}

timespec dosTime(const mscabd_file* f, bool& valid)
{
    const QDateTime when = fromDosDateTime(quint16(((f->date_y - 1980) << 9) | (f->date_m << 5) | f->date_d),
                                           quint16((f->time_h << 11) | (f->time_m << 5) | (f->time_s / 2)));
    valid = when.isValid();
    timespec t{};
    if (valid) t.tv_sec = when.toSecsSinceEpoch();
    return t;
}

struct Entry {
    mscabd_file* file;
    QString name;
    QString finalPath;
    QString tempPath;
    QString asidePath;   // the file that was at finalPath, kept until every entry is in place
    bool placed = false;
    bool extracted = false;
};

} // namespace

QString CabinetReader::checkEntryName(const QByteArray& raw, bool markedUtf8, QString& name)
{
    name.clear();
    if (raw.isEmpty()) return QStringLiteral("an entry has no name");
    const QString shown = QString::fromUtf8(raw);
    if (raw.size() > kMaxNameBytes)
        return QStringLiteral("the name %1 is longer than %2 bytes").arg(shown).arg(kMaxNameBytes);
    if (raw.contains('\0')) return QStringLiteral("the name %1 holds a NUL character").arg(shown);
    if (holdsOverlongSeparator(raw)) return QStringLiteral("the name %1 holds an overlong UTF-8 form").arg(shown);
    const bool utf8 = isStrictUtf8(raw);
    if (markedUtf8 && !utf8) return QStringLiteral("the name %1 is not valid UTF-8").arg(shown);
    QString decoded = utf8 ? QString::fromUtf8(raw) : platform::decodeWindows1251(raw);
    if (decoded.contains(QChar(0))) return QStringLiteral("the name %1 holds a NUL character").arg(shown);
    decoded.replace('\\', '/');
    if (decoded.startsWith('/')) return QStringLiteral("the name %1 is absolute").arg(decoded);
    if (decoded.size() >= 2 && decoded[1] == ':' && decoded[0].unicode() < 0x80 && decoded[0].isLetter())
        return QStringLiteral("the name %1 names a drive").arg(decoded);
    for (const QString& part : decoded.split('/')) {
        if (part.isEmpty()) return QStringLiteral("the name %1 has an empty folder name").arg(decoded);
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("the name %1 holds \"%2\"").arg(decoded, part);
    }
    name = decoded;
    return {};
}

bool CabinetReader::writeInParallel(int archiveFd, int root, const void* layoutPlaces, const std::vector<void*>& tableOrder,
                                    const QString& target, const QString& shownArchive, qint64& written)
{
    const Layout& layout = *static_cast<const Layout*>(layoutPlaces);
    const size_t count = layout.files.size();
    std::vector<bool> skip(count);
    std::vector<QByteArray> leaf(count);
    std::vector<int> folderOf(count, -1);
    QHash<QString, int> folderFds;
    struct FdsCloser {
        QHash<QString, int>& folders;
        std::vector<int> files;
        ~FdsCloser()
        {
            for (int fd : files)
                if (fd >= 0) ::close(fd);
            for (int fd : std::as_const(folders)) ::close(fd);
        }
    } closer{folderFds, std::vector<int>(count, -1)};
    std::vector<int>& fds = closer.files;
    // The folders first, on this thread (an archive of very many folders is read one entry after
    // the other instead: each folder here holds a descriptor).
    for (size_t i = 0; i < count; ++i) {
        const QString& name = m_names[qsizetype(i)];
        const qsizetype slash = name.lastIndexOf('/');
        leaf[i] = QFile::encodeName(name.mid(slash + 1));
        skip[i] = m_leftOut.contains(name.mid(slash + 1));
        if (skip[i]) continue;
        const QString folder = slash < 0 ? QString() : name.left(slash);
        auto it = folderFds.find(folder);
        if (it == folderFds.end()) {
            if (folderFds.size() >= 256) return false;
            const int fd = openFolderBelow(root, folder);
            if (fd < 0)
                return fail(QStringLiteral("Cannot make the folder %1: %2")
                                .arg(QDir::toNativeSeparators(target + '/' + folder), QString::fromLocal8Bit(strerror(errno))));
            it = folderFds.insert(folder, fd);
        }
        folderOf[i] = it.value();
    }
    std::vector<int> errors(count, 0);
    std::atomic<qint64> bytes{0};
    auto create = [&](size_t i) {
        if (::unlinkat(folderOf[i], leaf[i].constData(), 0) != 0 && errno != ENOENT) return -1;
        return ::openat(folderOf[i], leaf[i].constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    };
    auto finish = [&](size_t i) {
        bool dated = false;
        const timespec when = dosTime(static_cast<mscabd_file*>(tableOrder[i]), dated);
        if (dated) {
            const timespec times[2] = {when, when};
            ::futimens(fds[i], times);
        }
        ::close(fds[i]);
        fds[i] = -1;
    };
    QString why;
    const ParallelRead result = readInParallel(archiveFd, layout, m_names, why, *m_abortFlag, m_progress, [&](const WindowPart& p) {
        const size_t i = p.file;
        if (skip[i]) return true;
        if (p.starts && (fds[i] = create(i)) < 0) {
            errors[i] = errno;
            return false;
        }
        for (qint64 at = 0; at < p.bytes;) {
            const ssize_t put = ::write(fds[i], p.data + at, size_t(p.bytes - at));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                errors[i] = put < 0 ? errno : ENOSPC;
                return false;
            }
            at += put;
        }
        bytes += p.bytes;
        if (p.ends) finish(i);
        return true;
    });
    written = bytes.load();
    switch (result) {
    case ParallelRead::Done: break;
    case ParallelRead::NeedsSequential: return false;
    case ParallelRead::Cancelled: return fail(QStringLiteral("Extraction was cancelled."));
    case ParallelRead::Damaged:
        return fail(QStringLiteral("The archive %1 is damaged: %2.").arg(shownArchive, why));
    case ParallelRead::Failed:
        for (size_t i = 0; i < count; ++i)
            if (errors[i] != 0)
                return fail(QStringLiteral("Cannot write %1: %2")
                                .arg(QDir::toNativeSeparators(target + '/' + m_names[qsizetype(i)]), QString::fromLocal8Bit(strerror(errors[i]))));
        return fail(QStringLiteral("Cannot write below %1.").arg(QDir::toNativeSeparators(target)));
    }
    // The empty files.
    for (size_t i = 0; i < count; ++i) {
        if (skip[i] || layout.files[i].size != 0) continue;
        if ((fds[i] = create(i)) < 0)
            return fail(QStringLiteral("Cannot write %1: %2")
                            .arg(QDir::toNativeSeparators(target + '/' + m_names[qsizetype(i)]), QString::fromLocal8Bit(strerror(errno))));
        finish(i);
    }
    return true;
}

bool CabinetReader::fail(const QString& message)
{
    if (m_error.isEmpty()) m_error = message;
    return false;
}

bool CabinetReader::list(const QString& archivePath) { return run(archivePath, nullptr); }

bool CabinetReader::extract(const QString& archivePath, const QString& targetFolder)
{
    return run(archivePath, &targetFolder);
}

bool CabinetReader::digest(const QString& archivePath, std::vector<cabinet::EntryDigest>& digests)
{
    digests.clear();
    return run(archivePath, nullptr, &digests);
}

bool CabinetReader::run(const QString& archivePath, const QString* targetFolder, std::vector<cabinet::EntryDigest>* digests)
{
    m_error.clear();
    m_names.clear();
    m_sizes.clear();
    m_total = 0;
    const QString shownPath = QDir::toNativeSeparators(archivePath);
    auto damaged = [&](const QString& why) {
        return fail(QStringLiteral("The archive %1 is damaged: %2.").arg(shownPath, why));
    };

    QString target;
    if (targetFolder) {
        const QFileInfo info(*targetFolder);
        if (!info.isDir())
            return fail(QStringLiteral("The folder %1 was not found.").arg(QDir::toNativeSeparators(*targetFolder)));
        target = info.canonicalFilePath();
    }

    // The cabinet's own tables first: libmspack trusts the counts of the header, and an entry that
    // it would leave out must not go unnoticed.
    const int rawFd = openRegularFile(QFile::encodeName(archivePath).constData());
    if (rawFd < 0) {
        if (errno == EINVAL) return fail(QStringLiteral("%1 is not a regular file.").arg(shownPath));
        return fail(QStringLiteral("Cannot open the archive %1: %2").arg(shownPath, QString::fromLocal8Bit(strerror(errno))));
    }
    struct stat rawStat {};
    ::fstat(rawFd, &rawStat);
    char magic[kHeaderSize] = {};
    const bool cabinet = ::pread(rawFd, magic, kHeaderSize, 0) == kHeaderSize && std::memcmp(magic, "MSCF", 4) == 0;
    const quint16 headerFlags = get16(magic + 30);
    const int headerFiles = get16(magic + 28);
    QString layoutError;
    Layout places;
    if (cabinet && !(headerFlags & (kFlagPrevCabinet | kFlagNextCabinet))) {
        LayoutReader layout(rawFd, qint64(rawStat.st_size));
        layoutError = checkLayout(layout, m_sizes, places);
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } rawCloser{rawFd};
    if (!cabinet) return fail(QStringLiteral("%1 is not a cabinet file.").arg(shownPath));
    if (headerFlags & (kFlagPrevCabinet | kFlagNextCabinet))
        return damaged(QStringLiteral("it continues in another cabinet file"));
    if (!layoutError.isEmpty()) return damaged(layoutError);

    Context context;
    context.abort = m_abortFlag;
    context.progress = &m_progress;
    System sys{};
    sys.base.open = sysOpen;
    sys.base.close = sysClose;
    sys.base.read = sysRead;
    sys.base.write = sysWrite;
    sys.base.seek = sysSeek;
    sys.base.tell = sysTell;
    sys.base.message = sysMessage;
    sys.base.alloc = sysAlloc;
    sys.base.free = sysFree;
    sys.base.copy = sysCopy;
    sys.base.null_ptr = nullptr;
    sys.context = &context;

    mscab_decompressor* cabd = mspack_create_cab_decompressor(&sys.base);
    if (!cabd) return fail(QStringLiteral("The cabinet reader could not start."));
    struct DecompressorGuard {
        mscab_decompressor* d;
        mscabd_cabinet* cab = nullptr;
        ~DecompressorGuard()
        {
            if (cab) d->close(d, cab);
            mspack_destroy_cab_decompressor(d);
        }
    } guard{cabd};
    cabd->set_param(cabd, MSCABD_PARAM_SALVAGE, 0);
    cabd->set_param(cabd, MSCABD_PARAM_FIXMSZIP, 0);

    const QByteArray localArchive = QFile::encodeName(QFileInfo(archivePath).absoluteFilePath());
    mscabd_cabinet* cab = cabd->open(cabd, localArchive.constData());
    if (!cab) return damaged(mspackError(cabd->last_error(cabd)));
    guard.cab = cab;
    if (cab->flags & (MSCAB_HDR_PREVCAB | MSCAB_HDR_NEXTCAB))
        return damaged(QStringLiteral("it continues in another cabinet file"));

    // 1. Every name, before anything is written.
    std::vector<Entry> entries;
    QSet<QString> files;
    QSet<QString> folders;
    for (mscabd_file* f = cab->files; f; f = f->next) {
        QString name;
        const QString why = checkEntryName(QByteArray(f->filename), (f->attribs & MSCAB_ATTRIB_UTF_NAME) != 0, name);
        if (!why.isEmpty()) return damaged(why);
        if (files.contains(name)) return damaged(QStringLiteral("the name %1 occurs twice").arg(name));
        files.insert(name);
        for (qsizetype at = name.indexOf('/'); at >= 0; at = name.indexOf('/', at + 1)) folders.insert(name.left(at));
        entries.push_back(Entry{f, name, {}, {}, {}});
        m_total += f->length;
    }
    if (int(entries.size()) != headerFiles)
        return damaged(QStringLiteral("it lists %1 entries but holds %2").arg(headerFiles).arg(entries.size()));
    for (const Entry& e : entries)
        if (folders.contains(e.name)) return damaged(QStringLiteral("%1 is a file and a folder at once").arg(e.name));
    for (const Entry& e : entries) m_names << e.name;
    if (digests && places.files.size() == entries.size()) {
        std::vector<QByteArray> hashes;
        QString why;
        switch (digestInParallel(rawFd, places, m_names, hashes, why, *m_abortFlag, m_progress)) {
        case ParallelRead::Done:
            for (size_t i = 0; i < entries.size(); ++i) digests->push_back({entries[i].name, places.files[i].size, hashes[i]});
            return true;
        case ParallelRead::Damaged: return damaged(why);
        case ParallelRead::Cancelled: return fail(QStringLiteral("Reading was cancelled."));
        case ParallelRead::Failed:
        case ParallelRead::NeedsSequential: break;
        }
    }
    if (digests) {
        // Every entry read back in archive order by libmspack, its bytes hashed beside the
        // unpacking.
        DigestSink sink;
        context.sink = &sink;
        std::vector<qint64> sizes;
        sizes.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            if (m_abortFlag->load()) return fail(QStringLiteral("Reading was cancelled."));
            sink.begin(int(i));
            const int rc = cabd->extract(cabd, e.file, kDigestTarget);
            if (rc != MSPACK_ERR_OK) {
                if (m_abortFlag->load()) return fail(QStringLiteral("Reading was cancelled."));
                return damaged(QStringLiteral("%1: %2").arg(e.name, mspackError(rc)));
            }
            sizes.push_back(sink.written());
            sink.end();
            if (m_progress) m_progress(context.written);
        }
        const std::vector<QByteArray> hashes = sink.results();
        for (size_t i = 0; i < entries.size(); ++i)
            digests->push_back({entries[i].name, sizes[i], i < hashes.size() ? hashes[i] : QByteArray()});
        return true;
    }
    if (!targetFolder) return true;
    std::vector<void*> tableOrder;   // every entry's mscabd_file, as the layout's files
    for (const Entry& e : entries) tableOrder.push_back(e.file);
    std::erase_if(entries, [this](const Entry& e) { return m_leftOut.contains(e.name.mid(e.name.lastIndexOf('/') + 1)); });

    if (m_freshTarget) {
        // The target is the caller's own folder, made for this extraction and thrown away when it
        // fails: every entry goes straight to its name, made relative to its folder's descriptor
        // (O_EXCL, O_NOFOLLOW; no link followed on the way). What the fresh folder holds under an
        // entry's name (the new project's own files) is replaced; a folder there refuses the entry.
        for (const Entry& e : entries)
            for (const QString& part : e.name.split('/'))
                if (QFile::encodeName(part).size() > NAME_MAX)
                    return damaged(QStringLiteral("%1 has a name longer than a folder can hold").arg(e.name));
        const int root = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (root < 0)
            return fail(QStringLiteral("Cannot open the folder %1: %2").arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(strerror(errno))));
        struct Folders {
            int root;
            int current = -1;
            QString name;
            ~Folders()
            {
                if (current >= 0) ::close(current);
                ::close(root);
            }
        } folders{root, -1, QString()};

        // Our own archives: the blocks unpacked on several cores and the files written at once.
        if (tableOrder.size() == places.files.size() && writeInParallel(rawFd, root, &places, tableOrder, target, shownPath, context.written))
            return true;
        if (!m_error.isEmpty()) return false;
        // Anything else one entry after the other by libmspack (what the parallel reading wrote is
        // replaced entry by entry).
        for (Entry& e : entries) {
            if (m_abortFlag->load()) return fail(QStringLiteral("Extraction was cancelled."));
            const qsizetype slash = e.name.lastIndexOf('/');
            const QString folder = slash < 0 ? QString() : e.name.left(slash);
            if (folders.current < 0 || folder != folders.name) {
                if (folders.current >= 0) ::close(folders.current);
                folders.current = openFolderBelow(root, folder);
                folders.name = folder;
                if (folders.current < 0)
                    return fail(QStringLiteral("Cannot make the folder %1: %2")
                                    .arg(QDir::toNativeSeparators(target + '/' + folder), QString::fromLocal8Bit(strerror(errno))));
            }
            const QByteArray leaf = QFile::encodeName(e.name.mid(slash + 1));
            if (::unlinkat(folders.current, leaf.constData(), 0) != 0 && errno != ENOENT)
                return fail(QStringLiteral("Cannot write %1: %2")
                                .arg(QDir::toNativeSeparators(target + '/' + e.name), QString::fromLocal8Bit(strerror(errno))));
            context.dirFd = folders.current;
            const QByteArray marked = kRelativeMark + leaf;
            const int rc = cabd->extract(cabd, e.file, marked.constData());
            if (rc != MSPACK_ERR_OK) {
                if (m_abortFlag->load()) return fail(QStringLiteral("Extraction was cancelled."));
                return damaged(QStringLiteral("%1: %2").arg(e.name, mspackError(rc)));
            }
            bool dated = false;
            const timespec when = dosTime(e.file, dated);
            if (dated) {
                const timespec times[2] = {when, when};
                ::utimensat(folders.current, leaf.constData(), times, AT_SYMLINK_NOFOLLOW);
            }
            if (m_progress) m_progress(context.written);
        }
        return true;
    }

    // 2. What is on disk already: no link on the way, no folder where a file goes.
    for (Entry& e : entries) {
        const QStringList parts = e.name.split('/');
        QString path = target;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            path += '/' + parts[i];
            // Checked before anything is written: the system would refuse the name only half-way.
            if (QFile::encodeName(parts[i]).size() > NAME_MAX)
                return damaged(QStringLiteral("%1 has a name longer than a folder can hold").arg(e.name));
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
                if (errno == ENOENT) break;
                return fail(QStringLiteral("Cannot check %1: %2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(errno))));
            }
            const bool last = i == parts.size() - 1;
            if (S_ISLNK(st.st_mode))
                return damaged(QStringLiteral("%1 would be written through the symbolic link %2").arg(e.name, QDir::toNativeSeparators(path)));
            if (!last && !S_ISDIR(st.st_mode))
                return damaged(QStringLiteral("%1 needs a folder where the file %2 is").arg(e.name, QDir::toNativeSeparators(path)));
            if (last && !S_ISREG(st.st_mode))
                return damaged(QStringLiteral("%1 would replace the folder %2").arg(e.name, QDir::toNativeSeparators(path)));
        }
        e.finalPath = target + '/' + e.name;
    }

    // 3. Extract under temporary names, then rename everything into place.
    std::vector<QString> madeFolders;
    QSet<QString> readyFolders;   // made or found as a folder already: not asked again
    auto undo = [&]() {
        for (const Entry& e : entries)
            if (!e.tempPath.isEmpty()) ::unlink(QFile::encodeName(e.tempPath).constData());
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) ::rmdir(QFile::encodeName(*it).constData());
    };
    for (Entry& e : entries) {
        if (m_abortFlag->load()) {
            undo();
            return fail(QStringLiteral("Extraction was cancelled."));
        }
        const QStringList parts = e.name.split('/');
        QString folder = target;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            folder += '/' + parts[i];
            if (readyFolders.contains(folder)) continue;
            const QByteArray local = QFile::encodeName(folder);
            if (::mkdir(local.constData(), 0777) == 0) {
                madeFolders.push_back(folder);
            } else {
                struct stat st {};
                if (errno != EEXIST || ::lstat(local.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                    undo();
                    return fail(QStringLiteral("Cannot make the folder %1.").arg(QDir::toNativeSeparators(folder)));
                }
            }
            readyFolders.insert(folder);
        }
        const QString temp = folder + QStringLiteral("/.~cab%1.part").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
        e.tempPath = temp;
        const QByteArray localTemp = QFile::encodeName(temp);
        const int rc = cabd->extract(cabd, e.file, localTemp.constData());
        if (rc != MSPACK_ERR_OK) {
            struct stat st {};
            if (::lstat(localTemp.constData(), &st) != 0) e.tempPath.clear();   // never made: not ours to remove
            undo();
            if (m_abortFlag->load()) return fail(QStringLiteral("Extraction was cancelled."));
            return damaged(QStringLiteral("%1: %2").arg(e.name, mspackError(rc)));
        }
        const QDateTime when = fromDosDateTime(quint16(((e.file->date_y - 1980) << 9) | (e.file->date_m << 5) | e.file->date_d),
                                               quint16((e.file->time_h << 11) | (e.file->time_m << 5) | (e.file->time_s / 2)));
        if (when.isValid()) {
            timespec times[2];
            times[0].tv_sec = times[1].tv_sec = when.toSecsSinceEpoch();
            times[0].tv_nsec = times[1].tv_nsec = 0;
            ::utimensat(AT_FDCWD, localTemp.constData(), times, AT_SYMLINK_NOFOLLOW);
        }
        if (m_progress) m_progress(context.written);
    }
    if (m_abortFlag->load()) {
        undo();
        return fail(QStringLiteral("Extraction was cancelled."));
    }
    // 4. Into place. A file the archive replaces is first moved aside, so that a rename failing
    // half-way can put back every file as it was.
    auto unplace = [&]() {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            const QByteArray final = QFile::encodeName(it->finalPath);
            if (it->placed) {
                if (!it->asidePath.isEmpty()) ::rename(QFile::encodeName(it->asidePath).constData(), final.constData());
                else ::unlink(final.constData());
            } else if (!it->asidePath.isEmpty()) {
                ::rename(QFile::encodeName(it->asidePath).constData(), final.constData());
            }
        }
    };
    for (Entry& e : entries) {
        const QByteArray final = QFile::encodeName(e.finalPath);
        struct stat st {};
        bool ok = true;
        if (::lstat(final.constData(), &st) == 0) {
            e.asidePath = QFileInfo(e.finalPath).absolutePath()
                + QStringLiteral("/.~cab%1.old").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
            if (::rename(final.constData(), QFile::encodeName(e.asidePath).constData()) != 0) {
                e.asidePath.clear();
                ok = false;
            }
        }
        if (ok && ::rename(QFile::encodeName(e.tempPath).constData(), final.constData()) != 0) ok = false;
        if (!ok) {
            const QString why = QString::fromLocal8Bit(strerror(errno));
            unplace();
            undo();
            return fail(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(e.finalPath), why));
        }
        e.placed = true;
        e.tempPath.clear();
    }
    for (const Entry& e : entries)
        if (!e.asidePath.isEmpty()) ::unlink(QFile::encodeName(e.asidePath).constData());
    return true;
}

/*
 * Keeps a hash table of position names beside the list file, so that one entry can be found
 * without parsing the whole list. build lays out a header with the identity of the list, followed
 * by slots of name hash and line offset; write stores that as a file. find accepts the index if
 * its recorded identity equals the caller's, follows the hash to an offset and reads the line from
 * the list itself. An index that does not fit gives Unusable, which is different from a name that
 * is not listed.
 */
#include "suite/positions/PositionIndex.h"

#include "suite/runtime/FileIO.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suite {

// Size, both times in nanoseconds, device and inode together tell one state of the file from
// another. A list replaced by a new file normally differs in its inode, one written in place in
// its times.
ListFileIdentity ListFileIdentity::of(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

namespace positionindex {
namespace {
constexpr char kMagic[8] = {'Q', 'V', 'P', 'I', 'D', 'X', '0', '1'};
constexpr qsizetype kHeaderSize = 64;
constexpr qsizetype kSlotSize = 8;
constexpr quint32 kMaxSlots = quint32(1) << 30;
constexpr qsizetype kLongestLine = 1 << 20;   // longer lines are left to the whole parse

// FNV-1a over the UTF-8 form of the name: the same in every process and on every machine.
quint32 hashOf(const QString& name)
{
    quint32 h = 2166136261u;
    for (const char c : name.toUtf8()) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    // Zero marks a free slot in the table, so a name that hashes to 0 is stored and looked up as
    // 1.
    return h ? h : 1;
}

// Reads exactly `size` bytes or fails; reaching the end of the file early is a failure. pread
// leaves the file position of the descriptor alone.
bool readAt(int fd, char* into, qsizetype size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= n;
        offset += n;
    }
    return true;
}

// The line that starts at `offset` of the list file, without its end. False when `offset` is no
// line start or the line is out of reach.
bool lineAt(int listFd, qint64 listSize, qint64 offset, QByteArray& line)
{
    if (offset <= 0 || offset >= listSize) return false;   // the header precedes every entry
    qsizetype want = 512;
    for (;;) {
        // Starts one byte early to see the line end before `offset`. For offset 100 the first read
        // covers bytes 99 to 610; each further round reads four times as much, again from the
        // start.
        const qsizetype size = qsizetype(qMin<qint64>(want, listSize - offset + 1));
        QByteArray chunk(size, Qt::Uninitialized);
        if (!readAt(listFd, chunk.data(), size, offset - 1)) return false;
        if (chunk[0] != '\n') return false;
        const qsizetype end = chunk.indexOf('\n', 1);
        // The last line may lack its line end. Then `end` is -1 and mid takes everything up to the
        // end of the file.
        if (end > 0 || offset - 1 + size == listSize) {
            line = chunk.mid(1, end > 0 ? end - 1 : -1);
            return true;
        }
        if (want >= kLongestLine) return false;
        want *= 4;
    }
}
} // namespace

QByteArray build(const QByteArray& listContent, const ListFileIdentity& identity)
{
    // Offsets are stored in 32 bits, so a list of about 4 GiB or more gets no index.
    if (listContent.size() >= qsizetype(0xffffffffu)) return {};
    QList<std::pair<quint32, quint32>> entries;   // hash, line offset, in file order
    PositionList::forEachEntry(listContent, [&](const QString& name, qsizetype lineStart) {
        entries.append({hashOf(name), quint32(lineStart)});
    });
    // A power of two, so that a mask can replace the division, and normally at least twice the
    // entries: 8 entries fit 16 slots, 9 need 32. Short probe runs depend on the spare room.
    quint32 slotCount = 16;
    while (slotCount < kMaxSlots && slotCount < quint64(entries.size()) * 2) slotCount *= 2;
    // At least one slot must stay free, or the search for a free slot below could run forever.
    if (quint64(entries.size()) >= slotCount) return {};

    QByteArray out(kHeaderSize + qsizetype(slotCount) * kSlotSize, '\0');
    char* header = out.data();
    std::memcpy(header, kMagic, sizeof kMagic);
    qToLittleEndian<quint64>(identity.device, header + 8);
    qToLittleEndian<quint64>(identity.inode, header + 16);
    qToLittleEndian<qint64>(identity.size, header + 24);
    qToLittleEndian<qint64>(identity.mtimeNs, header + 32);
    qToLittleEndian<qint64>(identity.ctimeNs, header + 40);
    qToLittleEndian<quint32>(slotCount, header + 48);
    qToLittleEndian<quint32>(quint32(entries.size()), header + 52);
    char* table = header + kHeaderSize;
    const quint32 mask = slotCount - 1;
    // Entries go in file order and a collision moves on to the next free slot, so of two entries
    // with the same name find meets the earlier one first.
    for (const auto& [hash, offset] : entries) {
        quint32 at = hash & mask;
        while (qFromLittleEndian<quint32>(table + qsizetype(at) * kSlotSize) != 0) at = (at + 1) & mask;
        qToLittleEndian<quint32>(hash, table + qsizetype(at) * kSlotSize);
        qToLittleEndian<quint32>(offset, table + qsizetype(at) * kSlotSize + 4);
    }
    return out;
}

bool write(const QString& indexPath, const QByteArray& listContent, const ListFileIdentity& identity)
{
    const QByteArray index = build(listContent, identity);
    if (!index.isEmpty()) {
        QSaveFile file(indexPath);
        file.setDirectWriteFallback(false);
        if (file.open(QIODevice::WriteOnly) && file.write(index) == index.size() && file.commit()) return true;
    }
    // Without a new index the old one is removed too, and find then answers Unusable.
    QFile::remove(indexPath);
    return false;
}

// `identity` must describe the file open as `listFd`, because offsets from the index are applied
// to that descriptor. `record` is set for Found alone.
Lookup find(const QString& indexPath, int listFd, const ListFileIdentity& identity, const QString& name,
            PositionRecord& record)
{
    DataFileOpen opened;
    const int fd = openDataFile(indexPath, opened);   // a FIFO in its place must not hold us up
    if (fd < 0) return Lookup::Unusable;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    char header[kHeaderSize];
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !readAt(fd, header, kHeaderSize, 0) || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return Lookup::Unusable;
    const ListFileIdentity listed{qFromLittleEndian<quint64>(header + 8), qFromLittleEndian<quint64>(header + 16),
                                  qFromLittleEndian<qint64>(header + 24), qFromLittleEndian<qint64>(header + 32),
                                  qFromLittleEndian<qint64>(header + 40)};
    const quint32 slotCount = qFromLittleEndian<quint32>(header + 48);
    // The mask needs a power of two, and the exact file size rules out a table that was cut short.
    if (!(listed == identity) || slotCount == 0 || slotCount > kMaxSlots || (slotCount & (slotCount - 1)) != 0
        || st.st_size != kHeaderSize + qint64(slotCount) * kSlotSize)
        return Lookup::Unusable;

    const quint32 hash = hashOf(name);
    const quint32 mask = slotCount - 1;
    constexpr quint32 kBatch = 16;   // slotCount read at once
    char batch[kBatch * kSlotSize];
    quint32 at = hash & mask;
    for (quint32 probed = 0; probed < slotCount;) {
        // Stops a batch at the end of the table. With 32 slots and a start at 28 it reads 4 slots,
        // then goes on at slot 0 with 16.
        const quint32 n = qMin(kBatch, slotCount - at);
        if (!readAt(fd, batch, qsizetype(n) * kSlotSize, kHeaderSize + qint64(at) * kSlotSize)) return Lookup::Unusable;
        for (quint32 i = 0; i < n && probed < slotCount; ++i, ++probed) {
            const quint32 slotHash = qFromLittleEndian<quint32>(batch + i * kSlotSize);
            // Insertion would have used this free slot, so the name cannot come later.
            if (slotHash == 0) return Lookup::NotListed;
            if (slotHash != hash) continue;
            QByteArray line;
            PositionRecord r;
            const qint64 offset = qFromLittleEndian<quint32>(batch + i * kSlotSize + 4);
            // An offset that leads to no proper entry puts the whole index in doubt, so the answer
            // is Unusable rather than NotListed.
            if (!lineAt(listFd, identity.size, offset, line) || !PositionList::parseEntryLine(line, r))
                return Lookup::Unusable;
            if (r.name != name) continue;   // another name of the same hash
            record = std::move(r);
            return Lookup::Found;
        }
        at = (at + n) & mask;
    }
    return Lookup::NotListed;
}

} // namespace positionindex
} // namespace suite

/*
 * Builds cabinet files in memory and gives tests the means to judge what is unpacked from them.
 * Both builders make the variable parts first and the header last, because its offsets and total
 * size depend on their lengths. The tree functions turn a folder into sorted values that can be
 * compared in one step, and cabextract serves as an independent reader.
 */
#include "support/CabinetSupport.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>

#include <cstring>

namespace testsupport {

QByteArray buildCabinet(const QList<RawEntry>& entries, quint16 reserve, const QByteArray& record)
{
    using namespace cabinet;
    QByteArray data;
    for (const RawEntry& e : entries) data += e.content;
    QByteArray files;
    // Position of the file within the folder's uncompressed data, not within the cabinet: contents
    // of 10 and 20 bytes get the offsets 0 and 10.
    quint32 offset = 0;
    for (const RawEntry& e : entries) {
        char f[kFileEntrySize] = {};
        put32(f, quint32(e.content.size()));
        put32(f + 4, offset);
        // The year counts from 1980, so 45 means 2025; the month starts at bit 5 and the day fills
        // the lowest five bits.
        put16(f + 10, (45 << 9) | (6 << 5) | 15);   // 2025-06-15
        put16(f + 14, e.attribs);
        files += QByteArray(f, kFileEntrySize) + e.name + '\0';
        offset += quint32(e.content.size());
    }
    QByteArray blocks;
    int count = 0;
    // Files run on across block borders: 70000 bytes give blocks of 32768, 32768 and 4464. Without
    // any content there is no block.
    for (qsizetype at = 0; at < data.size() || (at == 0 && count == 0 && !data.isEmpty()); at += kBlockSize) {
        const QByteArray chunk = data.mid(at, kBlockSize);
        char h[kDataHeaderSize];
        put32(h, blockChecksum(reinterpret_cast<const unsigned char*>(chunk.constData()), quint16(chunk.size()),
                               quint16(chunk.size())));
        // Compressed and uncompressed size are equal because the data is stored as it is; the
        // checksum covers both sizes too.
        put16(h + 4, quint16(chunk.size()));
        put16(h + 6, quint16(chunk.size()));
        blocks += QByteArray(h, kDataHeaderSize) + chunk;
        ++count;
    }
    QByteArray reserved;
    if (reserve > 0) {
        reserved = QByteArray(kReserveFieldsSize, '\0');
        put16(reserved.data(), reserve);
        QByteArray area = record.left(reserve);
        // A longer record was cut by left(), so the padding is never negative: a reserve of 20
        // with a record of 8 bytes gets 12 zeros.
        area.append(QByteArray(reserve - area.size(), '\0'));
        reserved += area;
    }
    const quint32 headerEnd = kHeaderSize + quint32(reserved.size());
    const quint32 filesStart = headerEnd + kFolderEntrySize;
    const quint32 dataStart = filesStart + quint32(files.size());
    QByteArray head(kHeaderSize, '\0');
    char* p = head.data();
    std::memcpy(p, "MSCF", 4);
    put32(p + 8, dataStart + quint32(blocks.size()));
    put32(p + 16, filesStart);
    p[24] = 3;
    p[25] = 1;
    put16(p + 26, 1);
    put16(p + 28, quint16(entries.size()));
    if (reserve > 0) put16(p + 30, kFlagReservePresent);
    QByteArray folder(kFolderEntrySize, '\0');
    put32(folder.data(), dataStart);
    put16(folder.data() + 4, quint16(count));
    put16(folder.data() + 6, 0);   // stored
    return head + reserved + folder + files + blocks;
}

// The block count must fit the folder's 16-bit field. The largest, 65535, declares 2147450880
// bytes while the cabinet holds little more than the block headers.
QByteArray buildHollowCabinet(const QByteArray& name, int blocks, quint16 reserve, const QByteArray& record)
{
    using namespace cabinet;
    QByteArray reserved;
    if (reserve > 0) {
        reserved = QByteArray(kReserveFieldsSize, '\0');
        put16(reserved.data(), reserve);
        QByteArray area = record.left(reserve);
        area.append(QByteArray(reserve - area.size(), '\0'));
        reserved += area;
    }
    char f[kFileEntrySize] = {};
    // Multiplied in 64 bits, so that a large block count does not overflow int before the cast.
    put32(f, quint32(qint64(blocks) * kBlockSize));
    put16(f + 10, (45 << 9) | (6 << 5) | 15);
    put16(f + 14, kAttribArchive);
    const QByteArray files = QByteArray(f, kFileEntrySize) + name + '\0';
    QByteArray data;
    for (int i = 0; i < blocks; ++i) {
        char h[kDataHeaderSize] = {};
        put16(h + 6, quint16(kBlockSize));   // 32 KiB promised, nothing stored
        data += QByteArray(h, kDataHeaderSize);
    }
    const quint32 headerEnd = kHeaderSize + quint32(reserved.size());
    const quint32 filesStart = headerEnd + kFolderEntrySize;
    const quint32 dataStart = filesStart + quint32(files.size());
    QByteArray head(kHeaderSize, '\0');
    char* p = head.data();
    std::memcpy(p, "MSCF", 4);
    put32(p + 8, dataStart + quint32(data.size()));
    put32(p + 16, filesStart);
    p[24] = 3;
    p[25] = 1;
    put16(p + 26, 1);
    put16(p + 28, 1);
    if (reserve > 0) put16(p + 30, kFlagReservePresent);
    QByteArray folder(kFolderEntrySize, '\0');
    put32(folder.data(), dataStart);
    put16(folder.data() + 4, quint16(blocks));
    // MSZIP lets the two sizes of a block differ, which stored data could not justify.
    put16(folder.data() + 6, kCompressMszip);
    return head + reserved + folder + files + data;
}

QStringList everything(const QString& root)
{
    QStringList out;
    // Links are listed but not entered, since FollowSymlinks is not set. The iterator promises no
    // order, hence the sort below.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

QMap<QString, QByteArray> treeOf(const QString& root)
{
    QMap<QString, QByteArray> out;
    // Only files are taken, so an empty folder goes unnoticed here; everything() shows it.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(root).relativeFilePath(path), readAll(path));
    }
    return out;
}

QByteArray noise(int bytes, quint32 seed)
{
    // The same seed gives the same bytes, which keeps a failure repeatable; random bytes hardly
    // compress.
    QRandomGenerator gen(seed);
    QByteArray b(bytes, Qt::Uninitialized);
    for (char& c : b) c = char(gen.bounded(256));
    return b;
}

QByteArray text(int bytes)
{
    QByteArray b;
    // Numbered, largely repeating lines that compress well, added until the size is reached and
    // then cut to it exactly.
    for (int i = 0; b.size() < bytes; ++i) b += "Position " + QByteArray::number(i) + " load case 1.35 G + 1.5 Q\n";
    b.truncate(bytes);
    return b;
}

ToolRun cabextract(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("cabextract", args);
    ToolRun r;
    // A missing tool or a timeout leaves exitCode at -1 and the output empty; a crash also gives
    // -1, but with the output so far.
    if (!p.waitForFinished(60000)) return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

} // namespace testsupport

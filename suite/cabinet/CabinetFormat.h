#pragma once
// The published cabinet format ("MSCF"): the sizes, limits and small codecs that the writer and
// the reader share. Integers in the file are little-endian.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace cabinet {

// What one entry of an archive holds: its name ("/" separated, as the reader gives it), its size
// and the SHA-256 of its bytes. The writer records it while it reads each file; the reader gives
// it for what it reads back.
struct EntryDigest {
    QString name;
    qint64 size = 0;
    QByteArray sha256;
};

inline constexpr int kHeaderSize = 36;              // CFHEADER without the optional reserve fields
inline constexpr int kReserveFieldsSize = 4;        // cbCFHeader, cbCFFolder, cbCFData
inline constexpr int kFolderEntrySize = 8;          // CFFOLDER
inline constexpr int kFileEntrySize = 16;           // CFFILE without its name
inline constexpr int kDataHeaderSize = 8;           // CFDATA without its data
inline constexpr int kBlockSize = 32768;            // uncompressed bytes of one MSZIP block at most
inline constexpr int kMaxHeaderReserve = 60000;     // the format's bound on the per-cabinet reserve
inline constexpr int kMaxNameBytes = 255;           // a name and its zero byte fit 256 bytes
inline constexpr int kMaxFiles = 0xFFFF;            // cFiles is 16-bit
inline constexpr int kMaxFolders = 0xFFFF;          // cFolders is 16-bit
inline constexpr int kMaxBlocksPerFolder = 0xFFFF;  // cCFData is 16-bit
inline constexpr qint64 kMaxFolderBytes = qint64(kMaxBlocksPerFolder) * kBlockSize;
inline constexpr qint64 kMaxCabinetBytes = 0xFFFFFFFFLL;   // cbCabinet and every offset are 32-bit

inline constexpr quint16 kFlagReservePresent = 0x0004;
inline constexpr quint16 kFlagPrevCabinet = 0x0001;
inline constexpr quint16 kFlagNextCabinet = 0x0002;
inline constexpr quint16 kCompressMszip = 1;
inline constexpr quint16 kAttribArchive = 0x20;
inline constexpr quint16 kAttribReadOnly = 0x01;
inline constexpr quint16 kAttribUtf8Name = 0x80;

// The checksum of a CFDATA block: the block's data, then its two size fields, folded in with seed.
quint32 checksum(const unsigned char* data, std::size_t bytes, quint32 seed);
quint32 blockChecksum(const unsigned char* data, quint16 compressedSize, quint16 uncompressedSize);

// Local time to the format's MS-DOS date and time; false outside 1980-01-01 .. 2107-12-31.
bool toDosDateTime(const QDateTime& when, quint16& date, quint16& time);
QDateTime fromDosDateTime(quint16 date, quint16 time);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isStrictUtf8(const QByteArray& bytes);

inline void put16(char* p, quint16 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}
inline void put32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
inline quint16 get16(const char* p)
{
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}
inline quint32 get32(const char* p)
{
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
           (quint32(quint8(p[3])) << 24);
}

} // namespace cabinet

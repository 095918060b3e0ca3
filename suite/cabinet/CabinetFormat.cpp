#include "suite/cabinet/CabinetFormat.h"

#include <QDate>
#include <QTime>

namespace cabinet {

quint32 checksum(const unsigned char* data, std::size_t bytes, quint32 seed)
{
    quint32 sum = seed;
    std::size_t words = bytes / 4;
    for (; words > 0; --words, data += 4)
        sum ^= quint32(data[0]) | (quint32(data[1]) << 8) | (quint32(data[2]) << 16) | (quint32(data[3]) << 24);
    // The tail is taken most significant byte first, as the format's own tools do.
    quint32 tail = 0;
    // The bytes 01 02 03 left at the end give 0x010203, whereas a full word starting with them has
    // 01 lowest.
    switch (bytes & 3) {
    case 3:
        tail |= quint32(*data++) << 16;
        [[fallthrough]];
    case 2:
        tail |= quint32(*data++) << 8;
        [[fallthrough]];
    case 1:
        tail |= quint32(*data);
        break;
    default:
        break;
    }
    return sum ^ tail;
}

quint32 blockChecksum(const unsigned char* data, quint16 compressedSize, quint16 uncompressedSize)
{
    // Laid out as in the block header, low byte first: sizes 0x1234 and 0x8000 fold in as the word
    // 0x80001234.
    unsigned char sizes[4];
    sizes[0] = compressedSize & 0xFF;
    sizes[1] = compressedSize >> 8;
    sizes[2] = uncompressedSize & 0xFF;
    sizes[3] = uncompressedSize >> 8;
    return checksum(sizes, 4, checksum(data, compressedSize, 0));
}

bool toDosDateTime(const QDateTime& when, quint16& date, quint16& time)
{
    const QDateTime local = when.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // The year has seven bits counted from 1980, hence 2107 as the last.
    if (!d.isValid() || d.year() < 1980 || d.year() > 2107) return false;
    // 2024-03-15 gives 44 << 9 | 3 << 5 | 15 = 0x586F.
    date = quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    // Seconds are stored halved to fit five bits: 59 becomes 29 and reads back as 58.
    time = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    return true;
}

QDateTime fromDosDateTime(quint16 date, quint16 time)
{
    const QDate d(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime t((time >> 11) & 0x1F, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    // The bit fields can hold impossible values, such as month 0 or 30 for the seconds (60); these
    // give an invalid QDateTime.
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t, Qt::LocalTime);
}

bool isStrictUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int extra = 0;
        quint32 cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;   // continuation byte in lead position, C0/C1 (always overlong), F5..FF
        }
        // i + extra is the last byte the sequence needs, so the loop below stays inside the array.
        if (i + extra >= n) return false;   // cut short
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // E0 80 AF decodes to 0x2F, a "/" in disguise; two-byte overlongs already fail at the lead
        // byte.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) return false;   // overlong
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        // F4 is a valid lead byte, yet F4 90 80 80 reaches 0x110000.
        if (cp > 0x10FFFF) return false;
        i += extra + 1;
    }
    return true;
}

} // namespace cabinet

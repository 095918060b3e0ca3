// Recognising a project archive: any file is answered without a crash, and it is recognised
// exactly when it is a cabinet with a per-cabinet reserve that holds the archive record with the
// kind of the whole project or of exactly one known section type (the reference check below reads
// the layout independently), with the kind and folder flag read from the record.
#include "archive/ProjectArchive.h"
#include "suite/projects/SectionTypes.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void check(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "archive_info: %s\n", what);
    std::abort();
}

constexpr qsizetype kRecordStart = 40;   // header (36), reserve sizes (4), then the reserve itself

bool reference(const QByteArray& bytes, qint32& kind, quint8& wholeFolder)
{
    if (bytes.size() < kRecordStart + archive::ArchiveRecordSize || !bytes.startsWith("MSCF")) return false;
    if (!(qFromLittleEndian<quint16>(bytes.constData() + 30) & 0x0004)) return false;
    if (qFromLittleEndian<quint16>(bytes.constData() + 36) < archive::ArchiveRecordSize) return false;
    const QByteArray signature = bytes.mid(kRecordStart + archive::SignatureOffset, sizeof(archive::ArchiveSignature));
    if (signature != QByteArray(archive::ArchiveSignature, sizeof(archive::ArchiveSignature))) return false;
    const qint32 recordKind = qFromLittleEndian<qint32>(bytes.constData() + kRecordStart + archive::KindOffset);
    const quint32 type = quint32(recordKind);
    QvSectionType info;
    const bool oneSection = type != 0 && (type & (type - 1)) == 0 && (type & 0x7AF) == type && suite::SectionTypes::byType(type, info);
    if (type != 0x8000 && !oneSection) return false;
    kind = recordKind;
    wholeFolder = quint8(bytes[kRecordStart + archive::WholeFolderOffset]);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir scratch;
    check(scratch.isValid(), "no scratch folder");
    const QString path = scratch.path() + QStringLiteral("/input.dsp");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
              "the input cannot be written");
    }
    qint32 kind = -12345;
    quint8 wholeFolder = 77;
    const bool recognised = archive::ReadArchiveInfo(path, kind, wholeFolder);
    qint32 expectedKind = 0;
    quint8 expectedWhole = 0;
    const bool expected = reference(bytes, expectedKind, expectedWhole);
    check(recognised == expected, "recognised otherwise than the layout says");
    if (recognised) {
        check(kind == expectedKind && wholeFolder == expectedWhole, "kind or folder flag read from the wrong place");
        // The record the packer writes for what was read reads back the same.
        QByteArray resigned = bytes;
        resigned.replace(kRecordStart, archive::ArchiveRecordSize, archive::MakeArchiveRecord(kind, wholeFolder));
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(resigned) == resigned.size(),
              "the input cannot be written");
        file.close();
        qint32 again = 0;
        quint8 againWhole = 0;
        check(archive::ReadArchiveInfo(path, again, againWhole) && again == kind && againWhole == wholeFolder,
              "a record made for the values read does not read back");
    } else {
        check(kind == -12345 && wholeFolder == 77, "an unrecognised file changed the answers");
    }
    return 0;
}

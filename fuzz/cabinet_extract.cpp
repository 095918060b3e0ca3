// Cabinet extraction: the input is extracted into a fresh, empty target folder inside a sentinel
// folder. Afterwards nothing may exist in the sentinel folder beside the target, nothing below it
// may be a symbolic link, a refusal leaves the target empty, and a success leaves exactly the
// listed entries (at least one) as files of their listed sizes, never more than the file's blocks
// can hold. The same input is also extracted into a second, fresh folder (straight to the names,
// on several cores where the blocks allow it) and read back for its digests: a success there gives
// the same files, and the digests are those of the files extracted.
#include "suite/cabinet/CabinetApi.h"
#include "suite/cabinet/CabinetReader.h"
#include "suite/cabinet/Sha256.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
void check(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "cabinet_extract: %s\n", what);
    std::abort();
}

// Relative paths of everything below root; aborts on a symbolic link.
QSet<QString> contents(const fs::path& root, bool filesOnly)
{
    QSet<QString> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        check(!it->is_symlink(ec), "extraction made a symbolic link");
        if (filesOnly && !it->is_regular_file(ec)) continue;
        out.insert(QString::fromStdString(fs::relative(it->path(), root, ec).generic_string()));
    }
    check(!ec, "the extracted tree cannot be walked");
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/fuzz-cabinet-XXXXXX"));
    check(scratch.isValid(), "no scratch folder");
    const fs::path base = scratch.path().toStdString();
    const fs::path sentinel = base / "sentinel";
    const fs::path target = sentinel / "target";
    const fs::path fresh = sentinel / "fresh";
    std::error_code ec;
    fs::remove_all(sentinel, ec);
    fs::create_directories(target, ec);
    fs::create_directories(fresh, ec);
    check(!ec, "no target folder");

    const QString archive = scratch.path() + QStringLiteral("/input.cab");
    {
        QFile file(archive);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input cannot be written");
        check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size), "the input cannot be written");
    }

    CabinetReader lister;
    const bool listed = lister.list(archive);
    CabinetReader reader;
    const bool extracted = reader.extract(archive, QString::fromStdString(target.string()));
    check(listed == extracted || !extracted, "an archive refused by listing was extracted");
    CabinetReader freshReader;
    freshReader.setFreshTarget(true);
    const bool freshExtracted = freshReader.extract(archive, QString::fromStdString(fresh.string()));
    check(!freshExtracted || listed, "an archive refused by listing was extracted into a fresh folder");
    CabinetReader digester;
    std::vector<cabinet::EntryDigest> digests;
    const bool digested = digester.digest(archive, digests);
    check(!digested || listed, "an archive refused by listing was read back");

    // Nothing but the target in the sentinel folder, nothing but the input and the sentinel beside it.
    contents(sentinel, false);   // no link anywhere below the sentinel
    QSet<QString> beside;
    for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) beside.insert(QString::fromStdString(entry.path().filename().string()));
    check(beside == QSet<QString>({QStringLiteral("input.cab"), QStringLiteral("sentinel")}), "something was written beside the sentinel folder");
    QSet<QString> inSentinel;
    for (const fs::directory_entry& entry : fs::directory_iterator(sentinel, ec)) inSentinel.insert(QString::fromStdString(entry.path().filename().string()));
    check(inSentinel == QSet<QString>({QStringLiteral("target"), QStringLiteral("fresh")}), "something was written into the sentinel folder");

    const QSet<QString> files = contents(target, true);
    if (!extracted) {
        check(!reader.errorString().isEmpty(), "a refusal without a reason");
        check(contents(target, false).isEmpty(), "a refused archive left something in the target");
    } else {
        const QStringList names = reader.entryNames();
        check(files == QSet<QString>(names.begin(), names.end()), "the files extracted are not the entries listed");
        check(!names.isEmpty(), "a cabinet without files was taken");
        // Entries never share data: what is written is bounded by the blocks the file holds, each
        // of at least 8 bytes for at most 32 KiB.
        qint64 written = 0;
        for (const QString& name : names) written += QFileInfo(QString::fromStdString((target / name.toStdString()).string())).size();
        check(written == reader.totalBytes(), "the files written are not the sizes listed");
        check(reader.totalBytes() <= qint64(size) * 4096, "more was written than the blocks of the file can hold");
        if (digested) {
            check(digests.size() == size_t(names.size()), "the digests are not one per entry");
            for (size_t i = 0; i < digests.size(); ++i) {
                check(digests[i].name == names[qsizetype(i)], "a digest names another entry");
                const QString file = QString::fromStdString((target / names[qsizetype(i)].toStdString()).string());
                check(cabinet::sha256OfFile(file) == digests[i].sha256, "a digest differs from the file extracted");
            }
        }
    }
    if (freshExtracted) {
        const QSet<QString> freshFiles = contents(fresh, true);
        const QStringList names = freshReader.entryNames();
        check(freshFiles == QSet<QString>(names.begin(), names.end()), "the files of the fresh folder are not the entries listed");
        if (extracted)
            for (const QString& name : names) {
                const std::string rel = name.toStdString();
                check(cabinet::sha256OfFile(QString::fromStdString((fresh / rel).string()))
                          == cabinet::sha256OfFile(QString::fromStdString((target / rel).string())),
                      "the fresh folder holds other bytes than the extraction in place");
            }
    }
    return 0;
}

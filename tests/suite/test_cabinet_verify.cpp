// Verified archives at the cabinet level: the writer's digests of what it read, the reader's
// digests of what it reads back, and every kind of difference between them named by its file.
#include "suite/cabinet/CabinetApi.h"
#include "suite/cabinet/CabinetFormat.h"
#include "suite/cabinet/CabinetReader.h"
#include "suite/cabinet/CabinetWriter.h"
#include "suite/cabinet/Sha256.h"
#include "support/CabinetSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using testsupport::noise;
using testsupport::readAll;
using testsupport::text;
using testsupport::writeAll;

namespace {

// Checks that the SHA-256 digests gathered while packing agree with those computed when the
// cabinet is read back, and that verification names the file at which the two part. Archives are
// written to the fixture's temporary folder, through the writer class, the fciapi calls or byte by
// byte. The digest lists are compared by position, so the order of the entries counts as much as
// their content. For the failures a good archive or its list of digests is altered in one respect
// and passed to the verification call.
class CabinetVerify : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString path(const QString& name) const { return tmp.path() + '/' + name; }
    QTemporaryDir tmp;
};

// Computes the expected digest straight from bytes the test holds, without going through a
// cabinet.
QByteArray sha(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

} // namespace

// The same source is packed four times, with one or four threads and with or without a folder
// limit; none of this may change the digests or their order.
TEST_F(CabinetVerify, DigestsOfWhatWasReadMatchWhatIsReadBack)
{
    // Empty files first, between and last (behind the last block's bytes), a file across many
    // blocks, one that ends exactly at a block's end, several cabinet folders.
    const QString source = path("source");
    // The content adds up to 604,002 bytes, at least 19 blocks of 32 KiB and so far more than the
    // limit of 3 used in half of the runs. The map also serves as the reference, looked up by
    // entry name.
    QMap<QString, QByteArray> files{
        {"0 empty", ""},
        {"Statik/big.bin", text(300000) + noise(200000, 7)},
        {"Statik/block.bin", noise(cabinet::kBlockSize, 3)},
        {"Statik/empty too", ""},
        {"Statik/P1.pos", text(1234)},
        {"Чертежи/лист 1.dwg", noise(70000, 4)},
        {"яя/пусто", ""},
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it) ASSERT_TRUE(writeAll(source + '/' + it.key(), it.value()));
    int n = 0;
    for (int threads : {1, 4}) {
        for (int folderBlocks : {0, 3}) {
            SCOPED_TRACE(QStringLiteral("%1 threads, folder limit %2").arg(threads).arg(folderBlocks).toStdString());
            const QString archive = path(QStringLiteral("a%1.cab").arg(n++));
            CabinetWriter w;
            w.setThreadCount(threads);
            // Zero stands for leaving the writer's own limit alone; the setter is not called with
            // it.
            if (folderBlocks) w.setFolderBlockLimit(folderBlocks);
            ASSERT_TRUE(w.open(archive, 0));
            ASSERT_TRUE(w.addDirectory(source, "", true)) << w.errorString().toStdString();
            ASSERT_TRUE(w.finish()) << w.errorString().toStdString();

            CabinetReader lister;
            ASSERT_TRUE(lister.list(archive));
            // Fatal, since the loop uses one index for both lists and would run past the end of
            // the shorter one.
            ASSERT_EQ(int(w.digests().size()), lister.entryNames().size());
            for (size_t i = 0; i < w.digests().size(); ++i) {
                const cabinet::EntryDigest& d = w.digests()[i];
                // The writer's digests must stand in the order of the archive's entries, whatever
                // order the threads finished in.
                EXPECT_EQ(d.name, lister.entryNames()[qsizetype(i)]);
                EXPECT_EQ(d.size, files.value(d.name).size()) << d.name.toStdString();
                EXPECT_EQ(d.sha256, sha(files.value(d.name))) << d.name.toStdString();
            }
            CabinetReader reader;
            std::vector<cabinet::EntryDigest> back;
            ASSERT_TRUE(reader.digest(archive, back)) << reader.errorString().toStdString();
            ASSERT_EQ(back.size(), w.digests().size());
            for (size_t i = 0; i < back.size(); ++i) {
                EXPECT_EQ(back[i].name, w.digests()[i].name);
                EXPECT_EQ(back[i].size, w.digests()[i].size);
                EXPECT_EQ(back[i].sha256, w.digests()[i].sha256) << back[i].name.toStdString();
            }
            // Filled beforehand, so the test also proves that a successful verification clears the
            // text; an untouched string would fail the check.
            QString why = "unset";
            EXPECT_EQ(fdiapi_VerifyCabinet(archive, w.digests(), &why), 1);
            EXPECT_TRUE(why.isEmpty());
        }
    }
    EXPECT_EQ(cabinet::sha256OfFile(source + "/Statik/P1.pos"), sha(files.value("Statik/P1.pos")));
}

// A change can hit the blocks, the file table or the list of what was packed. The messages are
// compared as well, because a refusal that blames the wrong file would be of little use.
TEST_F(CabinetVerify, EveryDifferenceIsRefusedNamingTheFirstFileThatDiffers)
{
    const QByteArray first = noise(40000, 9);   // incompressible: its blocks hold it as stored bytes
    const QString source = path("source");
    ASSERT_TRUE(writeAll(source + "/a.bin", first));
    ASSERT_TRUE(writeAll(source + "/b.txt", text(1000)));
    ASSERT_TRUE(writeAll(source + "/c.txt", text(500)));
    const QString archive = path("good.cab");
    const FciHandle h = fciapi_Open({}, "", archive, 0, 0, 0, 0);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(fciapi_CompressDirectory(h, source, "", 1, 0), 1);
    ASSERT_EQ(fciapi_Close(h), 1);
    std::vector<cabinet::EntryDigest> packed;
    // The digests are fetched by archive path after the handle is closed. The second call must
    // fail, as the first one hands them over for good.
    ASSERT_TRUE(fciapi_TakeDigests(archive, packed));
    EXPECT_FALSE(fciapi_TakeDigests(archive, packed)) << "given once";
    ASSERT_EQ(packed.size(), 3u);
    const QByteArray good = readAll(archive);

    const qint64 firstBlock = cabinet::get32(good.constData() + cabinet::kHeaderSize);
    // Finds where the content of a.bin lies in the archive, which works only because noise is kept
    // as stored bytes. A result of -1 for not found fails the next check too.
    const qint64 stored = good.indexOf(first.left(64));
    ASSERT_GT(stored, firstBlock) << "a.bin lies in its first block as it is";
    const qint64 fileTable = cabinet::get32(good.constData() + 16);
    // Skips the first entry and its name. sizeof counts the closing zero, so "a.bin" takes 6
    // bytes.
    const qint64 secondEntry = fileTable + cabinet::kFileEntrySize + qint64(sizeof("a.bin"));

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        std::function<void(std::vector<cabinet::EntryDigest>&)> expect;   // what was packed, if changed
        const char* named;
    };
    // The first two cases change the same byte. With the checksum field set to 0 the block is not
    // checked, and only the digest reveals the change; with the checksum kept, the block itself is
    // rejected first. The size of b.txt is the first field of its entry, so 999 there shortens it
    // without moving c.txt. The search for "c.txt" takes 6 bytes to include the closing zero, so
    // that it matches the complete name in the table.
    const Case cases[] = {
        {"a byte of a block changed, its checksum removed",
         [&](QByteArray& b) {
             b[stored + 100] = char(b[stored + 100] ^ 0x20);
             cabinet::put32(b.data() + firstBlock, 0);
         },
         {}, "a.bin reads back with other bytes than were packed"},
        {"a byte of a block changed, its checksum kept",
         [&](QByteArray& b) { b[stored + 100] = char(b[stored + 100] ^ 0x20); }, {}, "a.bin: a block fails its checksum"},
        {"an entry one byte shorter",
         [&](QByteArray& b) { cabinet::put32(b.data() + secondEntry, 999); }, {},
         "b.txt was packed with 1000 bytes and reads back with 999"},
        {"an entry renamed",
         [&](QByteArray& b) { b[b.indexOf(QByteArray("c.txt", 6))] = 'd'; }, {},
         "c.txt was packed, but the archive holds d.txt in its place"},
        {"a file packed that the archive lacks", {},
         [](std::vector<cabinet::EntryDigest>& d) { d.push_back({"d.txt", 5, sha("12345")}); },
         "d.txt was packed, but the archive lacks it"},
        {"an entry that was not packed", {}, [](std::vector<cabinet::EntryDigest>& d) { d.pop_back(); },
         "the archive holds c.txt, which was not packed"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString damaged = path(QStringLiteral("damaged%1.cab").arg(n++));
        QByteArray bytes = good;
        // A case sets only the function it needs. Calling an empty std::function would throw,
        // hence the test before each call.
        if (c.damage) c.damage(bytes);
        ASSERT_TRUE(writeAll(damaged, bytes));
        // A fresh copy for each case, so an entry added or dropped here does not carry over to the
        // next.
        std::vector<cabinet::EntryDigest> expected = packed;
        if (c.expect) c.expect(expected);
        QString why;
        EXPECT_EQ(fdiapi_VerifyCabinet(damaged, expected, &why), 0);
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.named))) << why.toStdString();
    }
    QString why;
    // The untouched archive and list must still verify, which shows that the refusals came from
    // the changes.
    EXPECT_EQ(fdiapi_VerifyCabinet(archive, packed, &why), 1) << why.toStdString();
}

// Covers cabinets that the project's own writer did not make. The 75,000 bytes need three blocks;
// a.txt ends at 70,000 inside the third, where b.bin begins, so the reader has to split a block
// between two digests.
TEST_F(CabinetVerify, CabinetsOfOtherWritersAreReadBackOneBlockAfterTheOther)
{
    // Stored blocks (no compression) go through libmspack, as would MSZIP blocks with history.
    const QList<testsupport::RawEntry> entries{{"a.txt", text(70000)}, {"empty", ""}, {"dir\\b.bin", noise(5000, 2)}};
    const QString archive = path("stored.cab");
    ASSERT_TRUE(writeAll(archive, testsupport::buildCabinet(entries)));
    CabinetReader reader;
    std::vector<cabinet::EntryDigest> back;
    ASSERT_TRUE(reader.digest(archive, back)) << reader.errorString().toStdString();
    ASSERT_EQ(back.size(), 3u);
    // The names come back with forward slashes, although the entry was stored as "dir\b.bin".
    const QStringList names{"a.txt", "empty", "dir/b.bin"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back[size_t(i)].name, names[i]);
        EXPECT_EQ(back[size_t(i)].size, entries[i].content.size());
        EXPECT_EQ(back[size_t(i)].sha256, sha(entries[i].content)) << names[i].toStdString();
    }
}

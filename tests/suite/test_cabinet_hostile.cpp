// Extraction of cabinets that try to write where they must not, or that are damaged: built byte by
// byte here, refused as a whole with nothing written outside the target and nothing changed inside.
#include "suite/cabinet/CabinetApi.h"
#include "suite/cabinet/CabinetFormat.h"
#include "suite/cabinet/CabinetReader.h"
#include "support/CabinetSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::readAll;
using testsupport::writeAll;
using testsupport::buildCabinet;
using testsupport::everything;
using testsupport::RawEntry;

namespace {

// Feeds harmful, false or damaged cabinets to the extraction call and checks that it returns 0 and
// leaves the disk as it was, with a few sound archives as the counterpart that must still unpack.
// A test builds the archive bytes in memory, or packs a folder through the writer's API and then
// alters the result, and saves them in the fixture's temporary folder. After the call it compares
// a listing of names with the expected one, and reads file contents back where a listing could not
// show the change. The loops number their folders so that one case cannot disturb the next.
class HostileCabinetTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running. Without a temporary folder
    // tmp.path() is empty, and path("t") would name "/t" at the root of the file system.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString path(const QString& name) const { return tmp.path() + '/' + name; }
    QTemporaryDir tmp;
};

} // namespace

// The entry names are the only thing wrong in these archives. Several cases need two entries,
// because the names are acceptable one by one and clash only together: "both" cannot be a file and
// also the folder that holds x.txt.
TEST_F(HostileCabinetTest, BadNamesRefuseTheWholeArchive)
{
    const QByteArray longName = "a\\" + QByteArray(254, 'n');   // 256 bytes
    struct Case {
        const char* what;
        QList<RawEntry> entries;
    };
    // The overlong cases spell a plain character in more UTF-8 bytes than it needs, which a lax
    // decoder would accept. C0 AF carries the bits of 2F, a slash, as does E0 80 AF; C1 9C gives
    // 5C, the backslash, and C0 80 gives zero. ED A0 80 is the surrogate D800, which UTF-8 does
    // not allow. Some literals are split before "evil" because the compiler would otherwise read
    // the "e" as another hex digit of the escape.
    const Case cases[] = {
        {"empty name", {{"", "x"}}},
        {"absolute with /", {{"/tmp/evil.txt", "x"}}},
        {"absolute with \\", {{"\\evil.txt", "x"}}},
        {"drive letter", {{"C:evil.txt", "x"}}},
        {"drive letter and \\", {{"c:\\evil.txt", "x"}}},
        {"parent with \\", {{"..\\evil.txt", "x"}}},
        {"parent deeper", {{"sub\\..\\..\\evil.txt", "x"}}},
        {"parent with /", {{"sub/../../evil.txt", "x"}}},
        {"bare parent", {{"..", "x"}}},
        {"current folder", {{".\\x.txt", "x"}}},
        {"empty component", {{"sub\\\\x.txt", "x"}}},
        {"trailing separator", {{"sub\\", "x"}}},
        {"longer than the format allows", {{longName, "x"}}},
        {"overlong / read in the code page", {{"..\xC0\xAF..\xC0\xAF" "evil.txt", "x"}}},
        {"overlong / marked UTF-8", {{"..\xC0\xAF" "evil.txt", "x", cabinet::kAttribUtf8Name}}},
        {"overlong / in three bytes", {{"..\xE0\x80\xAF" "evil.txt", "x"}}},
        {"overlong NUL", {{"evil\xC0\x80.txt", "x"}}},
        {"overlong \\", {{"..\xC1\x9C" "evil.txt", "x"}}},
        {"invalid UTF-8 marked UTF-8", {{"\xFF\xFEname", "x", cabinet::kAttribUtf8Name}}},
        {"surrogate marked UTF-8", {{"\xED\xA0\x80name", "x", cabinet::kAttribUtf8Name}}},
        {"same name twice", {{"twice.txt", "1"}, {"twice.txt", "2"}}},
        {"same after the separators are unified", {{"sub\\x.txt", "1"}, {"sub/x.txt", "2"}}},
        {"a file that is also a folder", {{"both", "1"}, {"both\\x.txt", "2"}}},
        // 200 bytes in the code page are 400 in the file system's UTF-8: more than a name may hold.
        {"a name too long once read in the code page", {{"sub\\" + QByteArray(200, '\xCF'), "x"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString outer = path(QStringLiteral("case%1").arg(n++));
        // The target sits one level below the folder that is listed afterwards. A parent name that
        // got through, such as "..\evil.txt", would land in outer and show up in the listing.
        const QString target = outer + "/target";
        // The folder "sub" exists beforehand, so that a path like "sub/../../evil.txt" could
        // really be resolved by the system: up from sub to target, then to outer.
        ASSERT_TRUE(QDir().mkpath(target + "/sub"));
        const QString archive = outer + "/hostile.cab";
        // A good entry first: refusing must come before anything at all is written.
        ASSERT_TRUE(writeAll(archive, buildCabinet(QList<RawEntry>{{"good.txt", "good"}} + c.entries)));
        QString error;
        CabinetExtractOptions options;
        options.error = &error;
        EXPECT_EQ(fdiapi_DecompressCabinet(archive, target, options), 0);
        // The text is checked besides the result, since a return of 0 alone would also fit an
        // unrelated failure, such as an archive that could not be opened.
        EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
        // The list must match exactly. A "good.txt" in the target would mean that the first entry
        // was written before the bad name was noticed.
        EXPECT_EQ(everything(outer), QStringList({"hostile.cab", "target", "target/sub"}));
    }
}

// The counterpart of the refused names: a check that is made too strict fails here. Dots are
// harmful only when they make up a whole component, so "..hidden..txt" must pass.
TEST_F(HostileCabinetTest, NamesThatAreFine)
{
    struct Case {
        const char* what;
        RawEntry entry;
        QString expected;
    };
    // The code page bytes are Windows-1251, where CF is "П" and FF is "я". The unmarked UTF-8 name
    // shows that valid UTF-8 is recognised without the attribute. The last case is the longest
    // name accepted, 2 + 253 = 255 bytes; the test above refuses 256.
    const Case cases[] = {
        {"nested with \\", {"a\\b\\c.txt", "1"}, "a/b/c.txt"},
        {"nested with /", {"a/b.txt", "1"}, "a/b.txt"},
        {"Windows code page", {"\xCF\xEE\xE7\xE8\xF6\xE8\xFF.txt", "1"}, "Позиция.txt"},
        {"UTF-8 marked", {QStringLiteral("Позиция.txt").toUtf8(), "1", cabinet::kAttribUtf8Name}, "Позиция.txt"},
        {"UTF-8 unmarked", {QStringLiteral("Разрез.dwg").toUtf8(), "1"}, "Разрез.dwg"},
        {"dots inside a name", {"..hidden..txt", "1"}, "..hidden..txt"},
        {"255 bytes", {"a\\" + QByteArray(253, 'n'), "1"}, "a/" + QString(253, 'n')},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = path(QStringLiteral("ok%1").arg(n));
        ASSERT_TRUE(QDir().mkpath(target));
        // The counter moves on here and not at the target's name, so a target and its archive
        // carry the same number.
        const QString archive = path(QStringLiteral("ok%1.cab").arg(n++));
        ASSERT_TRUE(writeAll(archive, buildCabinet({c.entry})));
        // Fatal, because the file read on the next line exists only if the extraction succeeded.
        ASSERT_EQ(fdiapi_DecompressCabinet(archive, target), 1);
        EXPECT_EQ(readAll(target + '/' + c.expected), c.entry.content);
    }
}

// The names in these archives are harmless; the danger lies in what the target already holds. An
// entry must neither pass through a link nor replace a link, a folder or a file standing where a
// folder is needed.
TEST_F(HostileCabinetTest, SymbolicLinkOrFolderAlreadyInTheTarget)
{
    struct Case {
        const char* what;
        QByteArray entry;
    };
    const Case cases[] = {
        {"folder through a link", "linked\\x.txt"},
        {"file over a link", "file-link.txt"},
        {"file over a folder", "folder"},
        {"folder where a file is", "plain.txt\\x.txt"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString outer = path(QStringLiteral("case%1").arg(n++));
        const QString outside = outer + "/outside";
        const QString target = outer + "/target";
        // No folder has been made for this case yet, so writeAll has to create the missing
        // parents, here outer and outside.
        ASSERT_TRUE(writeAll(outside + "/victim.txt", "victim"));
        ASSERT_TRUE(writeAll(target + "/plain.txt", "plain"));
        ASSERT_TRUE(QDir().mkpath(target + "/folder"));
        // This link makes "linked\x.txt" lead to outside/x.txt, although the name itself stays
        // within the target.
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(target + "/linked").constData()), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(outside + "/victim.txt").constData(),
                            QFile::encodeName(target + "/file-link.txt").constData()), 0);
        // Taken after the links and files are in place and before the extraction. The archive is
        // saved next to outer and not in it, so it does not disturb the comparison.
        const QStringList before = everything(outer);
        const QString archive = path(QStringLiteral("links%1.cab").arg(n));
        ASSERT_TRUE(writeAll(archive, buildCabinet({{"good.txt", "good"}, {c.entry, "evil"}})));
        EXPECT_EQ(fdiapi_DecompressCabinet(archive, target), 0);
        EXPECT_EQ(everything(outer), before);
        // Writing through file-link.txt would change the bytes of victim.txt but no name, so the
        // listing could not reveal it.
        EXPECT_EQ(readAll(outside + "/victim.txt"), "victim");
        EXPECT_EQ(readAll(target + "/plain.txt"), "plain");
    }
}

// Here the names and the target are fine and the failure comes from the data or from the caller.
// An old big.bin stands in the target, so a half-finished extraction would show as an overwritten
// file as well as an added one.
TEST_F(HostileCabinetTest, DamagedOrAbortedExtractionLeavesTheTargetAsItWas)
{
    // Our own archive: a.txt, big.bin (many blocks), sub/c.txt.
    const QString source = path("source");
    QByteArray big;
    // The numbers do not repeat within the loop, as 100003 is prime and fewer steps than that are
    // needed. At 32 KiB a block, 400,000 bytes take at least 13 blocks.
    for (int i = 0; big.size() < 400000; ++i) big += QByteArray::number(i * 7919 % 100003) + ' ';
    ASSERT_TRUE(writeAll(source + "/a.txt", "new a"));
    ASSERT_TRUE(writeAll(source + "/big.bin", big));
    ASSERT_TRUE(writeAll(source + "/sub/c.txt", "new c"));
    const QString good = path("good.cab");
    const FciHandle h = fciapi_Open({}, "", good, 0, 0, 0, 0);
    ASSERT_EQ(fciapi_CompressDirectory(h, source, "", 1, 0), 1);
    ASSERT_EQ(fciapi_Close(h), 1);
    const QByteArray bytes = readAll(good);

    using namespace cabinet;
    // The first folder entry follows the header directly and begins with the offset of its first
    // data block.
    const quint32 firstBlock = get32(bytes.constData() + kHeaderSize);
    // A block's header holds the size of its packed bytes at offset 4. Adding the header and that
    // many bytes to the start of a block gives the start of the next.
    const quint32 secondBlock = firstBlock + kDataHeaderSize + get16(bytes.constData() + firstBlock + 4);
    const quint16 secondSize = get16(bytes.constData() + secondBlock + 4);
    // The block count stands at offset 4 of the folder entry. The damage below is aimed at the
    // second block, so there must be one, with more data after it.
    ASSERT_GT(get16(bytes.constData() + kHeaderSize + 4), 2) << "big.bin needs several blocks";

    struct Case {
        const char* what;
        QByteArray archive;
        bool abort;
    };
    QByteArray flipped = bytes;
    // The position is halfway through the packed bytes of the second block, past its header, so
    // the sizes stay true and only the content is wrong. XOR with a value other than zero is
    // certain to change the byte.
    flipped[secondBlock + kDataHeaderSize + secondSize / 2] = char(flipped[secondBlock + kDataHeaderSize + secondSize / 2] ^ 0x55);
    const Case cases[] = {
        {"a corrupt block in the middle of big.bin", flipped, false},
        {"cut short in the middle", bytes.left(secondBlock + 100), false},
        {"aborted", bytes, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = path(QStringLiteral("target%1").arg(n));
        ASSERT_TRUE(writeAll(target + "/big.bin", "old big"));
        ASSERT_TRUE(writeAll(target + "/keep.txt", "keep"));
        const QStringList before = everything(target);
        const QString archive = path(QStringLiteral("damaged%1.cab").arg(n++));
        ASSERT_TRUE(writeAll(archive, c.archive));
        // The flag starts out false, so the extraction is allowed to begin. In the aborted case
        // the progress callback raises it, which places the abort inside the running call without
        // a second thread or any timing.
        std::atomic<bool> stop{false};
        CabinetExtractOptions options;
        options.abort = &stop;
        if (c.abort) options.notify = [&](qint64) { stop.store(true); };
        EXPECT_EQ(fdiapi_DecompressCabinet(archive, target, options), 0);
        EXPECT_EQ(everything(target), before);
        // The names would be the same if big.bin had been replaced, so its old content is checked
        // separately.
        EXPECT_EQ(readAll(target + "/big.bin"), "old big");
    }

    // The undamaged archive replaces the old file.
    const QString target = path("target-good");
    // The same starting point as in the failed cases, which shows that the old file survived there
    // because of the failure and not because existing files are kept. The exact listing below also
    // rules out leftover temporary files.
    ASSERT_TRUE(writeAll(target + "/big.bin", "old big"));
    ASSERT_EQ(fdiapi_DecompressCabinet(good, target), 1);
    EXPECT_EQ(readAll(target + "/big.bin"), big);
    EXPECT_EQ(everything(target), QStringList({"a.txt", "big.bin", "sub", "sub/c.txt"}));
}

// Each case alters one field of a sound cabinet, so the tables contradict each other, the blocks
// or the size of the file. Both the listing and the extraction must refuse it.
TEST_F(HostileCabinetTest, TablesThatDoNotMatchTheFileAreRefused)
{
    // A sound cabinet: one folder of three stored blocks holding three files one after the other.
    using namespace cabinet;
    // Together 70,001 bytes, cut into blocks of 32,768, 32,768 and 4,465. The files start at 0,
    // 40,000 and 70,000 in the unpacked folder.
    const QList<RawEntry> entries{{"a.txt", QByteArray(40000, 'a')}, {"b.txt", QByteArray(30000, 'b')}, {"c.txt", "c"}};
    const QByteArray sound = buildCabinet(entries);
    constexpr int folderAt = kHeaderSize;
    constexpr int filesAt = kHeaderSize + kFolderEntrySize;
    const int fileB = filesAt + kFileEntrySize + 6;   // "a.txt" and its zero byte
    const int fileC = fileB + kFileEntrySize + 6;
    const int firstBlock = int(get32(sound.constData() + folderAt));
    // Works on a fresh copy each time, so the changes do not add up from case to case.
    auto with = [&](auto change) {
        QByteArray bytes = sound;
        change(bytes.data());
        return bytes;
    };
    struct Case {
        const char* what;
        QByteArray archive;
        const char* reason;
    };
    // Header fields used: total size at 8, folder count at 26, file count at 28. In a file entry
    // the size is at 0, the offset in the folder at 4 and the folder index at 8. With size 10,
    // c.txt would run from 70,000 to 70,010 of 70,001 bytes. With offset 100, b.txt would cover
    // 100 to 30,100, inside a.txt. Index 3 is reported as folder 4 because the message counts from
    // one.
    const Case cases[] = {
        {"no file declared", with([](char* p) { put16(p + 28, 0); }), "holds no file"},
        {"fewer files declared", with([](char* p) { put16(p + 28, 2); }), "belong to nothing declared"},
        {"more files declared", with([](char* p) { put16(p + 28, 4); }), ""},
        {"no folder declared", with([](char* p) { put16(p + 26, 0); }), "no folder"},
        {"more folders declared", with([](char* p) { put16(p + 26, 2); }), ""},
        {"fewer blocks declared", with([&](char* p) { put16(p + folderAt + 4, 2); }), "declares"},
        {"more blocks declared", with([&](char* p) { put16(p + folderAt + 4, 4); }), "declares 4 blocks but holds 3"},
        {"longer than the file", with([&](char* p) { put32(p + 8, quint32(sound.size() + 100)); }), "declares"},
        {"shorter than its blocks", with([&](char* p) { put32(p + 8, quint32(sound.size() - 1)); }), ""},
        {"data inside the tables", with([&](char* p) { put32(p + folderAt, quint32(firstBlock - 4)); }), "overlaps"},
        {"a file past its folder's data", with([&](char* p) { put32(p + fileC, 10); }), "reaches past"},
        {"two files on the same bytes", with([&](char* p) { put32(p + fileB + 4, 100); }), "share the bytes"},
        {"a file in a folder that is not there", with([&](char* p) { put16(p + fileC + 8, 3); }), "folder 4 of 1"},
        {"a block that unpacks to more than 32 KiB",
         with([&](char* p) { put16(p + firstBlock + 6, quint16(kBlockSize + 1)); }), "more than"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString outer = path(QStringLiteral("lie%1").arg(n++));
        const QString target = outer + "/target";
        ASSERT_TRUE(QDir().mkpath(target));
        ASSERT_TRUE(writeAll(outer + "/lie.cab", c.archive));
        CabinetReader reader;
        // list() must find the contradiction without unpacking to a target, and its message names
        // the exact reason. The extraction call below is only held to the word "damaged".
        EXPECT_FALSE(reader.list(outer + "/lie.cab"));
        EXPECT_TRUE(reader.errorString().contains(QLatin1String(c.reason))) << reader.errorString().toStdString();
        QString error;
        CabinetExtractOptions options;
        options.error = &error;
        EXPECT_EQ(fdiapi_DecompressCabinet(outer + "/lie.cab", target, options), 0);
        EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
        EXPECT_EQ(everything(outer), QStringList({"lie.cab", "target"}));
    }
    // The unaltered bytes must unpack, which ties the refusals above to the changed fields and not
    // to the way the cabinet was built.
    const QString target = path("sound");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(writeAll(path("sound.cab"), sound));
    ASSERT_EQ(fdiapi_DecompressCabinet(path("sound.cab"), target), 1);
    EXPECT_EQ(everything(target), QStringList({"a.txt", "b.txt", "c.txt"}));
}

TEST_F(HostileCabinetTest, EntriesOverTheSameDataCannotMultiplyIt)
{
    // 2,000 entries over the one block of a small cabinet would write 2,000 times its content.
    const QByteArray block(30000, 'z');
    QList<RawEntry> entries{{"0.bin", block}};
    QByteArray bytes = buildCabinet(entries);
    using namespace cabinet;
    // Rebuilt by hand: the same file entry, each under a name of its own, all at offset 0.
    QByteArray files;
    for (int i = 0; i < 2000; ++i) {
        // Zeroed first, so the offset at 4 and the folder index at 8 stay 0 and the entries all
        // claim the same 30,000 bytes. Unpacked, that would be 60,000,000 bytes.
        char f[kFileEntrySize] = {};
        put32(f, quint32(block.size()));
        put16(f + 10, (45 << 9) | (6 << 5) | 15);
        put16(f + 14, kAttribArchive);
        // The length is given because the entry contains zero bytes, at which a plain string would
        // end. The final zero closes the name in the table.
        files += QByteArray(f, kFileEntrySize) + QByteArray::number(i) + ".bin" + '\0';
    }
    const int filesAt = kHeaderSize + kFolderEntrySize;
    // The old table is one entry plus "0.bin" and its zero byte, 6 bytes; what follows it is the
    // data block, taken over unchanged.
    const int oldFiles = kFileEntrySize + 6;
    const QByteArray data = bytes.mid(filesAt + oldFiles);
    QByteArray head = bytes.left(filesAt);
    // File count, data offset and total size are all brought in line with the longer table. If one
    // were left stale, the archive could be refused for that instead of for the shared bytes.
    put16(head.data() + 28, 2000);
    put32(head.data() + kHeaderSize, quint32(filesAt + files.size()));
    put32(head.data() + 8, quint32(filesAt + files.size() + data.size()));
    const QByteArray bomb = head + files + data;
    ASSERT_TRUE(writeAll(path("bomb.cab"), bomb));
    CabinetReader reader;
    EXPECT_FALSE(reader.list(path("bomb.cab")));
    EXPECT_TRUE(reader.errorString().contains("share the bytes")) << reader.errorString().toStdString();
    ASSERT_TRUE(QDir().mkpath(path("t")));
    EXPECT_EQ(fdiapi_DecompressCabinet(path("bomb.cab"), path("t")), 0);
    EXPECT_EQ(everything(path("t")), QStringList());
}

TEST_F(HostileCabinetTest, NoCabinetOrNoTarget)
{
    ASSERT_TRUE(writeAll(path("zero.cab"), QByteArray(100, '\0')));
    ASSERT_TRUE(QDir().mkpath(path("t")));
    EXPECT_EQ(fdiapi_DecompressCabinet(path("zero.cab"), path("t")), 0);
    EXPECT_EQ(fdiapi_DecompressCabinet(path("missing.cab"), path("t")), 0);
    // A sound cabinet, so the missing target is the only reason to refuse. The target must not be
    // created on the way either.
    ASSERT_TRUE(writeAll(path("ok.cab"), buildCabinet({{"x.txt", "x"}})));
    EXPECT_EQ(fdiapi_DecompressCabinet(path("ok.cab"), path("no-such-folder")), 0);
    EXPECT_FALSE(QFileInfo::exists(path("no-such-folder")));
    EXPECT_EQ(everything(path("t")), QStringList());
    // A pipe in place of the archive is refused at once, never waited on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.cab")).constData(), 0600), 0);
    CabinetReader reader;
    EXPECT_FALSE(reader.list(path("pipe.cab")));
    EXPECT_TRUE(reader.errorString().contains("not a regular file")) << reader.errorString().toStdString();
    EXPECT_EQ(fdiapi_DecompressCabinet(path("pipe.cab"), path("t")), 0);
}

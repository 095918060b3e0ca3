// Cabinet library: our archives read back by our reader and by cabextract, the reserved area and
// its signature, the format's limits, links while packing, files that change under the packer and
// an abort from another thread.
#include "suite/cabinet/CabinetApi.h"
#include "suite/cabinet/CabinetFormat.h"
#include "suite/cabinet/CabinetReader.h"
#include "suite/cabinet/CabinetWriter.h"
#include "base/Diagnostics.h"
#include "support/CabinetSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

using testsupport::readAll;
using testsupport::writeAll;
using testsupport::cabextract;
using testsupport::noise;
using testsupport::text;
using testsupport::treeOf;
using testsupport::ToolRun;

namespace {

// Packs generated trees into cabinets in a temporary folder, unpacks them and compares names and
// contents with the source. Packing goes either through the handle calls (open, add, close, as in
// packFolder) or through CabinetWriter where a test needs block limits, thread counts or the error
// text. A failed add is remembered until the close, which then reports failure and leaves no
// archive, so the tests check both steps. packFolder closes its handle even after a failed add and
// returns nonzero only if both calls succeeded.
int packFolder(const QString& folder, const QString& archive, const QString& prefix = QString(), quint16 reserve = 6170)
{
    const FciHandle h = fciapi_Open({}, "", archive, 0, reserve, 0, 0);
    if (!h) return 0;
    const int packed = fciapi_CompressDirectory(h, folder, prefix, 1, 0);
    const int closed = fciapi_Close(h);
    return packed && closed;
}

// Gives a test its own temporary folder, removed together with the fixture. path() only joins a
// name to it, while dir() also creates the folder.
class CabinetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString path(const QString& name) const { return tmp.path() + '/' + name; }
    QString dir(const QString& name) const
    {
        // mkpath also creates missing parents, so a nested name such as "empty/sub/deeper" works
        // in one call.
        QDir().mkpath(path(name));
        return path(name);
    }
    // A project-like tree: empty files, a file of many blocks, many small files, nesting, Cyrillic.
    void makeSampleTree(const QString& root)
    {
        writeAll(root + "/qv_proj.ini", "[Projekt]\nName=Мост\n");
        writeAll(root + "/empty.dat", "");
        writeAll(root + "/Statik/projekt.ini", text(5000));
        // 300000 + 200000 + 123457 = 623457 bytes, which at 32768 bytes a block fills 19 blocks
        // and starts a 20th. The noise in the middle hardly compresses, unlike the text around it.
        writeAll(root + "/Statik/big.bin", text(300000) + noise(200000, 7) + text(123457));
        writeAll(root + "/Statik/empty too", "");
        // Sizes run from 100 bytes for P000 to 100 + 299 * 37 = 11163 for P299, so many files
        // share a block and others cross a block border.
        for (int i = 0; i < 300; ++i)
            writeAll(root + QStringLiteral("/Statik/Positions/P%1.pos").arg(i, 3, 10, QChar('0')), text(100 + i * 37));
        writeAll(root + "/Чертежи/Разрез А-А/лист 1.dwg", noise(70000, 3));
        writeAll(root + "/a/b/c/d/e/deep.txt", "deep");
    }
    QTemporaryDir tmp;
};

} // namespace

// Runs the same tree through two layouts, and each archive through two independent readers. An
// error that our writer and reader share would still show up in cabextract.
TEST_F(CabinetTest, RoundTripThroughOurReaderAndCabextract)
{
    const QString source = dir("source");
    makeSampleTree(source);
    struct Case {
        const char* what;
        int folderBlocks;   // 0: through the library calls with the format's own bound
    };
    int n = 0;
    for (const Case& c : {Case{"one cabinet folder", 0}, Case{"several cabinet folders", 3}}) {
        SCOPED_TRACE(c.what);
        const QString archive = path(QStringLiteral("out%1.dsp").arg(n));
        if (c.folderBlocks == 0) {
            ASSERT_TRUE(packFolder(source, archive));
        } else {
            CabinetWriter w;
            // big.bin alone is longer than three blocks, so the writer must also cope with a file
            // that exceeds the limit by itself.
            w.setFolderBlockLimit(c.folderBlocks);
            ASSERT_TRUE(w.open(archive, 6170));
            ASSERT_TRUE(w.addDirectory(source, "", true)) << w.errorString().toStdString();
            ASSERT_TRUE(w.finish()) << w.errorString().toStdString();
        }
        const QByteArray bytes = readAll(archive);
        // Offset 26 of the cabinet header holds the number of cabinet folders. More than one is
        // expected exactly when the small block limit was set.
        EXPECT_EQ(cabinet::get16(bytes.constData() + 26) > 1, c.folderBlocks != 0);

        CabinetReader lister;
        ASSERT_TRUE(lister.list(archive)) << lister.errorString().toStdString();
        // Our reader gives names with "/", whatever separator the archive itself uses.
        EXPECT_TRUE(lister.entryNames().contains("Чертежи/Разрез А-А/лист 1.dwg"));
        // Inside the cabinet the folders are separated by "\" as the format's own tools write them.
        EXPECT_TRUE(bytes.contains(QStringLiteral("Statik\\Positions\\P000.pos").toUtf8()));

        const QString ours = dir(QStringLiteral("ours%1").arg(n));
        ASSERT_EQ(fdiapi_DecompressCabinet(archive, ours), 1);
        EXPECT_EQ(treeOf(ours), treeOf(source));
        // The format stores times in steps of two seconds, so both sides are halved before
        // comparing: a file from second 13 comes back as second 12, and both give 6.
        EXPECT_EQ(QFileInfo(ours + "/Statik/big.bin").lastModified().toSecsSinceEpoch() / 2,
                  QFileInfo(source + "/Statik/big.bin").lastModified().toSecsSinceEpoch() / 2);

        const ToolRun test = cabextract({"-t", archive});
        EXPECT_EQ(test.exitCode, 0) << test.output.toStdString();
        // cabextract can warn and still exit with 0, so the text is checked as well.
        EXPECT_FALSE(test.output.contains("warning", Qt::CaseInsensitive)) << test.output.toStdString();
        // The number goes up only here, after the last use in this round, so out, ours and theirs
        // of one case carry the same number.
        const QString theirs = dir(QStringLiteral("theirs%1").arg(n++));
        const ToolRun extract = cabextract({"-q", "-d", theirs, archive});
        EXPECT_EQ(extract.exitCode, 0) << extract.output.toStdString();
        // With -q a good run prints nothing, so any output would be a complaint.
        EXPECT_TRUE(extract.output.isEmpty()) << extract.output.toStdString();
        EXPECT_EQ(treeOf(theirs), treeOf(source));
    }
}

// Whatever order the threads finish in, the blocks must land in the file in the same order and
// with the same bytes.
TEST_F(CabinetTest, ContentDoesNotDependOnTheNumberOfThreads)
{
    const QString source = dir("source");
    makeSampleTree(source);
    QByteArray first;
    for (int threads : {1, 3, 16}) {
        CabinetWriter w;
        w.setThreadCount(threads);
        const QString archive = path(QStringLiteral("t%1.cab").arg(threads));
        ASSERT_TRUE(w.open(archive, 0));
        ASSERT_TRUE(w.addDirectory(source, "", true)) << w.errorString().toStdString();
        ASSERT_TRUE(w.finish()) << w.errorString().toStdString();
        const QByteArray bytes = readAll(archive);
        // The archive of the single-threaded run becomes the reference for the runs with 3 and 16
        // threads.
        if (first.isEmpty()) first = bytes;
        EXPECT_EQ(bytes, first) << threads << " threads";
    }
}

TEST_F(CabinetTest, SmallAndEmptyArchives)
{
    struct Case {
        const char* what;
        QMap<QString, QByteArray> files;
    };
    // The last two cases sit on both sides of the block border: a full block must not be followed
    // by an empty one that upsets a reader, and one byte more must open a second block.
    const Case cases[] = {
        {"only empty files", {{"a.txt", ""}, {"sub/b.txt", ""}}},
        {"one byte", {{"x", "1"}}},
        {"exactly one block", {{"x", text(cabinet::kBlockSize)}}},
        {"one block and one byte", {{"x", text(cabinet::kBlockSize + 1)}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = dir(QStringLiteral("s%1").arg(n));
        for (auto it = c.files.begin(); it != c.files.end(); ++it) writeAll(source + '/' + it.key(), it.value());
        const QString archive = path(QStringLiteral("a%1.dsp").arg(n));
        ASSERT_TRUE(packFolder(source, archive));
        const QString ours = dir(QStringLiteral("o%1").arg(n));
        ASSERT_EQ(fdiapi_DecompressCabinet(archive, ours), 1);
        // The comparison covers names as well as contents, so an empty file that was dropped would
        // be noticed.
        EXPECT_EQ(treeOf(ours), c.files);
        const QString theirs = dir(QStringLiteral("c%1").arg(n));
        const ToolRun r = cabextract({"-q", "-d", theirs, archive});
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_EQ(treeOf(theirs), c.files);
        ++n;
    }

    // A folder without files (only sub-folders, which the format cannot hold) gives no archive:
    // no reader takes a cabinet without files, and a restore of it would restore nothing.
    const QString empty = dir("empty/sub/deeper");
    const FciHandle h = fciapi_Open({}, "", path("empty.dsp"), 0, 6170, 0, 0);
    ASSERT_NE(h, 0u);
    // Adding a tree without files is no error in itself; the refusal comes from the close, when it
    // is known that nothing was added.
    EXPECT_EQ(fciapi_CompressDirectory(h, path("empty"), "", 1, 0), 1);
    EXPECT_EQ(fciapi_Close(h), 0);
    EXPECT_FALSE(QFileInfo::exists(path("empty.dsp")));
    // The work files start with a dot, so without QDir::Hidden the listing would miss them and the
    // check would prove nothing.
    EXPECT_EQ(QDir(tmp.path()).entryList({".cabspool-*", "empty.dsp.*"}, QDir::Files | QDir::Hidden), QStringList());
    // Nor does the reader take one made by hand.
    ASSERT_TRUE(writeAll(path("hand.cab"), testsupport::buildCabinet({})));
    CabinetReader reader;
    EXPECT_FALSE(reader.list(path("hand.cab")));
    EXPECT_TRUE(reader.errorString().contains("holds no file")) << reader.errorString().toStdString();
    EXPECT_EQ(fdiapi_DecompressCabinet(path("hand.cab"), dir("hand")), 0);
    EXPECT_NE(cabextract({"-t", path("hand.cab")}).exitCode, 0);
}

// Needs the gcab program on PATH: if it cannot be started, waitForFinished returns false and the
// test fails instead of being skipped.
TEST_F(CabinetTest, CabinetsOfAnotherWriterAreRead)
{
    // gcab lays out its cabinets on its own: the reader's checks of the layout take them.
    const QString source = dir("gcab-source");
    // 70000 bytes need three blocks of 32768, so the file crosses block borders in the stored and
    // in the compressed cabinet.
    writeAll(source + "/a.txt", text(70000));
    writeAll(source + "/b.bin", noise(5000, 3));
    writeAll(source + "/c.txt", "c");
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "MSZIP" : "stored");
        const QString archive = path(compress ? "gcab-mszip.cab" : "gcab-stored.cab");
        QProcess gcab;
        // The files are named relative to the source folder, so the entries carry no path and the
        // unpacked tree can be compared directly.
        gcab.setWorkingDirectory(source);
        QStringList args{"-c"};
        if (compress) args << "-z";
        gcab.start("gcab", args << archive << "a.txt" << "b.bin" << "c.txt");
        ASSERT_TRUE(gcab.waitForFinished(60000));
        ASSERT_EQ(gcab.exitCode(), 0) << gcab.readAllStandardError().toStdString();
        const QString out = dir(compress ? "gcab-out-mszip" : "gcab-out-stored");
        ASSERT_EQ(fdiapi_DecompressCabinet(archive, out), 1);
        EXPECT_EQ(treeOf(out), treeOf(source));
    }
}

// The reserved area is filled after packing. Signing may therefore overwrite only that area and
// must not move or change a byte elsewhere.
TEST_F(CabinetTest, ReservedAreaAndSignature)
{
    const QString source = dir("source");
    writeAll(source + "/a.txt", text(1000));
    const QString archive = path("signed.dsp");
    ASSERT_TRUE(packFolder(source, archive));

    QByteArray bytes = readAll(archive);
    // The area starts at offset 40: 36 bytes of fixed header, then 4 bytes that give the reserve
    // sizes.
    ASSERT_GT(bytes.size(), 40 + 6170);
    // The flags are at offset 30 and the size of the header's area at offset 36. Until the archive
    // is signed, the area holds zeros.
    EXPECT_EQ(cabinet::get16(bytes.constData() + 30) & cabinet::kFlagReservePresent, cabinet::kFlagReservePresent);
    EXPECT_EQ(cabinet::get16(bytes.constData() + 36), 6170);
    EXPECT_EQ(bytes.mid(40, 6170), QByteArray(6170, '\0'));

    QByteArray record(6170, '\0');
    // The text has 19 characters, and the 20th byte copied is its terminating zero. It fills 6144
    // to 6163, the next byte is 6164, the 32-bit value takes 6165 to 6168, and 6169 is the last
    // byte of the record.
    std::memcpy(record.data() + 6144, "qv Dossier archieve", 20);
    record[6164] = 1;
    cabinet::put32(record.data() + 6165, 0x8000);
    record[6169] = 1;
    ASSERT_EQ(fciapi_SignTheCabinet(archive, record.constData(), record.size()), 1);
    const QByteArray signedBytes = readAll(archive);
    EXPECT_EQ(signedBytes.mid(40, 6170), record);
    // Size, the 40 bytes before the area and everything behind it must equal the unsigned archive.
    EXPECT_EQ(signedBytes.size(), bytes.size());
    EXPECT_EQ(signedBytes.left(40), bytes.left(40));
    EXPECT_EQ(signedBytes.mid(40 + 6170), bytes.mid(40 + 6170));

    // The signed archive still reads everywhere.
    EXPECT_EQ(cabextract({"-t", archive}).exitCode, 0);
    EXPECT_EQ(fdiapi_DecompressCabinet(archive, dir("out")), 1);

    // A record larger than the area, an archive without an area, and no cabinet are refused unchanged.
    EXPECT_EQ(fciapi_SignTheCabinet(archive, QByteArray(6171, 'x').constData(), 6171), 0);
    const QString plain = path("plain.cab");
    ASSERT_TRUE(packFolder(source, plain, QString(), 0));
    const QByteArray plainBytes = readAll(plain);
    EXPECT_EQ(fciapi_SignTheCabinet(plain, record.constData(), record.size()), 0);
    EXPECT_EQ(readAll(plain), plainBytes);
    // 7000 bytes are more than the 40 + 6170 a record needs, so the file is refused for its
    // content and not for being too short.
    writeAll(path("not.dsp"), QByteArray(7000, 'M'));
    EXPECT_EQ(fciapi_SignTheCabinet(path("not.dsp"), record.constData(), record.size()), 0);
}

// The prefix is put before the names of a folder's entries, while a single file goes in under its
// bare name.
TEST_F(CabinetTest, PrefixAndSingleFiles)
{
    const QString section = dir("Statik");
    writeAll(section + "/POS1/data.ini", "1");
    writeAll(section + "/POS1/sub/more.txt", "2");
    writeAll(section + "/POS2.dat", "3");
    const QString archive = path("sel.dsp");
    const FciHandle h = fciapi_Open({}, "", archive, 0, 6170, 0, 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(fciapi_CompressDirectory(h, section + "/POS1", "POS1", 1, 0), 1);
    EXPECT_EQ(fciapi_AddFile(h, section + "/POS2.dat", 0), 1);
    // The two good calls before this one do not rescue the archive: the failure sticks to the
    // handle.
    EXPECT_EQ(fciapi_AddFile(h, section + "/missing.dat", 0), 0);
    EXPECT_EQ(fciapi_Close(h), 0);   // a failed call spoils the archive
    EXPECT_FALSE(QFileInfo::exists(archive));

    // The same archive path is used again, so the failed attempt must have left nothing that
    // blocks a new one.
    const FciHandle h2 = fciapi_Open({}, "", archive, 0, 6170, 0, 0);
    ASSERT_EQ(fciapi_CompressDirectory(h2, section + "/POS1", "POS1", 1, 0), 1);
    ASSERT_EQ(fciapi_AddFile(h2, section + "/POS2.dat", 0), 1);
    ASSERT_EQ(fciapi_Close(h2), 1);
    CabinetReader reader;
    ASSERT_TRUE(reader.list(archive));
    // The list is compared in order: entries appear in the order in which they were added.
    EXPECT_EQ(reader.entryNames(), QStringList({"POS1/data.ini", "POS1/sub/more.txt", "POS2.dat"}));

    // Without recursion only the folder's own files go in.
    const QString flat = path("flat.dsp");
    const FciHandle h3 = fciapi_Open({}, "", flat, 0, 6170, 0, 0);
    ASSERT_EQ(fciapi_CompressDirectory(h3, section + "/POS1", "", 0, 0), 1);
    ASSERT_EQ(fciapi_Close(h3), 1);
    // The reader is used a second time. A new listing replaces the earlier names, otherwise the
    // three entries of the first archive would still be there.
    ASSERT_TRUE(reader.list(flat));
    EXPECT_EQ(reader.entryNames(), QStringList({"data.ini"}));
}

// A failed open is reported as handle 0, and calls with a number that no open has returned must
// fail without doing harm.
TEST_F(CabinetTest, OpenFailsWithoutAWritableFolder)
{
    EXPECT_EQ(fciapi_Open({}, "", path("no/such/folder/a.dsp"), 0, 6170, 0, 0), 0u);
    // The folder is writable here; what makes the open fail is the sixth argument, 4 instead of 0.
    EXPECT_EQ(fciapi_Open({}, "", path("a.dsp"), 0, 6170, 4, 0), 0u);
    EXPECT_EQ(fciapi_CompressDirectory(12345, tmp.path(), "", 1, 0), 0);
    fciapi_SetUserAbort(12345);   // harmless on an unknown handle
    EXPECT_EQ(fciapi_Close(12345), 0);
}

// Covers a link to a file outside, a link to a folder outside and a relative link to a neighbour.
// Even the last one is left out, although its target is packed under its own name.
TEST_F(CabinetTest, SymbolicLinksAreNotFollowedWhenPacking)
{
    const QString outside = dir("outside");
    writeAll(outside + "/secret.txt", "secret");
    const QString source = dir("source");
    writeAll(source + "/real.txt", "real");
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/secret.txt").constData(), QFile::encodeName(source + "/file-link").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(source + "/dir-link").constData()), 0);
    ASSERT_EQ(::symlink("real.txt", QFile::encodeName(source + "/inner-link").constData()), 0);
    // Records left by earlier tests in the same process would spoil the count below.
    suite::diagnostics::clearRecorded();

    const QString archive = path("links.dsp");
    ASSERT_TRUE(packFolder(source, archive));
    CabinetReader reader;
    ASSERT_TRUE(reader.list(archive));
    EXPECT_EQ(reader.entryNames(), QStringList({"real.txt"}));
    // Entry names are stored uncompressed, so secret.txt would be visible here if the packer had
    // gone through the folder link.
    EXPECT_FALSE(readAll(archive).contains("secret"));
    int reported = 0;
    for (const DiagnosticRecord& r : suite::diagnostics::recorded())
        if (r.unit == "VRcmprRt" && r.detail1.contains("link")) ++reported;
    // A skipped link does not fail the packing, so the diagnostic record is what tells that
    // something was left out; one is expected for each of the three links.
    EXPECT_EQ(reported, 3);
}

TEST_F(CabinetTest, LimitsOfTheFormatAreRefusedWithAReason)
{
    // make puts the offending file into the source folder, and reason is a piece of text that the
    // writer's error must contain.
    struct Case {
        const char* what;
        std::function<void(const QString& source)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"name of 256 bytes", [](const QString& s) { writeAll(s + "/a/" + QString(127, QChar(0x0416)), "x"); }, "longer than"},
        {"date before 1980",
         [](const QString& s) {
             writeAll(s + "/old.txt", "x");
             // 315532799 is the last second of 1979 in UTC. Going back another 400 days leads to
             // November 1978, so the date is before 1980 in any time zone.
             utimbuf times{315532799 - 86400 * 400, 315532799 - 86400 * 400};
             ::utime(QFile::encodeName(s + "/old.txt").constData(), &times);
         },
         "1980"},
        {"backslash in a name", [](const QString& s) { writeAll(s + "/a\\b.txt", "x"); }, "separates folders"},
        {"file larger than a cabinet folder holds",
         [](const QString& s) {
             QFile f(s + "/huge.bin");   // sparse: refused before a byte is read
             // One byte over the limit, so the exact border is tested.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(cabinet::kMaxFolderBytes + 1));
         },
         "at most"},
        {"more files than a cabinet holds",
         [](const QString& s) {
             // Together with "0 fine.txt" these make one file more than the limit. Opening for
             // writing is enough to create an empty file.
             for (int i = 0; i < cabinet::kMaxFiles; ++i) {
                 QFile f(s + QStringLiteral("/f%1").arg(i));
                 ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             }
         },
         "65535 files"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = dir(QStringLiteral("s%1").arg(n));
        // A valid file is in every source, so the refusal comes from the bad entry and not from an
        // empty archive.
        writeAll(source + "/0 fine.txt", "fine");
        c.make(source);
        CabinetWriter w;
        const QString archive = path(QStringLiteral("a%1.dsp").arg(n++));
        ASSERT_TRUE(w.open(archive, 6170));
        EXPECT_FALSE(w.addDirectory(source, "", true));
        EXPECT_TRUE(w.errorString().contains(c.reason)) << w.errorString().toStdString();
        // After a refused entry finish() must fail too, or an archive with a part of the tree
        // would look complete.
        EXPECT_FALSE(w.finish());
        EXPECT_FALSE(QFileInfo::exists(archive));
    }
}

// The size of an entry is fixed when its packing starts, so a file that yields more or fewer bytes
// cannot be stored correctly and spoils the archive.
TEST_F(CabinetTest, FileThatChangesSizeWhilePackedIsRefused)
{
    struct Case {
        const char* what;
        bool grow;
        const char* reason;
    };
    for (const Case& c : {Case{"grows", true, "longer"}, Case{"shrinks", false, "shorter"}}) {
        SCOPED_TRACE(c.what);
        const QString source = dir(QString("src-") + c.what);
        const QString file = source + "/growing.bin";
        writeAll(file, noise(1 << 20, 11));
        CabinetWriter w;
        w.setThreadCount(1);   // a batch of four blocks: the callback runs long before the end
        bool changed = false;
        w.setProgress([&](qint64) {
            // The callback comes many times, but the file may be changed only once: appending at
            // each call would let it grow on and on.
            if (changed) return;
            changed = true;
            QFile f(file);
            if (c.grow) {
                ASSERT_TRUE(f.open(QIODevice::Append));
                f.write("more");
            } else {
                // The first four blocks are 131072 bytes. Cutting the 1048576 bytes to 300000
                // leaves the new end ahead of what has been packed by then, so the reader runs
                // into it.
                ASSERT_TRUE(f.resize(300000));
            }
        });
        const QString archive = path(QString("changing-") + c.what + ".dsp");
        ASSERT_TRUE(w.open(archive, 0));
        EXPECT_FALSE(w.addFile(file, "growing.bin"));
        // Without this check a refusal for another reason could pass unnoticed although the file
        // was never touched.
        EXPECT_TRUE(changed);
        EXPECT_TRUE(w.errorString().contains(c.reason)) << w.errorString().toStdString();
        EXPECT_FALSE(w.finish());
        EXPECT_FALSE(QFileInfo::exists(archive));
    }
}

// The packing call runs in a worker thread while the test's own thread sets the abort, as a window
// with a cancel button would.
TEST_F(CabinetTest, AbortFromAnotherThreadStopsThePackingCall)
{
    const QString source = dir("source");
    // 40 files of 1 MiB, each with its own seed, give the packer enough work that the abort
    // arrives long before the end.
    for (int i = 0; i < 40; ++i) writeAll(source + QStringLiteral("/f%1.bin").arg(i), noise(1 << 20, quint32(i)));
    const QString archive = path("aborted.dsp");
    // The counters are atomic because the test thread reads progress while packing goes on. The
    // plain variables monotonic and result are read only after join().
    std::atomic<qint64> progress{0};
    std::atomic<qint64> last{0};
    bool monotonic = true;
    const FciHandle h = fciapi_Open(
        [&](qint64 bytes) {
            if (bytes < last.load()) monotonic = false;
            last.store(bytes);
            progress.store(bytes);
        },
        "", archive, 0, 6170, 0, 0);
    ASSERT_NE(h, 0u);
    // -1 is neither of the call's answers, so a worker that stored nothing would be noticed.
    int result = -1;
    std::thread worker([&] { result = fciapi_CompressDirectory(h, source, "", 1, 0); });
    while (progress.load() == 0) std::this_thread::yield();
    // The loop above has seen progress, so the abort meets a call that is already packing and not
    // one that has yet to start.
    fciapi_SetUserAbort(h);
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(monotonic);
    // The full amount would be 40 * 1048576 = 41943040 bytes; staying below it shows that the call
    // stopped early.
    EXPECT_LT(progress.load(), qint64(40) << 20);
    EXPECT_EQ(fciapi_CompressDirectory(h, source, "", 1, 0), 0);   // also every later call
    EXPECT_EQ(fciapi_Close(h), 0);
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());   // no work file left
}

// Progress is counted in bytes of the source files, not in compressed bytes, so that a caller can
// show it against the size of the tree.
TEST_F(CabinetTest, ProgressCountsEveryByteCumulatively)
{
    const QString source = dir("source");
    makeSampleTree(source);
    qint64 total = 0;
    for (const QByteArray& content : treeOf(source)) total += content.size();
    qint64 last = 0;
    bool monotonic = true;
    const FciHandle h = fciapi_Open(
        [&](qint64 bytes) {
            monotonic = monotonic && bytes >= last;
            last = bytes;
        },
        "", path("p.dsp"), 0, 6170, 0, 0);
    ASSERT_EQ(fciapi_CompressDirectory(h, source, "", 1, 0), 1);
    ASSERT_EQ(fciapi_Close(h), 1);
    EXPECT_TRUE(monotonic);
    // The last call must report the exact total: neither the last partly filled block nor the
    // reserved area may make a difference.
    EXPECT_EQ(last, total);
}

// With freshTarget the caller states that the folder is its own, and entries are written directly
// under their final names. The refusal of links and of names that lead outside must hold in this
// mode too.
TEST_F(CabinetTest, IntoAFreshPrivateFolderEntriesGoStraightToTheirNamesAndNeverThroughALink)
{
    const QList<testsupport::RawEntry> entries{
        {"qv_proj.ini", "[Projekt]\nTitel=aus dem Archiv\n"}, {"Statik\\P1.pos", text(40000)}, {"Statik\\Tief\\P2.pos", "p2"}};
    const QString archive = path("fresh.cab");
    ASSERT_TRUE(writeAll(archive, testsupport::buildCabinet(entries)));
    CabinetExtractOptions options;
    options.freshTarget = true;

    // What the fresh folder holds under an entry's name is replaced; the rest stays.
    const QString target = dir("fresh");
    ASSERT_TRUE(writeAll(target + "/qv_proj.ini", "[Projekt]\nTitel=neu\n"));
    ASSERT_TRUE(writeAll(target + "/Statik/projekt.ini", "marker"));
    ASSERT_EQ(fdiapi_DecompressCabinet(archive, target, options), 1);
    EXPECT_EQ(treeOf(target), (QMap<QString, QByteArray>{{"qv_proj.ini", entries[0].content},
                                                         {"Statik/P1.pos", entries[1].content},
                                                         {"Statik/Tief/P2.pos", "p2"},
                                                         {"Statik/projekt.ini", "marker"}}));
    // No temporary name may remain next to the unpacked files.
    EXPECT_EQ(testsupport::everything(target).filter(".~cab").size(), 0);

    // A link on the way is never followed: nothing reaches the folder it points to.
    const QString outside = dir("outside");
    const QString linked = dir("linked");
    // The link stands where the entries need the folder Statik, so following it would put P1.pos
    // into the outside folder.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(linked + "/Statik").constData()), 0);
    QString error;
    options.error = &error;
    EXPECT_EQ(fdiapi_DecompressCabinet(archive, linked, options), 0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(testsupport::everything(outside).isEmpty());
    // A hostile name still refuses the archive before anything is written.
    const QString hostile = path("hostile.cab");
    // The second name would land beside the target. The harmless a.txt comes first, so the empty
    // folder shows that the names are checked before the first file is written.
    ASSERT_TRUE(writeAll(hostile, testsupport::buildCabinet({{"a.txt", "a"}, {"..\\b.txt", "b"}})));
    const QString untouched = dir("untouched");
    EXPECT_EQ(fdiapi_DecompressCabinet(hostile, untouched, options), 0);
    EXPECT_TRUE(testsupport::everything(untouched).isEmpty());
}

// Unpacks a larger archive with a filter, progress and an error text, then repeats the call on a
// damaged copy.
TEST_F(CabinetTest, OurArchivesComeOutOfSeveralCoresIntoAFreshFolderAsTheyWerePacked)
{
    const QString source = dir("source");
    makeSampleTree(source);
    const QString archive = path("ours.cab");
    CabinetWriter w;
    w.setFolderBlockLimit(4);   // several cabinet folders, files across blocks and windows
    ASSERT_TRUE(w.open(archive, 6170));
    ASSERT_TRUE(w.addDirectory(source, "", true)) << w.errorString().toStdString();
    ASSERT_TRUE(w.finish()) << w.errorString().toStdString();

    const QString target = dir("fresh");
    ASSERT_TRUE(writeAll(target + "/qv_proj.ini", "made by the new project"));
    CabinetExtractOptions options;
    options.freshTarget = true;
    // The filter is given the bare file name, yet it takes out the entry
    // Statik/Positions/P007.pos.
    options.leftOut = {"P007.pos"};
    // Starts at -1, so the later check for more than 0 also proves that the callback was called.
    qint64 last = -1;
    options.notify = [&](qint64 done) { last = done; };
    QString error;
    options.error = &error;
    ASSERT_EQ(fdiapi_DecompressCabinet(archive, target, options), 1) << error.toStdString();
    QMap<QString, QByteArray> expected = treeOf(source);
    expected.remove("Statik/Positions/P007.pos");
    EXPECT_EQ(treeOf(target), expected);
    EXPECT_GT(last, 0);
    EXPECT_EQ(QFileInfo(target + "/Statik/big.bin").lastModified().toSecsSinceEpoch() / 2,
              QFileInfo(source + "/Statik/big.bin").lastModified().toSecsSinceEpoch() / 2);
    EXPECT_EQ(QFileInfo(target + "/empty.dat").size(), 0);

    // A damaged block is named and the caller throws the folder away.
    QByteArray bytes = readAll(archive);
    // The XOR with 0x55 is certain to change the byte. The last blocks lie at the end of a
    // cabinet, so the header and the list of names stay intact and the damage is found only while
    // unpacking.
    bytes[bytes.size() - 100] = char(bytes[bytes.size() - 100] ^ 0x55);
    ASSERT_TRUE(writeAll(path("damaged.cab"), bytes));
    // options.error still points to the same string, which now receives the message of this call.
    EXPECT_EQ(fdiapi_DecompressCabinet(path("damaged.cab"), dir("fresh2"), options), 0);
    EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
}

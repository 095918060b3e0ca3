// Extraction of cabinets that try to write where they must not, or that are damaged: built byte by
// byte here, refused as a whole with nothing written outside the target and nothing changed inside.
#include "suite/CabinetApi.h"
#include "suite/CabinetFormat.h"
#include "suite/CabinetReader.h"
#include "support/CabinetSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <unistd.h>

using testsupport::readAll;
using testsupport::writeAll;
using testsupport::buildCabinet;
using testsupport::everything;
using testsupport::RawEntry;

namespace {

class HostileCabinetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString path(const QString& name) const { return tmp.path() + '/' + name; }
    QTemporaryDir tmp;
};

} // namespace

TEST_F(HostileCabinetTest, BadNamesRefuseTheWholeArchive)
{
    const QByteArray longName = "a\\" + QByteArray(254, 'n');   // 256 bytes
    struct Case {
        const char* what;
        QList<RawEntry> entries;
    };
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
        const QString target = outer + "/target";
        ASSERT_TRUE(QDir().mkpath(target + "/sub"));
        const QString archive = outer + "/hostile.cab";
        // A good entry first: refusing must come before anything at all is written.
        ASSERT_TRUE(writeAll(archive, buildCabinet(QList<RawEntry>{{"good.txt", "good"}} + c.entries)));
        QString error;
        CabinetExtractOptions options;
        options.error = &error;
        EXPECT_EQ(fdiapi_DecompressCabinet(archive, target, options), 0);
        EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
        EXPECT_EQ(everything(outer), QStringList({"hostile.cab", "target", "target/sub"}));
    }
}

TEST_F(HostileCabinetTest, NamesThatAreFine)
{
    struct Case {
        const char* what;
        RawEntry entry;
        QString expected;
    };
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
        const QString archive = path(QStringLiteral("ok%1.cab").arg(n++));
        ASSERT_TRUE(writeAll(archive, buildCabinet({c.entry})));
        ASSERT_EQ(fdiapi_DecompressCabinet(archive, target), 1);
        EXPECT_EQ(readAll(target + '/' + c.expected), c.entry.content);
    }
}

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
        ASSERT_TRUE(writeAll(outside + "/victim.txt", "victim"));
        ASSERT_TRUE(writeAll(target + "/plain.txt", "plain"));
        ASSERT_TRUE(QDir().mkpath(target + "/folder"));
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(target + "/linked").constData()), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(outside + "/victim.txt").constData(),
                            QFile::encodeName(target + "/file-link.txt").constData()), 0);
        const QStringList before = everything(outer);
        const QString archive = path(QStringLiteral("links%1.cab").arg(n));
        ASSERT_TRUE(writeAll(archive, buildCabinet({{"good.txt", "good"}, {c.entry, "evil"}})));
        EXPECT_EQ(fdiapi_DecompressCabinet(archive, target), 0);
        EXPECT_EQ(everything(outer), before);
        EXPECT_EQ(readAll(outside + "/victim.txt"), "victim");
        EXPECT_EQ(readAll(target + "/plain.txt"), "plain");
    }
}

TEST_F(HostileCabinetTest, DamagedOrAbortedExtractionLeavesTheTargetAsItWas)
{
    // Our own archive: a.txt, big.bin (many blocks), sub/c.txt.
    const QString source = path("source");
    QByteArray big;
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
    const quint32 firstBlock = get32(bytes.constData() + kHeaderSize);
    const quint32 secondBlock = firstBlock + kDataHeaderSize + get16(bytes.constData() + firstBlock + 4);
    const quint16 secondSize = get16(bytes.constData() + secondBlock + 4);
    ASSERT_GT(get16(bytes.constData() + kHeaderSize + 4), 2) << "big.bin needs several blocks";

    struct Case {
        const char* what;
        QByteArray archive;
        bool abort;
    };
    QByteArray flipped = bytes;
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
        std::atomic<bool> stop{false};
        CabinetExtractOptions options;
        options.abort = &stop;
        if (c.abort) options.notify = [&](qint64) { stop.store(true); };
        EXPECT_EQ(fdiapi_DecompressCabinet(archive, target, options), 0);
        EXPECT_EQ(everything(target), before);
        EXPECT_EQ(readAll(target + "/big.bin"), "old big");
    }

    // The undamaged archive replaces the old file.
    const QString target = path("target-good");
    ASSERT_TRUE(writeAll(target + "/big.bin", "old big"));
    ASSERT_EQ(fdiapi_DecompressCabinet(good, target), 1);
    EXPECT_EQ(readAll(target + "/big.bin"), big);
    EXPECT_EQ(everything(target), QStringList({"a.txt", "big.bin", "sub", "sub/c.txt"}));
}

TEST_F(HostileCabinetTest, NoCabinetOrNoTarget)
{
    ASSERT_TRUE(writeAll(path("zero.cab"), QByteArray(100, '\0')));
    ASSERT_TRUE(QDir().mkpath(path("t")));
    EXPECT_EQ(fdiapi_DecompressCabinet(path("zero.cab"), path("t")), 0);
    EXPECT_EQ(fdiapi_DecompressCabinet(path("missing.cab"), path("t")), 0);
    ASSERT_TRUE(writeAll(path("ok.cab"), buildCabinet({{"x.txt", "x"}})));
    EXPECT_EQ(fdiapi_DecompressCabinet(path("ok.cab"), path("no-such-folder")), 0);
    EXPECT_FALSE(QFileInfo::exists(path("no-such-folder")));
    EXPECT_EQ(everything(path("t")), QStringList());
}

// Verified archives: a pack is read back and compared before it replaces the archive path (a
// corruption between the writing and the reading is caught and the older archive stays), and
// `dossier-cli verify` with and without a project to compare with.
#include "ArchiveFixture.h"

#include "suite/cabinet/CabinetFormat.h"
#include "suite/runtime/TestHooks.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

#include <thread>

using namespace archivetest;
using namespace archive;

namespace {

class ArchiveVerify : public ArchiveFixture {
protected:
    void TearDown() override
    {
        suite::setTestHooks(QByteArray());
        ArchiveFixture::TearDown();
    }
};

// The packed archive in the private folder beside target, once the pack waits before its check.
QString waitForPackedArchive(const QString& pauseDir, const QString& target)
{
    const QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(pauseDir + "/pack-verify") && !deadline.hasExpired()) QThread::msleep(2);
    const QFileInfo info(target);
    for (const QString& folder : QDir(info.absolutePath()).entryList({".#pack-*"}, QDir::Dirs | QDir::Hidden))
        if (QFileInfo::exists(info.absolutePath() + '/' + folder + '/' + info.fileName()))
            return info.absolutePath() + '/' + folder + '/' + info.fileName();
    return {};
}

} // namespace

TEST_F(ArchiveVerify, ACorruptionBeforeTheCheckRefusesTheArchiveAndKeepsTheOldOne)
{
    const QString archivePath = path("out/fem.dsp");
    QDir().mkpath(path("out"));
    ASSERT_TRUE(PackFolder(fem, archivePath, QvTypeFem));
    const QByteArray old = readAll(archivePath);
    ASSERT_TRUE(writeAll(fem + "/Modell 1.res", testsupport::text(95000)));   // the next pack differs

    // "Modell 1.fem" is noise: its first block holds it as stored bytes, one of which is changed;
    // with the block's checksum removed only the comparison with what was read can see it.
    const QByteArray noise = readAll(fem + "/Modell 1.fem");
    const QString pauseDir = path("pause");
    QDir().mkpath(pauseDir);
    suite::setTestHooks(("pause-dir=" + pauseDir + ",pause-at=pack-verify").toUtf8());
    platform::ScriptedMessages& shown = messages();
    bool corrupted = false;
    std::thread corrupter([&] {
        const QString packed = waitForPackedArchive(pauseDir, archivePath);
        QByteArray bytes = readAll(packed);
        const qsizetype at = bytes.indexOf(noise.left(64));
        if (!packed.isEmpty() && at > 0) {
            qsizetype block = cabinet::kHeaderSize + cabinet::kReserveFieldsSize + ArchiveRecordSize;
            block = cabinet::get32(bytes.constData() + block);   // the first folder's first block
            while (block + 8 + cabinet::get16(bytes.constData() + block + 4) < at)
                block += 8 + cabinet::get16(bytes.constData() + block + 4);
            cabinet::put32(bytes.data() + block, 0);
            bytes[at + 1000] = char(bytes[at + 1000] ^ 1);
            corrupted = writeAll(packed, bytes);
        }
        writeAll(pauseDir + "/pack-verify.go", "");
    });
    const bool packed = PackFolder(fem, archivePath, QvTypeFem);
    corrupter.join();
    ASSERT_TRUE(corrupted);
    EXPECT_FALSE(packed);
    EXPECT_EQ(readAll(archivePath), old);
    EXPECT_EQ(testsupport::everything(path("out")), QStringList{"fem.dsp"}) << "the private folder is gone";
    ASSERT_EQ(shown.shownIds(), QList<int>{61283});
    EXPECT_TRUE(shown.shown[0].text.contains("Modell 1.fem reads back with other bytes than were packed"))
        << shown.shown[0].text.toStdString();

    // Without the corruption the same pack replaces the archive.
    suite::setTestHooks(QByteArray());
    ASSERT_TRUE(PackFolder(fem, archivePath, QvTypeFem));
    EXPECT_NE(readAll(archivePath), old);
}

TEST_F(ArchiveVerify, CliVerifiesAnArchiveAndComparesItWithTheProject)
{
    const QString whole = path("whole.dsp");
    const QString some = path("some.dsp");
    ASSERT_EQ(testsupport::runCli({"pack", kGroup, "BRIDGE", whole}, QString(), fx.root()).exitCode, 0);
    ASSERT_EQ(testsupport::runCli({"pack", kGroup, "BRIDGE", some, "--section", "1", "--positions", "P1"}, QString(), fx.root()).exitCode, 0);

    // Alone: every entry with its size and digest.
    auto run = testsupport::runCli({"verify", whole}, QString(), fx.root());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString femLine = QStringLiteral("%1/Modell 1.fem\t150000\t%2").arg(
        QFileInfo(fem).fileName(),
        QString::fromLatin1(QCryptographicHash::hash(readAll(fem + "/Modell 1.fem"), QCryptographicHash::Sha256).toHex()));
    EXPECT_TRUE(run.lines().contains(femLine)) << run.out.toStdString();

    run = testsupport::runCli({"verify", whole, "--against", kGroup, "BRIDGE"}, QString(), fx.root());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.lines().isEmpty());
    for (const QString& line : run.lines()) EXPECT_TRUE(line.startsWith("SAME\t")) << line.toStdString();
    run = testsupport::runCli({"verify", some, "--against", kGroup, "BRIDGE"}, QString(), fx.root());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines().size(), 2) << run.out.toStdString();   // the position's file and its companion

    // The project changes after the pack: one file changed, one removed, one added.
    const QString femName = QFileInfo(fem).fileName();
    ASSERT_TRUE(writeAll(fem + "/Modell 1.res", "changed"));
    ASSERT_TRUE(QFile::remove(fem + "/Lastfälle/LF 1.txt"));
    ASSERT_TRUE(writeAll(fem + "/neu.txt", "new"));
    run = testsupport::runCli({"verify", whole, "--against", kGroup, "BRIDGE"}, QString(), fx.root());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.isEmpty());
    const QStringList lines = run.lines();
    EXPECT_TRUE(lines.contains("DIFFERENT\t" + femName + "/Modell 1.res")) << run.out.toStdString();
    EXPECT_TRUE(lines.contains("EXTRA\t" + femName + "/Lastfälle/LF 1.txt")) << run.out.toStdString();
    EXPECT_TRUE(lines.contains("MISSING\t" + femName + "/neu.txt")) << run.out.toStdString();
    EXPECT_TRUE(lines.contains("SAME\t" + femName + "/Modell 1.fem")) << run.out.toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression("^(SAME|DIFFERENT|EXTRA|MISSING)\t")).size(), lines.size());

    // A damaged archive, no archive, wrong usage.
    QByteArray bytes = readAll(whole);
    bytes[bytes.size() - 10] = char(bytes[bytes.size() - 10] ^ 0xFF);
    ASSERT_TRUE(writeAll(path("damaged.dsp"), bytes));
    struct Case {
        QStringList args;
        int exitCode;
    };
    const Case cases[] = {
        {{"verify", path("damaged.dsp")}, 1},
        {{"verify", path("damaged.dsp"), "--against", kGroup, "BRIDGE"}, 1},
        {{"verify", path("missing.dsp")}, 1},
        {{"verify", whole, "--against", kGroup, "NOPE"}, 1},
        {{"verify", whole, "--against", kGroup}, 2},
        {{"verify"}, 2},
        {{"verify", whole, "--all"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        run = testsupport::runCli(c.args, QString(), fx.root());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
}

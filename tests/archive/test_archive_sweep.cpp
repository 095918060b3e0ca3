// Damaged copies of one of our own archives: cut off at every offset of its header, record and
// entry tables (the data area with a stride), and a few hundred copies with under 1% of their
// bytes changed (fixed seeds). Each is recognised or not without harm and then either refused,
// leaving the target empty, or (a change the checksums cannot see) extracted wholly inside the
// target; nothing ever lands beside the target and no link is made.
#include "archive/ProjectArchive.h"
#include "suite/cabinet/CabinetApi.h"
#include "suite/cabinet/CabinetFormat.h"
#include "suite/cabinet/CabinetWriter.h"
#include "support/CabinetSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <random>

using testsupport::everything;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

class ArchiveSweepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // A few files in two folders; the position file spans two data blocks.
        QByteArray positions;
        for (int i = 0; positions.size() < 40000; ++i)
            positions += "Pos " + QByteArray::number(i) + " = " + QByteArray::number(i * 7919 % 10007) + "\r\n";
        files = {{"qv_proj.ini", "[Projekt]\r\nName=Brücke\r\n"},
                 {"Raschet/projekt.ini", "[Positionen]\r\nAnzahl=3\r\n"},
                 {"Raschet/positionen.dat", positions},
                 {"Zeichnungen/plan.txt", QByteArray("Grundriss\n").repeated(50)}};
        const QString source = tmp.path() + "/source";
        for (auto it = files.cbegin(); it != files.cend(); ++it) ASSERT_TRUE(writeAll(source + '/' + it.key(), it.value()));

        const QString archivePath = tmp.path() + "/good.dsp";
        CabinetWriter writer;
        writer.setThreadCount(1);
        ASSERT_TRUE(writer.open(archivePath, archive::ArchiveRecordSize));
        ASSERT_TRUE(writer.addDirectory(source, QString(), true));
        ASSERT_TRUE(writer.finish()) << writer.errorString().toStdString();
        ASSERT_TRUE(archive::SignArchive(archivePath, archive::KindWholeProject, 1));
        good = readAll(archivePath);
        dataStart = qsizetype(cabinet::get32(good.constData() + kRecordEnd));   // the first folder's data
        ASSERT_GT(dataStart, kRecordEnd);
        ASSERT_LT(dataStart, good.size());

        const Outcome whole = attempt(good);
        ASSERT_TRUE(whole.recognised);
        ASSERT_TRUE(whole.extracted) << whole.error.toStdString();
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            EXPECT_EQ(readAll(target() + '/' + it.key()), it.value()) << it.key().toStdString();
    }

    // The archive's own parts: header (36), reserve sizes (4), the record, then the folder entry.
    static constexpr qsizetype kRecordEnd = 40 + archive::ArchiveRecordSize;

    struct Outcome {
        bool recognised = false;
        bool extracted = false;
        QString error;
    };

    QString outer() const { return tmp.path() + "/case"; }
    QString target() const { return outer() + "/sentinel/target"; }

    // Recognises and extracts one copy as a restore does, into an empty target inside a sentinel
    // folder, and checks what it left.
    Outcome attempt(const QByteArray& bytes)
    {
        QDir(outer()).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(target()));
        const QString archivePath = outer() + "/archive.dsp";
        EXPECT_TRUE(writeAll(archivePath, bytes));
        Outcome outcome;
        qint32 kind = 0;
        quint8 wholeFolder = 0;
        outcome.recognised = archive::ReadArchiveInfo(archivePath, kind, wholeFolder);
        CabinetExtractOptions options;
        options.error = &outcome.error;
        outcome.extracted = fdiapi_DecompressCabinet(archivePath, target(), options) != 0;

        const QStringList left = everything(outer());
        QStringList expected = {"archive.dsp", "sentinel", "sentinel/target"};
        for (const QString& inside : everything(target())) {
            const QFileInfo info(target() + '/' + inside);
            EXPECT_FALSE(info.isSymLink()) << inside.toStdString();
            expected << "sentinel/target/" + inside;
        }
        expected.sort();
        EXPECT_EQ(left, expected) << "something was written outside the target";
        if (!outcome.extracted) {
            EXPECT_FALSE(outcome.error.isEmpty());
            EXPECT_EQ(everything(target()), QStringList()) << "a refusal left something behind";
        }
        return outcome;
    }

    QTemporaryDir tmp;
    QMap<QString, QByteArray> files;
    QByteArray good;
    qsizetype dataStart = 0;
};

} // namespace

TEST_F(ArchiveSweepTest, CutOffAtAnyOffsetIsRefused)
{
    // Every offset of the header, the record's signature and fields and the entry tables; the
    // record's unused area and the compressed data with a stride.
    QList<qsizetype> cuts;
    for (qsizetype at = 0; at < 40; ++at) cuts << at;
    for (qsizetype at = 40; at < 40 + archive::SignatureOffset; at += 97) cuts << at;
    for (qsizetype at = 40 + archive::SignatureOffset; at < dataStart; ++at) cuts << at;
    for (qsizetype at = dataStart; at < good.size(); at += 37) cuts << at;
    cuts << good.size() - 1;
    for (const qsizetype cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(good.size()));
        const Outcome outcome = attempt(good.left(cut));
        EXPECT_FALSE(outcome.extracted);
        if (cut < kRecordEnd) {
            EXPECT_FALSE(outcome.recognised);
        }
        if (HasFailure()) return;   // one cut's report is enough to go on
    }
}

TEST_F(ArchiveSweepTest, CopiesWithAFewBytesChangedAreRefusedOrExtractedInsideTheTarget)
{
    // Changes land anywhere but in the record's unused area, which no reader looks at.
    const qsizetype unusedStart = 40, unusedEnd = 40 + archive::SignatureOffset;
    const qsizetype eligible = good.size() - (unusedEnd - unusedStart);
    int refused = 0, extracted = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        QByteArray copy = good;
        const int changes = 1 + int(random() % quint32(good.size() / 100));   // under 1% of the bytes
        for (int i = 0; i < changes; ++i) {
            qsizetype at = qsizetype(random() % quint32(eligible));
            if (at >= unusedStart) at += unusedEnd - unusedStart;
            copy[at] = char(copy[at] ^ char(1 + random() % 255));
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(changes) + " bytes changed");
        const Outcome outcome = attempt(copy);
        if (outcome.extracted) ++extracted;
        else ++refused;
        if (HasFailure()) return;
    }
    // Most copies are damaged where the checksums or the structure show it.
    EXPECT_GT(refused, 250) << extracted << " extracted";
}

// A process killed (SIGKILL) at any moment while it rewrites the settings file, a position list and a
// project's information leaves each file with its old content or its new one: never a mixture, never
// empty, and the next writer is not blocked by what the dead one left behind.
#include "suite/settings/IniFile.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

namespace {
// "<prefix><n><middle><n>" with the same n twice: the file holds one whole generation.
bool oneGeneration(const QString& text, const QString& prefix, const QString& middle)
{
    const QRegularExpression pattern('^' + QRegularExpression::escape(prefix) + "(\\d+)"
                                     + QRegularExpression::escape(middle) + "(\\d+)$");
    const QRegularExpressionMatch m = pattern.match(text);
    return m.hasMatch() && m.captured(1) == m.captured(2);
}
} // namespace

TEST(CrashSafety, KilledWriterLeavesOldOrNewContent)
{
    testsupport::SuiteFixture suite;
    suite::setSuiteRootOverride(suite.root());
    suite.addGroup("Werk");
    suite.addProject("Werk", "Halle", QvTypeCalc, "P0 title 0");
    for (const char* name : {"A1", "A2", "A3"})
        ASSERT_EQ(suite::createPosition("Werk", "Halle", name, "T0", "v8"), 0);
    const QString settings = suite.writeFile("dossier/dossier.ini", "; kept comment\n[Block]\nValue=G0::0\n");
    const QString padding(20000, 'x');

    QRandomGenerator random(20261218);   // fixed: the same kill points on every run
    for (int round = 0; round < 60; ++round) {
        QProcess writer;
        writer.start(REWRITE_LOOP_PATH, {suite.root(), settings, "Werk", "Halle"});
        ASSERT_TRUE(writer.waitForReadyRead(30000)) << "round " << round << ": " << writer.readAllStandardError().data();
        QThread::usleep(random.bounded(30000));
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished(10000);
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << "round " << round << " ended by itself: "
                                                             << writer.exitCode();

        const QByteArray raw = testsupport::readAll(settings);
        EXPECT_TRUE(raw.startsWith("; kept comment\n")) << "round " << round;
        QString value;
        ASSERT_EQ(ini_read_string(settings, "Block", "Value", value), 0) << "round " << round;
        EXPECT_TRUE(value == "G0::0" || oneGeneration(value, "G", ':' + padding + ':')) << "round " << round;

        QList<AtlsrvPosInfo> entries;
        int count = 0;
        ASSERT_NE(atlsrv_GetPosList_Ex("Werk", "Halle", entries, count, nullptr), 0) << "round " << round;
        ASSERT_EQ(count, 3) << "round " << round;
        EXPECT_EQ(entries[0].name, "A1");
        EXPECT_TRUE(QRegularExpression("^T\\d+$").match(entries[0].title).hasMatch()) << entries[0].title.toStdString();
        EXPECT_EQ(entries[1].title, "T0");

        suite::ProjectInfo info;
        ASSERT_TRUE(suite::readProjectInfo("Werk", "Halle", info)) << "round " << round;
        EXPECT_TRUE(oneGeneration(info.record.title, "P", " title ")) << info.record.title.toStdString();
    }
    suite::setSuiteRootOverride(QString());
}

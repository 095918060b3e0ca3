// Diagnostics are recorded and logged with their unit and line, never block, and keep the log
// bounded.
#include "base/Diagnostics.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <thread>
#include <vector>

namespace {
class DiagnosticsTest : public ::testing::Test {
protected:
    // The record list and the log file outlive a single test, so both are emptied first. The
    // rotated ".1" file goes too, or the size check in the rotation test could meet an older one.
    void SetUp() override
    {
        suite::diagnostics::setEchoToStderr(false);
        suite::diagnostics::clearRecorded();
        QFile::remove(suite::diagnostics::logFilePath());
        QFile::remove(suite::diagnostics::logFilePath() + ".1");
    }
    // The echo setting is shared by the whole process, so it is switched back on for the tests
    // that follow.
    void TearDown() override { suite::diagnostics::setEchoToStderr(true); }
};
} // namespace

TEST_F(DiagnosticsTest, RecordedAndLoggedWithUnitAndLine)
{
    qv_message("Not found file: ", "dsfem.cfg", QString(), "Femdctmp", 120);
    qv_error("Failed fio_listdir:", "/p/sec", "*.dat", "Flprjdc", 77);
    qv_switch_error(42, "Mainfrm", 9);

    const QList<DiagnosticRecord> r = suite::diagnostics::recorded();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].kind, DiagnosticRecord::Message);
    EXPECT_EQ(r[0].text, "Not found file: ");
    EXPECT_EQ(r[0].detail1, "dsfem.cfg");
    EXPECT_EQ(r[0].unit, "Femdctmp");
    EXPECT_EQ(r[0].line, 120);
    EXPECT_EQ(r[1].kind, DiagnosticRecord::Error);
    EXPECT_EQ(r[1].detail2, "*.dat");
    EXPECT_EQ(r[2].kind, DiagnosticRecord::SwitchError);
    EXPECT_EQ(r[2].value, 42);

    const QList<QByteArray> lines = testsupport::readAll(suite::diagnostics::logFilePath()).split('\n');
    ASSERT_EQ(lines.size(), 4);   // three lines and the empty rest after the last newline
    // The two spaces are the one that ends the text and the one that begins the separator " | ".
    // An empty detail adds no separator, so the unit follows dsfem.cfg directly.
    EXPECT_TRUE(lines[0].contains("MESSAGE Not found file:  | dsfem.cfg (Femdctmp:120)")) << lines[0].data();
    EXPECT_TRUE(lines[1].contains("ERROR Failed fio_listdir: | /p/sec | *.dat (Flprjdc:77)")) << lines[1].data();
    EXPECT_TRUE(lines[2].contains("42 (Mainfrm:9)")) << lines[2].data();

    suite::diagnostics::clearRecorded();
    EXPECT_TRUE(suite::diagnostics::recorded().isEmpty());
}

TEST_F(DiagnosticsTest, TextCannotForgeLogLines)
{
    // The detail holds a line break followed by text shaped like a log entry. Written raw it would
    // give two lines; the log must hold one, with the break spelled as a backslash and an n.
    qv_error("Bad folder", "/p/a\n2026-01-01 ERROR forged (X:1)", QString(), nullptr, 1);
    const QByteArray log = testsupport::readAll(suite::diagnostics::logFilePath());
    EXPECT_EQ(log.count('\n'), 1);
    EXPECT_TRUE(log.contains("/p/a\\n2026"));
    // The record keeps the text as it was given.
    EXPECT_TRUE(suite::diagnostics::recorded().first().detail1.contains('\n'));
}

TEST_F(DiagnosticsTest, LogRotatesAboveLimit)
{
    const QString log = suite::diagnostics::logFilePath();
    // The file is 1048566 filler bytes plus a newline, 1048567 in all and 9 below 1 MiB, so the
    // next message takes it past the limit. The old content must move whole to ".1", and the new
    // log holds just that message.
    ASSERT_TRUE(testsupport::writeAll(log, QByteArray(1024 * 1024 - 10, 'x') + '\n'));
    qv_message("after the limit", QString(), QString(), "Test", 1);
    EXPECT_EQ(QFileInfo(log + ".1").size(), 1024 * 1024 - 9);
    EXPECT_TRUE(testsupport::readAll(log).contains("after the limit"));
    EXPECT_LT(QFileInfo(log).size(), 200);
}

TEST_F(DiagnosticsTest, ThreadsReportConcurrently)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Four threads with 50 messages each make 200. A lost record or a missing line end
            // would show in one of the two counts, which are taken after all threads have been
            // joined.
            for (int i = 0; i < 50; ++i) qv_message("from thread", QString::number(t), QString::number(i), "Test", i);
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(suite::diagnostics::recorded().size(), 200);
    EXPECT_EQ(testsupport::readAll(suite::diagnostics::logFilePath()).count('\n'), 200);
}

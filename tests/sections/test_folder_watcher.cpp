// The folder watcher: outside changes reach the target once per burst, changes that leave the
// listing as it was reach it not at all, pauses hold it, polling stands in where notifications
// cannot, and neither a removed folder nor a destroyed target leaves anything behind.
#include "support/TestSupport.h"

#include "sections/FolderWatcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using sections::FolderWatcher;

namespace {

struct Counter : QObject {
    int calls = 0;
};

// Everything but the lock files of a word processor counts.
bool listed(const QString& name) { return !name.startsWith(".~lock."); }

class FolderWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        FolderWatcher::setForcePollingForTests(false);
        FolderWatcher::setPollIntervalForTests(0);
    }
    void TearDown() override
    {
        FolderWatcher::setForcePollingForTests(false);
        FolderWatcher::setPollIntervalForTests(0);
    }
    bool startOn(FolderWatcher& watcher, Counter& counter)
    {
        return watcher.start(dir.path(), &counter, [&counter] { ++counter.calls; }, listed);
    }
    void write(const QString& name, const QByteArray& data = "x")
    {
        ASSERT_TRUE(testsupport::writeAll(dir.filePath(name), data));
    }
    // Lets every pending timer and queued call of the watcher run.
    static void settle() { QTest::qWait(FolderWatcher::kMaxDelayMs + 300); }

    QTemporaryDir dir;
};

TEST_F(FolderWatcherTest, AFileCopiedInReachesTheTargetOnce)
{
    FolderWatcher watcher;
    Counter counter;
    ASSERT_TRUE(startOn(watcher, counter));
    EXPECT_FALSE(watcher.isPolling());
    write("Report.doc");
    QTRY_COMPARE_WITH_TIMEOUT(counter.calls, 1, 5000);
    settle();
    EXPECT_EQ(counter.calls, 1);
    // A rename and a delete are changes of the listing too.
    ASSERT_TRUE(QFile::rename(dir.filePath("Report.doc"), dir.filePath("Letter.doc")));
    QTRY_COMPARE_WITH_TIMEOUT(counter.calls, 2, 5000);
    ASSERT_TRUE(QFile::remove(dir.filePath("Letter.doc")));
    QTRY_COMPARE_WITH_TIMEOUT(counter.calls, 3, 5000);
}

TEST_F(FolderWatcherTest, ABurstOfFilesCostsOneCallPerSecondOfTheBurstAtMost)
{
    FolderWatcher watcher;
    Counter counter;
    ASSERT_TRUE(startOn(watcher, counter));
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < 500; ++i) write(QStringLiteral("Doc%1.docx").arg(i));
    const qint64 took = burst.elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(counter.calls >= 1, 5000);
    settle();
    // The delay is capped at 1 s from the first signal of a stream, and restarts after a call.
    EXPECT_LE(counter.calls, 2 + int(took / FolderWatcher::kMaxDelayMs));
}

TEST_F(FolderWatcherTest, ChangesThatLeaveTheListingAsItWasCostNothing)
{
    write("Report.doc");
    FolderWatcher watcher;
    Counter counter;
    ASSERT_TRUE(startOn(watcher, counter));
    // A lock file that the listing leaves out, a sub-folder, a file made and removed again.
    write(".~lock.Report.doc#");
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    write("tmp.doc");
    ASSERT_TRUE(QFile::remove(dir.filePath("tmp.doc")));
    settle();
    EXPECT_EQ(counter.calls, 0);
    EXPECT_FALSE(watcher.checkNow());
}

TEST_F(FolderWatcherTest, APauseHoldsTheWatcherAndItsEndStartsFromTheFolderAsItIs)
{
    FolderWatcher watcher;
    Counter counter;
    ASSERT_TRUE(startOn(watcher, counter));
    {
        FolderWatcher::Pause outer(&watcher);
        {
            FolderWatcher::Pause inner(&watcher);
            write("New.docx");
        }
        EXPECT_TRUE(watcher.isPaused());
        write("Second.docx");
        settle();
        EXPECT_FALSE(watcher.checkNow());
    }
    EXPECT_FALSE(watcher.isPaused());
    settle();
    EXPECT_EQ(counter.calls, 0);
    write("Third.docx");
    QTRY_COMPARE_WITH_TIMEOUT(counter.calls, 1, 5000);
    // A pause may outlive its watcher.
    auto gone = std::make_unique<FolderWatcher>();
    FolderWatcher::Pause late(gone.get());
    gone.reset();
}

TEST_F(FolderWatcherTest, PollingSeesWhatNotificationsWouldAndAlsoContentChanges)
{
    write("Report.doc");
    FolderWatcher::setForcePollingForTests(true);
    FolderWatcher watcher;
    Counter counter;
    ASSERT_TRUE(startOn(watcher, counter));
    EXPECT_TRUE(watcher.isPolling());
    EXPECT_FALSE(watcher.checkNow());
    write("Other.doc");
    EXPECT_TRUE(watcher.checkNow());
    QTRY_COMPARE_WITH_TIMEOUT(counter.calls, 1, 5000);
    write("Report.doc", "longer content");
    EXPECT_TRUE(watcher.checkNow());
    QTRY_COMPARE_WITH_TIMEOUT(counter.calls, 2, 5000);

    // The timer itself.
    FolderWatcher::setPollIntervalForTests(50);
    FolderWatcher polled;
    Counter polledCounter;
    ASSERT_TRUE(startOn(polled, polledCounter));
    write("Third.doc");
    QTRY_COMPARE_WITH_TIMEOUT(polledCounter.calls, 1, 5000);
}

TEST_F(FolderWatcherTest, ARemovedFolderStopsTheWatcherAfterOneLastCall)
{
    QTemporaryDir parent;
    const QString folder = parent.filePath("Dokumente");
    ASSERT_TRUE(QDir().mkpath(folder));
    FolderWatcher watcher;
    Counter counter;
    EXPECT_FALSE(watcher.start(parent.filePath("missing"), &counter, [&counter] { ++counter.calls; }));
    ASSERT_TRUE(watcher.start(folder, &counter, [&counter] { ++counter.calls; }));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(!watcher.isActive(), 5000);
    settle();
    EXPECT_EQ(counter.calls, 1);
    // Made again under the same name, it is not watched any more.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testsupport::writeAll(folder + "/a.doc", "x"));
    settle();
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(FolderWatcherTest, ADestroyedTargetIsNeverCalled)
{
    FolderWatcher watcher;
    int calls = 0;
    auto target = std::make_unique<Counter>();
    ASSERT_TRUE(watcher.start(dir.path(), target.get(), [&calls] { ++calls; }));
    write("Report.doc");
    // The change is queued to the target, which goes before the call runs.
    ASSERT_TRUE(watcher.checkNow());
    target.reset();
    settle();
    EXPECT_EQ(calls, 0);
}

TEST_F(FolderWatcherTest, TheSignatureFollowsNamesSizesAndTimesOnly)
{
    write("a.doc", "1");
    write("b.doc", "22");
    bool readable = false;
    const quint64 first = FolderWatcher::listingSignature(dir.path(), {}, &readable);
    EXPECT_TRUE(readable);
    EXPECT_EQ(FolderWatcher::listingSignature(dir.path(), {}), first);
    EXPECT_EQ(FolderWatcher::listingSignature(dir.path(), listed), first);
    write(".~lock.a.doc#");
    EXPECT_EQ(FolderWatcher::listingSignature(dir.path(), listed), first);
    EXPECT_NE(FolderWatcher::listingSignature(dir.path(), {}), first);
    // Swapping the contents of two files of different sizes changes it.
    QFile::remove(dir.filePath(".~lock.a.doc#"));
    write("a.doc", "22");
    write("b.doc", "1");
    QFile(dir.filePath("a.doc")).setFileTime(QFileInfo(dir.filePath("b.doc")).lastModified(),
                                             QFileDevice::FileModificationTime);
    EXPECT_NE(FolderWatcher::listingSignature(dir.path(), {}), first);
    FolderWatcher::listingSignature(dir.filePath("missing"), {}, &readable);
    EXPECT_FALSE(readable);
    EXPECT_FALSE(FolderWatcher::isNetworkFolder(dir.path()));
}

} // namespace

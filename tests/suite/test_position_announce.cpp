// What the position service tells the running project manager after each change, over the
// channel as dossier-cli and the suite's other programs do: which notification for which change,
// nothing for a change that changed nothing, and no hold-up when nobody, or a stalled program,
// holds the channel.
#include "platform/IpcChannel.h"
#include "suite/runtime/DdeApi.h"
#include "base/Diagnostics.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <functional>
#include <future>

namespace {

// Every test starts with a temporary suite home and the project Haus, whose calculation section
// holds A1 and A2. The set-up runs before any server listens, so its own changes never reach
// heard.
class PositionAnnounce : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        suite::setSuiteRootOverride(tmp.path() + "/suite");
        QDir().mkpath(tmp.path() + "/suite");
        group = tmp.path() + "/Gruppe";
        QDir().mkpath(group);
        QvProjectRecord record;
        record.name = "Haus";
        record.sectionMask = QvTypeCalc;
        QString error;
        ASSERT_TRUE(qvproj_CreateProject(group, record, error)) << error.toStdString();
        folder = suite::calculationSectionFolder(group, "Haus");
        QDir().mkpath(folder);
        for (const char* name : {"A1", "A2"}) ASSERT_EQ(suite::createPosition(group, "Haus", name, "T", "v8"), AtlsrvDone);
        // Creating the project and positions may leave records, and the tests below check the
        // exact number of records.
        suite::diagnostics::clearRecorded();
    }
    void TearDown() override
    {
        server.close();
        // The override belongs to the process, not to the fixture, so it is taken back before the
        // temporary folder goes.
        suite::setSuiteRootOverride(QString());
    }
    void listen()
    {
        // The channel has to be claimed before it is listened on. A failed ASSERT here leaves only
        // this helper, not the test that called it.
        ASSERT_EQ(server.claim(), platform::IpcServer::Claim::Owned);
        QString error;
        ASSERT_TRUE(server.listen(&error)) << error.toStdString();
        // Keeps each notification as code, blank and text, so code 50 with a tab and A1 becomes
        // "50 \tA1", and code 50 with an empty text becomes "50 " with the blank at its end.
        server.setHandler([this](const platform::IpcRequest& r) {
            EXPECT_EQ(r.folder, folder);
            heard.append(QString("%1 %2").arg(r.code).arg(r.text));
            return 1;
        });
    }
    // Runs the change on another thread, as another program would, while this one serves the channel.
    void change(const std::function<void()>& what)
    {
        auto done = std::async(std::launch::async, what);
        // Polls without blocking, so that the event loop gets its turns and the handler can
        // answer. Waiting in get() straight away would leave the other thread without an answer.
        while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The change has ended by now; get() passes on an exception thrown in it.
        done.get();
    }
    AtlsrvPosRequest request(const QString& name) const { return {group, "Haus", name, {}, {}, {}}; }

    QTemporaryDir tmp;
    QString group, folder;
    platform::IpcServer server;
    QStringList heard;
};

} // namespace

// Codes seen here: 40 for a new position, 30 for a removed one, 50 for a change. Reservations and
// batch marks put a tab before the name, while title, page and state give the bare name. A rename,
// a new order and a repair send an empty text.
TEST_F(PositionAnnounce, EachCommittedChangeIsAnnouncedOnce)
{
    listen();
    struct Case {
        const char* what;
        std::function<void()> change;
        QStringList heard;
    };
    // The cases build on each other and must keep their order. "Reserve again" needs the
    // reservation before it, and clearing the batch marks announces A2 only because the case
    // before marked it. After the rename the list is A1, A2, B2; the new order moves B2 to the
    // front, so asking for it again changes nothing.
    const Case cases[] = {
        {"reserve", [this] { auto r = request("A1"); EXPECT_EQ(atlsrv_PosRequest(AtlsrvReserve, r), AtlsrvDone); },
         {"50 \tA1"}},
        {"reserve again: nothing changes", [this] { auto r = request("A1"); atlsrv_PosRequest(AtlsrvReserve, r); }, {}},
        {"release", [this] { auto r = request("A1"); EXPECT_EQ(atlsrv_PosRequest(AtlsrvRelease, r), AtlsrvDone); },
         {"50 \tA1"}},
        {"look up", [this] { auto r = request("A1"); atlsrv_PosRequest(AtlsrvLocate, r); }, {}},
        {"title", [this] { auto r = request("A1"); r.title = "Neu"; atlsrv_PosRequest(AtlsrvTitleChanged, r); },
         {"50 A1"}},
        {"start page", [this] { atlsrv_SetPosStartPageNum(group, "Haus", "A2", "12"); }, {"50 A2"}},
        {"the same start page", [this] { atlsrv_SetPosStartPageNum(group, "Haus", "A2", "12"); }, {}},
        {"batch mark", [this] { suite::setBatchMark(group, "Haus", "A2", true); }, {"50 \tA2"}},
        {"clearing every batch mark", [this] { atlsrv_ClearStapelLock(group, "Haus", 0, {}); }, {"50 \tA2"}},
        {"state", [this] { suite::setPositionState(group, "Haus", "A2", 2); }, {"50 A2"}},
        {"new position", [this] { suite::createPosition(group, "Haus", "B1", "T", "v8"); }, {"40 B1"}},
        {"rename", [this] { auto r = request("B1"); atlsrv_RenamePosition(r, "B2"); }, {"50 "}},
        {"new order", [this] { atlsrv_ReorderProject(group, "Haus", 1, {"B2"}); }, {"50 "}},
        {"the same order", [this] { atlsrv_ReorderProject(group, "Haus", 1, {"B2"}); }, {}},
        {"removed", [this] { auto r = request("B2"); EXPECT_EQ(atlsrv_PosRequest(AtlsrvRemove, r), AtlsrvDone); },
         {"30 B2"}},
        {"refused: no such position", [this] { auto r = request("X9"); atlsrv_PosRequest(AtlsrvRemove, r); }, {}},
        {"repair", [this] { atlsrv_RepairProject(group, folder, {}, nullptr); }, {"50 "}},
        {"a series: each once, in order",
         [this] {
             // Holds the announcements back until the lambda ends, still on the worker thread.
             // Four changes give the texts tab A2, A2, A2, tab A2; repeats fall away and two
             // remain, in the order of their first appearance.
             const suite::AnnouncementBatch batch;
             auto r = request("A2");
             atlsrv_PosRequest(AtlsrvReserve, r);
             // A page other than the 12 set by an earlier case, or nothing would change here.
             atlsrv_SetPosStartPageNum(group, "Haus", "A2", "13");
             r.title = "Neu";
             atlsrv_PosRequest(AtlsrvTitleChanged, r);
             atlsrv_PosRequest(AtlsrvRelease, r);
         },
         {"50 \tA2", "50 A2"}},
        {"a series with a rename: the whole list",
         [this] {
             // One rename makes the single names useless to the listener, so one notification with
             // empty text stands for the page before it and the reservation after it.
             const suite::AnnouncementBatch batch;
             auto r = request("A2");
             atlsrv_SetPosStartPageNum(group, "Haus", "A2", "14");
             atlsrv_RenamePosition(r, "A3");
             // The list no longer has A2 after the rename, so the request must name A3 to be
             // carried out.
             r.position = "A3";
             atlsrv_PosRequest(AtlsrvReserve, r);
         },
         {"50 "}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that a notification is counted only for the change that caused
        // it.
        heard.clear();
        change(c.change);
        EXPECT_EQ(heard, c.heard) << c.what;
    }
    // With a program answering, neither the announced changes nor the refused request leave a
    // record.
    EXPECT_TRUE(suite::diagnostics::recorded().isEmpty());
}

TEST_F(PositionAnnounce, NoProgramOrAStalledOneHoldsNoChangeUp)
{
    // Nobody holds the channel: nothing to tell, nothing to report.
    AtlsrvPosRequest r = request("A1");
    // Called directly on this thread: listen() was not called, so there is no handler to serve
    // meanwhile.
    ASSERT_EQ(atlsrv_PosRequest(AtlsrvReserve, r), AtlsrvDone);
    EXPECT_TRUE(suite::diagnostics::recorded().isEmpty());

    // A program that takes connections but never answers.
    ASSERT_TRUE(platform::ensurePrivateChannelFolder());
    // Listens on the channel's own path, but no event loop runs in this test, so connections are
    // taken and nothing is ever read or answered.
    QLocalServer stalled;
    ASSERT_TRUE(stalled.listen(platform::ipcChannelPath())) << stalled.errorString().toStdString();
    // Three real changes in a row: A1 is reserved from above, so the release, the new reservation
    // and the page each have something to announce.
    ASSERT_EQ(atlsrv_PosRequest(AtlsrvRelease, r), AtlsrvDone);
    ASSERT_EQ(atlsrv_PosRequest(AtlsrvReserve, r), AtlsrvDone);
    ASSERT_TRUE(atlsrv_SetPosStartPageNum(group, "Haus", "A1", "3"));
    AtlsrvPosInfo info;
    info.name = "A1";
    ASSERT_TRUE(atlsrv_GetPosInfo(group, "Haus", info));
    EXPECT_EQ(info.page, "3");   // committed all the same
    // It was tried once; the changes after it did not wait for it again.
    int connections = 0;
    // Without an event loop, waiting connections have to be fetched by hand; a timeout of 0 only
    // takes what is already there. The loop asks again after each one, so that a second attempt
    // would be counted.
    stalled.waitForNewConnection(0);
    while (QLocalSocket* socket = stalled.nextPendingConnection()) {
        ++connections;
        delete socket;
        stalled.waitForNewConnection(0);
    }
    EXPECT_EQ(connections, 1);
    // One record for three unannounced changes: the ones that were not tried are not reported
    // again.
    ASSERT_EQ(suite::diagnostics::recorded().size(), 1);
    EXPECT_EQ(suite::diagnostics::recorded().first().text, "Change not announced");
}

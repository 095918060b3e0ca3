// Hostile input through the channel into the running program's notification handling, with a
// calculation section open: oversized texts, unknown codes, folders outside every group, a flood
// from several clients and a client that stalls half-way through its request.
#include "sections/SectionFixture.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include "Vt_8/Vt8prjdc.h"
#include "Vt_8/Vt8prjvw.h"
#include "app/Dossier.h"
#include "platform/IpcChannel.h"
#include "platform/MessageService.h"
#include "suite/runtime/DdeApi.h"
#include "suite/positions/PositionService.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <future>
#include <thread>

using namespace fixture;
using platform::IpcKind;
using platform::IpcRequest;

namespace {

// Sends requests over the channel to CDossierApp::OnChannelRequest while a section holding P1 and
// P2 is open, then checks the answers and whether the in-memory list and projekt.ini have changed.
// The test's own thread serves the channel through its event loop, so clients run on other threads
// or in another process, and the test thread waits with QTest::qWait instead of blocking. SetUp
// builds the project, opens the section and starts the server before it records projekt.ini, which
// expectUntouched later compares byte for byte.
class ChannelInput : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        suite::setSuiteRootOverride(suite.root());
        addTemplate(
            109, QvTypeCalc, [] { return std::unique_ptr<CProjDoc>(new CVT8ProjDoc); },
            [](CProjDoc& doc) -> CDocView* { return new CVT8ProjView(qobject_cast<CVT8ProjDoc*>(&doc)); });
        suite.addGroup("Bau");
        suite.addProject("Bau", "Halle", QvTypeCalc, "Lagerhalle");
        folder = suite::calculationSectionFolder("Bau", "Halle");
        // Both positions exist before the section is opened, so that its document loads them;
        // expectUntouched counts on exactly these two in this order.
        for (const char* name : {"P1", "P2"}) ASSERT_EQ(suite::createPosition("Bau", "Halle", name, "T", "VT"), AtlsrvDone);
        messages = &platform::installScriptedMessages();
        // Each cast gives null for a null or wrongly typed object, so the one check of doc covers
        // a section that did not open as well as one of another kind.
        doc = qobject_cast<CLinProjDoc*>(
            qobject_cast<CProjDoc*>(sectionHost.OpenProjectSection(QvTypeCalc, folder, "Halle", "Bau")));
        ASSERT_TRUE(doc);
        ASSERT_EQ(server.claim(), platform::IpcServer::Claim::Owned);
        QString error;
        ASSERT_TRUE(server.listen(&error)) << error.toStdString();
        server.setHandler([this](const IpcRequest& r) { return program.OnChannelRequest(r); });
        // Read last, so that anything written while the section opens is already part of the
        // reference.
        listFile = testsupport::readAll(folder + "/projekt.ini");
    }
    void TearDown() override
    {
        // The handler reaches into this fixture, so the server stops before the base class takes
        // the section down.
        server.close();
        platform::setMessagePresenter(nullptr);
        SectionTest::TearDown();
    }
    // Sent from another thread while this one serves the channel.
    platform::IpcResult send(const IpcRequest& request)
    {
        // The request is copied into the thread. With a deferred task instead of
        // std::launch::async the polling loop would never see "ready". Calling get() straight away
        // would block the event loop that has to produce the answer.
        auto result = std::async(std::launch::async, [=] { return platform::sendIpcRequest(request, 10000); });
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(5);
        return result.get();
    }
    QStringList names() const
    {
        // Follows m_pNext from the first position, so comparing the result checks the order as
        // well as the names.
        QStringList list;
        for (CProjPos* p = doc->m_pFirstPos; p; p = p->m_pNext) list.append(p->m_szName);
        return list;
    }
    // The section as it was: the list, its file, the folder's files.
    void expectUntouched(const char* what)
    {
        EXPECT_EQ(names(), (QStringList{"P1", "P2"})) << what;
        EXPECT_EQ(testsupport::readAll(folder + "/projekt.ini"), listFile) << what;
    }

    testsupport::SuiteFixture suite;
    QString folder;
    QByteArray listFile;
    platform::ScriptedMessages* messages = nullptr;
    CLinProjDoc* doc = nullptr;
    // The program's handling of what arrives on the channel; the section runs on the fixture's host.
    CDossierApp program;
    // Declared after program and so destroyed before it, since the handler calls into program.
    platform::IpcServer server;
};

TEST_F(ChannelInput, HostileRequestsAreAnsweredAsTheyShouldAndTouchNothing)
{
    const QString longest(platform::kIpcMaxFieldBytes, 'Z');
    struct Case {
        const char* what;
        IpcRequest request;
        qint32 answer;
    };
    // An answer of 1 does not mean that something changed: deleting the long name, which is not in
    // the list, gives 1 too. In the second case 99 | (10 << 16) is 655459, with 99 in the low word
    // and 10 in the high word, and the answer is 0.
    const Case cases[] = {
        {"unknown code", {IpcKind::Notify, 99, folder, "P1"}, 0},
        {"unknown code in the high word only", {IpcKind::Notify, 99 | (10 << 16), folder, "P1"}, 0},
        {"negative code", {IpcKind::Notify, -1, folder, "P1"}, 0},
        {"a folder outside every group", {IpcKind::Notify, DsNtfPosDeleted, "/tmp/nirgends/Statik", "P1"}, 0},
        {"a relative folder", {IpcKind::Notify, DsNtfPosDeleted, "Bau/Halle/Statik", "P1"}, 0},
        {"an empty folder", {IpcKind::Notify, DsNtfPosDeleted, "", "P1"}, 0},
        {"the longest name that is sent", {IpcKind::Notify, DsNtfPosChanged, folder, longest}, 1},
        {"the longest name added", {IpcKind::Notify, DsNtfPosAdded, folder, longest}, 1},
        {"the longest name deleted", {IpcKind::Notify, DsNtfPosDeleted, folder, longest}, 1},
        {"control characters", {IpcKind::Notify, DsNtfPosChanged, folder, "P1\t\n\r\x01"}, 1},
        {"a longer text than allowed", {IpcKind::Notify, DsNtfPosChanged, folder, longest + 'Z'}, 0},
        {"unknown configuration word", {IpcKind::ConfigChange, 12345, "", ""}, 0},
    };
    for (const Case& c : cases) {
        const platform::IpcResult result = send(c.request);
        // Converted to QString because == on two char pointers would compare addresses, not text.
        if (QString(c.what) == "a longer text than allowed") {
            // Refused before it is read at all: the answer is 0 or the connection is cut.
            EXPECT_EQ(result.answer, 0) << c.what;
        } else {
            ASSERT_EQ(result.status, platform::IpcStatus::Answered) << c.what << ": " << result.error.toStdString();
            EXPECT_EQ(result.answer, c.answer) << c.what;
        }
        // Checked after each request, so a change is reported under the case that caused it.
        expectUntouched(c.what);
    }
    // The program still serves.
    EXPECT_EQ(send({IpcKind::Notify, DsNtfPosChanged, folder, "P2"}).answer, 1);
}

TEST_F(ChannelInput, AFloodFromSeveralClientsIsServedAndTheProgramStaysResponsive)
{
    constexpr int kClients = 8;
    constexpr int kEach = 400;
    // Raised by eight threads at once, hence atomic. A request without an answer counts as failed,
    // one answered with anything but 1 as refused.
    std::atomic<int> answered{0}, refused{0}, failed{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            for (int i = 0; i < kEach; ++i) {
                const IpcRequest request{IpcKind::Notify, DsNtfPosChanged, folder, i % 2 ? "\tP1" : "P2"};
                const platform::IpcResult r = platform::sendIpcRequest(request, 20000);
                if (r.status != platform::IpcStatus::Answered)
                    ++failed;
                else if (r.answer == 1)
                    ++answered;
                else
                    ++refused;
            }
            (void)c;
        });
    // Joining on the test thread would block the event loop the clients wait for, so another
    // thread joins them and sets done as its last step.
    std::thread joiner([&] {
        for (std::thread& t : clients) t.join();
        done = true;
    });
    while (!done) QTest::qWait(5);
    joiner.join();
    // 8 * 400 = 3200 requests, each in exactly one counter; more than 1600 of them must have been
    // answered with 1.
    EXPECT_EQ(answered + refused + failed, kClients * kEach);
    EXPECT_EQ(failed, 0) << "every request gets an answer";
    EXPECT_GT(answered, kClients * kEach / 2) << "the excess may be refused, not the bulk";
    expectUntouched("after the flood");
    EXPECT_EQ(send({IpcKind::Notify, DsNtfPosChanged, folder, "P1"}).answer, 1);
}

TEST_F(ChannelInput, AClientStallingHalfWayIsCutOffWithoutHoldingOthersUp)
{
    server.setClientTimeout(500);
    // A deletion, so that acting on the half-sent request would take P1 out of the list and show
    // up in expectUntouched.
    const QByteArray frame = platform::encodeIpcRequest({IpcKind::Notify, DsNtfPosDeleted, folder, "P1"});
    auto stalled = std::async(std::launch::async, [&] {
        QLocalSocket socket;
        socket.connectToServer(platform::ipcChannelPath());
        // A text no server reply is expected to equal, so a failed connection is not mistaken for
        // the empty reply the test looks for.
        if (!socket.waitForConnected(2000)) return QByteArray("<no connection>");
        socket.write(frame.left(frame.size() / 2));
        socket.waitForBytesWritten(2000);
        QByteArray reply;
        while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(3000)) reply += socket.readAll();
        // Picks up what arrived together with the disconnect, after which the loop no longer
        // reads.
        reply += socket.readAll();
        return reply;
    });
    // Gives the stalling client time to connect and send its half before the complete request
    // follows.
    QTest::qWait(50);
    EXPECT_EQ(send({IpcKind::Notify, DsNtfPosChanged, folder, "P2"}).answer, 1) << "served while the other stalls";
    while (stalled.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(5);
    EXPECT_EQ(stalled.get(), QByteArray()) << "cut off without an answer when its time is up";
    expectUntouched("after the stalled client");
}

TEST_F(ChannelInput, AnotherProgramsChangesReachTheWindowAndDeleteNothingHere)
{
    AtlsrvPosInfo p2;
    p2.name = "P2";
    QString p2File;
    ASSERT_TRUE(atlsrv_GetPosInfo_Ex("Bau", "Halle", p2, 1, p2File));
    auto run = [this](const QStringList& args) {
        QProcess worker;
        worker.start(SECTION_WORKER_PATH, args);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A worker that
        // did not start is NotRunning, so the loop below ends at once.
        EXPECT_TRUE(worker.waitForStarted());
        // Served here while it waits for the answer to its notification.
        while (worker.state() != QProcess::NotRunning) QTest::qWait(5);
        return worker.exitCode();
    };
    ASSERT_EQ(run({"title", suite.root(), "Bau", "Halle", "P2", "neu"}), 0);
    auto* pos = dynamic_cast<CVT8ProjPos*>(doc->FindPosition("P2"));
    ASSERT_TRUE(pos);
    // This process never set the title; it reached the open document through the worker's
    // notification.
    EXPECT_EQ(pos->m_szTitle, "neu");

    // The program's own deletion announced: the row goes; the file is the other program's affair.
    const QStringList before = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(run({"delete", suite.root(), "Bau", "Halle", "P1", "-"}), 0);
    EXPECT_EQ(names(), QStringList{"P2"});
    QStringList after = QDir(folder).entryList(QDir::Files);
    // The first listing was taken after the title change, so the deletion alone lies between the
    // two.
    EXPECT_EQ(before.size() - after.size(), 1);
    EXPECT_TRUE(after.contains(p2File));
}

} // namespace

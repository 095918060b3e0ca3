// The inter-program channel: the request format, a server that refuses what it cannot take
// without stalling, and the running program reached through it by real processes.
#include "platform/IpcChannel.h"
#include "base/Diagnostics.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::IpcKind;
using platform::IpcParse;
using platform::IpcRequest;

using testsupport::CliRun;

namespace {

// Exercises the channel on three levels: the byte format alone, an IpcServer inside the test
// process, and the running program addressed by second starts, the command line tool and raw
// sockets. The in-process server lives on the test's own thread, so blocking clients run in
// another thread or process while this one keeps turning the event loop; a plain wait would leave
// them unanswered. header() and exchangeRaw() produce and send frames that the regular encoder
// would not make. The tests share one channel path, so each must give it up before the next can
// claim it.
QByteArray header(quint32 magic, quint32 kind, qint32 code, quint32 folderBytes, quint32 textBytes)
{
    QByteArray out(platform::kIpcHeaderSize, '\0');
    // Five big-endian numbers of four bytes fill offsets 0 to 19. Nothing is checked here: the
    // lengths are only announced, and a caller who wants a body appends it.
    qToBigEndian(magic, out.data());
    qToBigEndian(kind, out.data() + 4);
    qToBigEndian(quint32(code), out.data() + 8);
    qToBigEndian(folderBytes, out.data() + 12);
    qToBigEndian(textBytes, out.data() + 16);
    return out;
}

// Sends raw bytes from another thread (the server runs on this one) and returns what came back
// before the server closed the connection.
QByteArray exchangeRaw(const QByteArray& bytes, int waitMs = 5000, bool closeAfterWrite = false)
{
    // The lambda copies the bytes, so the thread does not depend on the caller's variables.
    auto result = std::async(std::launch::async, [=] {
        QLocalSocket socket;
        socket.connectToServer(platform::ipcChannelPath());
        // The marker text keeps an unreachable server apart from a refusal, which the tests
        // recognise by an empty reply.
        if (!socket.waitForConnected(2000)) return QByteArray("<no connection>");
        if (!bytes.isEmpty()) {
            socket.write(bytes);
            socket.waitForBytesWritten(2000);
        }
        if (closeAfterWrite) {
            socket.disconnectFromServer();
            return QByteArray();
        }
        QByteArray reply;
        QDeadlineTimer deadline(waitMs);
        // Ends when the server closes the connection or the time is up; the short waits let it
        // notice either one soon.
        while (!deadline.hasExpired() && socket.state() == QLocalSocket::ConnectedState) {
            if (socket.waitForReadyRead(50)) reply += socket.readAll();
        }
        // Bytes that came in together with the close are still buffered after the loop has ended.
        reply += socket.readAll();
        return reply;
    });
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(10);
    return result.get();
}

platform::IpcResult sendFromThread(const IpcRequest& request)
{
    // sendIpcRequest() blocks until it is answered, and the answer comes from the server on the
    // calling thread. Called directly, it would wait for itself.
    auto result = std::async(std::launch::async, [=] { return platform::sendIpcRequest(request, 10000); });
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(10);
    return result.get();
}

// An answer on the wire is the bare number in four big-endian bytes: 1030 is 00 00 04 06.
QByteArray answerBytes(qint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(value), out.data());
    return out;
}

} // namespace

TEST(ChannelFormat, RoundTripKeepsEveryField)
{
    // Cyrillic letters make the byte counts differ from the character counts: the folder has 16
    // characters but 25 bytes in UTF-8, the text 5 and 8. A length counted in characters would cut
    // both.
    const IpcRequest sent{IpcKind::Notify, 50, QString::fromUtf8("/home/инж/Проект"), QString::fromUtf8("Поз 1")};
    const QByteArray frame = platform::encodeIpcRequest(sent);
    IpcRequest got;
    int used = 0;
    ASSERT_EQ(platform::parseIpcRequest(frame, got, used), IpcParse::Complete);
    EXPECT_EQ(used, frame.size());
    EXPECT_EQ(got.kind, sent.kind);
    EXPECT_EQ(got.code, 50);
    EXPECT_EQ(got.folder, sent.folder);
    EXPECT_EQ(got.text, sent.text);
    // A cut request is unfinished, not wrong. The cuts fall before the first byte, inside the
    // start mark, one byte short of the header, right after it, where the lengths are known but
    // the texts are missing, and one byte before the end.
    for (int cut : {0, 3, platform::kIpcHeaderSize - 1, platform::kIpcHeaderSize, int(frame.size()) - 1})
        EXPECT_EQ(platform::parseIpcRequest(frame.left(cut), got, used), IpcParse::NeedMore) << cut;
}

TEST(ChannelFormat, TextStartingWithAByteOrderMarkArrivesWhole)
{
    // Decoding UTF-8 can drop a leading U+FEFF as a byte order mark. The folder would lose its
    // first character and the text, which is nothing else, would arrive empty.
    const IpcRequest sent{IpcKind::Notify, 1, QString(QChar(0xFEFF)) + "/x", QString(QChar(0xFEFF))};
    IpcRequest got;
    int used = 0;
    ASSERT_EQ(platform::parseIpcRequest(platform::encodeIpcRequest(sent), got, used), IpcParse::Complete);
    EXPECT_EQ(got.folder, sent.folder);
    EXPECT_EQ(got.text, sent.text);
}

TEST(ChannelFormat, RefusesWhatIsNoRequest)
{
    const quint32 magic = platform::kIpcMagic;
    // One byte over the limit. No body follows in these cases, so the refusal has to come from the
    // announced length; waiting for the body would give NeedMore.
    const quint32 tooLong = platform::kIpcMaxFieldBytes + 1;
    struct Case {
        const char* what;
        QByteArray data;
    };
    // "DX" shows that a wrong start is refused before four bytes are there. 0x80000000 would turn
    // negative in a signed comparison and slip under the limit. In C3 28 the first byte announces
    // a second one that 28 cannot be. The NUL case passes its length because the literal would
    // otherwise end at the NUL.
    const Case cases[] = {
        {"wrong start, seen at once", QByteArray("GET ")},
        {"wrong start, two bytes", QByteArray("DX")},
        {"unknown kind", header(magic, 9, 0, 0, 0)},
        {"kind zero", header(magic, 0, 0, 0, 0)},
        {"folder too long", header(magic, 1, 60, tooLong, 0)},
        {"text too long", header(magic, 1, 60, 0, tooLong)},
        {"length with the top bit", header(magic, 1, 60, 0x80000000u, 0)},
        {"invalid UTF-8", header(magic, 1, 60, 2, 0) + QByteArray("\xC3\x28")},
        {"NUL in the folder", header(magic, 1, 60, 3, 0) + QByteArray("a\0b", 3)},
    };
    for (const Case& c : cases) {
        IpcRequest got;
        int used = 0;
        QString why;
        EXPECT_EQ(platform::parseIpcRequest(c.data, got, used, &why), IpcParse::Invalid) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
}

// Each test gets a server that has claimed the channel and then listens. The handler records the
// request and answers its code plus 1000, so an answer shows which request it belongs to: code 40
// gives 1040.
struct ChannelServerTest : ::testing::Test {
    platform::IpcServer server;
    QList<IpcRequest> received;

    void SetUp() override
    {
        ASSERT_EQ(server.claim(), platform::IpcServer::Claim::Owned);
        QString error;
        ASSERT_TRUE(server.listen(&error)) << error.toStdString();
        server.setHandler([this](const IpcRequest& r) {
            received.append(r);
            return qint32(r.code + 1000);
        });
    }
};

TEST_F(ChannelServerTest, AnswersTheHandlersNumberAndKeepsTheFolderPrivate)
{
    const platform::IpcResult result = sendFromThread({IpcKind::Notify, 40, "/p/Projekt/Vt", "A12"});
    ASSERT_EQ(result.status, platform::IpcStatus::Answered) << result.error.toStdString();
    EXPECT_EQ(result.answer, 1040);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].folder, "/p/Projekt/Vt");
    EXPECT_EQ(received[0].text, "A12");
    // Only the read and execute bits of group and others are masked out, and none of them may be
    // set.
    EXPECT_EQ(QFileInfo(platform::ipcChannelFolder()).permissions() & (QFile::ReadGroup | QFile::ExeGroup |
                                                                         QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST_F(ChannelServerTest, MalformedRequestsAreClosedWithoutAnAnswerAndNeverReachTheHandler)
{
    const quint32 magic = platform::kIpcMagic;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The last case is a valid request with four bytes too many. The parser alone would report it
    // as complete, so the server has to compare the bytes used with the bytes received before it
    // calls the handler.
    const Case cases[] = {
        {"garbage", QByteArray("hello, is anybody there?")},
        {"unknown kind", header(magic, 77, 0, 0, 0)},
        {"oversized", header(magic, 1, 60, 1u << 20, 0)},
        {"data after the request", platform::encodeIpcRequest({IpcKind::Notify, 60, "/x", ""}) + "more"},
    };
    // No number comes back: a refusal must not read as the handler's 0.
    for (const Case& c : cases) EXPECT_EQ(exchangeRaw(c.bytes), QByteArray()) << c.what;
    EXPECT_TRUE(received.isEmpty());
    // The server still serves.
    EXPECT_EQ(sendFromThread({IpcKind::ConfigChange, 203, "", ""}).answer, 1203);
}

TEST_F(ChannelServerTest, SilentAndVanishingClientsDoNotStallOthers)
{
    // Short enough for the test to see the cut-off, and set before the first client connects.
    server.setClientTimeout(400);
    // Starts the count of refusals below from zero, whatever earlier tests have logged.
    suite::diagnostics::clearRecorded();
    // A client that connects and says nothing holds no one up and is cut off after the time limit.
    auto silent = std::async(std::launch::async, [] {
        QLocalSocket socket;
        socket.connectToServer(platform::ipcChannelPath());
        if (!socket.waitForConnected(2000)) return QByteArray("<no connection>");
        QByteArray reply;
        // The client waits far longer than the server's 400 ms, so the server is the one expected
        // to end the connection.
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && socket.state() == QLocalSocket::ConnectedState)
            if (socket.waitForReadyRead(50)) reply += socket.readAll();
        reply += socket.readAll();
        return reply;
    });
    // Lets the silent client connect first; otherwise the next request might be served before
    // there is anything to be held up by.
    QTest::qWait(50);
    EXPECT_EQ(sendFromThread({IpcKind::Notify, 10, "/p", ""}).answer, 1010);
    EXPECT_EQ(exchangeRaw(QByteArray(), 0, true), QByteArray());   // connects and leaves
    EXPECT_EQ(exchangeRaw(header(platform::kIpcMagic, 1, 0, 10, 0), 0, true), QByteArray());   // leaves half-way
    while (silent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(10);
    EXPECT_EQ(silent.get(), QByteArray());   // cut off without an answer
    // Only the complete request with code 10 got through to the handler.
    EXPECT_EQ(received.size(), 1);
    // Gives the server time to notice the clients that left and to log them before the entries are
    // counted.
    QTest::qWait(100);
    int refusals = 0;
    for (const DiagnosticRecord& r : suite::diagnostics::recorded())
        if (r.text.contains("refused")) ++refusals;
    EXPECT_GE(refusals, 3);   // the silent, the empty and the incomplete client are logged
}

TEST_F(ChannelServerTest, OnlyOneServerHoldsTheChannel)
{
    // The claim is held per server object, so a second one in the same process is turned away too.
    // Its failed listen() must not disturb the socket of the first, which the last check shows.
    platform::IpcServer second;
    EXPECT_EQ(second.claim(), platform::IpcServer::Claim::Busy);
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(server.isListening());
}

namespace {

// Another process that opens connections to the channel and sends nothing on them until it is
// ended: stalled clients as a hung or hostile program of the suite leaves them.
class Staller {
public:
    explicit Staller(int connections)
    {
        // The path is encoded and copied before the fork, since allocating memory in the child
        // could hang on a lock that another thread held at that moment.
        const QByteArray path = QFile::encodeName(platform::ipcChannelPath());
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // A path that exactly fills sun_path is refused as well, because the closing zero needs a
        // place. On this early return m_pid stays -1 and waitConnected() reports false at once.
        if (size_t(path.size()) >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        int ready[2];
        // Close-on-exec keeps the pipe out of the programs that the test starts later.
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only system calls here: the test process has other threads.
            for (int i = 0; i < connections; ++i) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                // The descriptors are deliberately never closed: they stay open until the process
                // ends. _exit() leaves without running the exit handlers and buffers copied from
                // the test process.
                if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
            }
            const char byte = 1;
            // One byte, written after the last connection is made, tells the parent that all of
            // them stand.
            if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
            for (;;) ::pause();   // until the test ends it
        }
        ::close(ready[1]);
        m_ready = ready[0];
    }
    ~Staller()
    {
        if (m_ready >= 0) ::close(m_ready);
        // The check is essential: after a failed fork m_pid is -1, and kill(-1) would signal every
        // process this user may reach. Ending the child closes its connections, and waitpid()
        // leaves no zombie behind.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // True once every connection is made (the server serves meanwhile on this thread).
    bool waitConnected(int timeoutMs = 60000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (m_pid > 0 && !deadline.hasExpired()) {
            pollfd p {m_ready, POLLIN, 0};
            // A child that ended early shows up as a hang-up without POLLIN and does not count as
            // connected. The byte is not read, so a later call would still see it.
            if (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) return true;
            // The server has to go on accepting meanwhile; with a full backlog the child would
            // block in connect() and never report.
            QTest::qWait(10);
        }
        return false;
    }

private:
    pid_t m_pid = -1;
    int m_ready = -1;
};

// The condition is tested before the clock, so one that already holds succeeds even without time
// left. Between the tests the event loop runs and the server works.
bool serveUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

CliRun runCliWhileServing(const QStringList& args)
{
    auto run = std::async(std::launch::async, [=] { return testsupport::runCli(args); });
    while (run.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(10);
    CliRun result = run.get();
    // The tool ends its output with a line break; without it "1040" can be compared directly.
    result.out = result.out.trimmed();
    return result;
}

} // namespace

TEST_F(ChannelServerTest, StalledConnectionsOfOtherProgramsShutNobodyOut)
{
    // Ten minutes is far beyond the 60 s waits below, so no stalled connection goes away by time
    // limit and room has to be made in another way.
    server.setClientTimeout(600000);   // the stalls outlast the test: as if renewed within the limit
    struct Case {
        const char* what;
        std::vector<int> stallers;   // connections per stalling process
    };
    // The first case puts far more connections into one process than the server keeps in all. In
    // the second no process exceeds its own limit, and only together do they fill the places.
    const Case cases[] = {
        {"one program holding many", {4 * platform::IpcServer::kMaxClients}},
        {"several programs filling every place", std::vector<int>(6, platform::IpcServer::kMaxConnectionsPerClient)},
    };
    const QByteArray frame = platform::encodeIpcRequest({IpcKind::Notify, 30, "/p/slow", "A1"});
    for (const Case& c : cases) {
        received.clear();
        // A slow client of this process, connected before the stalls, keeps its place.
        QLocalSocket slow;
        // connectionsTaken() counts connections accepted so far, not those open, so progress is
        // measured against the value before this case.
        const quint64 before = server.connectionsTaken();
        slow.connectToServer(platform::ipcChannelPath());
        ASSERT_TRUE(serveUntil([&] { return server.connectionsTaken() > before; })) << c.what;

        std::vector<std::unique_ptr<Staller>> stallers;
        int total = 0;
        for (int n : c.stallers) {
            stallers.push_back(std::make_unique<Staller>(n));
            ASSERT_TRUE(stallers.back()->waitConnected()) << c.what;
            total += n;
        }
        // The 1 is the slow client. Waiting for the full number makes sure that the server has
        // dealt with every stalled connection before its limits are checked.
        ASSERT_TRUE(serveUntil([&] { return server.connectionsTaken() >= before + 1 + quint64(total); })) << c.what;
        EXPECT_LE(server.connectionCount(), platform::IpcServer::kMaxClients) << c.what;

        const platform::IpcResult sent = sendFromThread({IpcKind::Notify, 50, "/p/Vt", "B2"});
        ASSERT_EQ(sent.status, platform::IpcStatus::Answered) << c.what << ": " << sent.error.toStdString();
        EXPECT_EQ(sent.answer, 1050) << c.what;
        // The same question from a separate process, which competes for a place like any other
        // program of the suite.
        const CliRun cli = runCliWhileServing({"notify", "40", "/p/Vt", "C3"});
        EXPECT_EQ(cli.exitCode, 0) << c.what << ": " << cli.err.toStdString();
        EXPECT_EQ(cli.out, "1040") << c.what;

        ASSERT_EQ(slow.state(), QLocalSocket::ConnectedState) << c.what;
        slow.write(frame);
        // Also stops when the connection is lost, so a slow client that was thrown out fails at
        // once and not after a minute.
        EXPECT_TRUE(serveUntil([&] { return slow.bytesAvailable() >= 4 || slow.state() != QLocalSocket::ConnectedState; }))
            << c.what;
        EXPECT_EQ(slow.read(4), answerBytes(1030)) << c.what;
        // The three are code 50 from the thread, 40 from the command line tool and 30 from the
        // slow client.
        EXPECT_EQ(received.size(), 3) << c.what;

        stallers.clear();
        // The slow socket is still in scope here, so reaching zero shows that the server closed
        // that connection itself after answering.
        EXPECT_TRUE(serveUntil([&] { return server.connectionCount() == 0; })) << c.what;
    }
}

TEST(ChannelClient, CliTellsNoAnswerFromTheAnswerZero)
{
    ASSERT_TRUE(platform::ensurePrivateChannelFolder());
    {
        // A receiver that takes the request and closes without a word.
        QLocalServer mute;
        // A socket file left by an earlier run would make listen() fail, because the address
        // counts as in use.
        QLocalServer::removeServer(platform::ipcChannelPath());
        ASSERT_TRUE(mute.listen(platform::ipcChannelPath()));
        QObject::connect(&mute, &QLocalServer::newConnection, &mute, [&mute] {
            // One newConnection signal can stand for several waiting connections, hence the loop.
            while (QLocalSocket* socket = mute.nextPendingConnection()) {
                // Closing on the first bytes means that the request did arrive; only the answer is
                // missing.
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->disconnectFromServer(); });
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        const CliRun run = runCliWhileServing({"notify", "50", "/p/Vt", "A1"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.contains("no answer")) << run.err.toStdString();
    }
    // The mute receiver is gone with its block, so the path is free for the real server.
    platform::IpcServer server;
    ASSERT_EQ(server.claim(), platform::IpcServer::Claim::Owned);
    ASSERT_TRUE(server.listen());
    server.setHandler([](const IpcRequest&) { return 0; });
    const CliRun run = runCliWhileServing({"notify", "50", "/p/Vt", "A1"});
    // A handler's 0 is a full answer: exit code 0 and "0" printed, against exit code 1 and no
    // output above.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "0");
}

TEST(ChannelClient, NoServerIsToldApartFromAnAnswer)
{
    // No helper thread is needed, since there is no server on this thread to keep running.
    EXPECT_EQ(platform::sendIpcRequest({IpcKind::Activate, 0, "", ""}).status, platform::IpcStatus::NoServer);
    // A socket file that nobody listens on is no server either.
    ASSERT_TRUE(platform::ensurePrivateChannelFolder());
    // A plain file at the path stands in for what a dead server leaves. Clients must see no
    // server, and the listen() below must succeed in spite of the file.
    ASSERT_TRUE(testsupport::writeAll(platform::ipcChannelPath(), "left over"));
    EXPECT_EQ(platform::sendIpcRequest({IpcKind::Activate, 0, "", ""}).status, platform::IpcStatus::NoServer);
    platform::IpcServer server;
    ASSERT_EQ(server.claim(), platform::IpcServer::Claim::Owned);
    EXPECT_TRUE(server.listen());
}

// ---- the running program -----------------------------------------------------------------------

#include "support/AppProcess.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/projects/ProjectServices.h"

#include <csignal>

namespace {

// Owns the started programs and ends them after each test, so that the channel is free for the
// next one. The pointers keep the references from start() valid while the vector grows.
struct RunningProgramTest : ::testing::Test {
    std::vector<std::unique_ptr<QProcess>> apps;

    QProcess& start(const QStringList& args = {}, const QString& workingFolder = QString())
    {
        apps.push_back(testsupport::startApp(args, workingFolder));
        return *apps.back();
    }
    void TearDown() override
    {
        for (auto& app : apps) {
            testsupport::stopApp(*app, 20000);
            // A program that does not stop in time is killed, as it would otherwise go on holding
            // the channel.
            if (app->state() != QProcess::NotRunning) app->kill();
            app->waitForFinished(5000);
        }
    }
};

// May block, unlike runCliWhileServing(): here the server is another process and does not need
// this thread's event loop.
CliRun runCli(const QStringList& args)
{
    CliRun run = testsupport::runCli(args);
    run.out = run.out.trimmed();
    return run;
}

} // namespace

TEST_F(RunningProgramTest, SecondStartHandsItsFolderToTheFirstAndEnds)
{
    testsupport::prepareDefaultProfile();
    QString error;
    QvProjectRecord record;
    record.name = QString::fromUtf8("Brücke");
    // A section type that no template opens yet: the first instance logs what it was asked.
    record.sectionMask = QvTypeZizez;
    ASSERT_TRUE(qvproj_CreateProject(suite::defaultGroupName, record, error)) << error.toStdString();
    QString projectDir, sectionDir;
    ASSERT_TRUE(qvproj_GetProjectDir(suite::defaultGroupName, record.name, QvTypeProject, projectDir));
    ASSERT_TRUE(qvproj_GetProjectDir(suite::defaultGroupName, record.name, QvTypeZizez, sectionDir));
    QTemporaryDir plain;

    QProcess& first = start();
    // Without this wait the second start could claim the channel first and become the running
    // program itself.
    ASSERT_TRUE(testsupport::waitForChannel());
    const QString group = QString::fromUtf8(suite::defaultGroupName);
    struct Case {
        QStringList args;
        QString workingFolder;
        QString seen;   // what the first instance was asked to open
    };
    // A trailing slash and a relative name both have to arrive as the same absolute project
    // folder; the relative one is resolved against the second program's working folder. A folder
    // outside any project is named by its last part, with its parent as the group.
    const Case cases[] = {
        {{projectDir}, {}, projectDir + " | type 32768, project Brücke, group " + group},
        {{projectDir + "/"}, {}, projectDir + " | type 32768, project Brücke, group " + group},
        {{sectionDir}, {}, sectionDir + " | type 512, project Brücke, group " + group},
        {{"Brücke"}, QFileInfo(projectDir).absolutePath(), projectDir + " | type 32768, project Brücke, group " + group},
        {{plain.path()}, {}, plain.path() + " | type 131072, project " + QFileInfo(plain.path()).fileName() + ", group "
                                 + QFileInfo(plain.path()).absolutePath()},
    };
    for (const Case& c : cases) {
        QProcess& second = start(c.args, c.workingFolder);
        EXPECT_EQ(testsupport::runToEnd(second), 0) << c.args.join(' ').toStdString();
        // The blank and bar matter: the section folder lies inside the project folder and would
        // match the bare path as well.
        if (c.seen.startsWith(projectDir + " |")) {
            // The project opens as its page: the page answers the project-changed notification.
            const CliRun asked = runCli({"notify", "11", projectDir});
            EXPECT_EQ(asked.out, "1") << c.args.join(' ').toStdString();
            runCli({"notify", "10", projectDir});   // closes it again for the next case
        } else {
            // The request is answered before it is carried out; the next one is handled after it.
            runCli({"notify", "11", plain.path() + "/none"});
            EXPECT_TRUE(testsupport::sharedLog().contains(c.seen)) << c.seen.toStdString();
        }
    }
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(RunningProgramTest, SecondStartEndsWhileTheFirstShowsTheDialogOfItsRequest)
{
    QProcess& first = start();
    ASSERT_TRUE(testsupport::waitForChannel());
    // The shell's "New" menu: an empty marker file; the first instance asks for the new project.
    QTemporaryDir folder;
    const QString marker = folder.path() + "/Neu.qvp";
    ASSERT_TRUE(testsupport::writeAll(marker, QByteArray()));
    // The second program must end with 0 although the dialog in the first one stays open, so the
    // answer cannot wait for the dialog.
    QProcess& second = start({"/n", marker});
    EXPECT_EQ(testsupport::runToEnd(second), 0) << "answered once the request is queued";
    // It was carried out: the marker is gone and the new-project dialog waits for its user.
    QDeadlineTimer deadline(30000);
    while (QFileInfo::exists(marker) && !deadline.hasExpired()) QTest::qWait(50);
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(first.state(), QProcess::Running);
    // Other requests are answered while the dialog is open.
    const CliRun again = runCli({"notify", "0", "/nowhere"});
    // The dialog runs its own event loop, in which the channel has to go on being served.
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
}

TEST_F(RunningProgramTest, ChannelOfACrashedInstanceDoesNotBlockTheNextStart)
{
    QProcess& crashed = start();
    ASSERT_TRUE(testsupport::waitForChannel());
    // A killed program cannot clean up, which leaves its socket file behind; the check below makes
    // sure that the test really starts from that state.
    crashed.kill();
    crashed.waitForFinished(10000);
    ASSERT_TRUE(QFileInfo::exists(platform::ipcChannelPath()));   // left behind

    QProcess& next = start();
    ASSERT_TRUE(testsupport::waitForChannel());
    EXPECT_EQ(next.state(), QProcess::Running);
    // And a start with the running one there does not take its channel over.
    QProcess& third = start();
    EXPECT_EQ(testsupport::runToEnd(third), 0);
    EXPECT_EQ(next.state(), QProcess::Running);
    // The third start must have left the running one's socket in place, so the channel still has
    // to answer.
    EXPECT_TRUE(testsupport::waitForChannel(5000));
}

TEST_F(RunningProgramTest, TwoStartsAtOnceEndWithOneRunning)
{
    QProcess& a = start();
    QProcess& b = start();
    ASSERT_TRUE(testsupport::waitForChannel());
    QDeadlineTimer deadline(30000);
    while (a.state() == QProcess::Running && b.state() == QProcess::Running && !deadline.hasExpired())
        QTest::qWait(50);
    // If both were still running at the deadline, b would be taken as the ended one and the
    // assertion below would fail.
    QProcess& ended = a.state() == QProcess::Running ? b : a;
    QProcess& running = a.state() == QProcess::Running ? a : b;
    ASSERT_EQ(ended.state(), QProcess::NotRunning);
    EXPECT_EQ(ended.exitCode(), 0);
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_TRUE(testsupport::waitForChannel(5000));
}

TEST_F(RunningProgramTest, MalformedAndSilentClientsAreRefusedWithoutStallingTheProgram)
{
    QProcess& app = start();
    ASSERT_TRUE(testsupport::waitForChannel());
    EXPECT_EQ(exchangeRaw("nonsense that is no request"), QByteArray());
    // Only the header is sent; the announced 1 GiB has to be refused from the length alone.
    EXPECT_EQ(exchangeRaw(header(platform::kIpcMagic, 1, 60, 1u << 30, 0)), QByteArray());
    EXPECT_EQ(exchangeRaw(header(platform::kIpcMagic, 42, 0, 0, 0)), QByteArray());

    // A silent client is cut off by the program's time limit; meanwhile others are answered.
    auto silent = std::async(std::launch::async, [] {
        QLocalSocket socket;
        socket.connectToServer(platform::ipcChannelPath());
        if (!socket.waitForConnected(2000)) return QByteArray("<no connection>");
        QByteArray reply;
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && socket.state() == QLocalSocket::ConnectedState)
            if (socket.waitForReadyRead(50)) reply += socket.readAll();
        reply += socket.readAll();
        return reply;
    });
    QTest::qWait(100);
    // Code 7 is answered with 1 while the silent connection is still open.
    const CliRun cli = runCli({"notify", "7", "/anywhere"});
    EXPECT_EQ(cli.exitCode, 0);
    EXPECT_EQ(cli.out, "1");
    // get() may block here, because the program that has to close the connection runs in a process
    // of its own.
    EXPECT_EQ(silent.get(), QByteArray());
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_TRUE(testsupport::waitForChannel(5000));
}

TEST_F(RunningProgramTest, CliTalksToTheRunningProgram)
{
    const CliRun none = runCli({"notify", "50", "/p"});
    // Exit code 1 means that the program could not be reached; the cases below use 2 for arguments
    // that are wrong in themselves.
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("not running")) << none.err.toStdString();
    EXPECT_EQ(runCli({"config-changed", "203"}).exitCode, 1);

    start();
    ASSERT_TRUE(testsupport::waitForChannel());
    struct Case {
        QStringList args;
        int exitCode;
        const char* out;
    };
    // 0x32 is 50, so hexadecimal codes are accepted and get the same answer. 70000 is a
    // well-formed number and still refused, so codes have an upper limit. Wrong arguments print
    // nothing on the standard output, which keeps them apart from the answer 0.
    const Case cases[] = {
        {{"notify", "7", "/p"}, 0, "1"},
        {{"notify", "50", "/no/open/section", "A1"}, 0, "0"},
        {{"notify", "0x32", "/no/open/section"}, 0, "0"},
        {{"config-changed", "205"}, 0, "0"},
        {{"config-changed", "999"}, 0, "0"},
        {{"notify", "50"}, 2, ""},
        {{"notify", "abc", "/p"}, 2, ""},
        {{"notify", "70000", "/p"}, 2, ""},
        {{"config-changed"}, 2, ""},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(run.out, c.out) << c.args.join(' ').toStdString();
    }
}

TEST(ChannelFolder, OnlyAPrivateFolderOfThisUserIsUsed)
{
    const QString folder = platform::ipcChannelFolder();
    ASSERT_TRUE(platform::ensurePrivateChannelFolder());
    // Opened up by someone: closed again before use.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                  | QFile::ExeOther | QFile::WriteOther));
    // For a real folder of this user the call repairs the permissions and succeeds; it refuses
    // only what it cannot put right, such as the link below.
    ASSERT_TRUE(platform::ensurePrivateChannelFolder());
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    // A link in its place (to a folder others can reach) is refused, and no server starts there.
    QTemporaryDir elsewhere;
    // The folder has to go first, since a link cannot be made under a name that is taken.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    QString why;
    EXPECT_FALSE(platform::ensurePrivateChannelFolder(&why));
    EXPECT_FALSE(why.isEmpty());
    platform::IpcServer server;
    // Failed, not Busy: no other server holds the channel, the folder itself is unusable.
    EXPECT_EQ(server.claim(), platform::IpcServer::Claim::Failed);
    // Removes the link and not the folder it points to. Left in place, it would make every later
    // claim in this environment fail.
    QFile::remove(folder);
}

#pragma once
// The channel between the suite's running programs and the project manager: one local socket per
// user in a private folder of the user's runtime folder. A request carries a kind, a code, a folder
// and a text; the receiver answers with one 32-bit number while the sender waits, as a sent window
// message is answered.
//
// Frame (big-endian): magic "DSQ1", kind, code (signed), folder length, text length (bytes), then
// the folder and the text in UTF-8. Answer: one signed 32-bit number. A request that is malformed,
// too long, of an unknown kind or not complete within the time limit is closed without an answer,
// so that a sender never mistakes a refusal for the receiver's 0.
#include <QByteArray>
#include <QObject>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace platform {

enum class IpcKind : quint32 {
    Notify = 1,         // the notification message: code, folder, text
    ConfigChange = 2,   // the configuration message: code = its word parameter
    Activate = 3,       // bring the running program forward
};

struct IpcRequest {
    IpcKind kind = IpcKind::Notify;
    qint32 code = 0;
    QString folder;
    QString text;
};

constexpr quint32 kIpcMagic = 0x44535131;   // "DSQ1"
constexpr int kIpcHeaderSize = 20;
constexpr int kIpcMaxFieldBytes = 4096;     // a path or a text, UTF-8

QByteArray encodeIpcRequest(const IpcRequest& request);

enum class IpcParse { Complete, NeedMore, Invalid };
// Parses one frame from the start of `data`. Complete: `request` is set and `used` is the frame's
// size. Invalid: `error` says why.
IpcParse parseIpcRequest(const QByteArray& data, IpcRequest& request, int& used, QString* error = nullptr);

// The channel's folder ($XDG_RUNTIME_DIR/dossier, user-only) and socket path.
QString ipcChannelFolder();
QString ipcChannelPath();
// Makes the channel's folder with user-only access, or checks an existing one: it must be a real
// folder (no link) owned by this user that nobody else can enter. False with the reason otherwise.
bool ensurePrivateChannelFolder(QString* error = nullptr);

enum class IpcStatus { Answered, NoServer, Failed };
struct IpcResult {
    IpcStatus status = IpcStatus::NoServer;
    qint32 answer = 0;
    QString error;
};

// Sends a request and waits for the answer (blocking; any thread). NoServer when no program
// listens on the channel; Failed when the receiver closed the connection without an answer
// (it refused the request) or gave none within answerTimeoutMs.
IpcResult sendIpcRequest(const IpcRequest& request, int answerTimeoutMs = 60000);

// The receiving end. Only one process per user holds the channel: claim() takes the instance
// lock (left-over locks and sockets of a crashed instance are cleaned up), listen() opens the
// socket. Requests are read without blocking; the handler runs on the server's thread while the
// sender waits.
//
// Connections are shared fairly among the connecting processes (told apart by the peer's process
// id): one process holds at most kMaxConnectionsPerClient at a time, further ones are refused; when
// all kMaxClients are taken, a newcomer takes the place of the oldest connection still waiting for
// its request from the process that holds the most. So stalled connections of one program, renewed
// as fast as they are cut off, never shut the others out.
class IpcServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<qint32(const IpcRequest&)>;

    explicit IpcServer(QObject* parent = nullptr);
    ~IpcServer() override;

    enum class Claim { Owned, Busy, Failed };
    Claim claim(QString* error = nullptr);
    bool listen(QString* error = nullptr);
    bool isListening() const;
    void close();

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setClientTimeout(int ms) { m_clientTimeoutMs = ms; }   // per connection, whole request
    static constexpr int kMaxClients = 32;
    static constexpr int kMaxConnectionsPerClient = 8;

    // Connections taken from the listening socket so far, served, refused or dropped alike.
    quint64 connectionsTaken() const { return m_connectionsTaken; }
    int connectionCount() const { return int(m_clients.size()); }

private:
    void onNewConnection();
    bool makeRoomFor(qint64 pid);
    void onReadyRead(QLocalSocket* socket);
    void refuse(QLocalSocket* socket, const QString& reason);
    void answer(QLocalSocket* socket, qint32 value);
    void finish(QLocalSocket* socket);

    int m_lockFd = -1;   // the instance lock (flock), held while claimed
    QLocalServer* m_server = nullptr;
    Handler m_handler;
    int m_clientTimeoutMs = 3000;
    struct Client {
        QByteArray buffer;
        bool busy = false;   // the handler runs for this request
        qint64 pid = -1;     // the connecting process
        quint64 serial = 0;  // order of arrival
    };
    QHash<QLocalSocket*, Client> m_clients;
    quint64 m_connectionsTaken = 0;
};

} // namespace platform

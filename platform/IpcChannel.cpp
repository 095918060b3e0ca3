/*
 * Carries one request per connection over a local socket: a header of five big-endian 32-bit
 * numbers, then two UTF-8 texts, answered by four bytes. sendIpcRequest is the client side and
 * blocks until the answer, a refusal or the timeout. On the server side claim has to come before
 * listen, because holding the instance lock is what permits removing an old socket. An accepted
 * connection stays in m_clients until finish takes it out; onReadyRead gathers its bytes, parses
 * them and runs the handler, and answer and refuse both end in finish.
 */
#include "platform/IpcChannel.h"

#include "base/Diagnostics.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kUnit[] = "IpcChannel";

void putU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Does not check the length: the caller must know that four bytes are there from offset on.
quint32 getU32(const QByteArray& data, int offset)
{
    return qFromBigEndian<quint32>(data.constData() + offset);
}

// Stateless decoding counts a sequence cut off at the end as an error. Text with a NUL character
// is refused too. out is overwritten even on failure, so callers decode into a temporary request.
bool decodeUtf8(const QByteArray& bytes, QString& out)
{
    // A leading byte order mark is part of the text sent, not a marker to drop.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    out = decoder.decode(bytes);
    return !decoder.hasError() && !out.contains(QChar(0));
}

// Checked before the number is cast to IpcKind, so that no request carries a kind outside the
// enumeration.
bool knownKind(quint32 kind)
{
    return kind == quint32(IpcKind::Notify) || kind == quint32(IpcKind::ConfigChange)
        || kind == quint32(IpcKind::Activate);
}

// The process on the other end of a connected local socket; uid -1 when unknown.
struct Peer {
    long uid = -1;
    qint64 pid = -1;
};

// The kernel supplies these values for the connection; the peer does not send them. A failed query
// gives uid -1, which does not match this user's id, so an unknown peer is turned away.
Peer peerOf(qintptr descriptor)
{
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (descriptor < 0 || getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return {};
    return {long(cred.uid), qint64(cred.pid)};
}

QByteArray answerBytes(qint32 value)
{
    QByteArray out;
    // The cast keeps the bits: -1 travels as FF FF FF FF and reads back as -1.
    putU32(out, quint32(value));
    return out;
}

} // namespace

QByteArray encodeIpcRequest(const IpcRequest& request)
{
    // The length fields count UTF-8 bytes, not QString characters: one Cyrillic letter counts as
    // 2. No limit is applied here; sendIpcRequest checks it.
    const QByteArray folder = request.folder.toUtf8();
    const QByteArray text = request.text.toUtf8();
    QByteArray out;
    out.reserve(kIpcHeaderSize + folder.size() + text.size());
    putU32(out, kIpcMagic);
    putU32(out, quint32(request.kind));
    putU32(out, quint32(request.code));
    putU32(out, quint32(folder.size()));
    putU32(out, quint32(text.size()));
    out += folder;
    out += text;
    return out;
}

// Reads one frame from the start of data. request is written and used becomes non-zero only on
// Complete, so after the other results the caller's buffer and request are as before. Bytes after
// the frame are no error here; the caller decides about them.
IpcParse parseIpcRequest(const QByteArray& data, IpcRequest& request, int& used, QString* error)
{
    auto invalid = [error](const QString& why) {
        if (error) *error = why;
        return IpcParse::Invalid;
    };
    used = 0;
    // Reject a wrong start as soon as its bytes are there, not only when a whole header came.
    const int magicBytes = int(qMin<qsizetype>(data.size(), 4));
    char magic[4];
    qToBigEndian(kIpcMagic, magic);
    // Compares only what has arrived: two matching bytes go on to NeedMore, one wrong byte is
    // refused at once, and empty data compares nothing.
    if (std::memcmp(data.constData(), magic, size_t(magicBytes)) != 0) return invalid("not a request of this channel");
    if (data.size() < kIpcHeaderSize) return IpcParse::NeedMore;

    const quint32 kind = getU32(data, 4);
    const quint32 folderBytes = getU32(data, 12);
    const quint32 textBytes = getU32(data, 16);
    if (!knownKind(kind)) return invalid(QString("unknown request kind %1").arg(kind));
    // Checked as unsigned numbers before the sum below: a length of 0xFFFFFFFF would turn into -1
    // as an int and make total too small.
    if (folderBytes > quint32(kIpcMaxFieldBytes) || textBytes > quint32(kIpcMaxFieldBytes))
        return invalid("request too long");
    // A folder of 3 bytes and a text of 5 need kIpcHeaderSize + 8 bytes in all.
    const int total = kIpcHeaderSize + int(folderBytes) + int(textBytes);
    if (data.size() < total) return IpcParse::NeedMore;

    IpcRequest parsed;
    parsed.kind = IpcKind(kind);
    parsed.code = qint32(getU32(data, 8));
    if (!decodeUtf8(data.mid(kIpcHeaderSize, folderBytes), parsed.folder)
        || !decodeUtf8(data.mid(kIpcHeaderSize + folderBytes, textBytes), parsed.text))
        return invalid("request text is not valid UTF-8");
    request = parsed;
    used = total;
    return IpcParse::Complete;
}

QString ipcChannelFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) {
        // Qt makes a private fallback (/tmp/runtime-USER) and checks its owner and access.
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    // Sender and server each work this path out for themselves, so they meet only when both see
    // the same runtime folder.
    return QDir::cleanPath(runtime) + "/dossier";
}

QString ipcChannelPath() { return ipcChannelFolder() + "/channel"; }

bool ensurePrivateChannelFolder(QString* error)
{
    const QByteArray folder = QFile::encodeName(ipcChannelFolder());
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // Makes the last folder level only; one that exists already is accepted here and examined
    // below.
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QString("cannot make %1: %2").arg(QString::fromLocal8Bit(folder), strerror(errno)));
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the next test
    // instead of leading elsewhere.
    if (::lstat(folder.constData(), &info) != 0)
        return fail(QString("cannot read %1: %2").arg(QString::fromLocal8Bit(folder), strerror(errno)));
    if (!S_ISDIR(info.st_mode)) return fail(QString("%1 is not a folder").arg(QString::fromLocal8Bit(folder)));
    if (info.st_uid != ::getuid())
        return fail(QString("%1 belongs to another user").arg(QString::fromLocal8Bit(folder)));
    // Mode 0755 has 055 left under the mask and is narrowed to 0700; a folder that is 0700 already
    // needs no call.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.constData(), 0700) != 0)
        return fail(QString("cannot restrict access to %1").arg(QString::fromLocal8Bit(folder)));
    return true;
}

IpcResult sendIpcRequest(const IpcRequest& request, int answerTimeoutMs)
{
    IpcResult result;
    const QByteArray frame = encodeIpcRequest(request);
    // Refused before connecting, so the caller gets this reason and not a connection closed
    // without an answer.
    if (frame.size() > kIpcHeaderSize + 2 * kIpcMaxFieldBytes
        || request.folder.toUtf8().size() > kIpcMaxFieldBytes || request.text.toUtf8().size() > kIpcMaxFieldBytes) {
        result.status = IpcStatus::Failed;
        result.error = "request too long";
        return result;
    }
    QLocalSocket socket;
    socket.connectToServer(ipcChannelPath());
    if (!socket.waitForConnected(2000)) {
        // Only a missing socket or one nobody listens on means that no program runs; a program
        // that does not take the connection is there but does not answer.
        const QLocalSocket::LocalSocketError why = socket.error();
        const bool nobody = why == QLocalSocket::ServerNotFoundError || why == QLocalSocket::ConnectionRefusedError;
        result.status = nobody ? IpcStatus::NoServer : IpcStatus::Failed;
        result.error = nobody ? socket.errorString() : QString("the project manager does not take the connection");
        return result;
    }
    // The channel folder is private, but never talk to a socket of another user all the same.
    if (peerOf(socket.socketDescriptor()).uid != long(::getuid())) {
        result.status = IpcStatus::Failed;
        result.error = "the channel belongs to another user";
        return result;
    }
    socket.write(frame);
    // Starts after the connection stands: the wait for connecting, up to 2 seconds, comes on top
    // of answerTimeoutMs. Writing and reading share this one limit.
    QDeadlineTimer deadline(answerTimeoutMs);
    while (socket.bytesToWrite() > 0) {
        // A failed write does not end the function; the reading below still finds out whether the
        // server answered or closed.
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) break;
    }
    QByteArray reply;
    while (reply.size() < 4 && !deadline.hasExpired()) {
        // Bytes already buffered are taken first, since waitForReadyRead waits for new ones and
        // could time out with the answer at hand.
        const bool more = socket.bytesAvailable() > 0
            || socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        reply += socket.read(4 - reply.size());   // also what came with the server's close
        if (!more) break;
    }
    if (reply.size() < 4) {
        result.status = IpcStatus::Failed;
        // An expired deadline means a server that is silent, otherwise it has closed. Whole
        // seconds are shown, at least one: 500 ms reads as 1 s, 2500 ms as 2 s.
        result.error = deadline.hasExpired()
            ? QString("no answer within %1 s").arg(qMax(1, answerTimeoutMs / 1000))
            : QString("the request was refused (closed without an answer)");
        return result;
    }
    result.status = IpcStatus::Answered;
    result.answer = qint32(getU32(reply, 0));
    socket.disconnectFromServer();
    return result;
}

IpcServer::IpcServer(QObject* parent) : QObject(parent) {}

IpcServer::~IpcServer() { close(); }

// Busy means that another holder has the lock, and it leaves error untouched; Failed means that
// the lock could not be tried or taken for another reason.
IpcServer::Claim IpcServer::claim(QString* error)
{
    // Locking again through a second descriptor would collide with this object's own lock and give
    // Busy.
    if (m_lockFd >= 0) return Claim::Owned;
    if (!ensurePrivateChannelFolder(error)) return Claim::Failed;
    // An advisory lock held for the life of the instance: the system drops it however the instance
    // ends, so a crashed instance never blocks the next start and a live one is never taken over.
    const QByteArray path = QFile::encodeName(ipcChannelFolder() + "/instance.lock");
    // O_CLOEXEC keeps the descriptor out of programs started from here; one that inherited it
    // would hold the lock after this instance ended. O_NOFOLLOW refuses a link in the file's
    // place.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error) *error = "cannot take the instance lock in " + ipcChannelFolder();
        return Claim::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may change errno.
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) return Claim::Busy;
        if (error) *error = "cannot take the instance lock in " + ipcChannelFolder();
        return Claim::Failed;
    }
    // The open descriptor is the lock; the file itself stays on disk and means nothing without a
    // holder.
    m_lockFd = fd;
    return Claim::Owned;
}

bool IpcServer::listen(QString* error)
{
    if (isListening()) return true;
    if (m_lockFd < 0) {
        if (error) *error = "the channel is not claimed";
        return false;
    }
    // Holding the lock, any socket still there was left by an instance that ended without
    // cleaning up.
    QLocalServer::removeServer(ipcChannelPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(kMaxClients);
    if (!m_server->listen(ipcChannelPath())) {
        if (error) *error = m_server->errorString();
        // Back to null, so that isListening answers false and a later listen starts afresh.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &IpcServer::onNewConnection);
    return true;
}

bool IpcServer::isListening() const { return m_server && m_server->isListening(); }

void IpcServer::close()
{
    // Disconnected from this object before the abort: the disconnected signal would otherwise call
    // finish and change m_clients during the loop. deleteLater, because close may be called from a
    // handler that runs inside a socket's signal.
    for (auto it = m_clients.keyBegin(); it != m_clients.keyEnd(); ++it) {
        (*it)->disconnect(this);
        (*it)->abort();
        (*it)->deleteLater();
    }
    // A handler still running finds its connection gone from the map afterwards and sends no
    // answer.
    m_clients.clear();
    if (m_server) {
        m_server->close();   // removes the socket file
        delete m_server;
        m_server = nullptr;
    }
    // Released last. If the lock went first, a new instance could already be listening when this
    // one removes the socket file, and would lose its own.
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

void IpcServer::onNewConnection()
{
    // m_server is tested on each turn, since a handler run from onReadyRead below may have called
    // close.
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!socket) break;
        ++m_connectionsTaken;
        const Peer peer = peerOf(socket->socketDescriptor());
        if (peer.uid != long(::getuid())) {
            qv_message("Channel: connection of another user refused", QString(), QString(), kUnit, __LINE__);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Asked before the insertion, so the counts do not include the newcomer yet.
        const bool room = makeRoomFor(peer.pid);
        // Inserted even when there is no room: finish closes only sockets it finds in m_clients.
        // The running number serves as the connection's age.
        m_clients.insert(socket, Client{QByteArray(), false, peer.pid, m_connectionsTaken});
        if (!room) {
            refuse(socket, QString("too many connections of process %1").arg(peer.pid));
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            auto it = m_clients.find(socket);
            // A busy connection is left alone here; onReadyRead ends it once the handler returns.
            if (it == m_clients.end() || it->busy) return;
            qv_message("Channel: request refused",
                       it->buffer.isEmpty() ? QString("empty request") : QString("incomplete request"), QString(),
                       kUnit, __LINE__);
            finish(socket);
        });
        // The timer is not cancelled when a connection ends, so it may fire after the socket is
        // deleted; the guard is null then.
        QPointer<QLocalSocket> guard(socket);
        QTimer::singleShot(m_clientTimeoutMs, this, [this, guard] {
            if (!guard) return;
            auto it = m_clients.find(guard.data());
            if (it != m_clients.end() && !it->busy) refuse(guard.data(), "no complete request in time");
        });
        // Bytes that came before readyRead was connected may bring no further signal, so they are
        // read now.
        if (socket->bytesAvailable() > 0) onReadyRead(socket);
    }
}

// Decides whether a connection of pid may stay, dropping another one if the table is full. A
// process at its own limit is refused first, so it cannot push out others.
bool IpcServer::makeRoomFor(qint64 pid)
{
    QHash<qint64, int> held;
    for (const Client& c : std::as_const(m_clients)) ++held[c.pid];
    if (held.value(pid) >= kMaxConnectionsPerClient) return false;
    if (m_clients.size() < kMaxClients) return true;
    // Full: the process that holds the most gives up its oldest connection that is still waiting
    // for its request (a running handler keeps its own), the newcomer counted with its process.
    ++held[pid];
    // Example with the newcomer counted: A and B hold 2 each and B asks again, so B stands at 3
    // and loses its own oldest waiting connection, not one of A's.
    QLocalSocket* drop = nullptr;
    int dropHeld = 0;
    quint64 dropSerial = 0;
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        if (it->busy) continue;
        const int count = held.value(it->pid);
        // More connections held wins; on a tie the lower serial, the older connection, is chosen.
        if (!drop || count > dropHeld || (count == dropHeld && it->serial < dropSerial)) {
            drop = it.key();
            dropHeld = count;
            dropSerial = it->serial;
        }
    }
    // All connections have a running handler, so none can be given up.
    if (!drop) return false;
    refuse(drop, QString("connection of process %1 dropped for another client").arg(m_clients.value(drop).pid));
    return true;
}

// Collects bytes until one whole request is there, then runs the handler and answers. It may be
// called many times for one connection; calls after the request was accepted do nothing.
void IpcServer::onReadyRead(QLocalSocket* socket)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end() || it->busy) return;
    constexpr int kLimit = kIpcHeaderSize + 2 * kIpcMaxFieldBytes;
    // Reads at most one byte beyond the longest frame: that byte is enough to show an excess, and
    // the buffer cannot grow further.
    it->buffer += socket->read(kLimit + 1 - it->buffer.size());
    IpcRequest request;
    int used = 0;
    QString why;
    const IpcParse parsed = parseIpcRequest(it->buffer, request, used, &why);
    if (parsed == IpcParse::Invalid) return refuse(socket, why);
    if (parsed == IpcParse::NeedMore) {
        if (it->buffer.size() > kLimit) refuse(socket, "request too long");
        return;
    }
    // One request per connection: extra bytes may be in the buffer or still in the socket, so both
    // are looked at.
    if (used != it->buffer.size() || socket->bytesAvailable() > 0) return refuse(socket, "data after the request");

    // The handler may run a dialog with its own event loop; the connection stays open until then.
    it->busy = true;
    QPointer<QLocalSocket> guard(socket);
    const qint32 value = m_handler ? m_handler(request) : 0;
    // The handler's event loop may have deleted the socket or closed the server. The iterator may
    // be stale by now, so the map is asked again, after the guard.
    if (!guard || !m_clients.contains(socket)) return;
    answer(socket, value);
}

void IpcServer::refuse(QLocalSocket* socket, const QString& reason)
{
    // No answer: the sender sees the refusal, never a 0 that the handler did not give.
    qv_message("Channel: request refused", reason, QString(), kUnit, __LINE__);
    finish(socket);
}

void IpcServer::answer(QLocalSocket* socket, qint32 value)
{
    // The client may have gone while the handler ran; then there is nobody to write to, but the
    // entry still has to be removed.
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(answerBytes(value));
        socket->flush();
    }
    finish(socket);
}

void IpcServer::finish(QLocalSocket* socket)
{
    // Removal comes first and decides: a second call for the same socket finds nothing and
    // returns, so the socket is released once.
    if (!m_clients.remove(socket)) return;
    socket->disconnect(this);
    // Already disconnected, so no further disconnected signal would come to delete it.
    if (socket->state() == QLocalSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    // Closes once the answer is written; the socket goes when the connection has ended.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromServer();
}

} // namespace platform

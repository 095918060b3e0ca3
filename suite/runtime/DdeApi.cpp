#include "suite/runtime/DdeApi.h"

#include "base/Diagnostics.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QSet>

#include <utility>

namespace {
int answerOf(const platform::IpcResult& result)
{
    return result.status == platform::IpcStatus::Answered ? result.answer : 0;
}

// The receiver runs in another folder: a relative path would name something else there.
QString absolute(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
} // namespace

int dsddeapi_DossierActivate() { return answerOf(suite::dsddeapi_SendActivate()); }

int dsddeapi_DossierOpenProjByDir(const QString& folder)
{
    return answerOf(suite::dsddeapi_SendNotify(DsNtfOpenByDir, absolute(folder)));
}

int dsddeapi_DossierNewProjByTmpFile(const QString& file)
{
    return answerOf(suite::dsddeapi_SendNotify(DsNtfNewByTmpFile, absolute(file)));
}

// A number in the range of registered window messages, fixed for the whole suite.
unsigned dsddeapi_ConfigChangeMsg() { return 0xC0DA; }

namespace suite {

platform::IpcResult dsddeapi_SendNotify(int code, const QString& folder, const QString& text)
{
    return platform::sendIpcRequest({platform::IpcKind::Notify, code, folder, text});
}

platform::IpcResult dsddeapi_SendConfigChange(int wparam)
{
    return platform::sendIpcRequest({platform::IpcKind::ConfigChange, wparam, QString(), QString()});
}

platform::IpcResult dsddeapi_SendActivate()
{
    return platform::sendIpcRequest({platform::IpcKind::Activate, 0, QString(), QString()});
}

} // namespace suite

namespace {
using suite::AnnouncementReceiver;
using suite::kAnnounceTimeoutMs;

struct Announcement {
    int code;
    QString folder;
    QString text;
    bool operator==(const Announcement&) const = default;
};

struct Announcer {
    QMutex mutex;
    AnnouncementReceiver receiver;
    QDeadlineTimer quietUntil;   // after a program that did not answer (expired: send)
    int batches = 0;
    QList<Announcement> held;   // while a batch is open
};

Announcer& announcer()
{
    static Announcer instance;
    return instance;
}

AnnouncementReceiver currentReceiver()
{
    Announcer& a = announcer();
    QMutexLocker lock(&a.mutex);
    return a.receiver;
}

void send(int code, const QString& folder, const QString& text)
{
    if (currentReceiver()) {
        // Behind the running command: the caller may hold records that a list rebuilt now would free.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [code, folder, text] {
                    if (const AnnouncementReceiver receiver = currentReceiver()) receiver(code, folder, text);
                },
                Qt::QueuedConnection);
        return;
    }
    if (folder.toUtf8().size() > platform::kIpcMaxFieldBytes || text.toUtf8().size() > platform::kIpcMaxFieldBytes)
        return;   // no program could take it
    {
        Announcer& a = announcer();
        QMutexLocker lock(&a.mutex);
        if (!a.quietUntil.hasExpired()) return;
    }
    const platform::IpcResult result =
        platform::sendIpcRequest({platform::IpcKind::Notify, code, folder, text}, kAnnounceTimeoutMs);
    if (result.status != platform::IpcStatus::Failed) return;   // answered, or nobody runs
    // A program that holds the channel but does not answer: not asked again for a while, so that a
    // series of changes is not held up once per change.
    qv_message("Change not announced", folder, result.error, "DsDdeApi", __LINE__);
    Announcer& a = announcer();
    QMutexLocker lock(&a.mutex);
    a.quietUntil = QDeadlineTimer(10 * kAnnounceTimeoutMs);
}

void hold(int code, const QString& folder, const QString& text)
{
    {
        Announcer& a = announcer();
        QMutexLocker lock(&a.mutex);
        if (a.batches > 0) {
            a.held.append({code, folder, text});
            return;
        }
    }
    send(code, folder, text);
}
} // namespace

namespace suite {
void announce(int code, const QString& folder, const QString& text)
{
    if (folder.isEmpty()) return;
    hold(code, absolute(folder), text);
}

AnnouncementBatch::AnnouncementBatch()
{
    Announcer& a = announcer();
    QMutexLocker lock(&a.mutex);
    ++a.batches;
}

AnnouncementBatch::~AnnouncementBatch()
{
    QList<Announcement> held;
    {
        Announcer& a = announcer();
        QMutexLocker lock(&a.mutex);
        if (--a.batches > 0) return;
        held = std::exchange(a.held, {});
    }
    QSet<QString> wholeList;
    for (const Announcement& n : held)
        if (n.code == DsNtfPosChanged && n.text.isEmpty()) wholeList.insert(n.folder);
    QList<Announcement> sent;
    for (const Announcement& n : held) {
        const bool aboutPositions = n.code == DsNtfPosDeleted || n.code == DsNtfPosAdded || n.code == DsNtfPosChanged;
        const Announcement out =
            aboutPositions && wholeList.contains(n.folder) ? Announcement{DsNtfPosChanged, n.folder, QString()} : n;
        if (sent.contains(out)) continue;
        sent.append(out);
        send(out.code, out.folder, out.text);
    }
}

void setAnnouncementReceiver(AnnouncementReceiver receiver)
{
    Announcer& a = announcer();
    QMutexLocker lock(&a.mutex);
    a.receiver = std::move(receiver);
}
} // namespace suite

// The message service: fills the texts of the string table and hands each request to the installed
// presenter. A presenter that shows widgets runs on the thread that installed it: a request from a
// worker thread is carried over there by a blocking queued call, so a worker gets the user's real
// answer. That thread must keep its event loop running while a worker may ask (the user-interface
// thread never blocks waiting for a worker); when it has ended or has no event loop, the request is
// refused with a diagnostic and the default answer taken.
#include "platform/MessageService.h"

#include "platform/StringTable.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QThread>
#include <QtDebug>
#include <cstdio>

namespace platform {
namespace {

class HeadlessPresenter : public MessagePresenter {
public:
    int present(const MessageRequest& request) override
    {
        const QByteArray line = request.text.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        return defaultAnswer(request.buttons);
    }
    bool presentsOnAnyThread() const override { return true; }
};

// Deletes a context object on its own thread when the last user lets go elsewhere; when that
// thread has ended nothing runs there any more and it goes at once.
void disposeContext(QObject* context)
{
    QThread* thread = context->thread();
    if (thread == QThread::currentThread() || !thread || thread->isFinished())
        delete context;
    else
        context->deleteLater();
}

struct Service {
    QMutex mutex;   // guards presenter and context
    std::shared_ptr<MessagePresenter> presenter;
    std::shared_ptr<QObject> context;   // lives in the installing thread: target of queued calls
    QRecursiveMutex presentMutex;        // one call at a time for any-thread presenters
    const std::shared_ptr<MessagePresenter> headless = std::make_shared<HeadlessPresenter>();
};

Service& service()
{
    static Service instance;
    return instance;
}

void install(std::shared_ptr<MessagePresenter> presenter)
{
    std::shared_ptr<QObject> context;
    if (presenter) context.reset(new QObject, disposeContext);
    Service& s = service();
    QMutexLocker lock(&s.mutex);
    s.presenter = std::move(presenter);
    s.context.swap(context);
    // the old presenter and context go when the last caller still using them returns
}

bool canDeliverTo(QThread* thread)
{
    return thread && !thread->isFinished() && QAbstractEventDispatcher::instance(thread) != nullptr;
}

} // namespace

QString fillPlaceholders(const QString& text, const QStringList& args)
{
    QString out;
    out.reserve(text.size());
    qsizetype next = 0;   // the argument of the next "%s"/"%d"
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c != u'%' || i + 1 == n) {
            out += c;
            ++i;
            continue;
        }
        const QChar kind = text[i + 1];
        if (kind == u'%') {
            out += u'%';
            i += 2;
        } else if (kind >= u'1' && kind <= u'9' && kind.unicode() - u'1' < args.size()) {
            out += args[kind.unicode() - u'1'];
            i += 2;
        } else if ((kind == u's' || kind == u'd') && next < args.size()) {
            out += args[next++];
            i += 2;
        } else {
            out += c;   // not ours, or no argument for it: left as it stands
            ++i;
        }
    }
    return out;
}

QString messageText(int id, const QStringList& args)
{
    const char* text = findString(id);
    return text ? fillPlaceholders(QCoreApplication::translate("StringTable", text), args) : QString();
}

QString untranslatedText(int id, const QStringList& args)
{
    const char* text = findString(id);
    return text ? fillPlaceholders(QString::fromUtf8(text), args) : QString();
}

bool hasMessageText(int id)
{
    return findString(id) != nullptr;
}

int ShowMessage(int id, const QStringList& args, MsgButtons buttons, MsgIcon icon)
{
    if (!hasMessageText(id)) {
        qWarning("ShowMessage: no text for string id %d", id);
        QString text = u'#' + QString::number(id);
        if (!args.isEmpty()) text += u' ' + args.join(u' ');
        return ShowMessageText(id, text, buttons, icon);
    }
    return ShowMessageText(id, messageText(id, args), buttons, icon);
}

int ShowMessageText(int id, const QString& text, MsgButtons buttons, MsgIcon icon)
{
    MessageRequest request;
    request.id = id;
    request.text = text;
    request.buttons = buttons;
    request.icon = icon;
    return ShowRequest(request);
}

int ShowRequest(const MessageRequest& request)
{
    const int id = request.id;
    Service& s = service();
    std::shared_ptr<MessagePresenter> presenter;
    std::shared_ptr<QObject> context;
    {
        QMutexLocker lock(&s.mutex);
        presenter = s.presenter ? s.presenter : s.headless;
        context = s.context;
    }
    if (presenter->presentsOnAnyThread()) {
        QMutexLocker lock(&s.presentMutex);
        return presenter->present(request);
    }
    QThread* owner = context->thread();
    if (owner == QThread::currentThread()) return presenter->present(request);
    if (!canDeliverTo(owner)) {
        qWarning("ShowMessage %d from a worker thread: the presenter's thread cannot take it; "
                 "the default answer is taken", id);
        return s.headless->present(request);
    }
    int answer = defaultAnswer(request.buttons);
    QMetaObject::invokeMethod(
        context.get(), [&] { answer = presenter->present(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

void setMessagePresenter(std::unique_ptr<MessagePresenter> presenter)
{
    install(std::shared_ptr<MessagePresenter>(std::move(presenter)));
}

int ScriptedMessages::present(const MessageRequest& request)
{
    shown.append(request);
    return m_answers.isEmpty() ? defaultAnswer(request.buttons) : m_answers.takeFirst();
}

QList<int> ScriptedMessages::shownIds() const
{
    QList<int> ids;
    ids.reserve(shown.size());
    for (const MessageRequest& request : shown) ids.append(request.id);
    return ids;
}

ScriptedMessages& installScriptedMessages()
{
    auto scripted = std::make_shared<ScriptedMessages>();
    ScriptedMessages& ref = *scripted;
    install(std::move(scripted));
    return ref;
}

int defaultAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return IdOk;
    case MsgButtons::YesNo: return IdNo;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel: return IdCancel;
    }
    return IdCancel;
}

} // namespace platform

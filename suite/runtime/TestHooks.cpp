#include "suite/runtime/TestHooks.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <optional>

namespace suite {
namespace {

QMutex& hooksMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<QList<QByteArray>>& hookWords()
{
    static std::optional<QList<QByteArray>> words;
    return words;
}

// The words of the hooks; read from the environment at the first use.
QList<QByteArray> words()
{
    QMutexLocker lock(&hooksMutex());
    auto& words = hookWords();
    if (!words) {
        words.emplace();
        for (const QByteArray& w : qgetenv("DOSSIER_TEST_HOOKS").split(','))
            if (!w.trimmed().isEmpty()) words->append(w.trimmed());
    }
    return *words;
}

bool has(const QByteArray& word) { return words().contains(word); }

// Writes the point's file into the pause folder; false when the hooks name no such folder.
bool leaveMark(const char* name, QString& path)
{
    const QByteArray folder = testHookValue("pause-dir");
    if (folder.isEmpty()) return false;
    path = QFile::decodeName(folder) + '/' + QString::fromLatin1(name);
    QFile mark(path + ".tmp");
    if (mark.open(QIODevice::WriteOnly)) mark.close();
    QFile::rename(path + ".tmp", path);
    return true;
}

} // namespace

void killPoint(const char* name)
{
    if (has(QByteArray("kill-at=") + name)) {
        std::raise(SIGKILL);
        std::_Exit(137);
    }
}

void pausePoint(const char* name)
{
    if (!has(QByteArray("pause-at=") + name)) return;
    QString path;
    if (!leaveMark(name, path)) return;
    // Bounded, so that a test that fails before it lets go cannot leave a process behind for ever.
    const QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(path + ".go") && !deadline.hasExpired()) QThread::msleep(2);
}

void markPoint(const char* name)
{
    if (!has(QByteArray("mark-at=") + name)) return;
    QString path;
    leaveMark(name, path);
}

bool testHook(const char* word) { return has(QByteArray(word)); }

QByteArray testHookValue(const char* name)
{
    const QByteArray prefix = QByteArray(name) + '=';
    for (const QByteArray& w : words())
        if (w.startsWith(prefix)) return w.mid(prefix.size());
    return {};
}

void setTestHooks(const QByteArray& hooks)
{
    QMutexLocker lock(&hooksMutex());
    auto& words = hookWords();
    words.emplace();
    for (const QByteArray& w : hooks.split(','))
        if (!w.trimmed().isEmpty()) words->append(w.trimmed());
}

} // namespace suite

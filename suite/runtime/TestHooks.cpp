#include "suite/runtime/TestHooks.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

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

bool has(const QByteArray& word)
{
    QMutexLocker lock(&hooksMutex());
    auto& words = hookWords();
    if (!words) {
        words.emplace();
        for (const QByteArray& w : qgetenv("DOSSIER_TEST_HOOKS").split(','))
            if (!w.trimmed().isEmpty()) words->append(w.trimmed());
    }
    return words->contains(word);
}

} // namespace

void killPoint(const char* name)
{
    if (has(QByteArray("kill-at=") + name)) {
        std::raise(SIGKILL);
        std::_Exit(137);
    }
}

bool testHook(const char* word) { return has(QByteArray(word)); }

void setTestHooks(const QByteArray& hooks)
{
    QMutexLocker lock(&hooksMutex());
    auto& words = hookWords();
    words.emplace();
    for (const QByteArray& w : hooks.split(','))
        if (!w.trimmed().isEmpty()) words->append(w.trimmed());
}

} // namespace suite

/*
 * Hands out integer handles for progress and wait indicators and passes their display to an
 * exchangeable backend. One process-wide state holds the count of each open handle. Opening
 * registers a handle and then tells the backend; a step looks the handle up, advances its count
 * and forwards the result; closing removes the handle and then tells the backend. The handle table
 * is used under the state's mutex, which is released before the backend is called. Until another
 * backend is installed, one that writes to the terminal is in place.
 */
#include "suite/runtime/Indicator.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <unistd.h>

namespace {

// Without a window: a line on the terminal that is rewritten in place, nothing when stderr is
// a file or a pipe (logs of scripts stay clean).
class HeadlessIndicatorBackend : public suite::IndicatorBackend {
public:
    void open(IndicatorHandle handle, QObject*, int steps, const QString& caption, bool wait) override
    {
        if (!onTerminal()) return;
        QMutexLocker lock(&m_mutex);
        m_captions.insert(handle, caption.toLocal8Bit());
        // A wait line has no counter and gets no step calls, because indicator_Inc1 returns early
        // for it. The progress line starts with a carriage return, as step's lines do, so each one
        // overwrites the last.
        if (wait) std::fprintf(stderr, "%s ...", m_captions.value(handle).constData());
        else std::fprintf(stderr, "\r%s 0/%d", m_captions.value(handle).constData(), steps);
        std::fflush(stderr);
    }
    void step(IndicatorHandle handle, int done, int steps) override
    {
        if (!onTerminal()) return;
        QMutexLocker lock(&m_mutex);
        std::fprintf(stderr, "\r%s %d/%d", m_captions.value(handle).constData(), done, steps);
        std::fflush(stderr);
    }
    void close(IndicatorHandle handle) override
    {
        if (!onTerminal()) return;
        QMutexLocker lock(&m_mutex);
        // Ends the line that was rewritten in place, so that later output starts on a line of its
        // own; a handle without a stored caption adds no blank line.
        if (m_captions.remove(handle)) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    static bool onTerminal() { return ::isatty(STDERR_FILENO) == 1; }
    QMutex m_mutex;
    QHash<IndicatorHandle, QByteArray> m_captions;
};

struct Indicator {
    int steps = 0;
    int done = 0;
    bool wait = false;
};

struct IndicatorState {
    QMutex mutex;
    QHash<IndicatorHandle, Indicator> open;
    IndicatorHandle next = 1;
    std::unique_ptr<suite::IndicatorBackend> backend = std::make_unique<HeadlessIndicatorBackend>();
};

IndicatorState& state()
{
    static IndicatorState s;
    return s;
}

IndicatorHandle openIndicator(QObject* parent, int steps, const QString& caption, bool wait)
{
    IndicatorState& s = state();
    IndicatorHandle handle;
    {
        QMutexLocker lock(&s.mutex);
        handle = s.next++;
        if (s.next <= 0) s.next = 1;   // handles stay positive, 0 means none
        s.open.insert(handle, Indicator{steps < 0 ? 0 : steps, 0, wait});
    }
    // Called after the lock is released: the mutex is not recursive, so a backend that opened or
    // closed an indicator from here would otherwise deadlock.
    s.backend->open(handle, parent, steps < 0 ? 0 : steps, caption, wait);
    return handle;
}

} // namespace

IndicatorHandle indicator_OpenProgress(QObject* parent, int steps, const QString& caption)
{
    return openIndicator(parent, steps, caption, false);
}

IndicatorHandle indicator_OpenWait(QObject* parent, const QString& text)
{
    return openIndicator(parent, 0, text, true);
}

void indicator_Inc1(IndicatorHandle handle)
{
    IndicatorState& s = state();
    int done, steps;
    {
        QMutexLocker lock(&s.mutex);
        auto it = s.open.find(handle);
        // Handle 0, closed handles and wait indicators end here without reaching the backend.
        if (it == s.open.end() || it->wait) return;
        if (it->done < it->steps) ++it->done;   // more steps than announced stay at the end
        done = it->done;
        steps = it->steps;
    }
    s.backend->step(handle, done, steps);
}

void indicator_Close(IndicatorHandle handle)
{
    IndicatorState& s = state();
    {
        QMutexLocker lock(&s.mutex);
        // A second close of the same handle finds nothing to remove, so the backend sees one close
        // per handle.
        if (!s.open.remove(handle)) return;
    }
    s.backend->close(handle);
}

namespace suite {

void setIndicatorBackend(std::unique_ptr<IndicatorBackend> backend)
{
    IndicatorState& s = state();
    s.backend = backend ? std::move(backend) : std::make_unique<HeadlessIndicatorBackend>();
}

// The reference holds only until the next setIndicatorBackend call, which destroys the backend it
// replaces.
IndicatorBackend& indicatorBackend() { return *state().backend; }

} // namespace suite

// Progress indicator handles and the backend calls they make; the headless backend is silent
// when stderr is not a terminal.
#include "suite/runtime/Indicator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <QTemporaryDir>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// One recorded backend call. The meaning of a and b depends on what: step total and wait flag for
// 'o', steps done and step total for 's', and zeros for 'c'. The defaulted equality lets the test
// compare a whole list at once, order included.
struct Call {
    char what;   // 'o'pen, 's'tep, 'c'lose
    IndicatorHandle handle;
    int a = 0, b = 0;
    bool operator==(const Call&) const = default;
};

// Writes each call into a list it does not own, so the list must outlive the installed backend.
class RecordingBackend : public suite::IndicatorBackend {
public:
    explicit RecordingBackend(QList<Call>* calls) : m_calls(calls) {}
    void open(IndicatorHandle h, QObject*, int steps, const QString&, bool wait) override
    {
        m_calls->append({'o', h, steps, wait});
    }
    void step(IndicatorHandle h, int done, int steps) override { m_calls->append({'s', h, done, steps}); }
    void close(IndicatorHandle h) override { m_calls->append({'c', h}); }

private:
    QList<Call>* m_calls;
};

} // namespace

TEST(Indicator, HandlesDriveTheBackend)
{
    QList<Call> calls;
    suite::setIndicatorBackend(std::make_unique<RecordingBackend>(&calls));
    const IndicatorHandle p = indicator_OpenProgress(nullptr, 2, "Копирование");
    const IndicatorHandle w = indicator_OpenWait(nullptr, "Ждите");
    EXPECT_GT(p, 0);
    EXPECT_GT(w, 0);
    EXPECT_NE(p, w);
    indicator_Inc1(p);
    indicator_Inc1(p);
    indicator_Inc1(p);   // beyond the announced steps: stays at the end
    indicator_Inc1(w);   // a wait form has no steps
    indicator_Close(p);
    indicator_Close(p);  // twice, and unknown handles: nothing happens
    indicator_Inc1(p);
    indicator_Close(0);
    indicator_Close(w);
    // The recorder holds a plain pointer to calls, so it is taken out before that list goes out of
    // scope. The tests below install no backend of their own and look at the headless output.
    suite::setIndicatorBackend(nullptr);

    // The third step on p still reaches the backend, but as 2 of 2 again. The step on w, the
    // second close of p, the step after it and the close of handle 0 leave no record, so seven
    // calls remain.
    EXPECT_EQ(calls, (QList<Call>{{'o', p, 2, 0}, {'o', w, 0, 1}, {'s', p, 1, 2}, {'s', p, 2, 2}, {'s', p, 2, 2},
                                  {'c', p}, {'c', w}}));
}

TEST(Indicator, HeadlessIsSilentWithoutTerminal)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/stderr.txt";
    const int saved = ::dup(STDERR_FILENO);
    const int fd = ::open(file.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Checked before stderr is redirected, so a failure here returns with the real stderr still in
    // place.
    ASSERT_GE(fd, 0);
    ::dup2(fd, STDERR_FILENO);
    const IndicatorHandle h = indicator_OpenProgress(nullptr, 3, "Архивирование");
    indicator_Inc1(h);
    indicator_Close(h);
    indicator_Close(indicator_OpenWait(nullptr, "Ждите"));
    ::dup2(saved, STDERR_FILENO);
    ::close(fd);
    ::close(saved);
    EXPECT_TRUE(testsupport::readAll(file).isEmpty());
}

TEST(Indicator, HeadlessShowsProgressOnTerminal)
{
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo terminal";
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(slave, STDERR_FILENO);
    const IndicatorHandle h = indicator_OpenProgress(nullptr, 2, "Copy");
    indicator_Inc1(h);
    indicator_Close(h);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(slave);
    // The terminal may hand the output over in pieces: read until it has all been taken.
    QByteArray shown;
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        // The two second limit ends the loop when the expected text never comes, so the test fails
        // on the checks below instead of hanging.
        if (::poll(&ready, 1, 2000) <= 0) break;
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        // With every slave descriptor closed, a drained master reports an error or end of file,
        // which also ends the reading.
        if (n <= 0) break;
        shown.append(buffer, int(n));
        if (shown.contains("Copy 1/2")) break;
    }
    ::close(master);
    EXPECT_TRUE(shown.contains("Copy 0/2")) << shown.data();
    EXPECT_TRUE(shown.contains("Copy 1/2")) << shown.data();
}

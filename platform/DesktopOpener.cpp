/*
 * Starts programs with posix_spawn and learns how they ended. For callers with an event loop,
 * spawn makes the child, reap waits for it on a detached thread, and a timer on the caller's
 * thread polls the ChildState both share. The blocking variant polls waitpid itself and must not
 * use reap as well, since a child's status can be collected only once. Failures to start are told
 * by return value, later ones by exit status.
 */
#include "platform/DesktopOpener.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// What the reaper thread learns about one child: its exit status once it ended.
struct ChildState {
    // Written after status, so whoever reads true here also reads the final status.
    std::atomic<bool> ended{false};
    std::atomic<int> status{0};
};

// Folds a wait status into one number as shells do: exit code 3 gives 3, death by signal 9 gives
// 128 + 9 = 137, so a killed child never looks like success.
int exitStatusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 1;
}

pid_t spawn(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    // argv points into these arrays: the list has to be complete before the pointers are taken and
    // has to live until posix_spawn returns.
    QList<QByteArray> bytes;
    bytes.append(QFile::encodeName(program));
    for (const QString& a : arguments) bytes.append(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const QByteArray folder = QFile::encodeName(workingFolder);
    // Changes the folder in the child only; this process keeps its own.
    if (!workingFolder.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group: a terminal's Ctrl+C for this program does not reach the editor.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    // An empty mask, because signals blocked in the calling thread would otherwise stay blocked in
    // the child.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so program has to be a path already. It returns the error
    // number instead of -1.
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? pid : -1;
}

std::shared_ptr<ChildState> reap(pid_t pid)
{
    auto state = std::make_shared<ChildState>();
    // Pid and state are captured by value, so the thread can outlast the caller and a caller may
    // drop the returned state.
    std::thread([pid, state] {
        int status = 0;
        pid_t r;
        do r = ::waitpid(pid, &status, 0);
        while (r < 0 && errno == EINTR);
        // When the wait itself failed the real status is unknown and counts as failure 1.
        state->status = r == pid ? exitStatusOf(status) : 1;
        state->ended = true;
    }).detach();
    return state;
}

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

} // namespace

QString desktopOpenerProgram() { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); }

bool desktopOpenerAvailable() { return !desktopOpenerProgram().isEmpty(); }

qint64 spawnProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    if (program.isEmpty()) return -1;
    const pid_t pid = spawn(program, arguments, workingFolder);
    if (pid < 0) return -1;
    // The state is not needed here; the call only keeps the ended child from staying a zombie.
    reap(pid);
    return pid;
}

bool openWithDesktop(const QString& path, QObject* context, std::function<void(int exitStatus)> onEarlyFailure)
{
    const QString opener = desktopOpenerProgram();
    if (opener.isEmpty()) return false;
    const QString file = absolute(path);
    const pid_t pid = spawn(opener, {file}, QFileInfo(file).absolutePath());
    if (pid < 0) return false;
    std::shared_ptr<ChildState> state = reap(pid);
    if (!context || !onEarlyFailure) return true;
    // Looked at from the caller's thread until the child ends or its early time is over.
    auto* timer = new QTimer(context);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, context, [timer, state, clock, onEarlyFailure] {
        if (state->ended) {
            // Stopped before the callback: if that runs an event loop, another tick would report
            // the same failure again.
            timer->deleteLater();
            timer->stop();
            if (state->status != 0) onEarlyFailure(state->status);
        } else if (clock->elapsed() > kEarlyExitMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(50);
    return true;
}

int openWithDesktopAndWait(const QString& path, int waitMs)
{
    const QString opener = desktopOpenerProgram();
    if (opener.isEmpty()) return -1;
    const QString file = absolute(path);
    const pid_t pid = spawn(opener, {file}, QFileInfo(file).absolutePath());
    if (pid < 0) return -1;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return exitStatusOf(status);
        // The status cannot be learnt any more, so the opener counts as started.
        if (r < 0 && errno != EINTR) return 0;
        if (clock.elapsed() >= waitMs) return 0;   // still running: the opener's program is up
        QThread::msleep(20);
    }
}

} // namespace platform

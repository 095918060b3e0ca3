/*
 * Starts the program as a child process, finds out when it is ready, and ends it. A test usually
 * prepares the profile, starts the program, waits for the channel and then stops it; the channel
 * and log are shared through the inherited environment.
 */
#include "AppProcess.h"

#include "TestSupport.h"
#include "platform/IpcChannel.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "base/Diagnostics.h"
#include "suite/settings/SuiteHome.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>

namespace testsupport {

// The caller owns the process; destroying the object kills a program that is still running.
std::unique_ptr<QProcess> startApp(const QStringList& arguments, const QString& workingFolder)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!workingFolder.isEmpty()) process->setWorkingDirectory(workingFolder);
    process->start(appPath(), arguments);
    process->waitForStarted(10000);
    return process;
}

bool waitForChannel(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The deadline is checked between tries only, and one request may take 5 seconds, so the wait
    // can run over by that much.
    while (!deadline.hasExpired()) {
        // Code 0 names no section: every running program answers it with 0 and does nothing.
        const auto result = platform::sendIpcRequest({platform::IpcKind::Notify, 0, QString(), QString()}, 5000);
        if (result.status == platform::IpcStatus::Answered) return true;
        QThread::msleep(50);
    }
    return false;
}

bool stopApp(QProcess& process, int timeoutMs)
{
    // Also keeps kill() from getting pid 0, which would signal the test's own process group.
    if (process.state() == QProcess::NotRunning) return true;
    ::kill(pid_t(process.processId()), SIGTERM);
    return process.waitForFinished(timeoutMs);
}

int runToEnd(QProcess& process, int timeoutMs)
{
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    // A crash has no meaningful exit code and counts as -1, like a timeout.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString prepareDefaultProfile()
{
    suite::makeSuiteHome(suite::defaultSuiteRoot());
    return suite::defaultSuiteRoot() + "/dossier/dossier.ini";
}

QString sharedLog() { return QString::fromUtf8(readAll(suite::diagnostics::logFilePath())); }

} // namespace testsupport

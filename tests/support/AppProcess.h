#pragma once
// The desktop program started by a test: on the offscreen platform, in the test process's private
// user folders (so it makes its default suite home there and shares the test's channel).
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace testsupport {

std::unique_ptr<QProcess> startApp(const QStringList& arguments = {}, const QString& workingFolder = QString());
// Waits until a program answers on the channel. False after timeoutMs.
bool waitForChannel(int timeoutMs = 30000);
// Asks the program to close as a session end does (SIGTERM) and waits for its end.
bool stopApp(QProcess& process, int timeoutMs = 30000);
// Runs the program (or dossier-cli) to its end; exit code, -1 when it did not end in time.
int runToEnd(QProcess& process, int timeoutMs = 30000);
// The program's settings file in the default suite home, made beforehand so a test can fill it.
QString prepareDefaultProfile();
// The diagnostics log that the test and the programs it starts share.
QString sharedLog();

} // namespace testsupport

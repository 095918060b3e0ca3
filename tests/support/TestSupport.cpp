/*
 * File helpers and a blocking runner for the built command-line program, which is found through
 * DOSSIER_TEST_BINARY_DIR.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace testsupport {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, just like an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

QString binaryDir() { return qEnvironmentVariable("DOSSIER_TEST_BINARY_DIR"); }
QString cliPath() { return binaryDir() + "/bin/dossier-cli"; }
QString appPath() { return binaryDir() + "/bin/dossier"; }

CliRun runCli(const QStringList& args, const QString& workingFolder, const QString& vireonHome)
{
    QProcess p;
    if (!vireonHome.isEmpty()) {
        // Starts from this process's environment, so the private user folders set up by the test's
        // main reach the child too.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIREON_HOME", vireonHome);
        p.setProcessEnvironment(env);
    }
    if (!workingFolder.isEmpty()) p.setWorkingDirectory(workingFolder);
    p.start(cliPath(), args);
    // After a timeout the second wait collects the killed child; its exit status is then no normal
    // exit, and exitCode becomes -1.
    if (!p.waitForFinished(60000)) p.kill();
    p.waitForFinished(5000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
} // namespace testsupport

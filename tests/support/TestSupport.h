#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {
QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& content);   // makes the parent folders
QString binaryDir();   // the build's top folder (bin/ holds dossier and dossier-cli)
QString cliPath();
QString appPath();

// One run of dossier-cli to its end (60 s at most).
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList lines() const { return out.split('\n', Qt::SkipEmptyParts); }
};
// workingFolder empty = this process's; vireonHome non-empty sets VIREON_HOME for the child.
CliRun runCli(const QStringList& args, const QString& workingFolder = QString(), const QString& vireonHome = QString());
} // namespace testsupport

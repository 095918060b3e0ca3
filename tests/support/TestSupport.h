#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QString>

namespace testsupport {
QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& content);   // makes the parent folders
QString binaryDir();   // the build's top folder (bin/ holds dossier and dossier-cli)
QString cliPath();
QString appPath();
} // namespace testsupport

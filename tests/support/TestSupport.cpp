#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {
QByteArray readAll(const QString& path)
{
    QFile f(path);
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
} // namespace testsupport

/*
 * Finds the suite's home folder from the first source that is not empty, and builds file paths
 * below it. Nothing is cached: a changed override, environment variable or registry value counts
 * from the next call.
 */
#include "suite/settings/SuiteHome.h"

#include "platform/RegistryStore.h"

#include <QDir>
#include <QStandardPaths>

namespace suite {
namespace {
QString& rootOverride()
{
    // A local static is built at first use, independent of the initialisation order of other
    // statics.
    static QString value;
    return value;
}

QString cleaned(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}
} // namespace

void setSuiteRootOverride(const QString& folder)
{
    // Empty text must bypass cleaned(), which would turn it into the current directory.
    rootOverride() = folder.isEmpty() ? QString() : cleaned(folder);
}

QString defaultSuiteRoot()
{
    return cleaned(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/vireon/suite");
}

QString suiteRoot()
{
    if (!rootOverride().isEmpty()) return rootOverride();
    const QString env = qEnvironmentVariable("VIREON_HOME");
    if (!env.isEmpty()) return cleaned(env);
    QString fromRegistry;
    if (platform::RegistryStore().readString(platform::RegistryHive::CurrentUser, "Software\\Vireon", QString(),
                                             fromRegistry)
        && !fromRegistry.trimmed().isEmpty())
        return cleaned(fromRegistry.trimmed());
    return defaultSuiteRoot();
}

QString qvIniPath() { return suiteFilePath("qv.ini"); }

QString suiteFilePath(const QString& fileName) { return suiteRoot() + '/' + fileName; }

} // namespace suite

/*
 * Works out both per-user paths afresh on each call, keeping no state between calls.
 */
#include "base/UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace suite {

QString userStateFolder()
{
    QString folder = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable also reads as empty, so both cases take the home default.
    if (folder.isEmpty()) folder = QDir::homePath() + "/.local/state";
    folder += "/dossier";
    QDir().mkpath(folder);
    return folder;
}

QString userCacheFolder()
{
    // The generic location is shared between applications, hence the own subfolder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/dossier";
    QDir().mkpath(folder);
    return folder;
}

} // namespace suite

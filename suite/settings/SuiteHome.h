#pragma once
// Where the suite is installed: the folder that holds qv.ini and the suite's shared files.
//
// Resolution order: an explicit override (dossier-cli --home, tests), the environment variable
// VIREON_HOME, the registry store's "Software\Vireon" default value, and finally the embedded
// default suite home under the user's data folder.
#include "base/UserFolders.h"   // the user's state and cache folders

#include <QString>

namespace suite {

void setSuiteRootOverride(const QString& folder);   // empty clears the override
QString suiteRoot();                                 // absolute, cleaned, no trailing separator
QString defaultSuiteRoot();                          // the embedded default's folder
QString qvIniPath();                                 // suiteRoot() + "/qv.ini"
QString suiteFilePath(const QString& fileName);      // a file of the suite home

} // namespace suite

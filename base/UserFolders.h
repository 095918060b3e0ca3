#pragma once
// The user's own folders of the program: the state folder (log file, journal of unfinished work)
// and the cache folder, created on demand.
#include <QString>

namespace suite {

QString userStateFolder();
QString userCacheFolder();

} // namespace suite

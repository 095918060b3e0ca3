#pragma once
// The sample of old-version data that `dossier-cli demo` puts into a group of its own, so that a
// new user can try the conversion: an old calculation folder, a FEM folder and a Drafta folder
// (none of them a project).
#include <QString>

namespace convert {

// The group's name and its folder below the suite root.
inline constexpr char kDemoOldDataGroup[] = "Старые данные";
inline constexpr char kDemoOldDataFolder[] = "Demo/Alt";

// Writes the three folders into groupFolder; folders that exist are kept as they are. False with
// error when something could not be written.
bool writeOldVersionSamples(const QString& groupFolder, QString& error);

} // namespace convert

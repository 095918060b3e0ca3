#pragma once
// The FEM content of a demo suite home: the stand-in program bin/fem-demo that the default
// dsfem.cfg starts, and three models in each FEM section (PLATTE calculated with its results,
// RAHMEN with its input, TRAEGER whose calculation failed).
#include <QString>

namespace fem {
// Writes bin/fem-demo when it is missing (it notifies through cliPath) and sets the qv.ini
// program keys [Lumen]/[Nodalis] exe and start where they have no value.
bool ConfigureDemoProgram(const QString& cliPath, QString& error);
// The three models in folder; a model that is there is kept.
bool AddDemoModels(const QString& folder, QString& error);
} // namespace fem

#pragma once
// The calculation part of the suite's naming and calculation library: the start of a calculation,
// a position's data tree and the names of its companion files.
#include "suite/settings/EnvTree.h"

#include <QString>
#include <QStringList>

class QObject;

// The qv.ini program key (atini_GetProg) of the calculation program.
inline constexpr auto kCalculationProgramKey = "VtCalc";

// Starts the calculation program for `count` names of `names` with the arguments
//   GROUP PROJECT MODE NAME...
// as separate arguments (no shell), in the section folder, with VIREON_HOME naming this suite
// home so that the program reads the same shared settings (the start handshake). Non-zero when
// the program started; 0 when a name is not a position name, the section or the program is
// missing, or the start failed (a diagnostic says which).
int abenv_StartCalculation(QObject* mainWindow, const QString& group, const QString& project, int count,
                           const QStringList& names, int mode);

// Non-zero when the position's data file was read into a new data tree; the caller closes it
// with env_close.
int abenv_open_env_position(const QString& group, const QString& project, const QString& position,
                            EnvHandle& tree);

// The companion file `index` (0 or 1) of a position file; the folder, when given, is kept.
// Non-zero on success, 0 for another index or an empty name.
int abenv_GetVEBFileName(const QString& positionFile, int index, QString& companion);

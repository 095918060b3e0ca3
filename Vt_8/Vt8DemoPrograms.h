#pragma once
// The calculation programs of a demo suite home: qv.ini [Programme] names a small stand-in script
// for the data program, the protocol and the calculation, so that each command starts something.
#include <QString>

namespace vt8 {
// Keys that qv.ini names already are kept. False with error when the script cannot be written.
bool ConfigureDemoPrograms(QString& error);
}

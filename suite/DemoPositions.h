#pragma once
// Sample calculation positions for the demo suite home.
#include <QString>

namespace suite {
// Gives the project's calculation section (made when missing) a set of positions: varied names,
// titles, programs, states and pages, one batch mark and one position reserved by a colleague.
// `variant` varies the set between projects. False with `error` set when it could not be done.
bool addDemoPositions(const QString& group, const QString& project, int variant, QString& error);
} // namespace suite

#pragma once
// Sample calculation positions for the demo suite home.
#include <QString>

namespace suite {
// Gives the project's calculation section (made when missing) a set of positions: varied names,
// titles, programs, states and pages, one batch mark and one position reserved by a colleague.
// `variant` varies the set between projects. False with `error` set when it could not be done.
bool addDemoPositions(const QString& group, const QString& project, int variant, QString& error);

// Gives the project's calculation section `count` positions for measuring large sections: names
// of several letters and numbers in mixed order, each with its data file. The list file is
// written once for the whole series. Names that are there already are kept.
bool addDemoPositionSeries(const QString& group, const QString& project, int count, QString& error);
} // namespace suite

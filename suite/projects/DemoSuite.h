#pragma once
// A realistic sample for a suite home: two groups with projects that have titles, authors, codes,
// dates, info blocks and the folders of every section type. The parts that own a section type add
// their sample content through registerDemoSectionFiller.
#include "suite/projects/ProjectServices.h"

#include <QString>
#include <functional>

namespace suite {

struct DemoSection {
    QString group;          // registered group name
    QString project;
    quint32 type = 0;
    QString folder;         // the section folder
    int projectIndex = 0;   // 0-based, over all demo projects
    int positions = 0;      // positions asked for in a calculation section; 0: the small sample
};

using DemoSectionFiller = std::function<bool(const DemoSection& section, QString& error)>;
// Call it from code that the program links for certain (a registrar object alone in a file of the
// static logic library may be dropped by the linker).
void registerDemoSectionFiller(quint32 type, DemoSectionFiller filler);   // null removes it

struct DemoResult {
    int groupsMade = 0;
    int projectsMade = 0;
    int projectsKept = 0;   // there already from an earlier run
};

// Sample content beside the projects (a group of other data, ...), made after them; each filler
// keeps what an earlier run made and counts the groups it makes in result. Registered once per key.
using DemoExtraFiller = std::function<bool(DemoResult& result, QString& error)>;
void registerDemoExtraFiller(const QString& key, DemoExtraFiller filler);   // null removes it

// Fills the current suite home (making it first when there is none). Projects that exist are kept
// as they are. `positions` is passed on to the fillers (DemoSection::positions). False with error
// when something could not be made.
bool fillDemoSuite(int projectCount, DemoResult& result, QString& error, int positions = 0);

} // namespace suite

#pragma once
// The section types that the project services know: a built-in table (type bit, sub-folder name,
// display name) that qv.ini may extend in section "Bereiche" with entries
//     <type>=<sub-folder>,<display name>
// (type in decimal or 0x hex, one bit within 0x7AF that the table does not hold yet, a sub-folder
// name that no other type uses). Types 1 and 2 share one sub-folder; which of them a folder is
// follows from its marker files.
#include "suite/projects/ProjectServices.h"

#include <QList>
#include <QString>

namespace suite {

class SectionTypes {
public:
    static constexpr const char* qvIniSection = "Bereiche";
    static constexpr const char* markerOld = "posiverz.qvs";   // a calculation section of the older format
    static constexpr const char* markerCalc = "projekt.ini";   // a calculation section

    // The built-in table followed by the valid extensions of qv.ini, in that order.
    static QList<QvSectionType> all();
    static QList<QvSectionType> builtIn();

    static bool byType(quint32 type, QvSectionType& info);
    static bool bySubFolder(const QString& subFolder, QvSectionType& info);   // first type of that folder
    static bool byDisplayName(const QString& displayName, QvSectionType& info);
    // A type's name as a window shows it: a built-in one in the user's language, any other as
    // written. Lookups and stored texts take the name as written.
    static QString shownName(const QString& displayName);

    // The type of an existing section folder named after a type's sub-folder: the marker rule for
    // the shared calculation folder (0 when it holds neither marker), else the type of the folder's
    // name; 0 when the name is no section's.
    static quint32 typeOfSectionFolder(const QString& folder);
    // The type bits that a folder's content suggests (its files, not its name): the calculation
    // markers, then the typical files of the other types.
    static quint32 guessFromContent(const QString& folder);
};

} // namespace suite

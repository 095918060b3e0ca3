#pragma once
// Names of calculation positions: the checks that dialogs run while the user types, and the file
// name that a new position gets in its section folder.
//
// A position name is 1 to 8 letters or digits. It never carries a path: the file of a position
// has a name of its own (adnam_get_phys_name), so a name is never joined to a folder.
#include <QString>

namespace suite {
constexpr int kPositionNameMax = 8;
constexpr int kPositionTitleMax = 50;
constexpr auto kPositionFileSuffix = ".vt8";   // the data-tree file of a position
}

// Non-zero when `name` is acceptable as a position name.
int adnam_check_pos_name(const QString& name);

// 0 when acceptable; -1 when longer than 8 characters (the text is cut to 8 in place); -2 when
// empty; -3 when it holds anything but letters and digits.
int adnam_check_pos_name_ex(QString& name);

// 0 when the title is not acceptable (a control character) or longer than 50 characters (then
// cut to 50 in place); non-zero when acceptable. An empty title is acceptable.
int adnam_check_pos_titel(QString& title);

// A file name (no folder) not yet taken in `sectionFolder` for a new position called `name`,
// together with its two companion names. Non-zero on success; 0 for an unacceptable name or
// folder. `mode` 1 is the only mode (a new position).
int adnam_get_phys_name(const QString& sectionFolder, const QString& name, int mode, QString& fileName);

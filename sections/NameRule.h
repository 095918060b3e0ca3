#pragma once
// When the rename and duplicate dialogs take a new name: it differs from the old one (letter case
// counts) and the section's check accepts it, or, without a check, it is not empty.
#include <QString>

namespace sections {
using PositionNameCheck = bool (*)(const QString& name);
inline bool NewNameAcceptable(const QString& oldName, const QString& newName, PositionNameCheck check)
{
    if (newName == oldName) return false;
    return check ? check(newName) : !newName.isEmpty();
}
} // namespace sections

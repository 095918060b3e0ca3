/*
 * Checks the names and titles of positions and picks a free file name for a new one. The checks
 * share onlyLettersAndDigits, and adnam_get_phys_name refuses a name that fails
 * adnam_check_pos_name before it looks at the folder.
 */
#include "suite/positions/Naming.h"

#include "suite/positions/Calculation.h"

#include <QDir>
#include <QFileInfo>

namespace {
bool onlyLettersAndDigits(const QString& text)
{
    // Goes by Unicode category, so Cyrillic letters pass as well. Empty text passes too; the
    // callers test for that themselves.
    for (const QChar c : text)
        if (!c.isLetterOrNumber()) return false;
    return true;
}

// Taken in any letter case: a section folder may lie on a share that ignores case.
bool taken(const QDir& folder, const QString& fileName)
{
    for (const QString& variant : {fileName, fileName.toLower(), fileName.toUpper()})
        if (QFileInfo::exists(folder.filePath(variant))) return true;
    return false;
}
} // namespace

int adnam_check_pos_name(const QString& name)
{
    return !name.isEmpty() && name.size() <= suite::kPositionNameMax && onlyLettersAndDigits(name) ? 1 : 0;
}

int adnam_check_pos_name_ex(QString& name)
{
    // Returns before the characters are checked: "ab-cdefgh" becomes "ab-cdefg" with -1, and a
    // second call gives -3.
    if (name.size() > suite::kPositionNameMax) {
        name.truncate(suite::kPositionNameMax);
        return -1;
    }
    if (name.isEmpty()) return -2;
    if (!onlyLettersAndDigits(name)) return -3;
    return 0;
}

int adnam_check_pos_titel(QString& title)
{
    if (title.size() > suite::kPositionTitleMax) {
        title.truncate(suite::kPositionTitleMax);
        return 0;
    }
    for (const QChar c : title)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return 0;
    return 1;
}

int adnam_get_phys_name(const QString& sectionFolder, const QString& name, int mode, QString& fileName)
{
    fileName.clear();
    if (mode != 1 || !adnam_check_pos_name(name) || sectionFolder.isEmpty() || !QFileInfo(sectionFolder).isDir())
        return 0;
    const QDir folder(sectionFolder);
    // Tries A1.vt8, A1_1.vt8 and so on up to A1_9999.vt8. A position name cannot contain the
    // underscore, so a numbered file is not the plain file name of another position.
    for (int n = 0; n < 10000; ++n) {
        const QString candidate =
            (n == 0 ? name : name + '_' + QString::number(n)) + QLatin1String(suite::kPositionFileSuffix);
        QString companion0, companion1;
        abenv_GetVEBFileName(candidate, 0, companion0);
        abenv_GetVEBFileName(candidate, 1, companion1);
        if (taken(folder, candidate) || taken(folder, companion0) || taken(folder, companion1)) continue;
        fileName = candidate;
        return 1;
    }
    return 0;
}

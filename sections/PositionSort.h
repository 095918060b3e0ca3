#pragma once
// Sorting of a position list: the sort codes of the list, the comparison kinds of its columns
// (byte order, without case, designation order, date and time order) and the comparison of two
// rows. Independent of the record classes: rows are reached through CLineSource, which fills a
// row's line as the view's PrepareDrawLine does.
//
// A sort code is 0 (none) or +-(column + 2), negative for descending; while a list sorts itself by a
// column its active sort code holds that code. Codes -1 and +1 stand for the list's sort styles
// (kept sorted by name, descending or ascending).
#include "sections/LineSource.h"

#include <QList>
#include <QString>
#include <span>

// What sorting needs to know of a column of the line.
struct CSortColumn {
    bool image = false;
    int compareKind = 1;
};

namespace sections {

// Sort styles of a list (flags).
enum SortStyle { SortStyleNone = 0, SortStyleAscending = 1, SortStyleDescending = 2 };

// The comparisons answer -1, 0 or 1.
int CompareBytewise(const QString& a, const QString& b);   // by code points: bytes of the UTF-8 text
int CompareNoCase(const QString& a, const QString& b);
int CompareDesignations(const QString& a, const QString& b);   // A2 < A10 < B1, A < A1
int CompareDateTimes(const QString& a, const QString& b);       // "dd.mm.yy hh:mm:ss", 80-99 before 00-79
// By comparison kind 1 to 4; another kind gives a diagnostic and 0.
int CompareByKind(int kind, const QString& a, const QString& b);

// The sort code after a click on the header of `column`: ascending, descending when the list was
// sorted ascending by that column.
int HeaderClickSortCode(int sortCode, int column);
// The active sort code when one is set, else +1 / -1 / 0 by the list's sort style.
int EffectiveSortCode(int activeSortCode, int sortStyle);
// The sort style after the name sort command: ascending when the effective code is -1, else descending.
int NameSortToggleStyle(int activeSortCode, int sortStyle);
// The string id of the name sort command's menu text: 29 (ascending) for an effective code of 0
// or less, 28 (descending) above.
int NameSortMenuTextId(int effectiveSortCode);

// Two rows of the list for the effective sort code: by column |code| - 2 (texts by the column's
// comparison kind, pictures by index, negated for a negative code; a column outside the line gives
// the diagnostic "Wrong column to sort" and 0), or for codes -1 to 1 by name with the comparison
// kind of the first column, whatever the sign. Both lines are prepared on every call.
int CompareItems(int effectiveSortCode, std::span<const CSortColumn> columns, const CLineSource& source, int row1,
                 int row2);

// The rows in their sorted order (a stable sort through CompareItems). With cacheKeys each row's
// line is prepared once and its sort key kept for this sort only; the order is the same as without.
// A wrong column or comparison kind gives its diagnostic once and leaves the order as it is.
QList<int> SortRows(int effectiveSortCode, std::span<const CSortColumn> columns, const CLineSource& source,
                    bool cacheKeys = true);

} // namespace sections

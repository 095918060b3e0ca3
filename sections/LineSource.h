#pragma once
// The rows of a position list as the view draws them, for code that works on lines without
// knowing the record classes (sorting, sizing a column to its contents).
#include <QString>

class CLineCells;

class CLineSource {
public:
    virtual ~CLineSource() = default;
    virtual int RowCount() const = 0;
    virtual QString RowName(int row) const = 0;
    // The row's cells, as the view prepares them for drawing the row.
    virtual void PrepareLine(int row, CLineCells& cells) const = 0;
};

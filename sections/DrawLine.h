#pragma once
// The layout of a detailed position line: its cells measured in the view's font, the columns it
// gives the list, drawing one line at the list's column widths (or, on the status line, at the
// cells' own widths) and measuring cells for column sizing.
#include "sections/Drawelem.h"
#include "sections/PositionSort.h"

#include <QList>
#include <QString>
#include <memory>
#include <span>
#include <vector>

class CLineCells;
class QPainter;
class QPalette;

struct CDrawColumnInfo {
    QString title;
    int width = 0;                        // cell width + margin
    Qt::Alignment align = Qt::AlignLeft;  // for the list's column
};

class CDrawLine {
public:
    // Line states: a normal row, a selected row of the active window, the status line.
    enum State { StateNormal = 0, StateSelected = 1, StateStatus = 2 };

    CDrawLine(const QFont& font, int count, const CDrawElemDesc* descs, QPaintDevice* device = nullptr);
    CDrawLine(const CDrawLine&) = delete;
    CDrawLine& operator=(const CDrawLine&) = delete;

    int ColumnCount() const { return int(m_entries.size()); }
    int TotalWidth() const { return m_nTotalWidth; }
    int Height() const { return m_nHeight; }   // also the height of a row of the detailed list
    int VerticalOffset(int column) const;
    const CDrawElem* Cell(int column) const;

    CDrawColumnInfo GetColumnInfo(int column) const;
    int GetCompareKind(int column) const;
    bool IsImageColumn(int column) const;
    QList<CSortColumn> SortColumns() const;

    // Draws nothing without column widths (an empty list). Each cell is drawn at
    // (x, y + its vertical offset) in the list's current width of its column, x advancing by that
    // width; on the status line at the cell's own width + margin.
    void DrawLine(QPainter& painter, int x, int y, const CLineCells& cells, int state, std::span<const int> widths) const;
    // A whole row: the background of the state filled, the line drawn at the row's top left in
    // the text colour of the state (normal: text on base; selected: highlighted text on
    // highlight; status line: button text on button face).
    void DrawRow(QPainter& painter, const QRect& row, const CLineCells& cells, int state, std::span<const int> widths,
                 const QPalette& palette) const;
    static void StateColours(int state, const QPalette& palette, QColor& text, QColor& background);

    // With cells: the width that the column's cell needs; without: the title's width + 4.
    int Measure(int column, const CLineCells* cells) const;
    // The width that shows the column's title and its cell in every row (a divider's double click).
    int MeasureColumn(int column, const CLineSource& rows) const;

private:
    struct Entry {
        int offset = 0;
        QString title;
        int compare = CompareKindBytes;
        std::unique_ptr<CDrawElem> cell;
    };
    std::vector<Entry> m_entries;
    int m_nTotalWidth = 0;
    int m_nHeight = 0;
};

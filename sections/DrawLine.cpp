/*
 * Lays out one line of cells from column descriptors and draws it, either at the list's column
 * widths or at the cells' own. The constructor measures the cells and fixes the line's height and
 * the vertical offsets; the other methods only read that layout. DrawRow picks the colours and
 * fills the row, then DrawLine walks along x and lets each cell paint itself. For column sizing,
 * MeasureColumn has a row source fill a cell buffer and keeps the widest result.
 */
#include "sections/DrawLine.h"

#include "sections/LineCells.h"
#include "base/Diagnostics.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

CDrawLine::CDrawLine(const QFont& font, int count, const CDrawElemDesc* descs, QPaintDevice* device)
{
    // A negative count, or a positive one without descriptors, gives a line without columns.
    if (count < 0 || (count > 0 && !descs)) count = 0;
    m_entries.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        Entry& entry = m_entries[size_t(i)];
        entry.title = descs[i].m_szTitle;
        entry.compare = descs[i].m_nCompare;
        entry.cell = std::make_unique<CDrawElem>(descs[i], font, device);
        m_nTotalWidth += entry.cell->Width() + entry.cell->Margin();
        m_nHeight = std::max(m_nHeight, entry.cell->Height());
    }
    for (Entry& entry : m_entries) entry.offset = (m_nHeight - entry.cell->Height()) / 2;
}

int CDrawLine::VerticalOffset(int column) const
{
    return column >= 0 && column < ColumnCount() ? m_entries[size_t(column)].offset : 0;
}

const CDrawElem* CDrawLine::Cell(int column) const
{
    return column >= 0 && column < ColumnCount() ? m_entries[size_t(column)].cell.get() : nullptr;
}

CDrawColumnInfo CDrawLine::GetColumnInfo(int column) const
{
    CDrawColumnInfo info;
    const CDrawElem* cell = Cell(column);
    // An unknown column gets the defaults: no title, width 0, left aligned.
    if (!cell) return info;
    info.title = m_entries[size_t(column)].title;
    info.width = cell->Width() + cell->Margin();
    switch (cell->Align()) {
    case DrawAlignCentre: info.align = Qt::AlignHCenter; break;
    case DrawAlignRight: info.align = Qt::AlignRight; break;
    default: info.align = Qt::AlignLeft; break;
    }
    return info;
}

int CDrawLine::GetCompareKind(int column) const
{
    return column >= 0 && column < ColumnCount() ? m_entries[size_t(column)].compare : CompareKindBytes;
}

bool CDrawLine::IsImageColumn(int column) const
{
    const CDrawElem* cell = Cell(column);
    return cell && cell->Kind() == DrawElemImage;
}

QList<CSortColumn> CDrawLine::SortColumns() const
{
    QList<CSortColumn> columns;
    columns.reserve(ColumnCount());
    for (int i = 0; i < ColumnCount(); ++i) columns.append(CSortColumn{IsImageColumn(i), GetCompareKind(i)});
    return columns;
}

void CDrawLine::DrawLine(QPainter& painter, int x, int y, const CLineCells& cells, int state,
                         std::span<const int> widths) const
{
    // Tested before the state, so the status line needs a non-empty span too, although it does not
    // use the widths.
    if (widths.empty()) return;
    for (int i = 0; i < ColumnCount(); ++i) {
        const Entry& entry = m_entries[size_t(i)];
        int width = 0;
        if (state == StateStatus) {
            width = entry.cell->Width() + entry.cell->Margin();
        } else {
            // With fewer widths than columns the remaining cells are not drawn.
            if (size_t(i) >= widths.size()) break;
            width = widths[size_t(i)];
        }
        entry.cell->Draw(painter, x, y + entry.offset, width, cells, i);
        x += width;
    }
}

void CDrawLine::StateColours(int state, const QPalette& palette, QColor& text, QColor& background)
{
    switch (state) {
    case StateSelected:
        text = palette.color(QPalette::HighlightedText);
        background = palette.color(QPalette::Highlight);
        break;
    case StateStatus:
        text = palette.color(QPalette::ButtonText);
        background = palette.color(QPalette::Button);
        break;
    default:
        text = palette.color(QPalette::Text);
        background = palette.color(QPalette::Base);
        break;
    }
}

void CDrawLine::DrawRow(QPainter& painter, const QRect& row, const CLineCells& cells, int state,
                        std::span<const int> widths, const QPalette& palette) const
{
    QColor text, background;
    StateColours(state, palette, text, background);
    painter.save();
    painter.fillRect(row, background);
    // Set as well as filled, because a text cell with the opaque option fills its rectangle with
    // painter.background().
    painter.setBackground(background);
    painter.setPen(text);
    DrawLine(painter, row.left(), row.top(), cells, state, widths);
    painter.restore();
}

int CDrawLine::Measure(int column, const CLineCells* cells) const
{
    const CDrawElem* cell = Cell(column);
    if (!cell) return 0;
    if (cells) return cell->Measure(*cells, column);
    return cell->TextWidth(m_entries[size_t(column)].title) + 4;
}

int CDrawLine::MeasureColumn(int column, const CLineSource& rows) const
{
    // Starting from the title keeps it visible when there are no rows or only narrow cells: a
    // title of 40 pixels gives 44, and a cell of 61 raises that to 61.
    int width = Measure(column, nullptr);
    CLineCells cells(ColumnCount());
    for (int row = 0; row < rows.RowCount(); ++row) {
        rows.PrepareLine(row, cells);
        width = std::max(width, Measure(column, &cells));
    }
    return width;
}

#pragma once
// One cell of a detailed position line: a text or a picture, measured once in the view's font
// when the line layout is built; drawing only positions and writes.
#include "sections/DrawElemDesc.h"
#include "sections/IconList.h"

#include <QFont>
#include <QFontMetrics>
#include <memory>

class CLineCells;
class QPainter;

class CDrawElem {
public:
    // `device` is the window whose font metrics count (null: the screen's).
    CDrawElem(const CDrawElemDesc& desc, const QFont& font, QPaintDevice* device = nullptr);

    int Kind() const { return m_nKind; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int Margin() const { return m_nMargin; }
    int Align() const { return m_nAlign; }
    int OutOptions() const { return m_nOutOptions; }
    const CIconList* IconList() const { return m_pIconList.get(); }

    // Cell `column` of `cells` in the rectangle (x, y, width, Height()), in the painter's pen;
    // an image cell draws picture cells.Image(column), a text cell cells.Text(column).
    void Draw(QPainter& painter, int x, int y, int width, const CLineCells& cells, int column) const;
    // The width that the cell's content needs: text extent or picture width, plus the margin.
    int Measure(const CLineCells& cells, int column) const;
    // The width of the font's widest letter or digit of the Windows Cyrillic code page (the texts
    // that the lists show): the unit of text column widths and margins. The largest advance of the
    // whole font is no measure here: Linux fonts hold symbols several times wider than any letter.
    static int WidestCharWidth(const QFontMetrics& metrics);
    // The pixel width of a text in the cell's font.
    int TextWidth(const QString& text) const { return m_metrics.horizontalAdvance(text); }

private:
    int m_nKind;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nMargin = 0;
    int m_nAlign;
    int m_nOutOptions;
    std::unique_ptr<CIconList> m_pIconList;
    QFont m_font;
    QFontMetrics m_metrics;
};

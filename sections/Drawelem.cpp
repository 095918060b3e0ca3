/*
 * Measures and paints one cell of a line, either a text or one picture of an icon strip. The
 * constructor derives margin and size from the font's widest letter or digit and, for a picture,
 * from the strip; Draw and Measure rely on these values and take only the content from the line's
 * cells. The metrics belong to the font and device given at construction, so another font needs a
 * new cell.
 */
#include "sections/Drawelem.h"

#include "base/CodePage.h"
#include "sections/LineCells.h"
#include "base/Diagnostics.h"

#include <QPainter>
#include <algorithm>

CDrawElem::CDrawElem(const CDrawElemDesc& desc, const QFont& font, QPaintDevice* device)
    : m_nKind(desc.m_nKind == DrawElemImage ? DrawElemImage : DrawElemText),
      m_nAlign(desc.m_nAlign),
      m_nOutOptions(desc.m_nKind == DrawElemImage ? DrawTextClipped : desc.m_nOutOptions),
      m_font(font),
      m_metrics(font, device)
{
    const int widest = WidestCharWidth(m_metrics);
    // The margin follows the font for pictures too; a widest character of 9 and a factor of 0.5
    // give 4, as the fraction is dropped.
    m_nMargin = int(widest * desc.m_dMarginFactor);
    if (m_nKind == DrawElemImage) {
        m_pIconList = std::make_unique<CIconList>(desc.m_nBitmap, desc.m_nImages, desc.m_hModule);
        m_nWidth = m_pIconList->ImageWidth();
        m_nHeight = m_pIconList->ImageHeight();
    } else {
        m_nWidth = desc.m_nWidth * widest;
        m_nHeight = m_metrics.height();
    }
}

void CDrawElem::Draw(QPainter& painter, int x, int y, int width, const CLineCells& cells, int column) const
{
    const int left = x;
    const int right = x + width;
    const QRect rect(x, y, width, m_nHeight);

    if (m_nKind == DrawElemImage) {
        int imageX = 0;
        const int imageWidth = m_pIconList->ImageWidth();
        switch (m_nAlign) {
        case DrawAlignLeft: imageX = left + m_nMargin; break;
        case DrawAlignCentre: imageX = (left + right - imageWidth) / 2; break;
        case DrawAlignRight: imageX = right - m_nMargin - imageWidth; break;
        default: qv_switch_error(m_nAlign, "Drawelem", __LINE__); break;
        }
        painter.save();
        // IntersectClip keeps a clip that the caller has already set in force; the restore below
        // ends this cell's own clip.
        painter.setClipRect(rect, Qt::IntersectClip);
        m_pIconList->Draw(painter, cells.Image(column), imageX, y);
        painter.restore();
        return;
    }

    const QString text = cells.Text(column);
    const int extent = m_metrics.horizontalAdvance(text);
    int textX = left + m_nMargin;
    switch (m_nAlign) {
    case DrawAlignLeft: break;
    // A text wider than the cell starts left of it: x 100, width 50 and extent 80 give 125 - 40 =
    // 85, and the clip option cuts both ends.
    case DrawAlignCentre: textX = (left + right) / 2 - extent / 2; break;
    case DrawAlignRight: textX = right - m_nMargin - extent; break;
    default: qv_switch_error(m_nAlign, "Drawelem", __LINE__); break;
    }
    painter.save();
    if (m_nOutOptions & DrawTextOpaque) painter.fillRect(rect, painter.background());
    if (m_nOutOptions & DrawTextClipped) painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(m_font);
    // drawText places the baseline, hence the ascent added to the top.
    painter.drawText(QPoint(textX, y + m_metrics.ascent()), text);
    painter.restore();
}

int CDrawElem::Measure(const CLineCells& cells, int column) const
{
    if (m_nKind == DrawElemImage) return m_pIconList->ImageWidth() + m_nMargin;
    return m_metrics.horizontalAdvance(cells.Text(column)) + m_nMargin;
}

int CDrawElem::WidestCharWidth(const QFontMetrics& metrics)
{
    // Built once, as the set of characters does not depend on the font; only the advances are
    // measured on each call.
    static const QString characters = [] {
        QByteArray bytes;
        for (int b = 0x20; b <= 0xFF; ++b)
            if (b != 0x7F && b != 0x98) bytes.append(char(b));   // 0x98 is unassigned
        QString letters;
        for (const QChar c : platform::decodeWindows1251(bytes))
            if (c.isLetterOrNumber()) letters.append(c);
        return letters;
    }();
    int widest = 0;
    for (const QChar c : characters) widest = std::max(widest, metrics.horizontalAdvance(c));
    return widest;
}

/*
 * Cuts one bitmap into equal stacked bands when the list is built, then copies single bands to a
 * painter.
 */
#include "sections/IconList.h"

#include "sections/DrawingBitmaps.h"
#include "base/Diagnostics.h"

#include <QPainter>

CIconList::CIconList(int bitmapId, int imageCount, HBitmapModule module)
{
    if (imageCount < 1) {
        qv_message(QStringLiteral("Wrong image count of bitmap"), QString::number(bitmapId), QString::number(imageCount),
                   "Drawelem", __LINE__);
        imageCount = 1;
    }
    m_nImages = imageCount;
    const QImage strip = module ? module(bitmapId) : sections::LoadAppBitmap(bitmapId);
    if (strip.isNull()) {
        qv_message(QStringLiteral("Bitmap not found"), QString::number(bitmapId), QString(), "Drawelem", __LINE__);
        return;
    }
    // Prepared once: drawing then only copies bands.
    m_strip = strip.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_nWidth = m_strip.width();
    // Integer division: a strip 50 rows high with 3 pictures gives bands of 16 rows, and the last
    // 2 rows are not drawn.
    m_nHeight = m_strip.height() / m_nImages;
}

void CIconList::Draw(QPainter& painter, int index, int x, int y) const
{
    // A strip with fewer rows than pictures has a band height of 0 and is skipped here too.
    if (m_strip.isNull() || index < 0 || index >= m_nImages || m_nHeight <= 0) return;
    painter.drawImage(QPoint(x, y), m_strip, QRect(0, index * m_nHeight, m_nWidth, m_nHeight));
}

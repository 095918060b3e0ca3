#pragma once
// The picture strip of an image cell: one bitmap with its pictures stacked vertically, picture k
// in the band that starts at row k x picture height.
#include "sections/DrawElemDesc.h"

#include <QImage>

class QPainter;

class CIconList {
public:
    // A strip that cannot be loaded, or an image count below 1, gives a diagnostic; such a
    // strip draws nothing (a count below 1 counts as 1).
    CIconList(int bitmapId, int imageCount, HBitmapModule module = nullptr);

    int ImageCount() const { return m_nImages; }
    int ImageWidth() const { return m_nWidth; }
    int ImageHeight() const { return m_nHeight; }
    bool IsValid() const { return !m_strip.isNull(); }

    // Picture `index` with its top left corner at (x, y); an index outside the strip draws nothing.
    void Draw(QPainter& painter, int index, int x, int y) const;

private:
    QImage m_strip;
    int m_nImages = 1;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

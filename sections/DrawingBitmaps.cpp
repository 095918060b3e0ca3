/*
 * Paints the application's picture strips in code. LoadAppBitmap chooses a list of drawing
 * functions by id, and strip runs them one below the other on a transparent image that is then
 * kept for later calls. Each function places its shapes relative to the rectangle it is given,
 * which lets pair put two of them into one square. The order in a list is the picture number that
 * a cell refers to, so reordering changes what existing numbers show.
 */
#include "sections/DrawingBitmaps.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace sections {
namespace {

constexpr int kSide = 16;

using Picture = std::function<void(QPainter&, const QRectF&)>;

void drawRing(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(112, 112, 112), 1.6));
    p.setBrush(Qt::NoBrush);
    // The inset leaves room for the pen: in a 16 x 16 square the ring's outline is 10 across.
    p.drawEllipse(r.adjusted(3, 3, -3, -3));
}

void drawDisc(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(150, 110, 0), 1));
    p.setBrush(QColor(250, 200, 30));
    p.drawEllipse(r.adjusted(2.5, 2.5, -2.5, -2.5));
}

void drawCross(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(200, 20, 20), 2.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF c = r.adjusted(4, 4, -4, -4);
    p.drawLine(c.topLeft(), c.bottomRight());
    p.drawLine(c.topRight(), c.bottomLeft());
}

void drawTick(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(20, 150, 40), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    // Fractions of the rectangle: in the first square the tick runs from (3.2, 8.8) through (6.72,
    // 12.48) to (13.12, 4).
    const QPointF points[] = {{x + w * 0.2, y + h * 0.55}, {x + w * 0.42, y + h * 0.78}, {x + w * 0.82, y + h * 0.25}};
    p.drawPolyline(points, 3);
}

void drawDot(QPainter& p, const QRectF& r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(160, 160, 160));
    p.drawEllipse(r.center(), r.width() * 0.14, r.height() * 0.14);
}

void drawLock(QPainter& p, const QRectF& r)
{
    const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(Qt::NoBrush);
    // Angles count in sixteenths of a degree, so this is the upper half of the ellipse. The two
    // lines lead its ends down to 0.48 of the height, where the body, drawn last from 0.46, covers
    // them.
    p.drawArc(QRectF(x + w * 0.28, y + h * 0.1, w * 0.44, h * 0.5), 0, 180 * 16);
    p.drawLine(QPointF(x + w * 0.28, y + h * 0.35), QPointF(x + w * 0.28, y + h * 0.48));
    p.drawLine(QPointF(x + w * 0.72, y + h * 0.35), QPointF(x + w * 0.72, y + h * 0.48));
    p.setPen(QPen(QColor(140, 95, 0), 1));
    p.setBrush(QColor(235, 170, 20));
    p.drawRect(QRectF(x + w * 0.15, y + h * 0.46, w * 0.7, h * 0.44));
}

void drawHourglass(QPainter& p, const QRectF& r)
{
    const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    QPainterPath glass;
    glass.moveTo(x + w * 0.2, y + h * 0.1);
    glass.lineTo(x + w * 0.8, y + h * 0.1);
    // The outline passes through the middle twice, so a single path gives two triangles meeting at
    // a point.
    glass.lineTo(x + w * 0.5, y + h * 0.5);
    glass.lineTo(x + w * 0.8, y + h * 0.9);
    glass.lineTo(x + w * 0.2, y + h * 0.9);
    glass.lineTo(x + w * 0.5, y + h * 0.5);
    glass.closeSubpath();
    p.setPen(QPen(QColor(20, 60, 160), 1.3));
    p.setBrush(QColor(120, 170, 240));
    p.drawPath(glass);
}

void drawFlag(QPainter& p, const QRectF& r)
{
    const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    p.setPen(QPen(QColor(60, 60, 60), 1.4));
    p.drawLine(QPointF(x + w * 0.22, y + h * 0.08), QPointF(x + w * 0.22, y + h * 0.94));
    p.setPen(QPen(QColor(150, 0, 60), 1));
    p.setBrush(QColor(225, 30, 90));
    const QPointF cloth[] = {{x + w * 0.25, y + h * 0.1}, {x + w * 0.85, y + h * 0.3}, {x + w * 0.25, y + h * 0.52}};
    p.drawPolygon(cloth, 3);
}

// Two pictures side by side, each a little narrower than a whole one.
Picture pair(Picture left, Picture right)
{
    return [left, right](QPainter& p, const QRectF& r) {
        // In a square at x 0 the left picture spans -2 to 7.6 and the right one 6.72 to 16.32;
        // where they overlap, the right one lies on top because it is painted second.
        left(p, QRectF(r.left() - 2, r.top() + 3, r.width() * 0.6, r.height() * 0.75));
        right(p, QRectF(r.left() + r.width() * 0.42, r.top(), r.width() * 0.6, r.height()));
    };
}

QImage strip(const std::vector<Picture>& pictures)
{
    QImage image(kSide, kSide * int(pictures.size()), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; the transparent fill also lets the row's background show
    // around the shapes.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t k = 0; k < pictures.size(); ++k) {
        // Each picture starts from the same painter state, whatever pen and brush the one before
        // it set.
        p.save();
        pictures[k](p, QRectF(0, qreal(k) * kSide, kSide, kSide));
        p.restore();
    }
    return image;
}

} // namespace

QImage LoadAppBitmap(int bitmapId)
{
    switch (bitmapId) {
    case BitmapCalcState: {
        static const QImage image = strip({drawRing, drawDisc, drawCross, drawTick});
        return image;
    }
    case BitmapAccess: {
        static const QImage image =
            strip({drawDot, drawLock, drawHourglass, drawFlag, pair(drawLock, drawHourglass), pair(drawLock, drawFlag)});
        return image;
    }
    default:
        return QImage();
    }
}

} // namespace sections

/*
 * Paints the tool bar pictures from plain shapes, and loads the program's icon from the
 * compiled-in resources. ToolBarIcon turns away ids without a picture, then has draw paint the
 * same picture on two pixmaps, one for normal and one for double-density screens. The helpers
 * sheet, lines and arrow set the pen they need and leave it changed, so a case in draw sets its
 * own pen again before it goes on with other shapes.
 */
#include "app/ui/ToolBarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace {

// Side of a picture in logical units; the coordinates in draw are meant for this 24 by 24 square,
// whatever the pixmap's real size.
constexpr int kSize = 24;
const QColor kInk(48, 56, 68);
const QColor kPaper(250, 250, 246);
const QColor kFolder(226, 180, 72);
const QColor kBlue(52, 110, 180);
const QColor kRed(196, 52, 44);
const QColor kGreen(56, 140, 72);

// The top right corner is cut by 4 units. Callers pass edges at .5 so that the one-unit outline
// covers whole pixels at scale 1.
void sheet(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 4, r.top());
    path.lineTo(r.right(), r.top() + 4);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.drawPath(path);
}

void lines(QPainter& p, const QRectF& r, int count, qreal step = 3)
{
    p.setPen(QPen(kInk.lighter(160), 1));
    for (int i = 0; i < count; ++i) {
        // For the contents list (top 2.5, five lines) this gives 6.5, 9.5, 12.5, 15.5 and 18.5,
        // inside the sheet's bottom at 21.5.
        const qreal y = r.top() + 4 + i * step;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // d is the direction at length 1 and n is square to it; the lower bound of 1.0 avoids a
    // division by zero when both points coincide. From (9,17) to (20,17), d is (1,0) and the head
    // has its tip at (21.5,17) and its base corners at (16,20.5) and (16,13.5).
    const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
    const QPointF n(-d.y(), d.x());
    QPolygonF head{to + d * 1.5, to - d * 4 + n * 3.5, to - d * 4 - n * 3.5};
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

void draw(QPainter& p, int id)
{
    switch (id) {
    case 57601: {   // open project: a folder
        p.setPen(QPen(kInk, 1));
        p.setBrush(kFolder.darker(110));
        p.drawRect(QRectF(2.5, 6.5, 18, 13));
        p.setBrush(kFolder);
        QPolygonF front{{5.5, 10.5}, {22.5, 10.5}, {19.5, 19.5}, {2.5, 19.5}};
        p.drawPolygon(front);
        break;
    }
    case 32954: {   // contents list
        sheet(p, QRectF(4.5, 2.5, 15, 19));
        lines(p, QRectF(4.5, 2.5, 15, 19), 5);
        break;
    }
    case 32848: {   // new position
        sheet(p, QRectF(3.5, 2.5, 13, 17));
        p.setPen(QPen(kGreen, 2.5));
        p.drawLine(QPointF(17, 14), QPointF(17, 22));
        p.drawLine(QPointF(13, 18), QPointF(21, 18));
        break;
    }
    case 32849: {   // open in the application
        sheet(p, QRectF(3.5, 2.5, 13, 17));
        arrow(p, QPointF(9, 15), QPointF(19, 7), kBlue);
        break;
    }
    case 32850: {   // calculate: a sigma
        p.setPen(QPen(kBlue, 2.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        QPolygonF sigma{{18, 4}, {6, 4}, {12, 12}, {6, 20}, {18, 20}};
        p.drawPolyline(sigma);
        break;
    }
    case 57632: {   // delete
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    }
    case 57634: {   // copy: two sheets
        sheet(p, QRectF(2.5, 2.5, 12, 15));
        sheet(p, QRectF(9.5, 7.5, 12, 15));
        lines(p, QRectF(9.5, 7.5, 12, 15), 3);
        break;
    }
    case 32783: {   // move
        sheet(p, QRectF(2.5, 2.5, 11, 14));
        arrow(p, QPointF(9, 17), QPointF(20, 17), kGreen);
        break;
    }
    case 32851: {   // short / detailed
        p.setPen(QPen(kInk, 2));
        // Rows at y 5, 10, 15 and 20, ending in turn at x 12 and x 20.
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(4, 5 + i * 5), QPointF(i % 2 ? 20 : 12, 5 + i * 5));
        break;
    }
    case 32911: {   // viewer: a magnifier over a sheet
        sheet(p, QRectF(2.5, 2.5, 13, 17));
        p.setPen(QPen(kInk, 2));
        p.setBrush(QColor(200, 226, 250));
        p.drawEllipse(QPointF(14, 13), 5, 5);
        p.drawLine(QPointF(17.5, 16.5), QPointF(21.5, 20.5));
        break;
    }
    case 57664:     // about
    case 57669: {   // context help
        p.setPen(QPen(kBlue.darker(110), 1));
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(3.5, 3.5, 17, 17), Qt::AlignCenter, id == 57664 ? "i" : "?");
        // Drawn after the text, since arrow replaces the white pen that the text needs.
        if (id == 57669) arrow(p, QPointF(1, 1), QPointF(5, 5), kInk);
        break;
    }
    default:
        break;
    }
}

} // namespace

QIcon ToolBarIcon(int id)
{
    // Keep this list equal to the cases of draw: an id missing here gets no icon, and one missing
    // there gets an empty transparent picture.
    switch (id) {
    case 57601: case 32954: case 32848: case 32849: case 32850: case 57632: case 57634: case 32783:
    case 32851: case 32911: case 57664: case 57669:
        break;
    default:
        return QIcon();
    }
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(kSize * scale, kSize * scale);
        // Lets draw use the same coordinates at both scales: at 2 the pixmap has 48 pixels a side
        // but still measures 24 units.
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap's content is undefined until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, id);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon ProgramIcon()
{
    // The pictures live in the widget library: its resources are registered on first use.
    static const bool registered = [] {
        // This macro may not be expanded inside a namespace, so the function has to stay outside
        // one.
        Q_INIT_RESOURCE(dossier);
        return true;
    }();
    (void)registered;
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addFile(QString(":/icons/dossier-%1.png").arg(size), QSize(size, size));
    return icon;
}

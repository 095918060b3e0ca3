/*
 * Draws the node pictures into one pixmap and cuts single ones out of it on request. rebuild goes
 * through the cells, sets up a 16 x 16 grid for each and lets drawPicture choose the helper for
 * the row. The helpers change pen and brush freely, because rebuild saves and restores the painter
 * around each cell. rowOfKind leads from a node kind to the row that picture expects.
 */
#include "PBrowser/ui/PictureStrip.h"

#include "PBrowser/ProjectTree.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// All drawing is on a 16 x 16 grid, scaled to the picture size.
void folder(QPainter& p, bool opened, const QColor& body)
{
    // The outline coordinates end in .5 because a pen 1 wide is centred on them: a line at 1.5
    // covers the grid from 1 to 2 and stays sharp at size 16 in spite of antialiasing.
    p.setPen(QColor(120, 90, 20));
    p.setBrush(body.darker(115));
    p.drawRect(QRectF(1.5, 3.5, 5, 2));   // tab
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    if (opened) {
        QPainterPath flap;
        flap.moveTo(3.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(13.5, 13.5);
        flap.lineTo(1.5, 13.5);
        flap.closeSubpath();
        p.setBrush(body.lighter(125));
        p.drawPath(flap);
    }
}

void crossOut(QPainter& p)
{
    // The cross takes only the lower right quarter, so the picture below it can still be
    // recognised. It must be drawn last.
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawLine(QPointF(8, 8), QPointF(15, 15));
    p.drawLine(QPointF(15, 8), QPointF(8, 15));
}

void drive(QPainter& p, bool opened)
{
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(180, 180, 185));
    p.drawRect(QRectF(1.5, 5.5, 13, 6));
    // No outline here: a pen 1 wide would leave only 1 x 1 of this 2 x 2 square in its own colour.
    p.setPen(Qt::NoPen);
    p.setBrush(opened ? QColor(0, 200, 0) : QColor(0, 120, 0));
    p.drawRect(QRectF(11, 8, 2, 2));
}

void group(QPainter& p, bool opened)
{
    folder(p, opened, QColor(230, 190, 80));
    // folder() leaves its own pen and brush behind, so both are set again for the disc.
    p.setPen(QColor(20, 40, 120));
    p.setBrush(QColor(70, 110, 210));
    p.drawEllipse(QRectF(8.5, 1.5, 6, 6));
}

void project(QPainter& p, bool opened)
{
    folder(p, opened, QColor(230, 190, 80));
    p.setPen(QColor(20, 40, 120));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 1.5, 7, 9));
    p.drawLine(QPointF(7, 4.5), QPointF(11, 4.5));
    p.drawLine(QPointF(7, 6.5), QPointF(11, 6.5));
}

void section(QPainter& p, bool opened)
{
    p.setPen(QColor(40, 40, 40));
    p.setBrush(opened ? QColor(255, 255, 210) : Qt::white);
    p.drawRect(QRectF(3.5, 1.5, 9, 13));
    p.setPen(QColor(0, 90, 160));
    for (double y : {4.5, 7.5, 10.5}) p.drawLine(QPointF(5, y), QPointF(11, y));
}

void drivesRoot(QPainter& p, bool opened)
{
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(1.5, 1.5, 13, 9));
    p.setBrush(opened ? QColor(90, 160, 230) : QColor(40, 80, 150));
    p.drawRect(QRectF(3.5, 3.5, 9, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(4.5, 12.5, 7, 2));
}

void drawPicture(QPainter& p, int row, bool opened)
{
    switch (row) {
    case CPictureStrip::Drive: drive(p, opened); break;
    case CPictureStrip::Group: group(p, opened); break;
    case CPictureStrip::FailedDrive:
        folder(p, opened, QColor(200, 200, 200));
        crossOut(p);
        break;
    case CPictureStrip::FailedGroup:
        group(p, opened);
        crossOut(p);
        break;
    case CPictureStrip::Folder: folder(p, opened, QColor(240, 200, 90)); break;
    case CPictureStrip::Project: project(p, opened); break;
    case CPictureStrip::Section: section(p, opened); break;
    case CPictureStrip::DrivesRoot: drivesRoot(p, opened); break;
    // An unknown row leaves its cell in the plain background colour.
    default: break;
    }
}

} // namespace

CPictureStrip::CPictureStrip(const QColor& background, int pictureSize) : m_size(pictureSize) { rebuild(background); }

void CPictureStrip::rebuild(const QColor& background)
{
    // Size 16 gives a strip of 32 x 128.
    QPixmap strip(m_size * Columns, m_size * Rows);
    strip.fill(background);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < Columns; ++column) {
            p.save();
            // The shift comes before the scaling so that it counts in strip pixels. For size 24,
            // row 2 and column 1 the origin moves to (24, 48) and the grid grows by 1.5; in the
            // other order the shift would grow too, to (36, 72).
            p.translate(column * m_size, row * m_size);
            p.scale(m_size / 16.0, m_size / 16.0);
            drawPicture(p, row, column == 1);
            p.restore();
        }
    // The painter must let go of the pixmap before it is shared with m_strip.
    p.end();
    m_strip = strip;
}

QPixmap CPictureStrip::picture(int row, int column) const
{
    // At size 16, row 5 and column 1 cut out the square of 16 pixels at (16, 80).
    return m_strip.copy(column * pictureWidth(), row * pictureHeight(), pictureWidth(), pictureHeight());
}

int CPictureStrip::rowOfKind(int kind)
{
    switch (kind) {
    case BrowseItem::KindGroup: return Group;
    case BrowseItem::KindDrive: return Drive;
    case BrowseItem::KindFolder: return Folder;
    case BrowseItem::KindGroupFailed: return FailedGroup;
    case BrowseItem::KindDriveFailed: return FailedDrive;
    case BrowseItem::KindProject: return Project;
    case BrowseItem::KindSection: return Section;
    case BrowseItem::KindDrivesRoot: return DrivesRoot;
    // A failed folder shares the failed drive's row, whose picture is a grey folder with a cross
    // and so suits both.
    case BrowseItem::KindFolderFailed: return FailedDrive;
    default: return -1;
    }
}

/*
 * Paints a tiled picture behind the MDI windows. SubclassWindow prepares the picture once and
 * hooks the area's viewport; from then on eventFilter answers the viewport's paint events with the
 * tiles that TileRects finds for the damaged rectangle. ReloadOption sets the flag that
 * eventFilter checks, so the prepared tile is kept while the picture is off.
 */
#include "app/ui/MDIClientWnd.h"

#include "suite/settings/IniFile.h"

#include <QEvent>
#include <QMdiArea>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

CMDIClientWnd::CMDIClientWnd(QMdiArea& area) : QObject(&area), m_area(area) {}

void CMDIClientWnd::SubclassWindow()
{
    // Loaded once: the workspace colour of the moment of creation, as the picture's background.
    m_picture = ReplaceBackground(BackgroundPicture(), m_area.palette().color(QPalette::Dark));
    m_tile = QPixmap::fromImage(m_picture);
    m_area.viewport()->installEventFilter(this);
}

void CMDIClientWnd::ReloadOption(const QString& profile, long defaultValue)
{
    long value = defaultValue;
    // A non-zero result counts as a failed read, so the default is put back whatever the call left
    // in value.
    if (ini_read_long(profile, "Optionen", "BMP", value) != 0) value = defaultValue;
    m_bShowPicture = value != 0;
    m_area.viewport()->update();
}

QList<QRect> CMDIClientWnd::TileRects(QSize tile, QSize client, const QRect& update)
{
    QList<QRect> tiles;
    // An empty tile would never advance the loops below.
    if (tile.width() <= 0 || tile.height() <= 0) return tiles;
    // A 160 x 120 tile in a 400 x 200 client gives x = 0, 160, 320 and y = 0, 120; the last column
    // and row reach past the client's edge.
    for (int y = 0; y < client.height(); y += tile.height())
        for (int x = 0; x < client.width(); x += tile.width()) {
            const QRect r(QPoint(x, y), tile);
            if (r.intersects(update)) tiles.append(r);
        }
    return tiles;
}

QImage CMDIClientWnd::ReplaceBackground(const QImage& picture, const QColor& workspace)
{
    if (picture.isNull()) return picture;
    // RGB32 holds 0xffRRGGBB, so the == below compares colour alone.
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    // Read before the loop, which overwrites this very pixel first.
    const QRgb key = image.pixel(0, 0);
    const QRgb replacement = workspace.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key) line[x] = replacement;
    }
    return image;
}

QImage CMDIClientWnd::BackgroundPicture()
{
    // A drawing sheet with a truss, in the suite's muted colours, on a key colour.
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    // Smoothed edges would mix with the key colour, and ReplaceBackground swaps exact matches
    // only.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor line(112, 120, 132);
    const QColor light(138, 146, 156);
    p.setPen(QPen(light, 1));
    for (int x = 20; x <= 140; x += 20) p.drawLine(x, 78, x + (x < 80 ? 10 : -10), 50);
    p.setPen(QPen(line, 2));
    p.drawLine(20, 78, 140, 78);
    p.drawLine(30, 50, 130, 50);
    p.drawLine(20, 78, 30, 50);
    p.drawLine(140, 78, 130, 50);
    p.setBrush(line);
    QPainterPath support;
    support.moveTo(20, 78);
    support.lineTo(14, 88);
    support.lineTo(26, 88);
    support.closeSubpath();
    p.drawPath(support);
    p.drawPath(support.translated(120, 0));
    return image;
}

bool CMDIClientWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || watched != m_area.viewport() || !m_bShowPicture || m_tile.isNull())
        return QObject::eventFilter(watched, event);
    auto* paint = static_cast<QPaintEvent*>(event);
    QPainter painter(m_area.viewport());
    painter.fillRect(paint->rect(), m_area.palette().color(QPalette::Dark));
    for (const QRect& r : TileRects(m_tile.size(), m_area.viewport()->size(), paint->rect()))
        painter.drawPixmap(r.topLeft(), m_tile);
    // True keeps the viewport's own paint handler from running after the tiles are drawn.
    return true;
}

/*
 * Draws a picture scaled into the control, or the control's text when no picture is set. The
 * setters store a value and ask for a repaint; paintEvent works out the layout afresh, so a resize
 * needs no extra handling.
 */
#include "sections/ui/PictureCtrl.h"

#include <QPainter>

void CPictureCtrl::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void CPictureCtrl::SetWindowText(const QString& text)
{
    m_strText = text;
    update();
}

QRect CPictureCtrl::PictureRect(QSize client, QSize picture)
{
    if (picture.width() <= 0 || picture.height() <= 0) return QRect();
    const int marginX = std::max(2, client.width() / 25);
    const int marginY = std::max(2, client.height() / 25);
    const int width = client.width() - 2 * marginX;
    const int height = client.height() - 2 * marginY;
    if (width <= 0 || height <= 0) return QRect();
    const double ratio = double(picture.width()) / double(picture.height());
    int drawnWidth = 0;
    int drawnHeight = 0;
    // The side that limits the scale is filled. A 400x300 picture in a 200x100 client has margins
    // 8 and 4, leaving 184x92; 184 exceeds 92 * 4/3, so it is drawn 122x92 at (39, 4).
    if (width > height * ratio) {
        drawnHeight = height;
        drawnWidth = int(height * ratio);
    } else {
        drawnWidth = width;
        drawnHeight = int(width / ratio);
    }
    return QRect(marginX + (width - drawnWidth) / 2, marginY + (height - drawnHeight) / 2, drawnWidth, drawnHeight);
}

void CPictureCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_bBorder) {
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (!m_picture.isNull()) {
        const QRect target = PictureRect(size(), m_picture.size());
        if (!target.isEmpty()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, m_picture);
        }
        // The text stays hidden while a picture is set, even if the control is too small to draw
        // it.
        return;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, m_strText);
}

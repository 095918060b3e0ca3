// Draws the program icon (app/icons/dossier-<size>.png). Run once after changing the drawing:
//   g++ -std=c++17 -fPIC tools/icons/make_icon.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_icon
//   QT_QPA_PLATFORM=offscreen /tmp/make_icon app/icons
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QLinearGradient>

static QImage draw(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    // The folder's back with its tab.
    QPainterPath back;
    back.moveTo(4, 14); back.lineTo(4, 56); back.lineTo(60, 56); back.lineTo(60, 18);
    back.lineTo(30, 18); back.lineTo(25, 11); back.lineTo(7, 11); back.closeSubpath();
    p.setPen(QPen(QColor(122, 84, 20), 1.6));
    p.setBrush(QColor(214, 160, 58));
    p.drawPath(back);
    // A drawing sheet standing in it.
    p.setPen(QPen(QColor(120, 128, 140), 1.2));
    p.setBrush(QColor(250, 250, 246));
    p.drawRect(QRectF(10, 15, 44, 30));
    // The folder's front.
    QLinearGradient g(0, 26, 0, 56);
    g.setColorAt(0, QColor(246, 198, 92));
    g.setColorAt(1, QColor(222, 166, 60));
    QPainterPath front;
    front.moveTo(4, 56); front.lineTo(8, 28); front.lineTo(60, 28); front.lineTo(60, 56); front.closeSubpath();
    p.setPen(QPen(QColor(122, 84, 20), 1.6));
    p.setBrush(g);
    p.drawPath(front);
    // A truss on the front, in the suite's steel blue.
    const QColor steel(36, 78, 140);
    p.setPen(QPen(steel, size < 24 ? 4.0 : 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(13, 49), QPointF(55, 49));   // bottom chord
    p.drawLine(QPointF(18, 36), QPointF(50, 36));   // top chord
    p.drawLine(QPointF(13, 49), QPointF(18, 36));
    p.drawLine(QPointF(55, 49), QPointF(50, 36));
    if (size >= 24) {
        p.setPen(QPen(steel, 2.0, Qt::SolidLine, Qt::RoundCap));
        const qreal xs[] = {18, 26, 34, 42, 50};
        for (int i = 0; i + 1 < 5; ++i) {
            const qreal bx = 13 + (i + 1) * 10.5;
            p.drawLine(QPointF(xs[i], 36), QPointF(bx, 49));
            p.drawLine(QPointF(bx, 49), QPointF(xs[i + 1], 36));
        }
    }
    return img;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    for (int s : {16, 24, 32, 48, 64, 128, 256}) draw(s).save(QString("%1/dossier-%2.png").arg(argv[1]).arg(s));
}

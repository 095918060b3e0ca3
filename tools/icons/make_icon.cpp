// Draws the program icon: app/icons/dossier-<size>.png and, from the same shapes, the scalable
// app/icons/dossier.svg that the installation puts into the icon theme. Run once after changing
// the drawing:
//   g++ -std=c++17 -fPIC tools/icons/make_icon.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_icon
//   QT_QPA_PLATFORM=offscreen /tmp/make_icon app/icons
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextStream>

#include <vector>

// The drawing on a 64 x 64 grid.
namespace shape {
// Both draw() and svg() read these shapes, so a change here reaches the PNGs and the SVG alike.
// The last point is not joined to the first here; closed() does that for the painter, and an SVG
// polygon closes itself.
const QPolygonF back{{4, 14}, {4, 56}, {60, 56}, {60, 18}, {30, 18}, {25, 11}, {7, 11}};   // with its tab
// Reaches down to y = 45, while the front starts at y = 28: painting the front later hides the
// lower part, so the sheet seems to stick out of the folder.
const QRectF sheet(10, 15, 44, 30);                                                          // a drawing sheet in it
const QPolygonF front{{4, 56}, {8, 28}, {60, 28}, {60, 56}};
const QColor folderLine(122, 84, 20), backFill(214, 160, 58), sheetLine(120, 128, 140), sheetFill(250, 250, 246);
const QColor frontTop(246, 198, 92), frontBottom(222, 166, 60);
// The gradient starts 2 units above the front's top edge at y = 28, so that edge is already
// slightly past frontTop.
const qreal frontGradientTop = 26, frontGradientBottom = 56;
const qreal folderWidth = 1.6, sheetWidth = 1.2;
const QColor steel(36, 78, 140);   // the truss on the front, in the suite's steel blue

struct Line {
    QPointF from, to;
};
// Chords and end posts; small sizes draw them thicker and leave the diagonals out.
std::vector<Line> trussFrame()
{
    // Bottom chord at y = 49, top chord at y = 36, then the two end posts. trussDiagonals()
    // repeats these heights and end points as numbers of its own, so move both together.
    return {{{13, 49}, {55, 49}}, {{18, 36}, {50, 36}}, {{13, 49}, {18, 36}}, {{55, 49}, {50, 36}}};
}
// The size is in pixels but the result in grid units: at 16 pixels, 4.0 becomes 4 * 16 / 64 = 1
// pixel, where 3.0 would give only 0.75.
qreal frameWidth(int size) { return size < 24 ? 4.0 : 3.0; }
std::vector<Line> trussDiagonals()
{
    std::vector<Line> lines;
    // Five nodes, 8 apart, on the top chord from 18 to 50; the loop bound 5 has to match their
    // number.
    const qreal xs[] = {18, 26, 34, 42, 50};
    for (int i = 0; i + 1 < 5; ++i) {
        // Splits the bottom chord, 42 long, into four steps of 10.5: bx is 23.5, 34, 44.5 and 55.
        // Each node gets a line down from xs[i] and one up to xs[i + 1].
        const qreal bx = 13 + (i + 1) * 10.5;
        lines.push_back({{xs[i], 36}, {bx, 49}});
        lines.push_back({{bx, 49}, {xs[i + 1], 36}});
    }
    return lines;
}
const qreal diagonalWidth = 2.0;
} // namespace shape

// Closing the subpath gives the outline its final edge and a proper join at the first point
// instead of two line caps.
static QPainterPath closed(const QPolygonF& points)
{
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}

static QImage draw(int size)
{
    using namespace shape;
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so they must be cleared before painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales pen widths and gradient along with the coordinates, so everything below stays in grid
    // units.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(QPen(folderLine, folderWidth));
    p.setBrush(backFill);
    p.drawPath(closed(back));
    p.setPen(QPen(sheetLine, sheetWidth));
    p.setBrush(sheetFill);
    p.drawRect(sheet);
    QLinearGradient g(0, frontGradientTop, 0, frontGradientBottom);
    g.setColorAt(0, frontTop);
    g.setColorAt(1, frontBottom);
    p.setPen(QPen(folderLine, folderWidth));
    p.setBrush(g);
    p.drawPath(closed(front));
    // Each line is drawn on its own, so it is the round caps that fill the corners where chords
    // and posts meet.
    p.setPen(QPen(steel, frameWidth(size), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (const Line& l : trussFrame()) p.drawLine(l.from, l.to);
    if (size >= 24) {
        p.setPen(QPen(steel, diagonalWidth, Qt::SolidLine, Qt::RoundCap));
        for (const Line& l : trussDiagonals()) p.drawLine(l.from, l.to);
    }
    return img;
}

// The large drawing as SVG. QPen's defaults are square caps and bevel joins: said explicitly,
// since SVG's are butt and miter.
static QString svg()
{
    using namespace shape;
    // Gives the shortest form with a decimal point whatever the locale: 1.6 stays "1.6" and 34.0
    // becomes "34".
    auto num = [](qreal v) { return QString::number(v, 'g', 6); };
    auto color = [](const QColor& c) { return c.name(QColor::HexRgb); };
    auto points = [&](const QPolygonF& poly) {
        QStringList list;
        for (const QPointF& pt : poly) list << num(pt.x()) + ',' + num(pt.y());
        return list.join(' ');
    };
    auto lines = [&](const std::vector<Line>& all, qreal width) {
        QString out = QString("  <g fill=\"none\" stroke=\"%1\" stroke-width=\"%2\" stroke-linecap=\"round\" "
                              "stroke-linejoin=\"round\">\n")
                          .arg(color(steel), num(width));
        for (const Line& l : all)
            out += QString("    <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"/>\n")
                       .arg(num(l.from.x()), num(l.from.y()), num(l.to.x()), num(l.to.y()));
        return out + "  </g>\n";
    };
    const QString folderStroke =
        QString("stroke=\"%1\" stroke-width=\"%2\" stroke-linecap=\"square\" stroke-linejoin=\"bevel\"")
            .arg(color(folderLine), num(folderWidth));
    QString out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
           "  <title>DOSSIER</title>\n";
    // With userSpaceOnUse, y1 and y2 are grid units as in draw(); SVG's default would take them as
    // fractions of the shape's box.
    out += QString("  <defs>\n    <linearGradient id=\"front\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"%1\" "
                   "x2=\"0\" y2=\"%2\">\n"
                   "      <stop offset=\"0\" stop-color=\"%3\"/>\n      <stop offset=\"1\" stop-color=\"%4\"/>\n"
                   "    </linearGradient>\n  </defs>\n")
               .arg(num(frontGradientTop), num(frontGradientBottom), color(frontTop), color(frontBottom));
    out += QString("  <polygon points=\"%1\" fill=\"%2\" %3/>\n").arg(points(back), color(backFill), folderStroke);
    out += QString("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" stroke=\"%6\" stroke-width=\"%7\" "
                   "stroke-linejoin=\"bevel\"/>\n")
               .arg(num(sheet.x()), num(sheet.y()), num(sheet.width()), num(sheet.height()), color(sheetFill),
                    color(sheetLine), num(sheetWidth));
    out += QString("  <polygon points=\"%1\" fill=\"url(#front)\" %2/>\n").arg(points(front), folderStroke);
    // The SVG has a single drawing for all sizes, so it takes the large form: width 3.0, with
    // diagonals.
    out += lines(trussFrame(), frameWidth(64));
    out += lines(trussDiagonals(), diagonalWidth);
    out += "</svg>\n";
    return out;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Of these sizes only 16 falls below the limit of 24 and gets the thick frame without
    // diagonals.
    for (int s : {16, 24, 32, 48, 64, 128, 256}) draw(s).save(QString("%1/dossier-%2.png").arg(folder).arg(s));
    QFile file(folder + "/dossier.svg");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    // The temporary stream flushes into the file when it is destroyed at the end of this
    // statement.
    QTextStream(&file) << svg();
    return 0;
}

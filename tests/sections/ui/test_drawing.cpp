// Position line drawing: cells measured in the view's font, the line height and vertical
// offsets, the columns a list gets, drawing at column widths and (status line) at natural
// widths, measuring, and the picture strips with their bands.
#include "sections/DrawLine.h"
#include "sections/DrawingBitmaps.h"
#include "sections/LineCells.h"
#include "sections/LineSource.h"
#include "base/Diagnostics.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <vector>

namespace {

// Test strips: bitmap 13 has two 10 x 13 pictures, bitmap 16 three 16 x 16 pictures; picture k is
// filled with kBandColours[k].
const QColor kBandColours[] = {Qt::red, Qt::green, Qt::blue};

// An id other than 13 or 16 gives a null image; the last test asks for bitmap 99 to get a strip
// that can't be loaded. The signature is the one imageColumn takes as its module, so descriptors
// fetch their strips from here.
QImage testStrip(int bitmapId)
{
    int width = 0, height = 0, count = 0;
    if (bitmapId == 13) width = 10, height = 13, count = 2;
    else if (bitmapId == 16) width = 16, height = 16, count = 3;
    else return QImage();
    QImage strip(width, height * count, QImage::Format_ARGB32);
    // The pictures lie below one another in the strip: picture k fills rows k * height up to (k +
    // 1) * height - 1, so picture 1 of bitmap 13 is rows 13 to 25.
    for (int k = 0; k < count; ++k)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) strip.setPixelColor(x, k * height + y, kBandColours[k]);
    return strip;
}

// The width is given in characters, not pixels; the cell multiplies it by the widest letter of its
// font. The margin factor keeps the descriptor's default, which the first test checks to be 0.5.
CDrawElemDesc textColumn(int chars, int align = DrawAlignLeft, const char* title = "")
{
    CDrawElemDesc d;
    d.m_nKind = DrawElemText;
    d.m_nWidth = chars;
    d.m_nAlign = align;
    d.m_szTitle = QString::fromUtf8(title);
    return d;
}

// The picture count is passed apart from the strip, so a test can give one that doesn't fit the
// strip, as the last test does with 0. The cell gets its width and height from the strip, so
// m_nWidth is left alone.
CDrawElemDesc imageColumn(int bitmap, int count, int align = DrawAlignCentre, HBitmapModule module = testStrip)
{
    CDrawElemDesc d;
    d.m_nKind = DrawElemImage;
    d.m_nBitmap = bitmap;
    d.m_nImages = count;
    d.m_hModule = module;
    d.m_nAlign = align;
    return d;
}

// A size in pixels rather than points keeps the text the same size whatever the screen's
// resolution. Expected widths are still computed from the metrics and not written as numbers.
QFont testFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// The limit also takes in the picture colours: qGray gives 87 for red, 127 for green and 39 for
// blue, against 255 for white. So inkSpan finds pictures as well as black text, while the pale
// edge pixels of smoothed letters don't count.
bool isInk(QRgb pixel) { return qGray(pixel) < 160; }

// The leftmost and rightmost columns of dark pixels within [from, to); -1 when there are none.
std::pair<int, int> inkSpan(const QImage& image, int from = 0, int to = -1)
{
    if (to < 0) to = image.width();
    int first = -1, last = -1;
    for (int x = from; x < to; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (isInk(image.pixel(x, y))) {
                // Set once, at the first dark column, while last moves on with each further one.
                // The break leaves the column at its first dark pixel, since one is enough.
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Compares the exact colour, which works because the pictures are drawn unscaled and unblended. A
// result of -1 means that the column x doesn't contain the colour.
int firstRowOf(const QImage& image, QColor colour, int x)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == colour) return y;
    return -1;
}

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The records are shared by the whole process. Without clearing them, the test that
        // expects exactly two records would also count those of tests that ran before it.
        suite::diagnostics::setEchoToStderr(false);
        suite::diagnostics::clearRecorded();
    }
    void TearDown() override { suite::diagnostics::setEchoToStderr(true); }

    // The font has to stay declared before the metrics: members are initialised in the order of
    // declaration, and the metrics are built from the font.
    QFont font = testFont();
    QFontMetrics metrics{font};
};

} // namespace

TEST_F(DrawingTest, CellsAreMeasuredInTheFontAndCentredInTheLine)
{
    CDrawElemDesc narrowMargin = textColumn(3, DrawAlignRight, "Прог.");
    narrowMargin.m_dMarginFactor = 0.25;
    const CDrawElemDesc descs[] = {textColumn(5, DrawAlignLeft, "Позиция"), imageColumn(13, 2), imageColumn(16, 3),
                                   narrowMargin};
    const CDrawLine line(font, 4, descs);
    const int widest = CDrawElem::WidestCharWidth(metrics);

    // The unit is the widest letter, not the font's widest symbol.
    for (const char* c : {"W", "m", "Ж", "Щ", "Ю", "0"}) EXPECT_GE(widest, metrics.horizontalAdvance(QString::fromUtf8(c))) << c;
    // The upper bound keeps a wide symbol of the font from setting the unit: it may exceed the
    // width of "Ю" by 2 pixels at most, or columns would come out far too wide.
    EXPECT_LE(widest, metrics.horizontalAdvance(QString::fromUtf8("Ю")) + 2);
    ASSERT_EQ(line.ColumnCount(), 4);
    EXPECT_EQ(line.Cell(0)->Width(), 5 * widest);
    EXPECT_EQ(line.Cell(0)->Height(), metrics.height());
    // The margin is cut to whole pixels, not rounded: a widest letter of 13 pixels gives 6 here,
    // and 3 with the factor 0.25 of the last column.
    EXPECT_EQ(line.Cell(0)->Margin(), int(widest * 0.5));   // the descriptor's defaults
    EXPECT_EQ(line.Cell(0)->OutOptions(), DrawTextClipped);
    EXPECT_EQ(line.GetCompareKind(0), CompareKindBytes);
    EXPECT_EQ(line.Cell(3)->Margin(), int(widest * 0.25));
    // A picture cell has the size of one picture, not of the strip: bitmap 16 is 48 rows high, and
    // divided by its three pictures that makes 16.
    EXPECT_EQ(line.Cell(1)->Width(), 10);
    EXPECT_EQ(line.Cell(1)->Height(), 13);
    EXPECT_EQ(line.Cell(2)->Height(), 16);
    EXPECT_TRUE(line.IsImageColumn(1));
    EXPECT_FALSE(line.IsImageColumn(3));

    // A column takes its width plus one margin, not a margin on both sides. The other width
    // expectations in these tests count on the same sum.
    int total = 0;
    for (int i = 0; i < 4; ++i) total += line.Cell(i)->Width() + line.Cell(i)->Margin();
    EXPECT_EQ(line.TotalWidth(), total);
    // The tallest cell sets the line height, be it the 16-pixel picture or the text, whose height
    // depends on the installed font.
    const int height = std::max(16, metrics.height());
    EXPECT_EQ(line.Height(), height);
    EXPECT_EQ(line.VerticalOffset(1), (height - 13) / 2);
    EXPECT_EQ(line.VerticalOffset(2), (height - 16) / 2);

    const CDrawColumnInfo info = line.GetColumnInfo(3);
    EXPECT_EQ(info.title, "Прог.");
    // The width handed to a list already contains the margin, so a list must not add it again.
    EXPECT_EQ(info.width, 3 * widest + int(widest * 0.25));
    EXPECT_EQ(info.align, Qt::AlignRight);
    EXPECT_EQ(line.GetColumnInfo(1).align, Qt::AlignHCenter);
    EXPECT_EQ(line.GetColumnInfo(0).align, Qt::AlignLeft);
}

TEST_F(DrawingTest, SmallerCellIsDrawnLowerByHalfTheDifference)
{
    // Heights 13 and 16: rows 16 high, the 13-high picture one pixel lower.
    const CDrawElemDesc descs[] = {imageColumn(13, 2, DrawAlignLeft), imageColumn(16, 3, DrawAlignLeft)};
    const CDrawLine line(font, 2, descs);
    EXPECT_EQ(line.Height(), 16);
    QImage image = canvas(60, 20);
    QPainter painter(&image);
    CLineCells cells(2);
    // The second argument is the picture's index in the strip, counted from 0: the cells show the
    // green picture of bitmap 13 and the blue one of bitmap 16.
    cells.SetImage(0, 1);
    cells.SetImage(1, 2);
    const int widths[] = {20, 30};
    line.DrawLine(painter, 0, 0, cells, CDrawLine::StateNormal, widths);
    painter.end();
    const int margin = line.Cell(0)->Margin();
    EXPECT_EQ(firstRowOf(image, kBandColours[1], margin), 1);
    // The second column starts at 20, the width given for the first one, and not at the first
    // cell's own width. Its picture is as high as the line and so has no offset.
    EXPECT_EQ(firstRowOf(image, kBandColours[2], 20 + margin), 0);
    EXPECT_EQ(image.pixelColor(margin, 13), QColor(kBandColours[1]));   // band 1 of 13 rows, from row 1
    EXPECT_EQ(image.pixelColor(margin, 14), QColor(Qt::white));
}

TEST_F(DrawingTest, PicturesAreAlignedAndClippedToTheirColumn)
{
    struct AlignCase {
        int align;
        int expectedLeft;   // in a column from 10 to 50, picture 16 wide
    };
    const CDrawElemDesc probe[] = {imageColumn(16, 3)};
    // The margin is read from a probe line in the same font, because the expected positions are
    // needed before the cells under test are built.
    const int margin = CDrawLine(font, 1, probe).Cell(0)->Margin();
    // The margin counts for left and right alignment but not for centring: the centred picture
    // starts at (10 + 50 - 16) / 2 = 22, whatever the font.
    const AlignCase cases[] = {{DrawAlignLeft, 10 + margin}, {DrawAlignCentre, (10 + 50 - 16) / 2},
                               {DrawAlignRight, 50 - margin - 16}};
    for (const AlignCase& c : cases) {
        const CDrawElemDesc descs[] = {imageColumn(16, 3, c.align)};
        const CDrawElem cell(descs[0], font);
        QImage image = canvas(70, 20);
        QPainter painter(&image);
        CLineCells cells(1);
        cells.SetImage(0, 2);
        // Draws the cell directly, without a line: x is 10 and the column is 40 wide, hence the
        // right edge at 50.
        cell.Draw(painter, 10, 0, 40, cells, 0);
        painter.end();
        // Four probes fix the position to the pixel: the picture's first and last columns are
        // blue, and the columns just outside them are still white.
        EXPECT_EQ(image.pixelColor(c.expectedLeft, 5), QColor(kBandColours[2])) << c.align;
        EXPECT_EQ(image.pixelColor(c.expectedLeft - 1, 5), QColor(Qt::white)) << c.align;
        EXPECT_EQ(image.pixelColor(c.expectedLeft + 15, 5), QColor(kBandColours[2])) << c.align;
        EXPECT_EQ(image.pixelColor(c.expectedLeft + 16, 5), QColor(Qt::white)) << c.align;
    }

    // A column narrower than the picture cuts it; a picture index outside the strip draws nothing.
    const CDrawElem cell(imageColumn(16, 3, DrawAlignLeft), font);
    QImage image = canvas(40, 20);
    QPainter painter(&image);
    CLineCells cells(1);
    // No picture was set, and the cell draws picture 0. The column leaves 5 pixels after the
    // margin, so the columns margin to margin + 4 are red and the rest is cut off.
    cell.Draw(painter, 0, 0, margin + 5, cells, 0);
    // Three pictures have the indexes 0 to 2, so 3 is the first one past the end.
    cells.SetImage(0, 3);
    cell.Draw(painter, 20, 0, 20, cells, 0);
    painter.end();
    EXPECT_EQ(image.pixelColor(margin + 4, 5), QColor(kBandColours[0]));
    EXPECT_EQ(image.pixelColor(margin + 5, 5), QColor(Qt::white));
    EXPECT_EQ(inkSpan(image, 20).first, -1);
    // inkSpan overlooks pale colours, so one row is also compared with pure white.
    for (int x = 20; x < 40; ++x) ASSERT_EQ(image.pixelColor(x, 5), QColor(Qt::white)) << x;
}

TEST_F(DrawingTest, TextKeepsItsMarginAndStaysInsideItsColumn)
{
    const CDrawElemDesc descs[] = {textColumn(5, DrawAlignRight), textColumn(5, DrawAlignLeft)};
    const CDrawLine line(font, 2, descs);
    const int margin = line.Cell(0)->Margin();
    CLineCells cells(2);
    cells.SetText(0, "12");
    // Draws the line with its first column at the given width and returns the last dark pixel
    // column. The second cell has no text yet, so the ink found belongs to the right-aligned "12".
    auto rightEdge = [&](int width) {
        QImage image = canvas(400, line.Height());
        QPainter painter(&image);
        const int widths[] = {width, 50};
        line.DrawLine(painter, 0, 0, cells, CDrawLine::StateNormal, widths);
        painter.end();
        return inkSpan(image).second;
    };
    const int narrow = rightEdge(80), wide = rightEdge(250);
    // Without ink both calls would return -1; this stops the test before it compares positions
    // that mean nothing.
    ASSERT_GT(narrow, 0);
    EXPECT_EQ(wide - narrow, 170);                      // widened by 170: the text moves with the edge
    EXPECT_LE(narrow, 80 - margin);
    EXPECT_GE(narrow, 80 - margin - 3);                 // the glyph's side bearing only

    // A left text starts at the margin; a long one is cut at the column's edge.
    cells.SetText(0, "");
    // Twenty letters are far wider than the 60 pixels of the column, so the text has to be cut.
    cells.SetText(1, "WWWWWWWWWWWWWWWWWWWW");
    QImage image = canvas(400, line.Height());
    QPainter painter(&image);
    const int widths[] = {30, 60};
    line.DrawLine(painter, 0, 0, cells, CDrawLine::StateNormal, widths);
    painter.end();
    const auto [first, last] = inkSpan(image);
    EXPECT_GE(first, 30 + margin);
    EXPECT_LE(first, 30 + margin + 2);
    // The column runs from 30 to 90, so 89 is its last pixel. The lower bound of 85 shows that the
    // text is cut at the edge itself, and that no margin is kept free on the right.
    EXPECT_LE(last, 89);
    EXPECT_GE(last, 85);
}

TEST_F(DrawingTest, StatusLineUsesNaturalWidthsAndAnEmptyListDrawsNothing)
{
    const CDrawElemDesc descs[] = {textColumn(2), textColumn(4)};
    const CDrawLine line(font, 2, descs);
    CLineCells cells(2);
    // The first cell stays without text, so the first dark pixel of the line is the start of the
    // second cell's text.
    cells.SetText(1, "I");
    const int natural = line.Cell(0)->Width() + line.Cell(0)->Margin();
    const int margin = line.Cell(1)->Margin();
    struct StateCase {
        int state;
        int expectedStart;   // of the second cell's text
    };
    // Normal and selected rows put the second cell at 200, the width given for the first. The
    // status line passes over that number and goes on after the first cell's own width and margin.
    const StateCase cases[] = {{CDrawLine::StateNormal, 200 + margin}, {CDrawLine::StateSelected, 200 + margin},
                               {CDrawLine::StateStatus, natural + margin}};
    for (const StateCase& c : cases) {
        QImage image = canvas(400, line.Height());
        QPainter painter(&image);
        const int widths[] = {200, 20};
        line.DrawLine(painter, 0, 0, cells, c.state, widths);
        painter.end();
        const int first = inkSpan(image).first;
        EXPECT_GE(first, c.expectedStart) << c.state;
        EXPECT_LE(first, c.expectedStart + 2) << c.state;
    }

    QImage image = canvas(100, line.Height());
    QPainter painter(&image);
    // The status line doesn't use the values of the widths, yet the list still decides whether
    // cells are drawn: with an empty one, nothing appears.
    line.DrawLine(painter, 0, 0, cells, CDrawLine::StateStatus, {});
    painter.end();
    EXPECT_EQ(inkSpan(image).first, -1);
}

TEST_F(DrawingTest, RowsAreFilledInTheColoursOfTheirState)
{
    const CDrawElemDesc descs[] = {textColumn(6)};
    const CDrawLine line(font, 1, descs);
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(250, 250, 250));
    palette.setColor(QPalette::Text, QColor(0, 0, 0));
    palette.setColor(QPalette::Highlight, QColor(0, 0, 160));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::Button, QColor(210, 210, 210));
    palette.setColor(QPalette::ButtonText, QColor(20, 20, 20));
    CLineCells cells(1);
    // Block characters fill their whole area, so a pixel in the middle has the pure text colour
    // and no mixture from smoothed edges.
    cells.SetText(0, "██");
    const int widths[] = {100};
    const std::tuple<int, QColor, QColor> cases[] = {
        {CDrawLine::StateNormal, palette.color(QPalette::Base), palette.color(QPalette::Text)},
        {CDrawLine::StateSelected, palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText)},
        {CDrawLine::StateStatus, palette.color(QPalette::Button), palette.color(QPalette::ButtonText)},
    };
    for (const auto& [state, background, text] : cases) {
        QImage image = canvas(120, line.Height() + 4);
        QPainter painter(&image);
        line.DrawRow(painter, QRect(0, 2, 110, line.Height()), cells, state, widths, palette);
        painter.end();
        // The column ends at 100 but the row's rectangle at 110, so x = 108 shows that the
        // background fills the rectangle and not just the columns.
        EXPECT_EQ(image.pixelColor(108, 3), background) << state;
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)) << state;   // outside the row
        // The full block's middle is in the text colour.
        const int x = line.Cell(0)->Margin() + metrics.horizontalAdvance("█") / 2;
        // The row starts at y = 2 and its baseline lies one ascent lower; two pixels above that is
        // well inside the block.
        EXPECT_EQ(image.pixelColor(x, 2 + metrics.ascent() - 2), text) << state;
    }
}

TEST_F(DrawingTest, MeasureGivesTheNeededWidthOrTheTitleWidth)
{
    const CDrawElemDesc descs[] = {textColumn(5, DrawAlignLeft, "Позиция"), imageColumn(16, 3)};
    const CDrawLine line(font, 2, descs);
    CLineCells cells(2);
    cells.SetText(0, "Балка Б-1 по оси 3");
    // With cells the result is the text's full width plus the margin, even where the text is wider
    // than the column's five characters.
    EXPECT_EQ(line.Measure(0, &cells), metrics.horizontalAdvance("Балка Б-1 по оси 3") + line.Cell(0)->Margin());
    EXPECT_EQ(line.Measure(1, &cells), 16 + line.Cell(1)->Margin());
    // Without cells the title is measured, and 4 pixels are added instead of the margin. A column
    // without a title therefore gives just 4.
    EXPECT_EQ(line.Measure(0, nullptr), metrics.horizontalAdvance("Позиция") + 4);
    EXPECT_EQ(line.Measure(1, nullptr), 4);
}

TEST_F(DrawingTest, ColumnIsSizedToItsWidestCellOrItsTitle)
{
    // A minimal list source: the line asks it for the number of rows and has it fill the cells for
    // a row, here with the name in column 0.
    struct Names : CLineSource {
        QStringList names;
        int RowCount() const override { return int(names.size()); }
        QString RowName(int row) const override { return names[row]; }
        void PrepareLine(int row, CLineCells& cells) const override { cells.SetText(0, names[row]); }
    };
    const CDrawElemDesc descs[] = {textColumn(5, DrawAlignLeft, "Позиция")};
    const CDrawLine line(font, 1, descs);
    const int margin = line.Cell(0)->Margin();
    const int title = metrics.horizontalAdvance("Позиция") + 4;
    // The title is the lower limit, also for a list without rows. In the last case the widest name
    // stands in the middle, so looking at the first or last row alone would miss it.
    const std::pair<QStringList, int> cases[] = {
        {{}, title},
        {{"A1", "B2"}, title},
        {{"A1", "Фундамент под колонну", "B2"}, metrics.horizontalAdvance("Фундамент под колонну") + margin},
    };
    for (const auto& [names, expected] : cases) {
        Names rows;
        rows.names = names;
        EXPECT_EQ(line.MeasureColumn(0, rows), expected) << names.join(',').toStdString();
    }
}

TEST_F(DrawingTest, ApplicationStripsHoldPicturesThatDiffer)
{
    struct StripCase {
        int id;
        int count;
    };
    for (const StripCase& c : {StripCase{sections::BitmapCalcState, 4}, StripCase{sections::BitmapAccess, 6}}) {
        const CIconList strip(c.id, c.count);
        ASSERT_TRUE(strip.IsValid()) << c.id;
        EXPECT_EQ(strip.ImageWidth(), 16);
        EXPECT_EQ(strip.ImageHeight(), 16);
        std::vector<QImage> pictures;
        for (int k = 0; k < c.count; ++k) {
            QImage picture(16, 16, QImage::Format_ARGB32);
            // The white ground shows through wherever the strip is transparent, so the pixels that
            // differ from white are those the picture painted.
            picture.fill(Qt::white);
            QPainter painter(&picture);
            strip.Draw(painter, k, 0, 0);
            painter.end();
            pictures.push_back(picture);
        }
        for (int a = 0; a < c.count; ++a) {
            int painted = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) painted += pictures[size_t(a)].pixel(x, y) != qRgb(255, 255, 255);
            EXPECT_GE(painted, 8) << c.id << " picture " << a;
            // Starting at a + 1 compares each pair once: 6 pairs for four pictures, 15 for six.
            for (int b = a + 1; b < c.count; ++b) {
                int differing = 0;
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) {
                        const QColor p = pictures[size_t(a)].pixelColor(x, y), q = pictures[size_t(b)].pixelColor(x, y);
                        // The sum is formed before the comparison, since + binds tighter than >.
                        // So a pixel adds 1 when its three channels differ by more than 120
                        // together, and slight shades don't count.
                        differing += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green())
                                         + std::abs(p.blue() - q.blue()) > 120;
                    }
                EXPECT_GE(differing, 12) << c.id << ": pictures " << a << " and " << b;
            }
        }
    }
}

TEST_F(DrawingTest, MissingStripOrImageCountIsReportedAndDrawsNothing)
{
    // Two faults, one to a column: bitmap 99 has no strip, and bitmap 16 is given a count of 0, by
    // which its height can't be divided.
    const CDrawElemDesc descs[] = {imageColumn(99, 2), imageColumn(16, 0)};
    const CDrawLine line(font, 2, descs);
    const auto records = suite::diagnostics::recorded();
    // Building the line already reports both, in the order of the columns and before drawing
    // starts. The size must be right before the records are read by index.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].text, "Bitmap not found");
    EXPECT_EQ(records[1].text, "Wrong image count of bitmap");
    EXPECT_EQ(line.Cell(0)->Width(), 0);
    EXPECT_EQ(line.Cell(1)->Height(), 48);   // taken as one picture
    QImage image = canvas(100, 50);
    QPainter painter(&image);
    CLineCells cells(2);
    const int widths[] = {40, 40};
    line.DrawLine(painter, 0, 0, cells, CDrawLine::StateNormal, widths);
    painter.end();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    // The whole strip, 16 wide, is centred in the column from 40 to 80, which puts it at 40 + (40
    // - 16) / 2 = 52. It sets the line height, so it starts at row 0 with the red band.
    EXPECT_EQ(firstRowOf(image, kBandColours[0], 40 + 12), 0);
}

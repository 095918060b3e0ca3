// The parts of the main window: where the picture control draws, which background tiles a
// repaint touches, the background's key colour and the copying of menus.
#include "app/ui/MDIClientWnd.h"
#include "app/ui/MenuCopy.h"
#include "sections/ui/PictureCtrl.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

TEST(PictureCtrl, KeepsTheAspectInsideMarginsOfATwentyFifthAtLeastTwo)
{
    struct Case {
        QSize client;
        QSize picture;
        QRect drawn;
    };
    const Case cases[] = {
        {{200, 200}, {10, 1000}, {99, 8, 1, 184}},    // a narrow centred strip
        {{200, 100}, {100, 100}, {54, 4, 92, 92}},     // height bounds, centred across
        {{100, 300}, {200, 100}, {4, 127, 92, 46}},    // width bounds, centred down
        {{30, 30}, {10, 10}, {2, 2, 26, 26}},          // a 25th below 2: margins of 2
        {{100, 100}, {0, 10}, {}},                     // no picture
        {{3, 3}, {10, 10}, {}},                        // no room inside the margins
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPictureCtrl::PictureRect(c.client, c.picture), c.drawn)
            << c.client.width() << "x" << c.client.height() << " " << c.picture.width() << "x" << c.picture.height();
}

TEST(MDIClientWnd, OnlyTilesMeetingTheRepaintAreAreDrawnRowByRow)
{
    const QSize tile(100, 50);
    const QSize client(250, 120);
    EXPECT_EQ(CMDIClientWnd::TileRects(tile, client, QRect(0, 0, 250, 120)).size(), 9);
    const QList<QRect> some = CMDIClientWnd::TileRects(tile, client, QRect(150, 40, 20, 20));
    EXPECT_EQ(some, (QList<QRect>{QRect(100, 0, 100, 50), QRect(100, 50, 100, 50)}));
    EXPECT_EQ(CMDIClientWnd::TileRects(tile, client, QRect(240, 110, 5, 5)), (QList<QRect>{QRect(200, 100, 100, 50)}));
    EXPECT_TRUE(CMDIClientWnd::TileRects(QSize(0, 10), client, QRect(0, 0, 10, 10)).isEmpty());
}

TEST(MDIClientWnd, TheTopLeftColourBecomesTheWorkspaceColour)
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 255));
    picture.setPixel(1, 1, qRgb(10, 20, 30));
    const QImage shown = CMDIClientWnd::ReplaceBackground(picture, QColor(90, 90, 90));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(90, 90, 90));
    EXPECT_EQ(shown.pixel(2, 0), qRgb(90, 90, 90));
    EXPECT_EQ(shown.pixel(1, 1), qRgb(10, 20, 30));
    const QImage own = CMDIClientWnd::BackgroundPicture();
    EXPECT_FALSE(own.isNull());
    EXPECT_NE(CMDIClientWnd::ReplaceBackground(own, Qt::gray), own.convertToFormat(QImage::Format_RGB32));
}

TEST(MenuCopy, CopiesItemsSeparatorsAndPopupsAtTheirIndexOrAtTheEnd)
{
    QMenu source;
    QAction* open = source.addAction("Open");
    open->setData(57601);
    source.addSeparator();
    QMenu* sub = source.addMenu("Sub");
    sub->addAction("Inner")->setData(7);

    QMenu target;
    target.addAction("Existing");
    CopyMenu(source, target);
    const QList<QAction*> items = target.actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "Open");   // each index lies inside the target: put in front of it
    EXPECT_EQ(items[0]->data().toInt(), 57601);
    EXPECT_TRUE(items[1]->isSeparator());
    ASSERT_NE(items[2]->menu(), nullptr);
    EXPECT_EQ(items[2]->menu()->title(), "Sub");
    ASSERT_EQ(items[2]->menu()->actions().size(), 1);
    EXPECT_EQ(items[2]->menu()->actions()[0]->data().toInt(), 7);
    EXPECT_EQ(items[3]->text(), "Existing");

    QMenu empty;   // past the end: appended in order
    CopyMenu(source, empty);
    ASSERT_EQ(empty.actions().size(), 3);
    EXPECT_EQ(empty.actions()[0]->text(), "Open");
    EXPECT_EQ(empty.actions()[2]->menu()->title(), "Sub");

    int triggered = 0;
    QObject::connect(open, &QAction::triggered, [&] { ++triggered; });
    items[0]->trigger();
    EXPECT_EQ(triggered, 1);
}

// The browsing dialogs on the offscreen platform: keys, double click, the accept mask and its
// buttons, the selection that OK returns, group buttons, the copy dialogs' texts and scope, and
// the drawing of a row.
#include "PBrowser/BrowseFixture.h"
#include "PBrowser/ui/BrowseDelegate.h"
#include "PBrowser/ui/CopyFemPosDlg.h"
#include "PBrowser/ui/CopyPosDlg.h"
#include "PBrowser/ui/OpenProject.h"
#include "PBrowser/ui/PictureStrip.h"
#include "suite/settings/IniFile.h"

#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

// The home is smaller than that of the tree tests: one registered group, a project with two
// sections, a plain folder and an unregistered group. The dialogs build their tree from it when
// they are made or shown, so the folders must exist first.
class BrowserTest : public BrowseFixture {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        g = makeGroup("G", "G", "Главная", true);
        makeProject(g, "P1", QvTypeCalc | QvTypeFem, "Первый");
        mkdir(g + "/P1/Misc");
        mkdir(g + "/Dokumente");
        makeGroup("G/Loose", "L", "свободная", false);
    }

    static void select(CProjectBrowser& dlg, const QString& path)
    {
        // A failed ASSERT here leaves only this helper and the test runs on, with the old row
        // still selected.
        const int row = rowByPath(*dlg.tree(), path);
        ASSERT_GE(row, 0) << path.toStdString();
        dlg.selectRow(row);
    }
    static const BrowseItem* current(const CProjectBrowser& dlg) { return dlg.tree()->item(dlg.currentRow()); }
    static void key(CProjectBrowser& dlg, char c) { QTest::keyClick(dlg.list(), c); }
    // The list's own double click detection is Qt's; this is what it reports.
    static void doubleClick(CProjectBrowser& dlg) { Q_EMIT dlg.list()->doubleClicked(dlg.list()->currentIndex()); }
    // A dialog without that control counts as having it disabled, so the check needs no separate
    // test for null.
    static bool enabled(const CProjectBrowser& dlg, int id) { return dlg.control(id) && dlg.control(id)->isEnabled(); }

    QString g;
};

TEST_F(BrowserTest, OpenProjectEnablesItsButtonsByNode)
{
    COpenProject dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Открыть проект");
    EXPECT_EQ(dlg.currentRow(), 0);   // the first row when nothing is preset
    // G is the first row, and its children have to be listed before they can be selected.
    dlg.openNode(0);
    struct Case {
        QString path;   // empty: the drives root
        bool ok, add, remove;
        QString info;
    };
    // The buttons follow the type of the node. A group can be removed but not chosen, and an
    // unregistered group is an ordinary folder that can be chosen and also added.
    const Case cases[] = {
        {g, false, false, true, "Главная"},
        {g + "/P1", true, false, false, "Первый"},
        {g + "/Dokumente", true, false, false, "Папка " + g + "/Dokumente"},
        {g + "/Loose", true, true, false, "Незарегистрированная группа L (свободная)"},
        {"", false, false, false, "Жесткие и сетевые диски, дискеты"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The empty path finds the drives root, because that row has no path of its own.
        select(dlg, c.path);
        EXPECT_EQ(enabled(dlg, CProjectBrowser::IdOk), c.ok);
        EXPECT_EQ(enabled(dlg, COpenProject::IdAddGroup), c.add);
        EXPECT_EQ(enabled(dlg, COpenProject::IdRemoveGroup), c.remove);
        EXPECT_EQ(enabled(dlg, COpenProject::IdConvert), c.ok);   // a folder or a project can be converted
        EXPECT_EQ(static_cast<QLabel*>(dlg.control(CProjectBrowser::IdInfo))->text(), c.info);
    }
    // A drive cannot be chosen: OK leaves the dialog open.
    select(dlg, "");
    key(dlg, '+');
    ASSERT_EQ(dlg.tree()->item(dlg.currentRow() + 1)->m_nKind, BrowseItem::KindDrive);
    dlg.selectRow(dlg.currentRow() + 1);
    EXPECT_FALSE(enabled(dlg, CProjectBrowser::IdOk));
    // Enter takes the same way as the OK button, so it must do nothing while OK is disabled. The
    // section type stays 0, which shows that no selection was stored.
    QTest::keyClick(dlg.list(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.m_nSectionType, 0u);
}

TEST_F(BrowserTest, KeysOpenAndCloseAndEnterTakesTheProject)
{
    COpenProject dlg;
    dlg.show();
    select(dlg, g);
    // The count is taken while the groups are closed, so that closing can be checked to bring the
    // list back to the same length.
    const int groups = dlg.tree()->rowCount();
    key(dlg, '+');
    EXPECT_TRUE(current(dlg)->m_bOpened);
    EXPECT_GT(dlg.tree()->rowCount(), groups);
    key(dlg, '-');
    EXPECT_FALSE(current(dlg)->m_bOpened);
    EXPECT_EQ(dlg.tree()->rowCount(), groups);
    key(dlg, '+');
    select(dlg, g + "/P1");
    key(dlg, '+');   // no sections here: only the plain sub-folder
    EXPECT_EQ(dlg.tree()->item(dlg.currentRow() + 1)->m_szName, "Misc");
    EXPECT_EQ(rowByPath(*dlg.tree(), g + "/P1/Statik"), -1);
    QTest::keyClick(dlg.list(), Qt::Key_Return);
    // OK closes the dialog and copies the selected node into the members that the caller reads
    // afterwards.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_nSectionType, quint32(QvTypeProject));
    EXPECT_EQ(dlg.m_szFolder, g + "/P1");
    EXPECT_EQ(dlg.m_szProject, "P1");
    EXPECT_EQ(dlg.m_szGroup, "G");
}

TEST_F(BrowserTest, PlusOnASectionDoesNothing)
{
    // The section gets a sub-folder so that there would be something to list. Without it an
    // unchanged row count would prove nothing.
    mkdir(g + "/P1/Statik/Sub");
    CCopyPosDlg dlg(QvTypeCalc, nullptr);
    // The members are input as well as output: set before the dialog is shown, they choose the
    // starting node.
    dlg.m_nSectionType = QvTypeCalc;
    dlg.m_szGroup = "G";
    dlg.m_szProject = "P1";
    dlg.show();
    ASSERT_EQ(current(dlg)->m_nKind, BrowseItem::KindSection);   // pre-selected
    const int rows = dlg.tree()->rowCount();
    key(dlg, '+');
    EXPECT_FALSE(current(dlg)->m_bOpened);
    EXPECT_EQ(dlg.tree()->rowCount(), rows);
    EXPECT_TRUE(enabled(dlg, CProjectBrowser::IdOk));
    select(dlg, g + "/P1");
    // The mask given to the dialog holds one section type, so the project around the section
    // cannot be chosen.
    EXPECT_FALSE(enabled(dlg, CProjectBrowser::IdOk));   // only the section types of the mask
}

TEST_F(BrowserTest, DoubleClickOpensClosesAndChoosesAnEmptyNode)
{
    COpenProject dlg;
    dlg.show();
    select(dlg, g);
    // A node with children is opened by the first double click and closed by the second, and the
    // dialog stays open both times.
    doubleClick(dlg);
    EXPECT_TRUE(current(dlg)->m_bOpened);
    EXPECT_TRUE(dlg.isVisible());
    doubleClick(dlg);
    EXPECT_FALSE(current(dlg)->m_bOpened);
    EXPECT_TRUE(dlg.isVisible());
    key(dlg, '+');
    select(dlg, g + "/Dokumente");   // nothing below it: the dialog ends as with OK
    doubleClick(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nSectionType, quint32(QvTypeFolder));
    EXPECT_EQ(dlg.m_szFolder, g + "/Dokumente");
    EXPECT_EQ(dlg.m_szProject, "Dokumente");
    EXPECT_EQ(dlg.m_szGroup, "G");
}

TEST_F(BrowserTest, DoubleClickOnAFolderThatIsGoneKeepsTheDialogOpen)
{
    COpenProject dlg;
    dlg.show();
    select(dlg, g);
    key(dlg, '+');
    select(dlg, g + "/Dokumente");
    // The row was listed while the folder existed, so the double click works on an outdated row.
    ASSERT_TRUE(QDir(g + "/Dokumente").removeRecursively());
    doubleClick(dlg);
    // A failed opening gives no children either, but it must not be taken for an empty node, which
    // would end the dialog with a folder that is gone.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(current(dlg)->m_nKind, BrowseItem::KindFolderFailed);
    EXPECT_EQ(messages->shown.size(), 1);
}

TEST_F(BrowserTest, PreselectedSectionIsReturnedByOk)
{
    CCopyPosDlg dlg(QvTypeFem, nullptr);
    dlg.m_nSectionType = QvTypeFem;
    dlg.m_szGroup = "G";
    dlg.m_szProject = "P1";
    dlg.show();
    // The group and project names together with the section type are enough to open G and P1 and
    // to select the section, without a key or click.
    EXPECT_EQ(current(dlg)->m_szPath, g + "/P1/FEM");
    static_cast<QPushButton*>(dlg.control(CProjectBrowser::IdOk))->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nSectionType, quint32(QvTypeFem));
    EXPECT_EQ(dlg.m_szFolder, g + "/P1/FEM");
    EXPECT_EQ(dlg.m_szProject, "P1");
    EXPECT_EQ(dlg.m_szGroup, "G");
}

TEST_F(BrowserTest, ConvertEndsTheBrowserWithTheFolderChosen)
{
    COpenProject dlg;
    dlg.show();
    select(dlg, g);
    key(dlg, '+');
    select(dlg, g + "/Dokumente");
    static_cast<QPushButton*>(dlg.control(COpenProject::IdConvert))->click();
    EXPECT_TRUE(dlg.m_bConvert);
    // Convert ends the dialog as rejected although a folder was chosen. A caller must therefore
    // look at the convert flag and not only at the result, and the selection is filled in all the
    // same.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_szFolder, g + "/Dokumente");
    EXPECT_EQ(dlg.m_nSectionType, quint32(QvTypeFolder));
}

TEST_F(BrowserTest, GroupButtonsRegisterAndRemove)
{
    COpenProject dlg;
    dlg.show();
    select(dlg, g);
    key(dlg, '+');
    select(dlg, g + "/Loose");
    static_cast<QPushButton*>(dlg.control(COpenProject::IdAddGroup))->click();
    // The added group goes to the top of the list and is selected, although "L" would sort after
    // "G".
    EXPECT_EQ(dlg.currentRow(), 0);
    const BrowseItem* added = current(dlg);
    EXPECT_EQ(added->m_szName, "L");
    EXPECT_EQ(added->m_szPath, g + "/Loose");
    EXPECT_EQ(added->m_nKind, BrowseItem::KindGroup);
    // The info text changes from that of an unregistered group to the note of the group alone.
    EXPECT_EQ(static_cast<QLabel*>(dlg.control(CProjectBrowser::IdInfo))->text(), "свободная");
    QString value;
    EXPECT_EQ(ini_read_string(QString(), "Gruppen", "L", value), 0);
    EXPECT_TRUE(enabled(dlg, COpenProject::IdRemoveGroup));

    // Removed behind the dialog's back: reported, the row stays.
    QString error;
    // The entry is removed without telling the dialog, so its list still shows a group that qv.ini
    // no longer has.
    ASSERT_TRUE(suite::unregisterGroup("L", error));
    const int rows = dlg.tree()->rowCount();
    static_cast<QPushButton*>(dlg.control(COpenProject::IdRemoveGroup))->click();
    EXPECT_EQ(dlg.tree()->rowCount(), rows);
    EXPECT_TRUE(diagnosed("Bad removing "));
    // The entry is put back so that the next click can succeed. The string is reused here just to
    // receive the name.
    ASSERT_TRUE(suite::registerGroupFolder(g + "/Loose", value, error));

    static_cast<QPushButton*>(dlg.control(COpenProject::IdRemoveGroup))->click();
    EXPECT_EQ(dlg.tree()->rowCount(), rows - 1);
    // The removed row was the first, so the selection passes to G, which moves up into its place.
    EXPECT_EQ(dlg.currentRow(), 0);
    EXPECT_EQ(current(dlg)->m_szName, "G");
    EXPECT_NE(ini_read_string(QString(), "Gruppen", "L", value), 0);
    EXPECT_TRUE(QFileInfo(g + "/Loose/qvgruppe.ini").isFile());
}

TEST_F(BrowserTest, CopyDialogTitlesNameTheSourceFrame)
{
    QMdiArea area;
    auto* view = new QWidget;
    // The area takes over the window and the view inside it, so neither is deleted by hand.
    QMdiSubWindow* frame = area.addSubWindow(view);
    frame->setWindowTitle("P1 (G)");
    struct Case {
        bool move;
        QString title, ok;
    };
    const Case cases[] = {
        {true, "Переместить из P1 (G) в:", "Переместить"},
        {false, "Копировать из P1 (G) в:", "Копировать"},
    };
    for (const Case& c : cases) {
        // The dialog gets the view as parent but shows the title of the sub-window around it.
        CCopyPosDlg dlg(QvTypeCalc, view);
        dlg.m_bMove = c.move;
        dlg.show();
        EXPECT_EQ(dlg.resource(), 116);
        EXPECT_EQ(dlg.windowTitle(), c.title);
        EXPECT_EQ(static_cast<QPushButton*>(dlg.control(CProjectBrowser::IdOk))->text(), c.ok);
    }
    CCopyPosDlg lone(QvTypeCalc, nullptr);
    lone.show();
    // Without a source window the name is empty, which leaves two spaces in the title.
    EXPECT_EQ(lone.windowTitle(), "Копировать из  в:");
}

TEST_F(BrowserTest, ModelCopyWithoutBrowsingKeepsThePresetTarget)
{
    // Without browsing there is no node to select, so OK is enabled from the start and the preset
    // target has to come back unchanged. It need not exist on disk.
    CCopyFemPosDlg dlg(QvTypeFem, false, nullptr);
    dlg.m_nSectionType = QvTypeFem;
    dlg.m_szFolder = "/x/FEM";
    dlg.m_szProject = "P9";
    dlg.m_szGroup = "G9";
    dlg.show();
    EXPECT_EQ(dlg.resource(), 125);
    EXPECT_FALSE(dlg.list()->isVisible());
    EXPECT_FALSE(dlg.control(CProjectBrowser::IdInfo)->isVisible());
    EXPECT_TRUE(enabled(dlg, CProjectBrowser::IdOk));
    auto* all = static_cast<QRadioButton*>(dlg.control(CCopyFemPosDlg::IdAll));
    auto* input = static_cast<QRadioButton*>(dlg.control(CCopyFemPosDlg::IdInput));
    EXPECT_TRUE(all->isChecked());
    // The first button is checked by default, so the click on the other one shows that the choice
    // reaches the scope member.
    input->click();
    static_cast<QPushButton*>(dlg.control(CProjectBrowser::IdOk))->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nScope, CCopyFemPosDlg::ScopeInput);
    EXPECT_EQ((BrowseSelection{dlg.m_nSectionType, dlg.m_szFolder, dlg.m_szProject, dlg.m_szGroup}),
              (BrowseSelection{QvTypeFem, "/x/FEM", "P9", "G9"}));

    CCopyFemPosDlg browsing(QvTypeFem, true, nullptr);
    // The scope is set before the dialog is shown, because the radio buttons take their first
    // state from it.
    browsing.m_nScope = CCopyFemPosDlg::ScopeInput;
    browsing.show();
    EXPECT_EQ(browsing.resource(), 120);
    EXPECT_TRUE(browsing.list()->isVisible());
    EXPECT_TRUE(static_cast<QRadioButton*>(browsing.control(CCopyFemPosDlg::IdInput))->isChecked());
    select(browsing, g);
    // Here the list decides about OK again, and a group is not among the types that can be chosen.
    EXPECT_FALSE(enabled(browsing, CProjectBrowser::IdOk));
}

TEST_F(BrowserTest, RowShowsTreeLinesPictureAndText)
{
    COpenProject dlg;
    dlg.show();
    select(dlg, g);
    key(dlg, '+');
    const CPictureStrip& strip = dlg.pictures();
    // The strip holds 16 pictures, in two columns and eight rows.
    EXPECT_EQ(strip.strip().width(), 2 * strip.pictureWidth());
    EXPECT_EQ(strip.strip().height(), 8 * strip.pictureHeight());

    QPalette red = dlg.palette();
    red.setColor(QPalette::Base, Qt::red);
    // The pictures are drawn on the background colour and not kept transparent, so a changed
    // palette means that they must be made again. The corner pixel lies outside any drawing and
    // shows that background.
    dlg.setPalette(red);   // new system colours: the pictures get the new background
    EXPECT_EQ(strip.strip().toImage().pixelColor(0, 0), QColor(Qt::red));

    CBrowseDelegate delegate(&strip);
    QFont big = dlg.font();
    big.setPixelSize(40);
    QFont small = dlg.font();
    small.setPixelSize(6);
    // A row is as high as the font or the picture, whichever is higher, so a 40 pixel font decides
    // its own height and a 6 pixel font gives way to the picture.
    EXPECT_EQ(delegate.rowHeight(QFontMetrics(big)), QFontMetrics(big).height());
    EXPECT_EQ(delegate.rowHeight(QFontMetrics(small)), strip.pictureHeight());

    // The first child of the group (it has siblings below): a line through the row and the elbow.
    const int row = rowByPath(*dlg.tree(), g + "/Dokumente");
    ASSERT_GE(row, 0);
    const int pw = strip.pictureWidth();
    const int h = 20;
    // A new image has undefined contents, so the white pixel checked at the end must have been
    // painted by the delegate.
    QImage image(300, h, QImage::Format_RGB32);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, h);
    option.palette = dlg.palette();
    option.palette.setColor(QPalette::Text, Qt::black);
    option.palette.setColor(QPalette::Base, Qt::white);
    option.font = dlg.font();
    option.fontMetrics = QFontMetrics(option.font);
    {
        // The painter lives in a block of its own, so that drawing has ended before the pixels are
        // read.
        QPainter p(&image);
        delegate.paint(&p, option, dlg.tree()->index(row));
    }
    // This is the column of the vertical line on level 1, two pixels to the right of the middle of
    // a picture width.
    const int x = pw / 2 + 2;
    EXPECT_EQ(image.pixelColor(x, 1), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(x, h - 2), QColor(Qt::black));        // the sibling below
    EXPECT_EQ(image.pixelColor(x + pw / 4, h / 2), QColor(Qt::black)); // towards the picture
    // The same column is black at half height and white at the top, which proves a thin horizontal
    // line and not a filled area.
    EXPECT_EQ(image.pixelColor(x + pw / 4, 1), QColor(Qt::white));
}

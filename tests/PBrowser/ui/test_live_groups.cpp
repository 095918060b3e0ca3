// Live listings of the browser's open groups: a project made, renamed or deleted by another
// program shows in the open group without closing and opening it; the rows that stay keep their
// place, their opened children and the selection.
#include "PBrowser/BrowseFixture.h"
#include "PBrowser/ui/OpenGroupWatcher.h"
#include "PBrowser/ui/OpenProject.h"

#include <QListView>
#include <QSignalSpy>
#include <QTest>

namespace {

QStringList rowNames(const ProjectTree& tree)
{
    QStringList names;
    for (int r = 0; r < tree.rowCount(); ++r)
        names.append(QString(tree.item(r)->m_nLevel, '.') + tree.item(r)->m_szName);
    return names;
}

class LiveGroups : public BrowseFixture {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        g = makeGroup("G", "G", "", true);
        makeProject(g, "B", QvTypeCalc, "Бэ");
        makeProject(g, "D", QvTypeCalc | QvTypeFem, "Дэ");
    }
    QString g;
};

} // namespace

TEST_F(LiveGroups, AListingMergedIntoTheTreeKeepsWhatStays)
{
    ProjectTree tree(~quint32(0));
    tree.build();
    const int group = rowByPath(tree, g);
    ASSERT_GT(tree.open(group), 0);
    ASSERT_GT(tree.open(rowByPath(tree, g + "/D")), 0);   // an opened project with its sections
    EXPECT_EQ(rowNames(tree).mid(group, 5), (QStringList{"G", ".B", ".D", "..ВЕЛТРА", "..КЭМ"}));
    const BrowseItem* d = tree.item(rowByPath(tree, g + "/D"));

    // another program: a new project before and after the opened one, one gone, one with a new title
    makeProject(g, "A", QvTypeCalc, "А");
    makeProject(g, "E", QvTypeCalc, "Е");
    ASSERT_TRUE(QDir(g + "/B").removeRecursively());
    suite::ProjectInfo info;
    ASSERT_TRUE(suite::readProjectInfo(g, "D", info));
    info.record.title = "Дэ второй";
    QString error;
    ASSERT_TRUE(suite::writeProjectInfo(g, info, error));

    QSignalSpy removed(&tree, &QAbstractItemModel::rowsRemoved);
    const ProjectTree::ListingRequest request = tree.relistRequest(group);
    ASSERT_EQ(request.path, g);
    EXPECT_TRUE(tree.mergeListing(g, 0, ProjectTree::listChildren(request)));
    EXPECT_EQ(rowNames(tree).mid(group, 6), (QStringList{"G", ".A", ".D", "..ВЕЛТРА", "..КЭМ", ".E"}));
    EXPECT_EQ(tree.item(rowByPath(tree, g + "/D")), d);   // the same node: the view keeps it
    EXPECT_TRUE(d->m_bOpened);
    EXPECT_EQ(d->m_szInfo, "Дэ второй");
    EXPECT_EQ(removed.count(), 1);   // only B went
    // tree lines: D has a following sibling (E), E is the last child
    EXPECT_TRUE(tree.item(rowByPath(tree, g + "/D"))->m_nLines & 1u);
    EXPECT_FALSE(tree.item(rowByPath(tree, g + "/E"))->m_nLines & 1u);
    EXPECT_TRUE(tree.item(rowByPath(tree, g + "/D/FEM"))->m_nLines & 1u);   // the line of D's sibling runs past it

    // a listing of a group that was closed meanwhile, or of an unreachable folder, changes nothing
    tree.close(group);
    EXPECT_FALSE(tree.mergeListing(g, 0, ProjectTree::listChildren(request)));
    ProjectTree::Listing unreachable;
    unreachable.reachable = false;
    EXPECT_FALSE(tree.mergeListing(g, 0, unreachable));
    EXPECT_TRUE(tree.relistRequest(group).path.isEmpty());
}

TEST_F(LiveGroups, TheOpenGroupFollowsAnotherProgramWithoutF5)
{
    COpenProject dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ProjectTree& tree = *dlg.tree();
    const int group = rowByPath(tree, g);
    ASSERT_GT(dlg.openNode(group), 0);
    COpenGroupWatcher& watcher = *dlg.groupWatcher();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.watched().contains(g); }, 5000));
    dlg.selectRow(rowByPath(tree, g + "/D"));
    dlg.list()->setFocus();

    QSignalSpy merged(&watcher, &COpenGroupWatcher::merged);
    makeProject(g, "A", QvTypeCalc, "А");               // made elsewhere
    ASSERT_TRUE(QDir().rename(g + "/B", g + "/C"));      // renamed elsewhere
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowByPath(tree, g + "/A") >= 0 && rowByPath(tree, g + "/C") >= 0; }, 10000));
    EXPECT_EQ(rowByPath(tree, g + "/B"), -1);
    EXPECT_GE(merged.count(), 1);
    // the selection and the focus stay on D, which moved down a row
    EXPECT_EQ(tree.item(dlg.currentRow())->m_szPath, g + "/D");
    EXPECT_TRUE(dlg.list()->hasFocus());

    ASSERT_TRUE(QDir(g + "/D").removeRecursively());   // deleted elsewhere
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowByPath(tree, g + "/D") == -1; }, 10000));

    // a closed group is no longer watched
    dlg.closeNode(rowByPath(tree, g));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.watched().isEmpty(); }, 5000));
}

TEST_F(LiveGroups, FoldersWithoutEventsAreListedAgainOnATimer)
{
    EXPECT_FALSE(COpenGroupWatcher::isNetworkFolder(g));   // a local folder has events
    EXPECT_TRUE(COpenGroupWatcher::isNetworkFolder(g + "/nowhere"));   // cannot tell: polled

    COpenProject dlg;
    COpenGroupWatcher& watcher = *dlg.groupWatcher();
    watcher.setPollOnly(true);   // as on a network mount: no events at all
    watcher.setPollInterval(200);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ProjectTree& tree = *dlg.tree();
    ASSERT_GT(dlg.openNode(rowByPath(tree, g)), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.polled().contains(g); }, 5000));
    EXPECT_TRUE(watcher.watched().isEmpty());
    makeProject(g, "A", QvTypeCalc, "А");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowByPath(tree, g + "/A") >= 0; }, 10000));

    // not while the window is hidden
    dlg.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.listing(); }, 10000));   // one begun before has ended
    makeProject(g, "Z", QvTypeCalc, "Я");
    QTest::qWait(600);
    EXPECT_EQ(rowByPath(tree, g + "/Z"), -1);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowByPath(tree, g + "/Z") >= 0; }, 10000));
}

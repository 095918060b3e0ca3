// The project tree: top level, classification of sub-folders, show mask, order and tree lines,
// failed folders, pre-selection, the section address of a node and group registration.
#include "PBrowser/BrowseFixture.h"
#include "base/IniDocument.h"

#include "suite/runtime/FileIO.h"
#include "suite/settings/IniFile.h"

#include <QFileInfo>
#include <QSemaphore>
#include <QSet>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {
constexpr quint32 kAll = 0xFFFFFFFFu;
// The flags are converted to quint32 before the complement, so that all the other bits of the
// 32-bit mask are set.
constexpr quint32 kOpenMask = ~quint32(QvSubfolderTypes);
} // namespace

// The folder tree has one example of each classification: projects with new, old and no section
// markers, section data without a project, registered and unregistered groups at several depths,
// and a project outside every group. Several tests count rows or list names, so a new folder here
// changes their expected values.
class ProjectTreeTest : public BrowseFixture {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        g = makeGroup("G", "G", "Главная", true);
        makeProject(g, "P1", QvTypeCalc | QvTypeFem, "Первый");
        mkdir(g + "/P1/Misc");
        makeProject(g, "P2", QvTypeCalcOld);
        touch(g + "/P2/Statik/projekt.ini");   // both markers: the older format
        makeProject(g, "P3", 0);
        mkdir(g + "/P3/Statik");               // no marker
        touch(g + "/Statik/projekt.ini");      // section data without a project
        mkdir(g + "/Dokumente");
        makeGroup("G/Nested", "N", "", true);
        const QString inner = makeGroup("G/Sub/Inner", "I", "внутр", true);
        makeProject(inner, "IP", 0);
        // This folder has a group file but no entry in qv.ini, which makes it an unregistered
        // group.
        makeGroup("G/Loose", "L", "свободная", false);
        mkdir(g + "/.hidden");
        // No group file is made here, so the project below can be addressed only through the
        // folder path.
        free = root + "/Free";
        makeProject(free, "FP", QvTypeCalc);
    }

    // Opens the node with that path; fails the test when it is not listed.
    int openPath(ProjectTree& tree, const QString& path)
    {
        // The row is looked up afresh for each path, because opening a node inserts its children
        // and moves the rows below it.
        const int row = rowByPath(tree, path);
        // An ASSERT cannot be used in a function that returns a value, so callers that go on to
        // use the row check it themselves.
        EXPECT_GE(row, 0) << path.toStdString();
        if (row >= 0) tree.open(row);
        return row;
    }

    QString g;
    QString free;
};

TEST_F(ProjectTreeTest, TopLevelHasSortedGroupsWithNotesThenTheDrivesRoot)
{
    // The folder is "b" and the group is "beta", which shows that the name comes from the
    // registration and not from the folder.
    makeGroup("b", "beta", "", true);
    ProjectTree tree(kAll);
    tree.build();
    QStringList names;
    for (int r = 0; r < tree.rowCount(); ++r) names << tree.item(r)->m_szName;
    EXPECT_EQ(names, QStringList({"beta", "G", "I", "N", "Диски"}));
    const BrowseItem& group = *tree.item(1);
    EXPECT_EQ(group.m_nKind, BrowseItem::KindGroup);
    EXPECT_EQ(group.m_nType, quint32(QvTypeGroup));
    EXPECT_EQ(group.m_szPath, g);
    EXPECT_EQ(group.m_szInfo, "Главная");
    EXPECT_EQ(ProjectTree::displayText(group), "G: [" + g + "]");
    EXPECT_EQ(tree.item(0)->m_szInfo, "");
    const BrowseItem& drives = *tree.item(4);
    EXPECT_EQ(drives.m_nKind, BrowseItem::KindDrivesRoot);
    // Type 0 shares no bit with any mask, so this row cannot match a wanted type.
    EXPECT_EQ(drives.m_nType, 0u);
    EXPECT_EQ(drives.m_szInfo, "Жесткие и сетевые диски, дискеты");
    EXPECT_TRUE(drives.m_szPath.isEmpty());

    ProjectTree groupsOnly(QvTypeGroup | QvTypeProject);
    groupsOnly.build();
    EXPECT_EQ(groupsOnly.rowCount(), 4);
    ProjectTree drivesOnly(QvTypeDrive | QvTypeProject);
    drivesOnly.build();
    ASSERT_EQ(drivesOnly.rowCount(), 1);
    EXPECT_EQ(drivesOnly.item(0)->m_nKind, BrowseItem::KindDrivesRoot);
}

TEST_F(ProjectTreeTest, WithoutQvIniNoGroupsAreShown)
{
    // A missing qv.ini is not fatal: the build records a diagnostic and still gives the drives
    // root.
    QFile::remove(suite::qvIniPath());
    ProjectTree tree(kAll);
    tree.build();
    ASSERT_EQ(tree.rowCount(), 1);
    EXPECT_EQ(tree.item(0)->m_nKind, BrowseItem::KindDrivesRoot);
    EXPECT_TRUE(diagnosed("error creating group list"));
}

TEST_F(ProjectTreeTest, SubFoldersAreClassified)
{
    ProjectTree tree(kAll);
    tree.build();
    openPath(tree, g);
    // The parent was opened just before, since a sub-folder has no row until its parent is open.
    for (const char* p : {"P1", "P2", "P3", "Sub"}) openPath(tree, g + '/' + p);

    struct Case {
        // Kind and type are checked apart because they can differ: a registered group met as a
        // sub-folder has the group kind but the folder type.
        const char* path;
        int kind;   // -1: not listed
        quint32 type;
        QString name;
        QString info;
        bool groupFile;
    };
    // A marker counts only inside a project. Statik is a section below P1, a plain folder below P3
    // where the marker file is missing, and a plain folder with a special info text directly below
    // G, where the marker exists but the parent is no project. P2/Statik has the markers of both
    // formats and is taken as the older one.
    const Case cases[] = {
        {"P1", BrowseItem::KindProject, QvTypeProject, "P1", "Первый", false},
        {"P1/Statik", BrowseItem::KindSection, QvTypeCalc, "ВЕЛТРА", "Раздел проекта ВЕЛТРА", false},
        {"P1/FEM", BrowseItem::KindSection, QvTypeFem, "КЭМ", "Раздел проекта КЭМ", false},
        {"P1/Misc", BrowseItem::KindFolder, QvTypeFolder, "Misc", "Папка " + g + "/P1/Misc", false},
        {"P2/Statik", BrowseItem::KindSection, QvTypeCalcOld, "ВЕЛТРА 7", "Раздел проекта ВЕЛТРА 7", false},
        {"P3/Statik", BrowseItem::KindFolder, QvTypeFolder, "Statik", "Папка " + g + "/P3/Statik", false},
        {"Statik", BrowseItem::KindFolder, QvTypeFolder, "Statik", "Похоже на данные раздела ВЕЛТРА, но без проекта", false},
        {"Dokumente", BrowseItem::KindFolder, QvTypeFolder, "Dokumente", "Папка " + g + "/Dokumente", false},
        {"Sub/Inner", BrowseItem::KindGroup, QvTypeFolder, "Inner", "Группа I (внутр)", false},
        {"Loose", BrowseItem::KindFolder, QvTypeFolder, "Loose", "Незарегистрированная группа L (свободная)", true},
        {"Nested", -1, 0, {}, {}, false},   // a registered group right inside a top entry
        {".hidden", -1, 0, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // For Sub/Inner the lookup finds the sub-folder row first, because the children of G stand
        // above the top entry I. For Nested it finds the top entry N, which the next line turns
        // into "not listed".
        int row = rowByPath(tree, g + '/' + c.path);
        if (row >= 0 && tree.item(row)->m_nLevel == 0) row = -1;   // the group's own top entry
        if (c.kind < 0) {
            EXPECT_EQ(row, -1);
            continue;
        }
        ASSERT_GE(row, 0);
        const BrowseItem& n = *tree.item(row);
        EXPECT_EQ(n.m_nKind, c.kind);
        EXPECT_EQ(n.m_nType, c.type);
        EXPECT_EQ(n.m_szName, c.name);
        EXPECT_EQ(n.m_szInfo, c.info);
        EXPECT_EQ(n.m_bGroupFile, c.groupFile);
        EXPECT_EQ(n.m_nLevel, n.m_pParent->m_nLevel + 1);
        // A section row shows a product name, yet its path still ends in the real folder, such as
        // Statik, so the parent path can be compared for it too.
        EXPECT_EQ(n.m_pParent->m_szPath, QFileInfo(n.m_szPath).absolutePath());
    }
}

// The information file decides a project and gives its title, however it is made.
TEST_F(ProjectTreeTest, ProjectTitlesOfEveryKindOfInformationFile)
{
    const QString h = makeGroup("H", "H", "", true);
    // One comment line is 6003 bytes, and the "Long" case puts two of them before the section. The
    // title therefore starts after byte 12006, which a reader that looks only at a short first
    // block would miss.
    const QByteArray longComment = "; " + QByteArray(6000, 'x') + "\n";
    struct Case {
        const char* folder;
        QByteArray content;   // of qv_proj.ini
        int kind;
        QString info;
    };
    // The existence of the file makes the project, so the empty file and the one without a title
    // still count, with an empty info text. The other contents check the reading of the title:
    // spaces around the equals sign and CRLF line ends are dropped, bytes that are not UTF-8 are
    // read as Windows-1251, a UTF-8 byte order mark is skipped, and section and key match in lower
    // case as well.
    const Case cases[] = {
        {"Plain", "[Projekt]\nTitel=Einfach\n", BrowseItem::KindProject, "Einfach"},
        {"Empty", "", BrowseItem::KindProject, ""},
        {"NoTitle", "[Projekt]\nBereiche=0x1\n", BrowseItem::KindProject, ""},
        {"Long", longComment + longComment + "[Projekt]\r\nTitel = Weit hinten \r\n", BrowseItem::KindProject,
         "Weit hinten"},
        {"Cp1251", "[Projekt]\nTitel=\xCC\xEE\xF1\xF2\n", BrowseItem::KindProject, "Мост"},
        {"Bom", "\xEF\xBB\xBF[projekt]\ntitel=Ü\n", BrowseItem::KindProject, "Ü"},
        {"Ёлка", "[Projekt]\nTitel=Кириллица\n", BrowseItem::KindProject, "Кириллица"},
    };
    for (const Case& c : cases) ASSERT_TRUE(testsupport::writeAll(h + '/' + c.folder + "/qv_proj.ini", c.content));
    mkdir(h + "/FileIsFolder/qv_proj.ini");   // no file: no project
    ASSERT_TRUE(QFile::link(h + "/Plain", h + "/Linked"));   // a link to a project folder is one too

    ProjectTree tree(kAll);
    tree.build();
    const int hRow = openPath(tree, h);
    ASSERT_GE(hRow, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const int row = rowByPath(tree, h + '/' + QString::fromUtf8(c.folder));
        // Children are listed below their parent, so a row at or above the group would be the
        // wrong one.
        ASSERT_GT(row, hRow);
        EXPECT_EQ(tree.item(row)->m_nKind, c.kind);
        EXPECT_EQ(tree.item(row)->m_szInfo, c.info);
        QString title;
        // The title is also read directly, so that the tree and the other users of this function
        // agree on it.
        EXPECT_TRUE(suite::readProjectTitle(h + '/' + QString::fromUtf8(c.folder), title));
        EXPECT_EQ(title, c.info);
    }
    const int folderRow = rowByPath(tree, h + "/FileIsFolder");
    ASSERT_GT(folderRow, hRow);
    EXPECT_EQ(tree.item(folderRow)->m_nKind, BrowseItem::KindFolder);
    const int linked = rowByPath(tree, h + "/Linked");
    ASSERT_GT(linked, hRow);
    EXPECT_EQ(tree.item(linked)->m_szInfo, "Einfach");
    QStringList names;
    // The loop ends at the first row that is not on level 1, which is the next top entry. None of
    // the children has been opened, so no deeper row can end it early.
    for (int r = hRow + 1; r < tree.rowCount() && tree.item(r)->m_nLevel == 1; ++r) names << tree.item(r)->m_szName;
    EXPECT_EQ(names, QStringList({"Bom", "Cp1251", "Empty", "FileIsFolder", "Linked", "Long", "NoTitle", "Plain", "Ёлка"}));
}

TEST_F(ProjectTreeTest, ShowMaskLeavesSectionsOutOfTheOpenDialog)
{
    ProjectTree tree(kOpenMask);
    tree.build();
    openPath(tree, g);
    const int p1 = openPath(tree, g + "/P1");
    ASSERT_GE(p1, 0);
    // Closing returns the number of rows removed. Statik and FEM exist on disk, so a result of 1
    // proves that the mask kept them out when P1 was opened.
    EXPECT_EQ(tree.close(p1), 1);   // only the plain folder "Misc" was there
    EXPECT_EQ(rowByPath(tree, g + "/P1/Statik"), -1);
}

TEST_F(ProjectTreeTest, ChildrenAreSortedWithoutCaseAndCarryTreeLines)
{
    // The lower-case name tells the two sort orders apart: with case it would come after "Zeta",
    // without it comes first.
    mkdir(g + "/alpha");
    mkdir(g + "/Zeta");
    ProjectTree tree(kAll);
    tree.build();
    const int gRow = openPath(tree, g);
    QStringList names;
    for (int r = gRow + 1; r < tree.rowCount() && tree.item(r)->m_nLevel == 1; ++r) names << tree.item(r)->m_szName;
    EXPECT_EQ(names, QStringList({"alpha", "Dokumente", "Loose", "P1", "P2", "P3", "Statik", "Sub", "Zeta"}));
    // The lines are a bit set with one bit for each level. Bit 0 belongs to level 1 and is set
    // when a sibling follows on that level, so the first eight of the nine children have 1 and the
    // last one, "Zeta", has 0.
    for (int r = gRow + 1; r < gRow + 1 + names.size(); ++r)
        EXPECT_EQ(tree.item(r)->m_nLines, r == gRow + names.size() ? 0u : 1u) << r;

    const int p1 = openPath(tree, g + "/P1");   // P1 has following siblings: bit 0 stays set below it
    ASSERT_EQ(tree.item(p1 + 1)->m_nLevel, 2);
    // The value 3 is bit 0, because P1 itself has siblings below, plus bit 1, because this child
    // has one too. The last child loses bit 1 and keeps bit 0, which gives 1.
    EXPECT_EQ(tree.item(p1 + 1)->m_nLines, 3u);
    EXPECT_EQ(tree.item(p1 + 2)->m_nLines, 3u);
    EXPECT_EQ(tree.item(p1 + 3)->m_nLines, 1u);   // the last child of P1
    EXPECT_TRUE(tree.item(p1)->m_bOpened);

    const int before = tree.rowCount();
    // Closing removes the whole subtree, including rows of children that are still open. There are
    // 4 top rows, 9 children of G and 3 children of P1, 16 in all, so 12 are removed.
    EXPECT_EQ(tree.close(gRow), before - 4);   // the top rows G, I, N and the drives root stay
    EXPECT_FALSE(tree.item(gRow)->m_bOpened);
    EXPECT_EQ(tree.rowCount(), 4);
}

TEST_F(ProjectTreeTest, FolderThatCannotBeOpenedTurnsFailedAndRecovers)
{
    mkdir(g + "/Gone");
    ProjectTree tree(kAll);
    tree.build();
    openPath(tree, g);
    const int gone = rowByPath(tree, g + "/Gone");
    ASSERT_GE(gone, 0);
    // The folder disappears after it was listed, so the tree holds a row for something that no
    // longer exists.
    ASSERT_TRUE(QDir(g + "/Gone").removeRecursively());

    // A failed opening returns -1, which differs from the 0 of an empty folder that opened well.
    // No rows are inserted, so the same row number stays valid for the second attempt.
    EXPECT_EQ(tree.open(gone), -1);
    EXPECT_EQ(tree.item(gone)->m_nKind, BrowseItem::KindFolderFailed);
    EXPECT_FALSE(tree.item(gone)->m_bOpened);
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].text, "Папка " + g + "/Gone недоступна.\nВозможно не вставлена дискета, недоступна сеть или сервер.");
    EXPECT_EQ(messages->shown[0].caption, "Менеджер проектов");
    EXPECT_EQ(messages->shown[0].icon, platform::MsgIcon::Stop);

    // This creates the lost folder again with one sub-folder, so the retry returns 1 and the
    // failed kind is taken back.
    mkdir(g + "/Gone/Back");
    EXPECT_EQ(tree.open(gone), 1);
    EXPECT_EQ(tree.item(gone)->m_nKind, BrowseItem::KindFolder);
}

TEST_F(ProjectTreeTest, GroupWhoseFolderIsGoneTurnsFailedAndRecovers)
{
    const QString lost = makeGroup("Lost", "Lost", "", true);
    // The entry in qv.ini stays, so the group is still shown after its folder is gone. The failure
    // comes up when the row is opened.
    ASSERT_TRUE(QDir(lost).removeRecursively());
    ProjectTree tree(kAll);
    tree.build();
    const int row = rowByName(tree, "Lost");
    ASSERT_GE(row, 0);
    EXPECT_EQ(tree.open(row), -1);
    EXPECT_EQ(tree.item(row)->m_nKind, BrowseItem::KindGroupFailed);
    // A failed node may be tried again, and a second failure leaves the kind as it is.
    EXPECT_EQ(tree.open(row), -1);
    EXPECT_EQ(tree.item(row)->m_nKind, BrowseItem::KindGroupFailed);
    mkdir(lost);
    // Only the bare folder returns, without its group file. It has nothing to list, and 0 children
    // still count as a successful opening.
    EXPECT_EQ(tree.open(row), 0);
    EXPECT_EQ(tree.item(row)->m_nKind, BrowseItem::KindGroup);
    EXPECT_TRUE(tree.item(row)->m_bOpened);
}

TEST_F(ProjectTreeTest, GroupOfAWindowsPathWithoutMappingIsUnreachableNeverARelativeFolder)
{
    // A folder below the suite home spelt like the path: the old reading listed it.
    makeProject(root + "/Q:\\Archiv", "Alt", QvTypeCalc);
    // The file is loaded and saved as a whole, so the groups registered in SetUp stay in it. The
    // entry is written directly because this path has no folder that could be registered.
    suite::IniDocument qv;
    ASSERT_TRUE(qv.load(root + "/qv.ini"));
    qv.setValue("Gruppen", "Archiv", "Q:\\Archiv");
    ASSERT_TRUE(qv.saveCached(root + "/qv.ini"));
    ProjectTree tree(kAll);
    tree.build();
    const int row = rowByName(tree, "Archiv");
    ASSERT_GE(row, 0);
    // The missing mapping is already known after the build, so the row starts as failed and the
    // info text gives the reason instead of a note.
    EXPECT_EQ(tree.item(row)->m_nKind, BrowseItem::KindGroupFailed);
    EXPECT_EQ(tree.item(row)->m_szInfo, "нет соответствия пути");
    EXPECT_EQ(ProjectTree::displayText(*tree.item(row)), "Archiv: [Q:\\Archiv]");
    const int rows = tree.rowCount();
    EXPECT_EQ(tree.open(row), -1);
    // On Linux a backslash is an ordinary character, so the whole path could be taken for a
    // relative folder name. Equal row counts show that the project made under that name was not
    // listed.
    EXPECT_EQ(tree.rowCount(), rows);   // nothing listed
    ASSERT_EQ(messages->shownIds(), QList<int>{61812});
    EXPECT_TRUE(messages->shown[0].text.contains("Q:\\Archiv"));
}

TEST(ProjectTreeKinds, KindAfterExpansion)
{
    // This test has no fixture, so it switches off the echo itself. The function is static and
    // needs neither a tree nor folders.
    suite::diagnostics::setEchoToStderr(false);
    using K = BrowseItem;
    struct Case {
        int kind;
        int afterSuccess;
        int afterFailure;
        bool diagnostic;
    };
    // The three kinds that can fail switch between normal and failed, whichever of the two they
    // start from. The others have no failed form and stay as they are, and for them a failure
    // leaves a diagnostic.
    const Case cases[] = {
        {K::KindGroup, K::KindGroup, K::KindGroupFailed, false},
        {K::KindDrive, K::KindDrive, K::KindDriveFailed, false},
        {K::KindFolder, K::KindFolder, K::KindFolderFailed, false},
        {K::KindGroupFailed, K::KindGroup, K::KindGroupFailed, false},
        {K::KindDriveFailed, K::KindDrive, K::KindDriveFailed, false},
        {K::KindFolderFailed, K::KindFolder, K::KindFolderFailed, false},
        {K::KindProject, K::KindProject, K::KindProject, true},
        {K::KindSection, K::KindSection, K::KindSection, true},
        {K::KindDrivesRoot, K::KindDrivesRoot, K::KindDrivesRoot, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        suite::diagnostics::clearRecorded();
        EXPECT_EQ(ProjectTree::kindAfterExpansion(c.kind, true), c.afterSuccess);
        // The records are checked between the two calls, so that a diagnostic from the successful
        // case is not put down to the failed one.
        EXPECT_TRUE(suite::diagnostics::recorded().isEmpty());
        EXPECT_EQ(ProjectTree::kindAfterExpansion(c.kind, false), c.afterFailure);
        const auto recorded = suite::diagnostics::recorded();
        EXPECT_EQ(!recorded.isEmpty() && recorded[0].text == "Other mis* then disk or group", c.diagnostic);
    }
}

TEST_F(ProjectTreeTest, ListingThatDoesNotAnswerInTimeCountsAsUnreachable)
{
    // The semaphores are shared by pointer because the listing runs on another thread and goes on
    // after the tree has given up waiting. A reference to a local variable could then outlive it.
    auto gate = std::make_shared<QSemaphore>();
    auto done = std::make_shared<QSemaphore>();
    ProjectTree tree(kAll);
    tree.build();
    const int row = rowByName(tree, "G");
    tree.setListingTimeout(100);
    // The replacement lister blocks first and then does the real listing, so its answer is valid
    // but comes too late.
    tree.setLister([gate, done](const ProjectTree::ListingRequest& r) {
        gate->acquire();   // a server that does not answer
        ProjectTree::Listing l = ProjectTree::listChildren(r);
        done->release();
        return l;
    });
    EXPECT_EQ(tree.open(row), -1);
    EXPECT_EQ(tree.item(row)->m_nKind, BrowseItem::KindGroupFailed);
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_TRUE(messages->shown[0].text.startsWith("Папка " + g + " недоступна."));
    // The row count is still that of the closed tree, G, I, N and the drives root, so the timeout
    // added nothing.
    EXPECT_EQ(tree.rowCount(), 4);

    // One permit is for the listing that still hangs and the other for the second opening below.
    // With a single one, that opening would block as well.
    gate->release(2);   // the server answers again
    // Waiting here makes sure that the first listing has finished before the second starts, so the
    // retry is tested with a late answer already there.
    done->acquire();    // the late answer of the first listing is thrown away
    // The limit is raised so that a slow test machine does not turn the good listing into a
    // timeout.
    tree.setListingTimeout(10000);
    EXPECT_GT(tree.open(row), 0);
    EXPECT_EQ(tree.item(row)->m_nKind, BrowseItem::KindGroup);
    // This takes the release of the second listing, so neither of the two is still running when
    // the test ends.
    done->acquire();
}

TEST_F(ProjectTreeTest, ListingsThatHangForGoodDoNotStarveTheOthers)
{
    // More folders on a dead mount than the pool has threads: each listing blocks at its start.
    constexpr int kDead = 12;
    QStringList dead;
    for (int i = 0; i < kDead; ++i) dead.append(makeGroup(QStringLiteral("dead%1").arg(i), QStringLiteral("Dead%1").arg(i), "", true));
    auto gate = std::make_shared<QSemaphore>();
    auto left = std::make_shared<QSemaphore>();
    // The count tells how many dead listings really started, since some may still be queued when
    // the tree gives up on them.
    auto entered = std::make_shared<std::atomic<int>>(0);
    ProjectTree tree(kAll);
    tree.build();
    tree.setLister([gate, left, entered](const ProjectTree::ListingRequest& r) {
        // The lister blocks by folder name, so G goes to the real listing in the same tree.
        if (QFileInfo(r.path).fileName().startsWith("dead")) {
            ++*entered;
            gate->acquire();
            left->release();
            return ProjectTree::Listing{false, {}};
        }
        return ProjectTree::listChildren(r);
    });
    tree.setListingTimeout(50);
    // Each opening gives up after about 50 ms without progress, and its listing goes on blocking.
    // The row is looked up by path because the sorting by name puts "Dead10" before "Dead2".
    for (const QString& folder : dead) EXPECT_EQ(tree.open(rowByPath(tree, folder)), -1) << folder.toStdString();
    EXPECT_EQ(messages->shown.size(), kDead);

    // A local folder still lists at once: it waits for no thread that a dead listing holds.
    tree.setListingTimeout(20000);
    // The limit is generous, so a failure here means that no thread was free and not that the
    // folder was slow.
    EXPECT_GT(tree.open(rowByPath(tree, g)), 0);
    EXPECT_EQ(messages->shown.size(), kDead);

    gate->release(kDead);
    // Only listings that have entered can release, so the started ones are counted and not all
    // twelve. The wait is limited, so a stuck thread fails the test instead of hanging it.
    EXPECT_TRUE(left->tryAcquire(entered->load(), 20000));   // the late listings end and give their threads back
}

TEST_F(ProjectTreeTest, FoldersOfAnyNameAreShownApartAndChosenByTheirRealNames)
{
    const QString group = makeGroup("Namen", "Namen", "", true);
    // The two long names agree in their first 79 characters and differ only in the ending, so a
    // display that cuts the text there would make them look the same.
    const QByteArray longName(79, 'L');
    // The literal is split after the hex escape because "c" is a hex digit too and would otherwise
    // become part of the escape. The bytes FC and FD are not valid UTF-8 here. The star and the
    // leading space are legal in Linux file names and must survive as they are.
    const QList<QByteArray> names{"Br\xFC" "cke", "Br\xFD" "cke", longName + "-eins", longName + "-zwei", "Stern*", " Vorne"};
    for (const QByteArray& name : names) {
        // The project is made under a plain name and then renamed by raw bytes, because a QString
        // made from such a name need not turn back into the same bytes.
        const QByteArray made = QFile::encodeName(makeProject(group, "tmp", QvTypeCalc));
        ASSERT_EQ(::rename(made.constData(), QByteArray(QFile::encodeName(group) + '/' + name).constData()), 0);
    }
    ProjectTree tree(kOpenMask);
    tree.build();
    const int row = rowByPath(tree, group);
    // The loop below relies on this count, as it takes the rows right after the group for its
    // children.
    ASSERT_EQ(tree.open(row), names.size());
    QStringList shown;
    QList<QByteArray> chosen;
    for (int r = row + 1; r <= row + int(names.size()); ++r) {
        shown.append(tree.data(tree.index(r), Qt::DisplayRole).toString());
        const BrowseSelection s = tree.selectionOf(r);
        EXPECT_EQ(s.type, quint32(QvTypeProject));
        EXPECT_EQ(s.group, "Namen");
        // The selection is turned back into file name bytes. This is what matters for opening the
        // project later: the shown text may be changed or marked, but the chosen name must lead to
        // the real folder.
        chosen.append(fio_encodeName(s.project));
        EXPECT_EQ(fio_encodeName(s.folder), QFile::encodeName(group) + '/' + chosen.last());
    }
    // A set drops equal texts, so its size falls below the number of names as soon as two rows
    // look alike.
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), names.size());   // no two rows alike
    EXPECT_TRUE(shown.contains("Brьcke [?]")) << shown.join('|').toStdString();   // read as Windows-1251, marked
    EXPECT_TRUE(shown.contains("Brэcke [?]"));
    // The names are searched for and not compared by position, since their order is not the
    // subject here.
    for (const QByteArray& name : names) EXPECT_TRUE(chosen.contains(name)) << name.toStdString();
}

TEST_F(ProjectTreeTest, SlowListingThatMovesOnIsWaitedFor)
{
    ProjectTree tree(kAll);
    tree.build();
    const int row = rowByName(tree, "G");
    // The limit of 100 ms is far shorter than the 400 ms the listing takes. It passes because the
    // limit applies to the time without progress: the counter moves every 50 ms and the wait
    // begins again.
    tree.setListingTimeout(100);
    tree.setLister([](const ProjectTree::ListingRequest& r) {
        for (int i = 0; i < 8; ++i) {   // a slow server: an entry every 50 ms, 400 ms in all
            QThread::msleep(50);
            ++*r.progress;
        }
        return ProjectTree::listChildren(r);
    });
    EXPECT_GT(tree.open(row), 0);
    EXPECT_EQ(tree.item(row)->m_nKind, BrowseItem::KindGroup);
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(ProjectTreeTest, PreselectionFindsTheNode)
{
    struct Case {
        const char* what;
        quint32 mask;
        BrowseSelection in;
        QString expectedPath;   // empty: nothing selected
        quint32 expectedType;
    };
    // The group may be given by its registered name or as a folder path, and the project "."
    // stands for the group itself. When the exact target is missing or masked out, the nearest
    // node above it is chosen, such as P1 for its hidden section or Free for Missing/Deeper. Group
    // names must match in case, while "p1" still finds P1.
    const Case cases[] = {
        {"project of a group", kAll, {QvTypeProject, "", "P1", "G"}, g + "/P1", QvTypeProject},
        {"section of a project", kAll, {QvTypeCalc, "", "P1", "G"}, g + "/P1/Statik", QvTypeCalc},
        {"older section", kAll, {QvTypeCalcOld, "", "P2", "G"}, g + "/P2/Statik", QvTypeCalcOld},
        {"a group itself", kAll, {QvTypeGroup, "", ".", "G"}, g, QvTypeGroup},
        {"project name in other case", kAll, {QvTypeProject, "", "p1", "G"}, g + "/P1", QvTypeProject},
        {"no sections in the open dialog", kOpenMask, {QvTypeCalc, "", "P1", "G"}, g + "/P1", QvTypeProject},
        {"unregistered group given as a path", kAll, {QvTypeProject, "", "FP", free}, free + "/FP", QvTypeProject},
        {"missing folder on the path", kAll, {QvTypeProject, "", "X", free + "/Missing/Deeper"}, free, QvTypeFolder},
        {"missing project", kAll, {QvTypeProject, "", "Nope", "G"}, g, QvTypeGroup},
        {"group name differs in case", kAll, {QvTypeProject, "", "P1", "g"}, "", 0},
        {"no type", kAll, {0, "", "P1", "G"}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a tree of its own, because preselecting opens nodes on the way and would
        // change the start of the next case.
        ProjectTree tree(c.mask);
        tree.build();
        const int row = tree.preselect(c.in);
        if (c.expectedPath.isEmpty()) {
            EXPECT_EQ(row, -1);
            continue;
        }
        ASSERT_GE(row, 0);
        EXPECT_EQ(tree.item(row)->m_szPath, c.expectedPath);
        EXPECT_EQ(tree.item(row)->m_nType, c.expectedType);
    }
}

TEST_F(ProjectTreeTest, SelectionOfANode)
{
    const QString inner = g + "/Sub/Inner";
    struct Case {
        const char* what;
        BrowseSelection pre;   // leads to the node
        BrowseSelection taken;
    };
    // The folder field is empty in the request and filled in the answer. For a section the folder
    // is that of the section, while the project remains the name of its parent. Outside every
    // group the folder above the project takes the place of the group name. A registered group on
    // the way is recognised even when it was given as a path, so the last case returns "I".
    const Case cases[] = {
        {"section", {QvTypeCalc, "", "P1", "G"}, {QvTypeCalc, g + "/P1/Statik", "P1", "G"}},
        {"project", {QvTypeProject, "", "P1", "G"}, {QvTypeProject, g + "/P1", "P1", "G"}},
        {"plain folder", {QvTypeFolder, "", "Dokumente", "G"}, {QvTypeFolder, g + "/Dokumente", "Dokumente", "G"}},
        {"group", {QvTypeGroup, "", ".", "G"}, {QvTypeGroup, g, ".", "G"}},
        {"project outside every group", {QvTypeProject, "", "FP", free}, {QvTypeProject, free + "/FP", "FP", free}},
        {"section outside every group", {QvTypeCalc, "", "FP", free}, {QvTypeCalc, free + "/FP/Statik", "FP", free}},
        {"registered group met on the way", {QvTypeProject, "", "IP", inner}, {QvTypeProject, inner + "/IP", "IP", "I"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectTree tree(kAll);
        tree.build();
        const int row = tree.preselect(c.pre);
        ASSERT_GE(row, 0);
        EXPECT_EQ(tree.selectionOf(row), c.taken);
    }

    ProjectTree tree(kAll);
    tree.build();
    const int drives = rowByName(tree, "Диски");
    ASSERT_GT(tree.open(drives), 0);
    // The drives are listed right below their root, and the file system root is the first of them.
    EXPECT_EQ(tree.item(drives + 1)->m_szPath, "/");
    EXPECT_EQ(tree.item(drives + 1)->m_szInfo, QString::fromUtf8("Диск ") + tree.item(drives + 1)->m_szName);
    // A drive has no project or group, so the project is "." and its own path serves as folder and
    // group.
    EXPECT_EQ(tree.selectionOf(drives + 1), (BrowseSelection{QvTypeDrive, "/", ".", "/"}));
    EXPECT_EQ(tree.selectionOf(drives), (BrowseSelection{0, "", ".", ""}));
    EXPECT_FALSE(tree.acceptable(drives + 1, QvTypeProject | QvTypeFolder));
    EXPECT_TRUE(tree.acceptable(drives + 1, QvTypeDrive));
}

TEST_F(ProjectTreeTest, GroupRegistrationInQvIni)
{
    QString name, error;
    // The path ends in a slash on purpose: the value stored in qv.ini must not have it. The name
    // is an output and comes from the group file, "L" and not "Loose".
    ASSERT_TRUE(ProjectTree::registerGroup(g + "/Loose/", name, error)) << error.toStdString();
    EXPECT_EQ(name, "L");
    QString value;
    // The function returns 0 when the key was found, so the check after the removal expects
    // anything but 0.
    EXPECT_EQ(ini_read_string(QString(), "Gruppen", "L", value), 0);
    EXPECT_EQ(value, g + "/Loose");

    ASSERT_TRUE(ProjectTree::removeGroup("L", error)) << error.toStdString();
    EXPECT_NE(ini_read_string(QString(), "Gruppen", "L", value), 0);
    // Removing a group takes away its entry in qv.ini and leaves the folder with its group file
    // untouched.
    EXPECT_TRUE(QFileInfo(g + "/Loose/qvgruppe.ini").isFile());

    EXPECT_FALSE(ProjectTree::registerGroup(g + "/Dokumente", name, error));   // no group file

    QFile::remove(suite::qvIniPath());
    suite::diagnostics::clearRecorded();
    EXPECT_FALSE(ProjectTree::registerGroup(g + "/Loose", name, error));
    EXPECT_FALSE(ProjectTree::removeGroup("G", error));
    EXPECT_TRUE(diagnosed("Cannot find qv.ini"));
    // Neither call may create qv.ini as a side effect, because that would hide the reported error.
    EXPECT_FALSE(QFileInfo(suite::qvIniPath()).exists());
}

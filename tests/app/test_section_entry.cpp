// Section entry texts read back into section addresses, and the rules of the recent list.
#include "app/RecentProjectList.h"
#include "sections/SectionEntry.h"
#include "support/SuiteFixture.h"
#include "suite/settings/IniFile.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/PathMapping.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Every test gets the group Bau with the project Brücke, which has a ВЕЛТРА and a documents
// section. Expected folders are looked up through the project services and not put together by
// hand.
struct EntryTest : ::testing::Test {
    testsupport::SuiteFixture suite;
    QString project;
    void SetUp() override
    {
        suite.addGroup("Bau");
        project = suite.addProject("Bau", "Brücke", QvTypeCalc | QvTypeWord);
    }
    QString sectionFolder(quint32 type) const
    {
        QString folder;
        qvproj_GetProjectDir("Bau", QString::fromUtf8("Brücke"), type, folder);
        return folder;
    }
};

TEST_F(EntryTest, ParsesTheThreeFormsAndRefusesTextsWithoutGroup)
{
    const QString bau = suite.path("Bau");
    struct Case {
        const char* text;
        bool parsed;
        int type;
        QString folder;
    };
    // Spaces around both names are dropped, and text after a known section name is ignored, so
    // "Документы - alt" still gives type 32. An unknown section name is no failure: the text
    // parses with type 0 and the project's folder. Only texts lacking a project name or a complete
    // pair of parentheses are refused.
    const Case cases[] = {
        {"Brücke (Bau)", true, 0x8000, project},
        {"  Brücke  (  Bau ) ", true, 0x8000, project},
        {"Brücke (Bau) : ВЕЛТРА", true, 1, sectionFolder(QvTypeCalc)},
        {"Brücke (Bau) : Документы - alt", true, 32, sectionFolder(QvTypeWord)},
        // The short form of a folder opened as a type has no ":" and reopens the project.
        {"Brücke (Bau) открыт как КЭМ", true, 0x8000, project},
        {"Brücke (Bau) : Unbekannt", true, 0, project},   // a type no longer known
        {"Brücke (Bau) :", true, 0x20000, project},
        {"Steg (Bau)", true, 0x20000, bau + "/Steg"},      // no project there
        {"Brücke Bau", false, 0, QString()},
        {"Brücke (Bau", false, 0, QString()},
        {"(Bau)", false, 0, QString()},
    };
    for (const Case& c : cases) {
        CSectionAddress address;
        // A value that no case expects. The refused texts must give type 0, which proves that the
        // parser resets the address even when it fails.
        address.type = 77;
        const bool parsed = ParseSectionEntry(QString::fromUtf8(c.text), address);
        EXPECT_EQ(parsed, c.parsed) << c.text;
        EXPECT_EQ(address.type, c.type) << c.text;
        EXPECT_EQ(address.folder, c.folder) << c.text;
        if (!c.parsed) {
            EXPECT_TRUE(address.project.isEmpty() && address.group.isEmpty()) << c.text;
        }
    }
}

TEST_F(EntryTest, AProjectOutsideTheGroupsIsNamedByItsParentFolder)
{
    const QString outside = suite.path("lose");
    ASSERT_TRUE(QDir().mkpath(outside));
    // The parent folder takes the place of the group name. "Halle (…/lose)" therefore resolves to
    // …/lose/Halle, and the address keeps the full path as its group.
    suite.addProject(outside, "Halle", QvTypeCalc);
    CSectionAddress address;
    ASSERT_TRUE(ParseSectionEntry("Halle (" + outside + ")", address));
    EXPECT_EQ(address, (CSectionAddress{0x8000, outside + "/Halle", "Halle", outside}));
}

TEST_F(EntryTest, TheLongFormOfEverySectionParsesBackToIt)
{
    // The last value combines the folder flag with the documents type. The text does not carry
    // that flag, so the address read back is expected without it: the plain documents type and the
    // documents folder.
    for (quint32 type : {quint32(QvTypeProject), quint32(QvTypeCalc), quint32(QvTypeWord), QvTypeFolder | QvTypeWord}) {
        const QString text = FormatSectionEntry(int(type), QString(), QString::fromUtf8("Brücke"), "Bau", true);
        CSectionAddress address;
        ASSERT_TRUE(ParseSectionEntry(text, address)) << text.toStdString();
        EXPECT_EQ(address.type, int(type & ~quint32(QvTypeFolder))) << text.toStdString();
        EXPECT_EQ(address.folder, type == QvTypeProject ? project : sectionFolder(type & QvSubfolderTypes));
        EXPECT_EQ(address.project, QString::fromUtf8("Brücke"));
        EXPECT_EQ(address.group, "Bau");
    }
}

// Names and group paths may hold parentheses themselves, so the first "(" does not reliably start
// the group. In "Brücke (alt) (Проекты)" the last pair is the group and everything before it the
// project.
TEST_F(EntryTest, NamesWithParenthesesAreReadFromTheEnd)
{
    suite.addGroup("Проекты");
    const QString alt = suite.addProject("Проекты", "Brücke (alt)", QvTypeCalc);
    // groups given as folder paths with a ")" or a "(" of their own
    const QString closing = suite.path("Gr)uppe");
    // This path makes the text ambiguous, as either "(" could start the group. A project has to
    // exist in the folder, since the reading is chosen by the folder that is there.
    const QString opening = suite.path("g (x");
    ASSERT_TRUE(QDir().mkpath(closing) && QDir().mkpath(opening));
    const QString inClosing = suite.addProject(closing, "P", QvTypeCalc);
    const QString inOpening = suite.addProject(opening, "P", QvTypeCalc);
    const struct {
        QString text;
        CSectionAddress address;
    } cases[] = {
        {"Brücke (alt) (Проекты)", {0x8000, alt, "Brücke (alt)", "Проекты"}},
        {"Brücke (alt) (Проекты) : ВЕЛТРА", {1, alt + "/Statik", "Brücke (alt)", "Проекты"}},
        {"Brücke (alt) (Проекты) открыт как КЭМ", {0x8000, alt, "Brücke (alt)", "Проекты"}},
        {"P (" + closing + ")", {0x8000, inClosing, "P", closing}},
        {"P (" + closing + ") : ВЕЛТРА", {1, inClosing + "/Statik", "P", closing}},
        // "P (…/g" in group "x" or "P" in group "…/g (x": the reading whose folder is there
        {"P (" + opening + ")", {0x8000, inOpening, "P", opening}},
    };
    for (const auto& c : cases) {
        CSectionAddress address;
        ASSERT_TRUE(ParseSectionEntry(c.text, address)) << c.text.toStdString();
        EXPECT_EQ(address, c.address) << c.text.toStdString() << " -> " << address.project.toStdString() << " | "
                                      << address.group.toStdString() << " | " << address.folder.toStdString();
    }
    // what the program writes reads back to the same section
    for (const quint32 type : {quint32(QvTypeProject), quint32(QvTypeCalc)}) {
        // Both forms must give back the same project and group, which is all that is compared
        // here.
        for (const bool longForm : {false, true}) {
            const QString text = FormatSectionEntry(int(type), QString(), "Brücke (alt)", "Проекты", longForm);
            CSectionAddress address;
            ASSERT_TRUE(ParseSectionEntry(text, address)) << text.toStdString();
            EXPECT_EQ(address.project, "Brücke (alt)");
            EXPECT_EQ(address.group, "Проекты");
        }
    }
}

TEST(RecentProjectList, AddIgnoresCaseRemoveDoesNotAndTheListKeepsTen)
{
    CRecentProjectList list;
    list.Add("A (G)");
    list.Add("B (G)");
    // Differs from the first entry only in case, so it replaces that entry instead of joining it.
    // The new spelling is kept and moves to the front, ahead of "B (G)".
    list.Add("a (g)");
    EXPECT_EQ(list.entries(), (QStringList{"a (g)", "B (G)"}));

    list.RemoveEntry("b (G)");   // case matters here
    EXPECT_EQ(list.entries(), (QStringList{"a (g)", "B (G)"}));
    list.RemoveEntry("a (g)");
    EXPECT_EQ(list.entries(), (QStringList{"B (G)"}));
    EXPECT_EQ(list[0], "B (G)");

    // With "B (G)" still there, twelve additions make thirteen entries in turn. The ten newest
    // stay, P11 down to P2, while P1, P0 and "B (G)" drop off the end.
    for (int i = 0; i < 12; ++i) list.Add(QString("P%1 (G)").arg(i));
    EXPECT_EQ(list.entries().size(), 10);
    EXPECT_EQ(list[0], "P11 (G)");
    EXPECT_EQ(list[9], "P2 (G)");

    CRecentProjectList empty;
    // Removing an empty text from an empty list must be harmless and must not create an entry.
    empty.RemoveEntry("");
    EXPECT_TRUE(empty.entries().isEmpty());
}

TEST(RecentProjectList, MenuItemsAreNumberedOneToZeroWithAmpersandsDoubled)
{
    CRecentProjectList list;
    // Added from 10 down to 1, so that number 1 is the newest and stands first, and the position
    // in the menu matches the number in the name.
    for (int i = 10; i >= 1; --i) list.Add(QString("R&D %1 (G)").arg(i));
    const QStringList items = list.UpdateMenu();
    ASSERT_EQ(items.size(), 10);
    // A single ampersand in a menu text marks the shortcut key. The one before the number is meant
    // that way, while the one in the name is doubled to appear as a character.
    EXPECT_EQ(items[0], "&1 R&&D 1 (G)");
    EXPECT_EQ(items[8], "&9 R&&D 9 (G)");
    // The tenth item takes 0 as its key, which keeps every shortcut to one digit.
    EXPECT_EQ(items[9], "&0 R&&D 10 (G)");
    EXPECT_TRUE(CRecentProjectList().UpdateMenu().isEmpty());
}

TEST(RecentProjectList, IsKeptInTheProfileAndGapsCloseWhenRead)
{
    testsupport::SuiteFixture suite;
    const QString profile = suite.path("dossier-test.ini");
    CRecentProjectList list;
    list.Add("Alt (G)");
    list.Add("Neu (G) : ВЕЛТРА");
    list.WriteList(profile);
    QString value;
    ASSERT_EQ(ini_read_string(profile, "Recent Datei", "Datei1", value), 0);
    EXPECT_EQ(value, QString::fromUtf8("Neu (G) : ВЕЛТРА"));

    // The file held Datei1 and Datei2. Adding Datei5 and deleting Datei1 leaves a gap at the start
    // and one in the middle, and reading must pass over both and keep the order of the numbers.
    ini_write_string(profile, "Recent Datei", "Datei5", "Hand (G)");
    ini_delete_entry(profile, "Recent Datei", "Datei1");
    CRecentProjectList read;
    read.ReadList(profile);
    EXPECT_EQ(read.entries(), (QStringList{"Alt (G)", "Hand (G)"}));
    list.Add("Drei (G)");
    // The list now holds three entries, Drei, Neu and Alt. The hand-written Datei5 must not
    // survive the write, or it would turn up as a fourth when the file is read again.
    list.WriteList(profile);   // the whole list replaces what the file held
    // The same object is read into a second time, so ReadList must replace its earlier entries and
    // not append to them.
    read.ReadList(profile);
    EXPECT_EQ(read.entries(), list.entries());
}

TEST(RecentProjectList, WindowsGroupPathsOfASharedProfileAreReadLocalAndWrittenBack)
{
    testsupport::SuiteFixture suite;
    const QString mounted = suite.path("mnt/projekte");
    QDir().mkpath(mounted + "/Mosty/P (1)/Statik");
    // The project is built by hand inside the mounted folder: a Statik subfolder and a project
    // file with a title.
    suite.writeFile("mnt/projekte/Mosty/P (1)/qv_proj.ini", "[Projekt]\nTitel=T\n");
    ASSERT_TRUE(suite::setPathMappings({{"P:\\Projekte", mounted}}));
    const QString profile = suite.path("dossier-test.ini");
    ini_write_string(profile, "Recent Datei", "Datei1", "P (1) (P:\\Projekte\\Mosty) : ВЕЛТРА");
    ini_write_string(profile, "Recent Datei", "Datei2", "Alt (Q:\\Woanders)");
    ini_write_string(profile, "Recent Datei", "Datei3", "Neu (Bau)");
    CRecentProjectList list;
    list.ReadList(profile);
    // Only the group path covered by the mapping changes. The Q: path and the plain group name
    // stay as they were, so no entry is lost by reading a shared file.
    EXPECT_EQ(list.entries(), (QStringList{"P (1) (" + mounted + "/Mosty) : ВЕЛТРА", "Alt (Q:\\Woanders)", "Neu (Bau)"}));
    CSectionAddress address;
    ASSERT_TRUE(ParseSectionEntry(list[0], address));
    // The parentheses in "P (1)" and the translated path work together: the last pair is taken as
    // the group, and the section name leads to Statik.
    EXPECT_EQ(address.folder, mounted + "/Mosty/P (1)/Statik");
    EXPECT_EQ(address.project, "P (1)");
    // a section this machine opened in a mapped folder goes back as the Windows path
    list.Add(FormatSectionEntry(QvTypeProject, QString(), "Q2", mounted + "/Brücken", false));
    list.WriteList(profile);
    QStringList stored;
    for (int i = 1; i <= 4; ++i) {
        QString value;
        ini_read_string(profile, "Recent Datei", QStringLiteral("Datei%1").arg(i), value);
        stored.append(value);
    }
    EXPECT_EQ(stored, (QStringList{"Q2 (P:\\Projekte\\Brücken)", "P (1) (P:\\Projekte\\Mosty) : ВЕЛТРА",
                                   "Alt (Q:\\Woanders)", "Neu (Bau)"}));
    // A local path outside the mapped folders has no Windows form and is passed through unchanged.
    EXPECT_EQ(SharedSectionEntry("X (/anderswo/G)"), "X (/anderswo/G)");
    // Clears the mappings set above so that they do not reach tests that run later in the same
    // process.
    suite::setPathMappings({});
}

} // namespace

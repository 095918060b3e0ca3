// The mapping between the Windows paths of shared files and this machine's folders: the prefixes
// themselves, the groups of a shared qv.ini, and the paths that this machine writes back.
#include "base/IniDocument.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/PathMapping.h"
#include "suite/settings/SuiteHome.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using suite::PathMapEntry;
using testsupport::SuiteFixture;

namespace {
class PathMapping : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(suite::setPathMappings({})); }
    void TearDown() override { suite::setPathMappings({}); }
};

void setGroups(const SuiteFixture& suite, const QList<std::pair<QString, QString>>& groups)
{
    suite::IniDocument qv;
    ASSERT_TRUE(qv.load(suite.path("qv.ini")));
    qv.removeSection("Gruppen");
    for (const auto& [name, folder] : groups) qv.setValue("Gruppen", name, folder);
    ASSERT_TRUE(qv.saveCached(suite.path("qv.ini")));
}
} // namespace

TEST_F(PathMapping, LongestPrefixWinsOnWholeNamesWithoutCaseOnTheWindowsSide)
{
    ASSERT_TRUE(suite::addPathMapping("P:\\", "/mnt/p"));
    ASSERT_TRUE(suite::addPathMapping("p:/projekte/", "/mnt/projekte"));   // stored in one spelling
    ASSERT_TRUE(suite::addPathMapping("\\\\server\\Projekte", "/srv/share/"));
    EXPECT_EQ(suite::pathMappings(), (QList<PathMapEntry>{{"\\\\server\\Projekte", "/srv/share"},
                                                          {"p:\\projekte", "/mnt/projekte"},
                                                          {"P:", "/mnt/p"}}));
    const struct {
        const char* shared;
        const char* local;   // null: unmapped
    } cases[] = {
        {"P:\\Projekte\\Mosty", "/mnt/projekte/Mosty"},
        {"p:/PROJEKTE/Mosty/", "/mnt/projekte/Mosty"},
        {"P:\\Projekte", "/mnt/projekte"},
        {"P:\\ProjekteAlt\\X", "/mnt/p/ProjekteAlt/X"},   // whole names only
        {"P:", "/mnt/p"},
        {"\\\\SERVER\\projekte\\Mosty\\\\P1", "/srv/share/Mosty/P1"},
        {"\\\\server\\andere\\X", nullptr},
        {"Q:\\Projekte", nullptr},
    };
    for (const auto& c : cases) {
        bool unmapped = false;
        const QString local = suite::localPath(c.shared, &unmapped);
        EXPECT_EQ(unmapped, c.local == nullptr) << c.shared;
        EXPECT_EQ(local, c.local ? QString(c.local) : QString()) << c.shared;
    }
    // Not Windows paths: as they are.
    for (const char* other : {"/home/x", "Projekte\\Mosty", "relativ/x", ""}) EXPECT_EQ(suite::localPath(other), other);

    // Back: the longest Linux prefix, whole names only, exact case.
    EXPECT_EQ(suite::sharedPath("/mnt/projekte/Mosty/P1"), "p:\\projekte\\Mosty\\P1");
    EXPECT_EQ(suite::sharedPath("/mnt/projekte"), "p:\\projekte");
    EXPECT_EQ(suite::sharedPath("/mnt/p"), "P:\\");
    EXPECT_EQ(suite::sharedPath("/mnt/p/x/"), "P:\\x");
    EXPECT_EQ(suite::sharedPath("/srv/share/Mosty"), "\\\\server\\Projekte\\Mosty");
    EXPECT_EQ(suite::sharedPath("/mnt/projekteAlt"), "/mnt/projekteAlt");
    EXPECT_EQ(suite::sharedPath("/MNT/projekte"), "/MNT/projekte");

    QString error;
    EXPECT_FALSE(suite::addPathMapping("Projekte", "/mnt", &error));
    EXPECT_FALSE(suite::addPathMapping("P:\\x", "mnt/x", &error));
    EXPECT_TRUE(suite::removePathMapping("P:/PROJEKTE", &error));
    EXPECT_FALSE(suite::removePathMapping("P:\\Projekte", &error));
    EXPECT_EQ(suite::localPath("P:\\Projekte\\Mosty"), "/mnt/p/Projekte/Mosty");
}

TEST_F(PathMapping, GroupsOfASharedQvIniAreReachedThroughTheMappingOrNamedUnreachable)
{
    SuiteFixture suite;
    const QString mounted = suite.path("mnt/projekte");
    QDir().mkpath(mounted + "/Mosty/P1/Statik");
    testsupport::writeAll(mounted + "/Mosty/qvgruppe.ini", "[GruppeInfo]\nName=Mosty\n");
    testsupport::writeAll(mounted + "/Mosty/P1/qv_proj.ini", "[Projekt]\nTitel=Brücke\n");
    // A folder spelt like the unmapped path below the suite home: the old reading took the path
    // for a folder relative to it and listed this project.
    QDir().mkpath(suite.path("Q:\\Archiv/Alt"));
    testsupport::writeAll(suite.path("Q:\\Archiv/Alt/qv_proj.ini"), "[Projekt]\nTitel=falsch\n");
    setGroups(suite, {{"Mosty", "P:\\Projekte\\Mosty"}, {"Archiv", "Q:\\Archiv"}});

    QList<QvGroupEntry> groups;
    ASSERT_TRUE(qvproj_GetGroupList(groups));
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].folder, "P:\\Projekte\\Mosty");
    EXPECT_EQ(groups[0].unreachable, suite::noPathMappingReason());
    EXPECT_EQ(groups[1].unreachable, "нет соответствия пути");
    QString folder;
    QList<QvProjectRecord> projects;
    EXPECT_FALSE(qvproj_GetGroupPath("Archiv", folder));
    EXPECT_FALSE(qvproj_GetGroupInfo("Archiv", projects));
    EXPECT_TRUE(projects.isEmpty());
    EXPECT_EQ(suite::groupUnreachable("Archiv"), "нет соответствия пути");
    EXPECT_EQ(suite::groupUnreachable("Q:\\Archiv\\Alt"), "нет соответствия пути");

    // The mapping takes effect without a change of qv.ini.
    ASSERT_TRUE(suite::addPathMapping("P:\\Projekte", mounted));
    ASSERT_TRUE(qvproj_GetGroupList(groups));
    EXPECT_EQ(groups[0].folder, mounted + "/Mosty");
    EXPECT_TRUE(groups[0].unreachable.isEmpty());
    ASSERT_TRUE(qvproj_GetGroupInfo("Mosty", projects));
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(projects[0].title, "Brücke");
    QString name;
    EXPECT_TRUE(qvproj_GetGroupName(mounted + "/Mosty", name));
    EXPECT_EQ(name, "Mosty");
    // a group given by its Windows path, as a section address of a shared file names it
    EXPECT_TRUE(qvproj_GetProjectDir("p:\\projekte\\Mosty", "P1", QvTypeProject, folder));
    EXPECT_EQ(folder, mounted + "/Mosty/P1");
    EXPECT_TRUE(suite::groupUnreachable("Mosty").isEmpty());
}

TEST_F(PathMapping, AGroupThisMachineRegistersIsWrittenAsTheWindowsInstallationsNameIt)
{
    SuiteFixture suite;
    const QString mounted = suite.path("mnt/projekte");
    QDir().mkpath(mounted);
    ASSERT_TRUE(suite::addPathMapping("\\\\server\\projekte", mounted));
    QString error;
    ASSERT_TRUE(suite::createGroup(mounted + "/Neu", "Neu", QString(), error)) << error.toStdString();
    suite::IniDocument qv;
    ASSERT_TRUE(qv.load(suite.path("qv.ini")));
    EXPECT_EQ(qv.value("Gruppen", "Neu"), "\\\\server\\projekte\\Neu");
    // a folder outside every mapping stays a Linux path
    ASSERT_TRUE(suite::createGroup(suite.path("lokal"), "Lokal", QString(), error));
    ASSERT_TRUE(qv.load(suite.path("qv.ini")));
    EXPECT_EQ(qv.value("Gruppen", "Lokal"), suite.path("lokal"));

    // Registered again from here: the line stays as a Windows installation wrote it.
    QDir().mkpath(mounted + "/Alt");
    testsupport::writeAll(mounted + "/Alt/qvgruppe.ini", "[GruppeInfo]\nName=Alt\n");
    setGroups(suite, {{"Alt", "\\\\SERVER\\Projekte\\Alt"}});
    QString name;
    ASSERT_TRUE(suite::registerGroupFolder(mounted + "/Alt", name, error)) << error.toStdString();
    ASSERT_TRUE(qv.load(suite.path("qv.ini")));
    EXPECT_EQ(qv.value("Gruppen", "Alt"), "\\\\SERVER\\Projekte\\Alt");
}

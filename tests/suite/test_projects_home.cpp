// The embedded default suite home made on a first start with nothing configured.
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/projects/DemoSuite.h"
#include "base/IniDocument.h"
#include "suite/runtime/Programs.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

// Drives the making of a suite home from three starting points (nothing configured, a configured
// root, a home that already holds values) and then the filling of a sample suite. The root
// override is state of the whole process: an empty string selects the default root, so every test
// sets it before it touches a home and clears it again at the end if it pointed it elsewhere. The
// first test demands that no qv.ini exists under the default root, so within one process it has to
// run before the test that makes a home there. Files and settings have to be registered before
// ensureSuiteHome, which writes them out.
TEST(DefaultSuiteHome, FirstStartMakesAHomeWhereAProjectCanBeCreatedAtOnce)
{
    // the test process has private, empty user folders and nothing configured
    suite::setSuiteRootOverride(QString());
    ASSERT_EQ(suite::suiteRoot(), suite::defaultSuiteRoot());
    // Precondition of the whole test: with a qv.ini already there, the checks below would pass
    // without anything being made.
    ASSERT_FALSE(QFileInfo::exists(suite::qvIniPath()));
    suite::registerDefaultSuiteFile("sample.cfg", [] { return QByteArray("[Sample]\nkey=1\n"); });

    ASSERT_TRUE(suite::ensureSuiteHome());
    EXPECT_TRUE(QFileInfo(suite::qvIniPath()).isFile());

    // the program's own settings file is found the way the program looks for it
    QString own;
    // A result of 0 means found, and the path comes back in own. The later steps edit this same
    // file, and its folder is where the registered sample.cfg must lie too.
    ASSERT_EQ(qv_suche_datei("RadezozAzuvuzi", "start", "dossier.ini", own), 0);
    EXPECT_TRUE(QFileInfo(own).isFile());
    EXPECT_TRUE(QFileInfo(QFileInfo(own).absolutePath() + "/sample.cfg").isFile());
    QString programs;
    EXPECT_EQ(qv_suche_pfad("RadezozAzuvuzi", "exe", programs), 0);

    QList<QvGroupEntry> groups;
    ASSERT_TRUE(qvproj_GetGroupList(groups));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].name, suite::defaultGroupName);
    QvProjectRecord record{"Первый", {}, {}, {}, {}, {}, QvTypeCalc | QvTypeWord};
    QString error;
    ASSERT_TRUE(qvproj_CreateProject(groups[0].name, record, error)) << error.toStdString();
    // The record was made with two type bits, and asking with one of them is enough to find the
    // project.
    EXPECT_TRUE(qvproj_ExistProject(groups[0].name, "Первый", QvTypeWord));

    // a later start keeps what the user changed
    suite::IniDocument settings;
    settings.load(own);
    settings.setValue("Optionen", "NewWindow", "1");
    ASSERT_TRUE(settings.save(own));
    // Puts another group in place of the default one. If a later start registered the default
    // group again, the list below would hold two groups instead of one.
    ASSERT_TRUE(suite::unregisterGroup(suite::defaultGroupName, error));
    ASSERT_TRUE(suite::createGroup(suite::suiteRoot() + "/Mine", "Мои", QString(), error)) << error.toStdString();
    ASSERT_TRUE(suite::ensureSuiteHome());
    // Called directly as well, so both ways of making a home are held to the rule that existing
    // values stay.
    ASSERT_TRUE(suite::makeSuiteHome(suite::suiteRoot(), &error));
    // Reads the file from disk again; otherwise the check would only see the value set in memory
    // above.
    settings.load(own);
    EXPECT_EQ(settings.value("Optionen", "NewWindow").value_or(""), "1");
    ASSERT_TRUE(qvproj_GetGroupList(groups));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].name, "Мои");
}

TEST(DefaultSuiteHome, AConfiguredRootIsNotFilledBehindTheUsersBack)
{
    QTemporaryDir configured;
    suite::setSuiteRootOverride(configured.path());
    // The folder exists but has no qv.ini. The call reports failure and leaves it empty, and the
    // group list then fails too instead of coming back as an empty success.
    EXPECT_FALSE(suite::ensureSuiteHome());
    EXPECT_TRUE(QDir(configured.path()).isEmpty());
    QList<QvGroupEntry> groups;
    EXPECT_FALSE(qvproj_GetGroupList(groups));
    suite::setSuiteRootOverride(QString());
}

TEST(DefaultSuiteHome, AHomeOfAnEarlierVersionGetsWhatANewerOneBringsAndKeepsWhatIsThere)
{
    // A home made before a section type registered its default file and program keys.
    suite::setSuiteRootOverride(QString());
    const QString root = suite::defaultSuiteRoot();
    // The home is made before the registrations below, so later.cfg and the Lumen key are still
    // lacking in it.
    ASSERT_TRUE(suite::makeSuiteHome(root));
    const QString qvIni = root + "/qv.ini";
    suite::IniDocument qv;
    ASSERT_TRUE(qv.load(qvIni));
    qv.setValue("RadezozAzuvuzi", "exe", "/opt/vireon/bin");   // the user's own value
    ASSERT_TRUE(qv.save(qvIni));
    // The same name is registered below with other content, so the text read at the end tells
    // which of the two won.
    ASSERT_TRUE(testsupport::writeAll(root + "/dossier/kept.cfg", "the user's"));

    suite::registerDefaultSuiteFile("later.cfg", [] { return QByteArray("[Later]\n"); });
    suite::registerDefaultSuiteFile("kept.cfg", [] { return QByteArray("the default"); });
    // The mark <root> is replaced by the home's path when the setting is written, so the value
    // reads back as root + "/bin". The next registration has the same default but meets an
    // existing value, which stays.
    suite::registerDefaultSuiteSetting("Lumen", "exe", "<root>/bin");
    suite::registerDefaultSuiteSetting("RadezozAzuvuzi", "exe", "<root>/bin");
    ASSERT_TRUE(suite::ensureSuiteHome());
    EXPECT_EQ(testsupport::readAll(root + "/dossier/later.cfg"), "[Later]\n");
    EXPECT_EQ(testsupport::readAll(root + "/dossier/kept.cfg"), "the user's");
    // ensureSuiteHome changed the file behind this object, so it has to be loaded again.
    ASSERT_TRUE(qv.load(qvIni));
    EXPECT_EQ(qv.value("Lumen", "exe").value_or(""), root + "/bin");
    EXPECT_EQ(qv.value("RadezozAzuvuzi", "exe").value_or(""), "/opt/vireon/bin");

    // A configured root is the administrator's: nothing is added there.
    QTemporaryDir configured;
    // Unlike the empty configured folder of the test above, this one has a qv.ini, so the call
    // succeeds. Still the file stays the same byte for byte and no dossier folder appears.
    ASSERT_TRUE(testsupport::writeAll(configured.path() + "/qv.ini", "[Gruppen]\n"));
    suite::setSuiteRootOverride(configured.path());
    EXPECT_TRUE(suite::ensureSuiteHome());
    EXPECT_EQ(testsupport::readAll(configured.path() + "/qv.ini"), "[Gruppen]\n");
    EXPECT_FALSE(QFileInfo::exists(configured.path() + "/dossier"));
    suite::setSuiteRootOverride(QString());
}

TEST(DemoSuite, SectionOwnersAddTheirSampleContent)
{
    QTemporaryDir dir;
    suite::setSuiteRootOverride(dir.path() + "/home");
    QStringList filled;
    // The filler keeps a reference to the local list, so it must not be called once this test has
    // returned.
    suite::registerDemoSectionFiller(QvTypeWord, [&](const suite::DemoSection& s, QString&) {
        filled.append(s.project);
        return testsupport::writeAll(s.folder + "/Пояснительная записка.doc", "doc");
    });
    suite::DemoResult result;
    QString error;
    ASSERT_TRUE(suite::fillDemoSuite(3, result, error)) << error.toStdString();
    EXPECT_EQ(result.projectsMade, 3);
    EXPECT_EQ(filled.size(), 3);
    for (const QString& project : filled) {
        // The sample spreads its projects over two groups and the filler noted only project names,
        // so the group is found by trying one and falling back to the other.
        QString group = "Мосты", folder;
        if (!qvproj_ExistProject(group, project, 0)) group = "Здания";
        ASSERT_TRUE(qvproj_GetProjectDir(group, project, QvTypeWord, folder));
        EXPECT_TRUE(QFileInfo(folder + "/Пояснительная записка.doc").isFile()) << project.toStdString();
    }

    // a filler that fails stops the sample with its reason
    suite::registerDemoSectionFiller(QvTypeWord, [](const suite::DemoSection&, QString& why) {
        why = "no templates";
        return false;
    });
    EXPECT_FALSE(suite::fillDemoSuite(5, result, error));
    EXPECT_EQ(error, "no templates");
    suite::registerDemoSectionFiller(QvTypeWord, nullptr);
    suite::setSuiteRootOverride(QString());
}

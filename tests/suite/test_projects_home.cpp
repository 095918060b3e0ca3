// The embedded default suite home made on a first start with nothing configured.
#include "suite/DefaultSuiteHome.h"
#include "suite/IniDocument.h"
#include "suite/Programs.h"
#include "suite/ProjectServices.h"
#include "suite/SuiteHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

TEST(DefaultSuiteHome, FirstStartMakesAHomeWhereAProjectCanBeCreatedAtOnce)
{
    // the test process has private, empty user folders and nothing configured
    suite::setSuiteRootOverride(QString());
    ASSERT_EQ(suite::suiteRoot(), suite::defaultSuiteRoot());
    ASSERT_FALSE(QFileInfo::exists(suite::qvIniPath()));
    suite::registerDefaultSuiteFile("sample.cfg", [] { return QByteArray("[Sample]\nkey=1\n"); });

    ASSERT_TRUE(suite::ensureSuiteHome());
    EXPECT_TRUE(QFileInfo(suite::qvIniPath()).isFile());

    // the program's own settings file is found the way the program looks for it
    QString own;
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
    EXPECT_TRUE(qvproj_ExistProject(groups[0].name, "Первый", QvTypeWord));

    // a later start keeps what the user changed
    suite::IniDocument settings;
    settings.load(own);
    settings.setValue("Optionen", "NewWindow", "1");
    ASSERT_TRUE(settings.save(own));
    ASSERT_TRUE(suite::unregisterGroup(suite::defaultGroupName, error));
    ASSERT_TRUE(suite::createGroup(suite::suiteRoot() + "/Mine", "Мои", QString(), error)) << error.toStdString();
    ASSERT_TRUE(suite::ensureSuiteHome());
    ASSERT_TRUE(suite::makeSuiteHome(suite::suiteRoot(), &error));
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
    EXPECT_FALSE(suite::ensureSuiteHome());
    EXPECT_TRUE(QDir(configured.path()).isEmpty());
    QList<QvGroupEntry> groups;
    EXPECT_FALSE(qvproj_GetGroupList(groups));
    suite::setSuiteRootOverride(QString());
}

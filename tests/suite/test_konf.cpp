// What the suite's configuration dialog reads and stores.
#include "platform/RegistryStore.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/settings/IniFile.h"
#include "suite/runtime/KonfDialog.h"
#include "suite/runtime/Programs.h"
#include "suite/settings/SuiteHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Makes a suite home at the default root before each test. The profile path is searched for again
// on every call, so it shows where the settings file is at that moment, and it is empty when the
// search fails.
struct KonfTest : ::testing::Test {
    QString root = suite::defaultSuiteRoot();
    void SetUp() override { ASSERT_TRUE(suite::makeSuiteHome(root)); }
    QString profile() const
    {
        QString path;
        return qv_suche_datei("RadezozAzuvuzi", "start", "dossier.ini", path) == 0 ? path : QString();
    }
};

TEST_F(KonfTest, ShowsTheCurrentConfiguration)
{
    const suite::KonfValues values = suite::readKonfValues();
    EXPECT_EQ(values.root, root);
    EXPECT_FALSE(values.rootFixed);
    EXPECT_EQ(QDir::cleanPath(values.programFolder), QFileInfo(profile()).absolutePath());
    QString help;
    // The result is not checked: without such an entry help stays empty, and the dialog's value
    // must then be empty as well.
    ini_read_string(profile(), "Pfade", "Hilfe", help);
    EXPECT_EQ(values.helpFolder, help);
}

TEST_F(KonfTest, StoresTheHelpFolderAndMakesAMissingSettingsFile)
{
    suite::KonfValues values = suite::readKonfValues();
    values.helpFolder = "/opt/help";
    QString error;
    ASSERT_TRUE(suite::applyKonfValues(values, &error)) << error.toStdString();
    QString help;
    ASSERT_EQ(ini_read_string(profile(), "Pfade", "Hilfe", help), 0);
    EXPECT_EQ(help, "/opt/help");

    // The settings file gone: storing the dialog's values makes it again.
    const QString path = profile();
    ASSERT_TRUE(QFile::remove(path));
    // The values are the same as those already stored, so this also shows that applying them does
    // not skip the write when nothing in the dialog has changed.
    ASSERT_TRUE(suite::applyKonfValues(values, &error)) << error.toStdString();
    EXPECT_EQ(profile(), path);
}

TEST_F(KonfTest, MovesTheInstallationRootAndRefusesFoldersThatAreNotThere)
{
    QTemporaryDir other;
    ASSERT_TRUE(suite::makeSuiteHome(other.path()));
    suite::KonfValues values = suite::readKonfValues();
    values.root = other.path();
    values.programFolder.clear();   // kept as the new root's qv.ini names it
    QString error;
    ASSERT_TRUE(suite::applyKonfValues(values, &error)) << error.toStdString();
    QString stored;
    // The root is kept in the registry store under the current user, not in an INI file. It is
    // stored in its cleaned form, and suiteRoot() must follow at once within the same process.
    ASSERT_TRUE(platform::RegistryStore().readString(platform::RegistryHive::CurrentUser, "Software\\Vireon", "zu2022.ini",
                                                     stored));
    EXPECT_EQ(stored, QDir::cleanPath(other.path()));
    EXPECT_EQ(suite::suiteRoot(), QDir::cleanPath(other.path()));

    // The plus sign turns each lambda into a plain function pointer. Two lambdas have different
    // types and could not share one braced list.
    for (auto change : {+[](suite::KonfValues& v) { v.root = "/no/such/folder"; },
                        +[](suite::KonfValues& v) { v.programFolder = "/no/such/folder"; }}) {
        // Starts from valid values each time, so only the one folder changed can be the reason for
        // the refusal.
        suite::KonfValues bad = suite::readKonfValues();
        change(bad);
        EXPECT_FALSE(suite::applyKonfValues(bad, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(suite::suiteRoot(), QDir::cleanPath(other.path()));
}

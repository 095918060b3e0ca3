// Shared application settings, program keys and the common text table.
#include "suite/settings/AtIni.h"
#include "suite/settings/SuiteHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QSettings>
#include <QTemporaryDir>

namespace {
// Runs the settings functions against a suite home redirected to a temporary folder, so the INI
// files they read and write are private to a test. The chosen type is state shared by the whole
// process, which is why SetUp goes back to type 1 after a test that switched it. TearDown drops
// the override while the folder still exists, since the tmp member is destroyed later. The text
// table test needs no fixture.
class AtIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        suite::setSuiteRootOverride(tmp.path());
        atini_SetType(1);
    }
    void TearDown() override { suite::setSuiteRootOverride(QString()); }
    QTemporaryDir tmp;
};
} // namespace

TEST_F(AtIniTest, HandshakeKeysReadableByAnotherReader)
{
    EXPECT_EQ(atini_FilePath(), suite::suiteFilePath("atini.ini"));
    const QString values[][2] = {{"Gruppe", "Мосты"}, {"Bezeichnung", "Проект 7"}, {"Titel", "Мост; пролёт = 24 м"},
                                 {"Position", "A10"}};
    for (const auto& kv : values) EXPECT_EQ(atini_WriteString(kv[1], "Projekt", kv[0]), 0);

    // Writing returns 0 for success, but reading returns nonzero for "found". The lower-case names
    // show that the lookup ignores case.
    for (const auto& kv : values) {
        QString read;
        EXPECT_NE(atini_ReadString(read, "projekt", kv[0].toLower()), 0);
        EXPECT_EQ(read, kv[1]);
    }
    // A plain INI file: a program started afterwards reads it with any INI reader.
    QSettings other(atini_FilePath(), QSettings::IniFormat);
    EXPECT_EQ(other.value("Projekt/Bezeichnung").toString(), "Проект 7");
    EXPECT_EQ(other.value("Projekt/Position").toString(), "A10");

    // The old content proves that a failed read empties the output.
    QString read = "stale";
    EXPECT_EQ(atini_ReadString(read, "Style", "Footnote"), 0);
    EXPECT_TRUE(read.isEmpty());
}

TEST_F(AtIniTest, LongValuesCutTo254AndTypesKeptApart)
{
    ASSERT_EQ(atini_WriteString(QString(300, 'x'), "Style", "Footnote"), 0);
    QString read;
    ASSERT_NE(atini_ReadString(read, "Style", "Footnote"), 0);
    EXPECT_EQ(read, QString(254, 'x'));

    atini_SetType(2);
    EXPECT_EQ(atini_FilePath(), suite::suiteFilePath("atini2.ini"));
    // The key was stored under type 1, so type 2 must not find it.
    EXPECT_EQ(atini_ReadString(read, "Style", "Footnote"), 0);
    atini_SetType(0);   // not a type: the choice stays
    EXPECT_EQ(atini_FilePath(), suite::suiteFilePath("atini2.ini"));
    atini_SetType(1);
    EXPECT_NE(atini_ReadString(read, "Style", "Footnote"), 0);
}

TEST_F(AtIniTest, GetProgResolvesQvIniEntries)
{
    ASSERT_TRUE(testsupport::writeAll(tmp.path() + "/qv.ini",
                                      "[Programme]\nVtData=bin/vtdata\nAbs=/opt/vireon/calc\nBare=sh\nHere=local\n"
                                      "Empty=\n"));
    ASSERT_TRUE(testsupport::writeAll(tmp.path() + "/local", "#!/bin/sh\n"));
    struct Case {
        const char* key;
        int rc;
        QString path;
    };
    // A relative entry with a folder, or a bare name that exists in the suite home, becomes a full
    // path. An absolute path stays as it is.
    const Case cases[] = {
        {"vtdata", 0, tmp.path() + "/bin/vtdata"},
        {"Abs", 0, "/opt/vireon/calc"},
        {"Bare", 0, "sh"},   // left for the search on PATH
        {"Here", 0, tmp.path() + "/local"},
        {"Empty", 1, ""},
        {"Missing", 1, ""},
    };
    for (const Case& c : cases) {
        QString path = "stale";
        EXPECT_EQ(atini_GetProg(path, c.key) == 0, c.rc == 0) << c.key;
        EXPECT_EQ(path, c.path) << c.key;
    }
}

TEST(AtIniTexts, CommonTextTable)
{
    QString text;
    for (int n = 288; n <= 297; ++n) {
        EXPECT_EQ(abbox_get_string(n, text), 0) << n;
        EXPECT_FALSE(text.isEmpty()) << n;
    }
    // These two texts take three arguments: document, project and group, in this order.
    for (int n : {296, 297}) {
        abbox_get_string(n, text);
        EXPECT_EQ(text.arg("План позиций", "П1", "Мосты"), "План позиций: проект П1, группа Мосты");
    }
    // 287 and 298 lie just outside the range 288 to 297.
    for (int n : {0, 287, 298}) {
        EXPECT_NE(abbox_get_string(n, text), 0) << n;
        EXPECT_TRUE(text.isEmpty());
    }
}

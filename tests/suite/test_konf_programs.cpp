// The program sections of qv.ini as the configuration dialog edits them.
#include "suite/settings/IniFile.h"
#include "suite/runtime/KonfDialog.h"
#include "suite/settings/SuiteHome.h"
#include "support/SuiteFixture.h"

#include <gtest/gtest.h>

TEST(KonfPrograms, ChangesAddsAndRemovesEntriesAndLeavesTheGroupsAlone)
{
    testsupport::SuiteFixture suite;
    suite.addGroup("Bau");
    QList<suite::KonfProgramEntry> entries = suite::readKonfProgramEntries();
    ASSERT_FALSE(entries.isEmpty());
    // The Gruppen section maps group names to their folders. It is kept out of the editable
    // entries, as an edit there would detach groups.
    for (const auto& e : entries) EXPECT_NE(e.section.toLower(), "gruppen");
    const QString qvIni = suite::qvIniPath();
    QString groupFolder;
    ASSERT_EQ(ini_read_string(qvIni, "Gruppen", "Bau", groupFolder), 0);

    const suite::KonfProgramEntry removed = entries.takeLast();
    entries.first().value = "/opt/suite/bin";
    // The blanks around the path are deliberate input: the value comes back without them, which is
    // why the expected list is adjusted before the last comparison.
    entries.append({"Viewer", "exe", " /opt/viewer "});
    QString error;
    // The list is taken as the full new state, so an entry missing from it is deleted from the
    // file, not merely left unchanged.
    ASSERT_TRUE(suite::applyKonfProgramEntries(entries, &error)) << error.toStdString();

    QString value;
    EXPECT_EQ(ini_read_string(qvIni, entries.first().section, entries.first().key, value), 0);
    EXPECT_EQ(value, "/opt/suite/bin");
    EXPECT_EQ(ini_read_string(qvIni, "Viewer", "exe", value), 0);
    EXPECT_EQ(value, "/opt/viewer");
    EXPECT_NE(ini_read_string(qvIni, removed.section, removed.key, value), 0);
    ASSERT_EQ(ini_read_string(qvIni, "Gruppen", "Bau", value), 0);
    EXPECT_EQ(value, groupFolder);
    entries.last().value = "/opt/viewer";
    EXPECT_EQ(suite::readKonfProgramEntries(), entries);
}

TEST(KonfPrograms, RefusesWhatAnIniLineCannotHoldAndWritesNothingThen)
{
    testsupport::SuiteFixture suite;
    const QList<suite::KonfProgramEntry> before = suite::readKonfProgramEntries();
    // In turn: the reserved section, an empty key, a key with an equals sign that would be split
    // in the wrong place, an empty section, and a value whose line break would open a section of
    // its own.
    const QList<suite::KonfProgramEntry> bad[] = {
        {{"Gruppen", "X", "/x"}},
        {{"Viewer", "", "/x"}},
        {{"Viewer", "a=b", "/x"}},
        {{"", "exe", "/x"}},
        {{"Viewer", "exe", "/x\n[Gruppen]"}},
    };
    for (const auto& entries : bad) {
        QString error;
        // The valid entries come along with the bad one, so the refusal has to cover the whole
        // list and leave the stored entries as they were.
        EXPECT_FALSE(suite::applyKonfProgramEntries(before + entries, &error)) << entries.first().key.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(suite::readKonfProgramEntries(), before);
    }
}

// The outputs kept in a project's dossier: names made from hostile texts stay inside its folder,
// and registrations made at the same time are all kept.
#include "suite/report/ViewerStore.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

#include <thread>
#include <vector>

namespace {

// Registers outputs in a project's store, a folder with copied files and the index ausgabe.ini,
// and reads them back through vwrapi_GetList. One test uses position texts that would be harmful
// as file names and then an index written by hand; the other lets three threads register at once
// and checks number and order.
TEST(ViewerStore, NamesFromTextsStayInTheStoreAndAreUnique)
{
    testsupport::SuiteFixture suite;
    suite.addGroup("G");
    suite.addProject("G", "P", QvTypeCalc);
    const QString source = suite.writeFile("result.pdf", "%PDF");
    const QString store = suite::report::viewerStoreFolder("G", "P");
    ASSERT_EQ(store, suite.path("G/P/.ausgabe"));
    // The texts cover climbing paths, the name of the index itself, a line break, nothing at all,
    // and characters that Windows forbids in file names.
    const char* hostile[] = {"../x", "/", "..", ".", "a/../../b", "ausgabe.ini", "line\nbreak", "", "con:*?\"<>|"};
    QString error;
    for (const char* text : hostile) {
        suite::report::ViewerEntry e;
        e.section = "S";
        // Only the position differs between the entries, so nothing else in them helps to keep the
        // file names apart.
        e.position = QString::fromUtf8(text);
        e.output = "out";
        ASSERT_TRUE(suite::report::vwrapi_AddOutput("G", "P", e, source, error)) << text << error.toStdString();
    }
    QList<suite::report::ViewerEntry> entries;
    ASSERT_TRUE(suite::report::vwrapi_GetList("G", "P", QString(), 0, 0, entries));
    ASSERT_EQ(entries.size(), qsizetype(std::size(hostile)));
    QStringList files;
    for (const auto& e : entries) {
        // A separator left in a name would put the file into another folder, and this comparison
        // would fail.
        EXPECT_EQ(QFileInfo(e.path).absolutePath(), store) << e.file.toStdString();
        EXPECT_TRUE(QFileInfo(e.path).isFile()) << e.file.toStdString();
        // A raw line break would start a new line in the index, so the position has to come back
        // without it.
        EXPECT_FALSE(e.position.contains('\n'));
        files.append(e.file);
    }
    // Texts such as "/", ".." and "" leave little to build a name from, yet each of the nine
    // entries needs a file of its own.
    files.removeDuplicates();
    EXPECT_EQ(files.size(), entries.size());
    // Nothing was written outside the project.
    EXPECT_FALSE(QFileInfo::exists(suite.path("G/x")));
    EXPECT_FALSE(QFileInfo::exists(suite.path("b")));
    // An index entry that names something outside is not an output.
    testsupport::writeAll(store + "/ausgabe.ini", "[Eintrag1]\nDatei=../../qv.ini\n[Eintrag2]\nDatei=..\n");
    // The index was replaced as a whole, so the nine entries are gone from it and the two new ones
    // are dropped. The list passed in still held the old entries, so the call has to clear it.
    suite::report::vwrapi_GetList("G", "P", QString(), 0, 0, entries);
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_FALSE(suite::report::vwrapi_RemoveOutput("G", "P", "../../qv.ini", error));
    EXPECT_TRUE(QFileInfo::exists(suite.path("qv.ini")));
}

TEST(ViewerStore, RegistrationsAtTheSameTimeAreAllKeptAndSortedByImportance)
{
    testsupport::SuiteFixture suite;
    suite.addGroup("G");
    suite.addProject("G", "P", QvTypeCalc);
    const QString source = suite.writeFile("r.txt", "r");
    // Each writer opens the lock file of its own, as another process does.
    constexpr int kEach = 15;
    std::vector<std::thread> writers;
    // The number w is copied into each thread because the loop goes on changing it; what is taken
    // by reference lives until the threads are joined.
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                suite::report::ViewerEntry e;
                e.section = "S";
                e.position = QStringLiteral("W%1-%2").arg(w).arg(i);
                e.output = "o";
                e.importance = w;
                QString error;
                suite::report::vwrapi_AddOutput("G", "P", e, source, error);
            }
        });
    // Reading before all writers are done would count too few, and destroying a thread that was
    // not joined ends the program.
    for (std::thread& t : writers) t.join();
    QList<suite::report::ViewerEntry> entries;
    suite::report::vwrapi_GetList("G", "P", QString(), 0, 0, entries);
    // Three writers with 15 entries each make 45; if one overwrote the index of another, fewer
    // would be left.
    ASSERT_EQ(entries.size(), 3 * kEach);
    // Equal neighbours are allowed, since the 15 entries of one writer share their importance;
    // those with 2 come first.
    for (qsizetype i = 1; i < entries.size(); ++i) EXPECT_GE(entries[i - 1].importance, entries[i].importance);
    // The third argument selects by section, and every entry was registered under "S".
    suite::report::vwrapi_GetList("G", "P", "other", 0, 0, entries);
    EXPECT_TRUE(entries.isEmpty());
}

} // namespace

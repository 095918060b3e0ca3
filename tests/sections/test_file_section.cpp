// The file section: its stored order (sorting, rows reordered by dragging), its rename and the copy
// of one position file under the name that the naming service gives it.
#include "SectionFixture.h"
#include "support/TestSupport.h"

#include "platform/MessageService.h"
#include "sections/Flprjdc.h"
#include "base/Diagnostics.h"

#include <QFile>

using namespace fixture;

namespace {

// Exercises a file-backed position document through a subclass that takes sort pages, file times
// and locks from tables keyed by position name, so sorting and renaming need no real position
// files. A test appends names, runs one operation, then reads back the linked list, the modified
// state and the out parameters. The document reports a new order through OnPositionsChanged, where
// the subclass counts it after the base has done its part. The copy test works on real files in a
// temporary folder.
class TestFileDoc : public PositionDoc<CFileProjDoc> {
public:
    TestFileDoc() : PositionDoc("projekt.ini") {}
    QStringList locked;
    QHash<QString, QString> pages;
    QHash<QString, qint64> times;
    int orderChanges = 0;

    bool IsPositionFree(CProjPos* position) override { return !locked.contains(position->m_szName); }
    QString GetSortPageText(const CProjPos* position) const override { return pages.value(position->m_szName); }
    qint64 GetSortFileTime(const CProjPos* position) const override { return times.value(position->m_szName); }
    void OnPositionsChanged(bool modified, bool orderChanged) override
    {
        CFileProjDoc::OnPositionsChanged(modified, orderChanged);
        // Only calls that report a new order count, so a test can require exactly one report for a
        // whole sort instead of one for each record relinked.
        if (orderChanged) ++orderChanges;
    }
    void add(const QStringList& names)
    {
        for (const QString& name : names) AppendNamed(name);
    }
};

TEST(FileSection, ConstructedWithoutAListFileItSaysSo)
{
    // Records left by earlier tests would spoil the count of exactly one below.
    suite::diagnostics::clearRecorded();
    CFileProjDoc doc;
    const auto recorded = suite::diagnostics::recorded();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].text, "CFileProjDoc must be constructed with proj filename");
    EXPECT_EQ(TestFileDoc().m_szListFile, "projekt.ini");
}

TEST(FileSection, SortingRelinksTheStoredOrderByEachKey)
{
    struct Case {
        int key;
        bool descending;
        QStringList order;
    };
    // Designations compare their digits as numbers, so A2 comes before A10; names compare as text,
    // so A10 comes before A2. Both ignore case, or a1 would follow B1. Pages are numbers too: as
    // text, 10 and 11 would come before 2.
    const QList<Case> cases = {
        {CFileProjDoc::SortByDesignation, false, {"a1", "A2", "A10", "B1"}},
        {CFileProjDoc::SortByDesignation, true, {"B1", "A10", "A2", "a1"}},
        {CFileProjDoc::SortByName, false, {"a1", "A10", "A2", "B1"}},
        {CFileProjDoc::SortByPage, false, {"A2", "B1", "A10", "a1"}},
        {CFileProjDoc::SortByDate, true, {"A10", "B1", "a1", "A2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TestFileDoc doc;
        // This starting order differs from every expected one, so a sort that does nothing fails
        // in each case.
        doc.add({"B1", "A10", "a1", "A2"});
        doc.pages = {{"A2", "1"}, {"B1", "2"}, {"A10", "10"}, {"a1", "11"}};
        doc.times = {{"A2", 100}, {"a1", 200}, {"B1", 300}, {"A10", 400}};
        doc.SortPositions(c.key, c.descending);
        EXPECT_EQ(doc.names(), c.order);
        EXPECT_EQ(doc.m_pLastPos->m_szName, c.order.last());
        // Walking back one record and forward again must end at the tail, which shows that sorting
        // relinked both directions there.
        EXPECT_EQ(doc.m_pLastPos->m_pPrev->m_pNext, doc.m_pLastPos);
        EXPECT_EQ(doc.orderChanges, 1);
        EXPECT_TRUE(doc.IsModified());
    }
}

TEST(FileSection, RowOrderBecomesTheListAndLosesNoRecord)
{
    TestFileDoc doc;
    doc.add({"A", "B", "C", "D"});
    CProjPos* a = doc.FindPosition("A");
    CProjPos* c = doc.FindPosition("C");
    CProjPos* d = doc.FindPosition("D");
    // A row whose record went (null) and a record that no row shows.
    doc.ApplyRowOrder({d, nullptr, a, c});
    // The null is skipped, the shown rows give D, A, C, and B, which no row named, is kept behind
    // them.
    EXPECT_EQ(doc.names(), (QStringList{"D", "A", "C", "B"}));
    EXPECT_EQ(doc.orderChanges, 1);
}

TEST(FileSection, RenameRefusesALockedPositionOrATakenName)
{
    struct Case {
        const char* newName;
        bool locked;
        int messageId;
    };
    // Names are compared exactly: "B" is taken and gives message 11, while "b" is free. A locked
    // position gives 10 even though "C" is free.
    const QList<Case> cases = {{"C", false, 0}, {"B", false, 11}, {"b", false, 0}, {"C", true, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newName);
        // Done anew for each case, because the last one expects only message 10 although the
        // second has already shown 11.
        auto& messages = platform::installScriptedMessages();
        TestFileDoc doc;
        doc.add({"A", "B"});
        if (c.locked) doc.locked = {"A"};
        CProjPos* a = doc.FindPosition("A");
        QString outName;
        CProjPos* outRecord = nullptr;
        const bool ok = doc.RenamePosition(0, "A", a, c.newName, outName, outRecord);
        // The record comes back even when the rename is refused; only outName tells the two
        // outcomes apart, being the old name then.
        EXPECT_EQ(outRecord, a);
        if (c.messageId) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(outName, "A");
            EXPECT_EQ(messages.shownIds(), QList<int>{c.messageId});
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(outName, c.newName);
            EXPECT_EQ(a->m_szName, c.newName);
            EXPECT_TRUE(doc.IsModified());
        }
    }
}

TEST(FileSection, CopyPosFileTakesTheNameThatTheNamingServiceGives)
{
    QTemporaryDir dir;
    const QString from = dir.path() + "/from";
    const QString to = dir.path() + "/to";
    testsupport::writeAll(from + "/P1.vt8", "data");
    testsupport::writeAll(to + "/P1.vt8", "taken");
    TestFileDoc doc;
    doc.m_szSectionDir = to;

    QString fileName = "P1.vt8";
    // fileName goes in as the source name and comes back as the name used in the section folder,
    // where P1.vt8 already exists and must keep its content.
    ASSERT_EQ(doc.CopyPosFile(from, "P1", fileName), 1);
    EXPECT_NE(fileName, "P1.vt8");
    EXPECT_EQ(testsupport::readAll(to + '/' + fileName), "data");
    EXPECT_EQ(testsupport::readAll(to + "/P1.vt8"), "taken");

    suite::diagnostics::clearRecorded();
    QString missing = "none.vt8";
    EXPECT_EQ(doc.CopyPosFile(from, "P2", missing), 0);
    // Seen from the target folder this path leads to a file that exists, so the result 0 is due to
    // the name leaving the folder, not to a missing file.
    QString outside = "../from/P1.vt8";
    EXPECT_EQ(doc.CopyPosFile(to, "P3", outside), 0);
    QString bad = "P1.vt8";
    EXPECT_EQ(doc.CopyPosFile(from, "no name!", bad), 0);
    QStringList texts;
    for (const auto& r : suite::diagnostics::recorded()) texts.append(r.text);
    // Each of the first two failures leaves a pair of texts. The bad position name leaves one,
    // since it stops the call before a copy is tried.
    EXPECT_EQ(texts, (QStringList{"Failed copy from: ", "Failed copy to: ", "Failed copy from: ", "Failed copy to: ",
                                  "Bad adnam_get_phys_name call"}));
}

} // namespace

// Sorting of position lists: comparison kinds, the designation and the date orders, the sort
// codes of header clicks and of the name sort command, and rows sorted with cached keys coming
// out exactly as rows compared one pair at a time.
#include "sections/DrawElemDesc.h"
#include "sections/LineCells.h"
#include "sections/PositionSort.h"
#include "base/Diagnostics.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

using namespace sections;

namespace {

// The expected value is compared exactly, so the comparison functions under test must return -1, 0
// or 1 and not just a number of the right sign.
struct Case {
    const char* a;
    const char* b;
    int expected;   // sign
};

// Every pair is checked in both directions, so a single table row also proves that swapping the
// arguments negates the result, and that equal strings are equal both ways.
void expectOrder(int (*compare)(const QString&, const QString&), const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(compare(a, b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_EQ(compare(b, a), -c.expected) << '"' << c.b << "\" vs \"" << c.a << '"';
    }
}

// Rows of a line: a name, a text column of each kind and a picture column.
struct Row {
    QString name;
    QString designation;
    QString date;
    QString text;
    int picture = 0;
};

// Serves rows from memory and counts how often a line is prepared. The counter is mutable because
// PrepareLine is const; the tests use it to tell how much work a comparison or a sort causes.
class RowsSource : public CLineSource {
public:
    explicit RowsSource(std::vector<Row> rows) : m_rows(std::move(rows)) {}
    int RowCount() const override { return int(m_rows.size()); }
    // Reading a name does not touch the counter, which makes it visible that sorting by name needs
    // no prepared lines.
    QString RowName(int row) const override { return m_rows[size_t(row)].name; }
    // The cell indexes match the entries of kColumns. Cells 3 and 4 receive the same text, so byte
    // order and caseless order are tried on equal data.
    void PrepareLine(int row, CLineCells& cells) const override
    {
        ++prepared;
        const Row& r = m_rows[size_t(row)];
        cells.SetText(0, r.name);
        cells.SetText(1, r.designation);
        cells.SetText(2, r.date);
        cells.SetText(3, r.text);
        cells.SetText(4, r.text);
        cells.SetImage(5, r.picture);
    }
    mutable int prepared = 0;

private:
    std::vector<Row> m_rows;
};

// A sort code addresses column |code| - 2, and a negative sign means descending: code 4 is column
// 2 ascending, and -7 is the picture column 5 descending. Codes -1, 0 and 1 stand for the name,
// which is compared with the kind of the first column.
const std::vector<CSortColumn> kColumns = {
    {false, CompareKindDesignation}, {false, CompareKindDesignation}, {false, CompareKindDateTime},
    {false, CompareKindBytes},       {false, CompareKindNoCase},      {true, CompareKindBytes},
};

class SortingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Some tests provoke diagnostics on purpose, so the echo is off while they run. It is a
        // process-wide setting, which is why TearDown turns it on again. Clearing the records lets
        // each test count from zero.
        suite::diagnostics::setEchoToStderr(false);
        suite::diagnostics::clearRecorded();
    }
    void TearDown() override { suite::diagnostics::setEchoToStderr(true); }
};

} // namespace

TEST_F(SortingTest, DesignationOrder)
{
    // "A2" and "A10" share the prefix A, so 2 is compared with 10. "AB1" and "A10" have different
    // prefixes, so the tokens are compared as text and B comes after 1. The long digit runs go
    // beyond what 64 bits hold, so a conversion to a built-in integer would not order them
    // reliably.
    expectOrder(CompareDesignations, {
                                         {"A2", "A10", -1},     // digit runs as numbers
                                         {"a10", "A10", 0},     // without case
                                         {"B1", "A10", 1},      // other letters: the whole token
                                         {"A", "A1", -1},       // a token without digits: text order
                                         {"", "A", -1},         // an empty string comes first
                                         {"", "", 0},
                                         {"A01", "A1", 0},      // leading zeros do not count
                                         {"A2.1", "A2.10", -1}, // token by token
                                         {"A10.1", "A2.9", 1},
                                         {"A2", "A2.1", -1},    // the used-up string comes first
                                         {"A2-3", "A2.3", 0},   // the separator is not compared
                                         {"AB1", "A10", 1},     // prefixes differ: whole tokens
                                         {"X99999999999999999999", "X100000000000000000000", -1},
                                         {"X9999999999999999999", "X10000000000000000000", -1},
                                         {"ABCDEFGHIJK2", "ABCDEFGHIJK10", -1},   // long tokens
                                         {"abcdefghij", "ABCDEFGHIJ", 0},
                                         {"ABCDEFGHI1", "ABCDEFGHI", 1},
                                         {"ABCDEFGHI1", "ABCDEFGHIJ1", -1},
                                         {"A2.ABCDEFGHIJ5", "a2.abcdefghij40", -1},
                                         {"Поз2", "Поз10", -1},
                                         {"пОЗ1", "Поз1", 0},
                                     });
}

TEST_F(SortingTest, DateAndTimeOrder)
{
    // Two-digit years from 80 to 99 belong to the 1900s and those from 00 to 79 to the 2000s, so
    // 79 sorts after 80. Year, month and day are compared before the time.
    expectOrder(CompareDateTimes, {
                                      {"01.01.99 10:00:00", "01.01.00 09:00:00", -1},   // 99 is 1999
                                      {"31.12.79 00:00:00", "01.01.80 00:00:00", 1},    // 79 is 2079
                                      {"02.01.05", "01.02.05", -1},                     // month before day
                                      {"01.01.05 10:00:00", "01.01.05 09:59:59", 1},
                                      {"01.01.05 10:00:01", "01.01.05 10:00:00", 1},
                                      {"01.01.05", "01.01.05 00:00:00", 0},             // missing fields are 0
                                      {"", "00.00.00", 0},
                                      {"17.03.2024 08:15", "16.03.2024 23:00", 1},      // four-digit years
                                      {"1.1.5", "01.01.05", 0},
                                  });
}

TEST_F(SortingTest, ComparisonKinds)
{
    struct KindCase {
        int kind;
        const char* a;
        const char* b;
        int expected;
    };
    // In UTF-8, "Я" ends in byte AF and "а" in B0 after the same first byte, hence -1 in byte
    // order, just as "a" (61) comes after "B" (42).
    const KindCase cases[] = {
        {CompareKindBytes, "a", "B", 1},        // byte order: capitals first
        {CompareKindBytes, "B", "B", 0},
        {CompareKindBytes, "Я", "а", -1},
        {CompareKindNoCase, "a", "B", -1},
        {CompareKindNoCase, "ЁЖ", "ёж", 0},
        {CompareKindNoCase, "abc", "ABD", -1},
        {CompareKindDesignation, "A2", "A10", -1},
        {CompareKindDateTime, "01.01.99", "01.01.00", -1},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(CompareByKind(c.kind, QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
            << c.kind << ' ' << c.a << ' ' << c.b;
    EXPECT_TRUE(suite::diagnostics::recorded().isEmpty());

    // An unknown kind counts as equal and leaves one diagnostic that carries the kind's value.
    EXPECT_EQ(CompareByKind(7, "a", "b"), 0);
    const auto records = suite::diagnostics::recorded();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].kind, DiagnosticRecord::SwitchError);
    EXPECT_EQ(records[0].value, 7);
}

TEST_F(SortingTest, HeaderClicksAndNameSortCommand)
{
    // Clicks on columns 2, 2, 2, 4, 4 of a list that was not sorted.
    int code = 0;
    // A click on a new column gives column + 2, that is ascending; a click on the column already
    // sorted flips the sign. Column 4 therefore starts at 6 although column 2 was last sorted by
    // 4.
    const std::pair<int, int> clicks[] = {{2, 4}, {2, -4}, {2, 4}, {4, 6}, {4, -6}};
    for (const auto& [column, expected] : clicks) {
        code = HeaderClickSortCode(code, column);
        EXPECT_EQ(code, expected) << "column " << column;
    }

    // A column code takes precedence over the style, which decides only when the code is 0.
    EXPECT_EQ(EffectiveSortCode(-4, SortStyleAscending), -4);   // a column sort runs
    EXPECT_EQ(EffectiveSortCode(0, SortStyleAscending), 1);
    EXPECT_EQ(EffectiveSortCode(0, SortStyleDescending), -1);
    EXPECT_EQ(EffectiveSortCode(0, SortStyleNone), 0);

    // The name sort command from no style: descending, ascending, descending...; the menu text
    // reads "ascending" unless the list has the ascending style.
    int style = SortStyleNone;
    const std::tuple<int, int, int> presses[] = {
        {29, SortStyleDescending, 29}, {29, SortStyleAscending, 28}, {28, SortStyleDescending, 29}};
    for (const auto& [textBefore, styleAfter, textAfter] : presses) {
        EXPECT_EQ(NameSortMenuTextId(EffectiveSortCode(0, style)), textBefore);
        // The style carries over from one press to the next, so the entries of the table depend on
        // their order.
        style = NameSortToggleStyle(0, style);
        EXPECT_EQ(style, styleAfter);
        EXPECT_EQ(NameSortMenuTextId(EffectiveSortCode(0, style)), textAfter);
    }
}

TEST_F(SortingTest, CompareItemsByColumnAndByName)
{
    RowsSource source({{"A10", "B1", "01.01.99", "x", 3}, {"A2", "A10", "01.01.00", "y", 1}});
    EXPECT_EQ(CompareItems(3, kColumns, source, 0, 1), 1);     // column 1: B1 after A10
    EXPECT_EQ(CompareItems(-3, kColumns, source, 0, 1), -1);   // descending
    EXPECT_EQ(CompareItems(4, kColumns, source, 0, 1), -1);    // column 2: 1999 before 2000
    // The picture numbers are subtracted, 3 - 1 = 2, so callers may rely only on the sign of a
    // result and not on its size.
    EXPECT_EQ(CompareItems(7, kColumns, source, 0, 1), 2);     // pictures by difference
    EXPECT_EQ(CompareItems(-7, kColumns, source, 0, 1), -2);
    // Five column comparisons at two lines each make 10.
    EXPECT_EQ(source.prepared, 10);                             // both lines every time

    // Names with the first column's kind (designations), whatever the sign.
    for (const int code : {-1, 0, 1}) EXPECT_EQ(CompareItems(code, kColumns, source, 0, 1), 1) << code;
    // The counter has not moved: name comparisons went through RowName alone.
    EXPECT_EQ(source.prepared, 10);
    const std::vector<CSortColumn> bytes = {{false, CompareKindBytes}};
    EXPECT_EQ(CompareItems(0, bytes, source, 0, 1), -1);   // "A10" < "A2" byte-wise

    EXPECT_TRUE(suite::diagnostics::recorded().isEmpty());
    // Code 8 would be column 6, one past the last of the six. The rows count as equal and a
    // message is recorded.
    EXPECT_EQ(CompareItems(8, kColumns, source, 0, 1), 0);
    const auto records = suite::diagnostics::recorded();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].text, "Wrong column to sort");
}

TEST_F(SortingTest, CachedKeysGiveTheOrderOfPairwiseComparison)
{
    // The fixed seed yields the same rows on every run, so a failure can be repeated.
    QRandomGenerator random(8);
    // With 400 rows and 19 designations there are many ties, some between different texts such as
    // "a10" and "A10" or "B1" and "b01". They reveal whether both ways of sorting treat equal rows
    // alike.
    const QStringList designations = {"A1", "A2", "a10", "A10", "B1", "b01", "A", "", "A2.1", "A2.10", "C-3", "Поз1",
                                      "поз12", "X9.", "AB1", "A1B", "ABCDEFGHIJ1", "abcdefghij10", "X99999999999999999999"};
    std::vector<Row> rows;
    for (int i = 0; i < 400; ++i) {
        Row r;
        r.name = designations[random.bounded(designations.size())];
        r.designation = designations[random.bounded(designations.size())];
        // The upper bounds are exclusive, so days and months run from 1 to 3 and seconds from 0 to
        // 2, which makes close dates likely. Years cover 0 to 99 and thus both centuries.
        r.date = QString::asprintf("%02d.%02d.%02d %02d:%02d:%02d", random.bounded(1, 4), random.bounded(1, 4),
                                   random.bounded(0, 100), random.bounded(24), random.bounded(60), random.bounded(3));
        r.text = QStringList{"a", "B", "b", "Ё", "ё", "ab", "AB", ""}[random.bounded(8)];
        r.picture = random.bounded(6);
        rows.push_back(r);
    }
    RowsSource source(rows);
    for (int code : {-1, 0, 1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7}) {
        // The row lists are compared whole, so rows with equal keys must also come out in the same
        // sequence from both sorts.
        const QList<int> cached = SortRows(code, kColumns, source, true);
        const QList<int> pairwise = SortRows(code, kColumns, source, false);
        EXPECT_EQ(cached, pairwise) << "code " << code;
        // Agreement alone would not show a mistake common to both sorts, so each neighbouring pair
        // is also checked against CompareItems. For code -1 that means ascending names, since
        // CompareItems ignores the sign for names.
        for (int i = 1; i < cached.size(); ++i)
            ASSERT_LE(CompareItems(code, kColumns, source, cached[i - 1], cached[i]), 0) << "code " << code;
    }
    // The cached sort prepares each row once.
    source.prepared = 0;
    SortRows(4, kColumns, source, true);
    // Comparing pairwise would prepare two lines for every comparison instead of one per row.
    EXPECT_EQ(source.prepared, int(rows.size()));
}

TEST_F(SortingTest, EqualRowsKeepTheirOrderAndAWrongSortLeavesItAsItIs)
{
    RowsSource source({{"B", "A1", "", "", 1}, {"A", "a1", "", "", 0}, {"C", "A01", "", "", 1}});
    // All three designations are equal here, so the rows stay put; the differing names do not
    // break the tie.
    EXPECT_EQ(SortRows(3, kColumns, source), (QList<int>{0, 1, 2}));
    EXPECT_EQ(SortRows(7, kColumns, source), (QList<int>{1, 0, 2}));
    // Descending is not the ascending list turned round: that would give 2, 0, 1. Rows 0 and 2
    // share picture 1 and keep their original order.
    EXPECT_EQ(SortRows(-7, kColumns, source), (QList<int>{0, 2, 1}));

    EXPECT_EQ(SortRows(9, kColumns, source), (QList<int>{0, 1, 2}));
    const std::vector<CSortColumn> unknownKind = {{false, 9}};
    // Code 1 sorts by name using the first column's kind, which is how the unknown kind 9 is
    // reached.
    EXPECT_EQ(SortRows(1, unknownKind, source), (QList<int>{0, 1, 2}));
    const auto records = suite::diagnostics::recorded();
    ASSERT_EQ(records.size(), 2);   // one each, not one per comparison
    EXPECT_EQ(records[0].text, "Wrong column to sort");
    EXPECT_EQ(records[1].kind, DiagnosticRecord::SwitchError);
}

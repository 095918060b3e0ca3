// Position names and titles, file names of new positions, and the list file's text form.
#include "suite/positions/Calculation.h"
#include "suite/positions/Naming.h"
#include "suite/positions/PositionList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

using suite::PositionList;
using suite::PositionRecord;

// Exercises the rules for position names, titles and file names, then the text form and in-memory
// order of PositionList. The naming functions answer through a return code and through a QString
// that they rewrite for the caller, so the tests look at both. Where cases sit in a table, the
// input or a label is streamed into the failure text to show which row broke. Only the test for
// free file names touches the disk, in a temporary folder; the list tests work on byte strings and
// on lists built in memory.
TEST(PositionNames, CheckEx)
{
    struct Case {
        QString name;
        int answer;
        QString after;   // the text left in the buffer
    } cases[] = {
        {"A1", 0, "A1"},
        {"Ab12345Z", 0, "Ab12345Z"},
        {"П1", 0, "П1"},              // Cyrillic letters are letters
        {"A123456789", -1, "A1234567"},
        {"../etc/xyz", -1, "../etc/x"},  // cut first; the cut text is refused on the next check
        {"", -2, ""},
        {"A 1", -3, "A 1"},
        {"A/1", -3, "A/1"},
        {"..", -3, ".."},
        {"A-1", -3, "A-1"},
    };
    for (Case& c : cases) {
        // The check may shorten its argument in place, as when "A123456789" becomes "A1234567"
        // with -1, so it gets a copy and c.name stays whole for the messages and the next check.
        QString buffer = c.name;
        EXPECT_EQ(adnam_check_pos_name_ex(buffer), c.answer) << c.name.toStdString();
        EXPECT_EQ(buffer, c.after) << c.name.toStdString();
        // Has to take c.name and not the buffer: a name cut to eight characters would pass here
        // although the row expects a refusal.
        EXPECT_EQ(adnam_check_pos_name(c.name) != 0, c.answer == 0) << c.name.toStdString();
    }
    QString cut = "../etc/xyz";
    adnam_check_pos_name_ex(cut);
    EXPECT_EQ(adnam_check_pos_name_ex(cut), -3);
}

TEST(PositionNames, Title)
{
    struct Case {
        QString title;
        bool accepted;
        // Counted in QChar units, not bytes, so the Cyrillic title gives 16. Only excess length
        // shortens the text (51 becomes 50); a title refused for a line break or tab keeps its
        // length.
        int lengthAfter;
    } cases[] = {
        {"", true, 0},
        {"Плита перекрытия", true, 16},
        {QString(50, 'x'), true, 50},
        {QString(51, 'x'), false, 50},
        {"line\nbreak", false, 10},
        {"tab\there", false, 8},
    };
    for (Case& c : cases) {
        QString buffer = c.title;
        EXPECT_EQ(adnam_check_pos_titel(buffer) != 0, c.accepted) << c.title.toStdString();
        EXPECT_EQ(buffer.size(), c.lengthAfter) << c.title.toStdString();
    }
}

TEST(PositionNames, PhysicalNameIsFreeInEveryCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString name;
    ASSERT_TRUE(adnam_get_phys_name(dir.path(), "A1", 1, name));
    EXPECT_EQ(name, "A1.vt8");

    // Taken in another letter case, or only its companion is there: the next name.
    ASSERT_TRUE(testsupport::writeAll(dir.filePath("a1.vt8"), "x"));
    // A plain existence test for A1.vt8 would miss a1.vt8 on a file system that tells case apart,
    // so this holds only if names are compared without case.
    ASSERT_TRUE(adnam_get_phys_name(dir.path(), "A1", 1, name));
    EXPECT_EQ(name, "A1_1.vt8");
    ASSERT_TRUE(testsupport::writeAll(dir.filePath("A1_1.vb1"), "x"));
    ASSERT_TRUE(adnam_get_phys_name(dir.path(), "A1", 1, name));
    EXPECT_EQ(name, "A1_2.vt8");

    EXPECT_FALSE(adnam_get_phys_name(dir.path(), "../A1", 1, name));
    // name still held "A1_2.vt8" from the call before, so this shows that a refusal clears the
    // result.
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(adnam_get_phys_name(dir.filePath("missing"), "A1", 1, name));
}

TEST(PositionNames, CompanionFiles)
{
    QString companion;
    ASSERT_TRUE(abenv_GetVEBFileName("/s/Statik/A1.vt8", 0, companion));
    EXPECT_EQ(companion, "/s/Statik/A1.vb0");
    // The extension is recognised in capitals too, and the second argument becomes the digit after
    // "vb"; 2 is refused below.
    ASSERT_TRUE(abenv_GetVEBFileName("B2.VT8", 1, companion));
    EXPECT_EQ(companion, "B2.vb1");
    EXPECT_FALSE(abenv_GetVEBFileName("A1.vt8", 2, companion));
    EXPECT_FALSE(abenv_GetVEBFileName("", 0, companion));
}

TEST(PositionListFile, RoundTripKeepsEveryField)
{
    // Tabs separate the fields and line breaks the records, so this title survives only if
    // serialize escapes tab, newline and backslash. The second record checks that empty fields
    // keep their place and don't shift the later ones.
    const QList<PositionRecord> records{
        {"A1", "A1.vt8", "v8", 3, 5, "ivanova", "ivanova@host:12", "12", "Плита\tс \\ табом\nи строкой"},
        {"A10", "A10.vt8", "", 0, 0, "", "", "", ""},
    };
    const PositionList list = PositionList::parse(PositionList::serialize(records));
    ASSERT_EQ(list.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const PositionRecord& r = list.records()[i];
        const PositionRecord& e = records[i];
        EXPECT_EQ(r.name, e.name);
        EXPECT_EQ(r.fileName, e.fileName);
        EXPECT_EQ(r.program, e.program);
        EXPECT_EQ(r.state, e.state);
        EXPECT_EQ(r.access, e.access);
        EXPECT_EQ(r.user, e.user);
        EXPECT_EQ(r.holder, e.holder);
        EXPECT_EQ(r.page, e.page);
        EXPECT_EQ(r.title, e.title);
    }
}

TEST(PositionListFile, DamagedLinesAreReportedAndTheRestStays)
{
    struct Case {
        const char* what;
        QByteArray content;
        QStringList names;
        // Counts messages, not lost records: the cut A2 line costs one message and still stays in
        // the list, while a repeated A1 costs one and is dropped.
        int problems;
    } cases[] = {
        {"truncated last line", "[Positionen]\n1=A1\tA1.vt8\tv8\t1\t0\t\t\t3\tT1\n2=A2\tA2.v", {"A1", "A2"}, 1},
        {"garbage between", "[Positionen]\n1=A1\tA1.vt8\tv8\t1\t0\t\t\t3\tT1\n\x01\x02 junk\n=\t\t\n2=B1\tB1.vt8\t\t0\t0\t\t\t\t",
         {"A1", "B1"}, 2},
        {"file name with a path", "[Positionen]\n1=A1\t../../etc/passwd\t\t0\t0\t\t\t\t\n", {"A1"}, 1},
        {"listed twice", "[Positionen]\n1=A1\ta.vt8\t\t0\t0\t\t\t\t\n2=A1\tb.vt8\t\t0\t0\t\t\t\t\n", {"A1"}, 1},
        {"cut after the header", "[Projekt]\nAnzahl=3\n", {}, 1},
        {"binary", QByteArray(300, '\xff') + "\n\0\0\n", {}, 0},
    };
    for (const Case& c : cases) {
        QStringList problems;
        const PositionList list = PositionList::parse(c.content, &problems);
        QStringList names;
        for (const PositionRecord& r : list.records()) names.append(r.name);
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(problems.size(), c.problems) << c.what << ": " << problems.join("; ").toStdString();
        // Matters for the row with "../../etc/passwd": A1 stays listed, but the path must not
        // survive in its file name.
        if (const PositionRecord* a1 = list.find("A1")) {
            EXPECT_FALSE(a1->fileName.contains('/')) << c.what;
        }
    }
}

TEST(PositionListFile, Reorder)
{
    PositionList list;
    for (const char* n : {"A1", "A2", "A10", "B1"}) list.append({n, {}, {}, 0, 0, {}, {}, {}, {}});
    // Named positions come first in the given order, the unknown "ghost" is skipped and the second
    // B1 ignored; A2 and A10, not named, follow in their old order.
    list.reorder({"B1", "ghost", "A1", "B1"});
    QStringList names;
    for (const PositionRecord& r : list.records()) names.append(r.name);
    EXPECT_EQ(names, (QStringList{"B1", "A1", "A2", "A10"}));
    EXPECT_EQ(list.indexOf("A2"), 2);
    // A name already taken is refused and A1 stays as it was, so the next rename still finds it
    // and C7 keeps index 1.
    EXPECT_FALSE(list.rename("A1", "B1"));
    EXPECT_TRUE(list.rename("A1", "C7"));
    EXPECT_EQ(list.indexOf("C7"), 1);
    EXPECT_EQ(list.indexOf("A1"), -1);
}

// Looking one position up in a list file that another program changed: the search through the
// file must give what a whole parse gives, or leave the answer to the whole parse.
#include "suite/positions/PositionIndex.h"
#include "suite/positions/PositionList.h"
#include "suite/positions/PositionStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <future>
#include <unistd.h>
#include <sys/stat.h>

namespace {
const QByteArray kHead = "[Projekt]\nFormat=1\nAnzahl=3\n[Positionen]\n";

bool sameRecord(const suite::PositionRecord& a, const suite::PositionRecord& b)
{
    return a.name == b.name && a.fileName == b.fileName && a.program == b.program && a.state == b.state
        && a.access == b.access && a.user == b.user && a.holder == b.holder && a.page == b.page && a.title == b.title;
}
} // namespace

TEST(PositionLookup, SearchAgreesWithTheWholeParse)
{
    struct Case {
        const char* what;
        QByteArray body;
        QString name;
        bool searched;   // found by the search (else the whole parse decides)
    };
    const Case cases[] = {
        {"plain", "1=A1\ta1.vt8\tv8\t3\t0\t\t\t12\tTitle\n", "A1", true},
        {"a longer name first", "1=A10\ta10.vt8\tv8\t1\t0\t\t\t\tTen\n2=A1\ta1.vt8\tv8\t2\t0\t\t\t\tOne\n", "A1", true},
        {"the name as another's page", "1=B1\tb1.vt8\tv8\t0\t0\t\t\t=A1\tx\n2=A1\ta1.vt8\ts1\t4\t0\t\t\t\tOne\n", "A1", true},
        {"a name with =", "1=A=B\tab.vt8\tv8\t0\t0\t\t\t\tx\n2=B\tb.vt8\tv8\t5\t0\t\t\t\ty\n", "B", true},
        {"a comment first", ";1=A1\told.vt8\n1=A1\ta1.vt8\tv8\t1\t0\t\t\t\tOne\n", "A1", true},
        {"listed twice: the first counts", "1=A1\tfirst.vt8\tv8\n2=A1\tsecond.vt8\tv8\n", "A1", true},
        {"line ends CRLF, fields missing", "1=A1\ta1.vt8\r\n", "A1", true},
        {"escaped name", "1=A\\tB\\\\\tab.vt8\tv8\t0\t0\t\t\t\tz\n", "A\tB\\", false},   // control character: no name
        {"escaped backslash", "1=A\\\\B\tab.vt8\tv8\t0\t0\t\t\t\tz\n", "A\\B", true},
        {"another section after", "1=A1\ta1.vt8\n[Other]\n2=A1\tx.vt8\n", "A1", false},
        {"unsafe file name", "1=A1\t../x.vt8\tv8\n", "A1", true},
        {"missing", "1=A1\ta1.vt8\n", "A2", false},
    };
    for (const Case& c : cases) {
        const QByteArray content = kHead + c.body;
        suite::PositionRecord found;
        const bool searched = suite::PositionList::findEntry(content, c.name, found);
        EXPECT_EQ(searched, c.searched) << c.what;
        const suite::PositionList whole = suite::PositionList::parse(content);
        if (searched) {
            const suite::PositionRecord* expected = whole.find(c.name);
            ASSERT_NE(expected, nullptr) << c.what;
            EXPECT_TRUE(sameRecord(found, *expected)) << c.what;
        }
    }
}

TEST(PositionLookup, StoreSeesAnotherProgramsChangeAndFallsBackWithoutAList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    suite::PositionStore store(dir.path());
    ASSERT_TRUE(testsupport::writeAll(store.listFilePath(), kHead + "1=A1\ta1.vt8\tv8\t1\t0\t\t\t\tOne\n"));
    ASSERT_TRUE(store.read());   // cached now
    suite::PositionRecord r;
    ASSERT_TRUE(store.find("A1", r));
    EXPECT_EQ(r.state, 1);

    // Another program rewrites the list: a new file in place of the old one.
    ASSERT_TRUE(QFile::remove(store.listFilePath()));
    ASSERT_TRUE(testsupport::writeAll(store.listFilePath(), kHead + "1=A1\ta1.vt8\tv8\t7\t4\t\t\t\tOne\n2=B1\tb1.vt8\n"));
    ASSERT_TRUE(store.find("A1", r));
    EXPECT_EQ(r.state, 7);
    EXPECT_EQ(r.access, 4);
    EXPECT_FALSE(store.find("C1", r));

    // No list file but a position file: the list is rebuilt from it.
    ASSERT_TRUE(QFile::remove(store.listFilePath()));
    ASSERT_TRUE(testsupport::writeAll(dir.path() + "/d4.vt8", "[Position]\nPos=D4\nTitel=Four\nProg=v8\nStatus=2\n"));
    ASSERT_TRUE(store.find("D4", r));
    EXPECT_EQ(r.fileName, "d4.vt8");
    EXPECT_EQ(r.title, "Four");
}

namespace {
// A section whose list the service wrote (with its index), as another program sees it.
struct IndexedSection {
    QTemporaryDir dir;
    suite::PositionStore store{dir.path()};
    explicit IndexedSection(const QList<suite::PositionRecord>& records)
    {
        EXPECT_EQ(store.modify([&](suite::PositionList& list, bool& changed) {
            for (const suite::PositionRecord& r : records) list.append(r);
            changed = true;
            return 0;
        }),
                  0);
        suite::PositionStore::forgetCachedLists();
    }
    suite::positionindex::Lookup lookUp(const QString& name, suite::PositionRecord& r)
    {
        QFile list(store.listFilePath());
        struct stat st {};
        if (!list.open(QIODevice::ReadOnly) || ::fstat(list.handle(), &st) != 0)
            return suite::positionindex::Lookup::Unusable;
        return suite::positionindex::find(store.indexFilePath(), list.handle(), suite::ListFileIdentity::of(st), name, r);
    }
};

suite::PositionRecord record(const QString& name, int state = 0, const QString& title = QString())
{
    suite::PositionRecord r;
    r.name = name;
    r.fileName = name.toLower() + ".vt8";
    r.program = "v8";
    r.state = state;
    r.title = title;
    return r;
}
} // namespace

TEST(PositionIndex, AnswersFromTheLineOfTheName)
{
    QList<suite::PositionRecord> records;
    for (int i = 1; i <= 300; ++i) records.append(record(QString("A%1").arg(i), i % 4, QString("T%1").arg(i)));
    records.append(record(QString::fromUtf8("Стена\\1"), 2, "with\ttab"));
    IndexedSection s(records);
    ASSERT_TRUE(QFile::exists(s.store.indexFilePath()));
    const suite::PositionList whole = suite::PositionList::parse(testsupport::readAll(s.store.listFilePath()));
    for (const QString& name : {QString("A1"), QString("A300"), QString("A150"), QString::fromUtf8("Стена\\1")}) {
        suite::PositionRecord r;
        ASSERT_EQ(s.lookUp(name, r), suite::positionindex::Lookup::Found) << qPrintable(name);
        EXPECT_TRUE(sameRecord(r, *whole.find(name))) << qPrintable(name);
    }
    suite::PositionRecord r;
    EXPECT_EQ(s.lookUp("A301", r), suite::positionindex::Lookup::NotListed);
    EXPECT_EQ(s.lookUp("a1", r), suite::positionindex::Lookup::NotListed);
}

TEST(PositionIndex, AStaleOrWrongIndexNeverGivesAnotherPositionsEntry)
{
    QList<suite::PositionRecord> records;
    for (int i = 10; i < 99; ++i) records.append(record(QString("B%1").arg(i), 1));
    IndexedSection s(records);
    const QString path = s.store.listFilePath();

    // A program that knows no index rewrites the list: the index is not used, the answer comes
    // from the file, and the index is made again for the new list.
    records[5].state = 3;
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(testsupport::writeAll(path, suite::PositionList::serialize(records)));
    suite::PositionRecord r;
    EXPECT_EQ(s.lookUp("B15", r), suite::positionindex::Lookup::Unusable);
    ASSERT_TRUE(s.store.find("B15", r));
    EXPECT_EQ(r.state, 3);
    ASSERT_EQ(s.lookUp("B15", r), suite::positionindex::Lookup::Found);
    EXPECT_EQ(r.state, 3);

    // An index that carries the right identity but the offsets of another list (names of the
    // same length in another order): each line found is checked, none is taken for another name.
    QList<suite::PositionRecord> shuffled = records;
    std::reverse(shuffled.begin(), shuffled.end());
    QFile list(path);
    struct stat st {};
    ASSERT_TRUE(list.open(QIODevice::ReadOnly) && ::fstat(list.handle(), &st) == 0);
    ASSERT_TRUE(testsupport::writeAll(s.store.indexFilePath(),
                                      suite::positionindex::build(suite::PositionList::serialize(shuffled),
                                                                  suite::ListFileIdentity::of(st))));
    for (const suite::PositionRecord& expected : records) {
        suite::PositionRecord found;
        if (s.lookUp(expected.name, found) == suite::positionindex::Lookup::Found) {
            EXPECT_EQ(found.name, expected.name);
        }
        ASSERT_TRUE(s.store.find(expected.name, found));
        EXPECT_TRUE(sameRecord(found, expected)) << qPrintable(expected.name);
    }

    // Garbage in place of the index.
    ASSERT_TRUE(testsupport::writeAll(s.store.indexFilePath(), QByteArray(200, 'x')));
    EXPECT_EQ(s.lookUp("B15", r), suite::positionindex::Lookup::Unusable);
    ASSERT_TRUE(s.store.find("B98", r));
    EXPECT_EQ(r.name, "B98");
}

TEST(PositionIndex, AFifoInPlaceOfTheIndexIsNotWaitedOn)
{
    IndexedSection section({record("A1", 1), record("B2", 2)});
    ASSERT_TRUE(QFile::remove(section.store.indexFilePath()));
    const QByteArray fifo = QFile::encodeName(section.store.indexFilePath());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    auto found = std::async(std::launch::async, [&] {
        suite::PositionRecord r;
        return section.store.find("B2", r) && r.state == 2;
    });
    if (found.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the look-up waits on the FIFO";
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);   // lets it end
        if (writer >= 0) ::close(writer);
    }
    EXPECT_TRUE(found.get());
    // The index was made again in its place, as a file.
    struct stat st {};
    ASSERT_EQ(::stat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

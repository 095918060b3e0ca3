// The search across projects: what it finds, how the index follows the folders, and that neither a
// damaged index nor the user's text can make it do anything else.
#include "Vt_8/Vt8SearchItems.h"
#include "sections/SearchIndex.h"
#include "suite/positions/PositionStore.h"
#include "suite/runtime/TestHooks.h"
#include "support/SuiteFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <sys/stat.h>

using sections::SearchHit;
using sections::SearchIndex;
using sections::SearchRequest;
using testsupport::SuiteFixture;

namespace {

void addPositions(const QString& sectionFolder, const QList<suite::PositionRecord>& records)
{
    suite::PositionStore store(sectionFolder);
    ASSERT_EQ(store.modify([&](suite::PositionList& list, bool& changed) {
        for (const suite::PositionRecord& r : records) list.append(r);
        changed = true;
        return 0;
    }), 0);
}

suite::PositionRecord position(const QString& name, const QString& title, const QString& program = "v8",
                               const QString& page = QString())
{
    suite::PositionRecord r;
    r.name = name;
    r.fileName = name.toLower() + ".vt8";
    r.program = program;
    r.title = title;
    r.page = page;
    return r;
}

// A source of documents that counts its readings: what a section type added later looks like.
class CountingSource : public sections::CSearchItemSource {
public:
    mutable std::atomic<int> reads{0};
    QString kind() const override { return "document"; }
    quint32 sectionType() const override { return QvTypeWord; }
    QByteArray identity(const QString& folder) const override { return sections::searchFileIdentity(folder + "/list.txt"); }
    bool readItems(const QString& folder, QList<sections::SearchItem>& items) const override
    {
        ++reads;
        QFile f(folder + "/list.txt");
        if (!f.open(QIODevice::ReadOnly)) return false;
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
            items.append({line, {{"file", line}}});
        return true;
    }
};

struct Search {
    QList<SearchHit> hits;
    QStringList unreachable;
    sections::SearchOutcome outcome;
    QStringList lines() const
    {
        QStringList out;
        for (const SearchHit& h : hits)
            out.append(QStringList{h.group, h.project, QString::number(h.sectionType), h.item, h.field, h.text}.join('|'));
        return out;
    }
};

Search run(SearchIndex& index, const QString& text, const QString& group = QString(), const QString& kind = QString())
{
    Search s;
    sections::SearchCallbacks callbacks;
    callbacks.hits = [&](const QList<SearchHit>& hits) { s.hits += hits; };
    callbacks.unreachable = [&](const QString& g, const QString& why) { s.unreachable.append(g + ": " + why); };
    s.outcome = index.search(SearchRequest{text, group, kind}, callbacks);
    return s;
}

class SearchIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sections::registerSearchItemSource(makeVt8SearchItems());
        suite.addGroup("Мосты");
        suite.addGroup("Здания");
        suite::ProjectInfo info;
        info.record = {"P1", "Путепровод через ЖД", "МС-100", "", "Ёлкин П.", "", QvTypeCalc | QvTypeWord};
        info.blocks = {{"Объект: путепровод", "Нормы: СП 35.13330"}, {}, {"Дорожное управление"}};
        calc = suite.addProject("Мосты", info) + "/Statik";
        suite.addProject("Мосты", "P2", QvTypeCalc, "Мост через овраг");
        suite.addProject("Здания", "H1", QvTypeCalc, "Школа");
        addPositions(calc, {position("Б1", "Балка пролётного строения", "v8", "12"), position("A1", "Плита", "Ssu"),
                            position("Ф2", "Фундамент ФМ-2", "v10", "3")});
        addPositions(suite.path("Здания/H1/Statik"), {position("Б1", "Балка покрытия")});
    }
    void TearDown() override { sections::unregisterSearchItemSource("document"); }

    SuiteFixture suite;
    QString calc;
    QTemporaryDir cache;
    QString indexPath() const { return cache.path() + "/index.sqlite"; }
};

} // namespace

TEST(SearchWords, FoldCaseAndYoSplitLikeTheIndexAndMatchWordBeginnings)
{
    EXPECT_EQ(sections::foldSearchText("ЁЛКА Ёж"), "елка еж");
    EXPECT_EQ(sections::searchWords("Балка-Б1,  балка Ёж"), (QStringList{"балка", "б1", "еж"}));
    EXPECT_TRUE(sections::searchWords(" -- \"*\" ").isEmpty());
    // every word becomes a quoted prefix phrase: FTS operators and quotes are plain text
    EXPECT_EQ(sections::ftsQueryOf({"a\"b", "or"}), "\"a\"\"b\"* \"or\"*");
    const struct {
        const char* text;
        QStringList words;
        QList<QPair<int, int>> matches;
    } cases[] = {
        {"Балка пролётного строения", {"прол"}, {{6, 4}}},
        {"Балка пролётного строения", {"пролет"}, {{6, 6}}},   // ё as е
        {"БАЛКА Б-1", {"балка", "б"}, {{0, 5}, {6, 1}}},
        {"Подбалка", {"балка"}, {}},                            // a word is found by its beginning only
        {"x", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(sections::searchMatches(QString::fromUtf8(c.text), c.words), c.matches) << c.text;
}

TEST_F(SearchIndexTest, FindsProjectsAndPositionsByTheBeginningsOfTheirWords)
{
    SearchIndex index(indexPath());
    Search s = run(index, "балк");
    EXPECT_TRUE(s.outcome.error.isEmpty()) << s.outcome.error.toStdString();
    EXPECT_EQ(s.outcome.groupsSearched, 2);
    // groups in name order, each group's hits as soon as it was read
    EXPECT_EQ(s.lines(), (QStringList{"Здания|H1|1|Б1|title|Балка покрытия", "Мосты|P1|1|Б1|title|Балка пролётного строения"}));
    EXPECT_EQ(s.hits[1].matches, (QList<QPair<int, int>>{{0, 4}}));
    EXPECT_EQ(s.hits[1].folder, calc);

    // all words of the text in one item, in any of its fields; case and ё do not count
    EXPECT_EQ(run(index, "БАЛКА пролет 12").lines().size(), 2);   // title and page of one position
    EXPECT_EQ(run(index, "балка овраг").lines(), QStringList());
    EXPECT_EQ(run(index, "елкин").lines(), (QStringList{"Мосты|P1|32768|P1|author|Ёлкин П."}));
    EXPECT_EQ(run(index, "СП 35").lines(), (QStringList{"Мосты|P1|32768|P1|Allgemein|Нормы: СП 35.13330"}));
    EXPECT_EQ(run(index, "ssu").lines(), (QStringList{"Мосты|P1|1|A1|program|Ssu"}));
    EXPECT_EQ(run(index, "фм").lines(), (QStringList{"Мосты|P1|1|Ф2|title|Фундамент ФМ-2"}));

    // a group and a kind narrow it
    EXPECT_EQ(run(index, "балка", "Мосты").lines().size(), 1);
    EXPECT_EQ(run(index, "p1", QString(), "project").lines(), (QStringList{"Мосты|P1|32768|P1|name|P1"}));
    EXPECT_TRUE(run(index, "балка", QString(), "project").lines().isEmpty());
    Search none = run(index, "балка", "Нет такой");
    EXPECT_FALSE(none.outcome.error.isEmpty());
    EXPECT_EQ(none.outcome.groupsSearched, 0);
}

TEST_F(SearchIndexTest, TheUsersTextNeverActsAsQuerySyntax)
{
    SearchIndex index(indexPath());
    ASSERT_EQ(run(index, "балка").hits.size(), 2);
    for (const char* text : {"балка\" OR \"плита", "балка*", "NEAR(балка плита)", "балка'; DROP TABLE entries; --",
                             "title:балка", "^балка", "балка AND NOT плита", "(балка)"}) {
        Search s = run(index, QString::fromUtf8(text));
        EXPECT_TRUE(s.outcome.error.isEmpty()) << text << ": " << s.outcome.error.toStdString();
        EXPECT_FALSE(s.outcome.rebuilt) << text;
        for (const SearchHit& h : s.hits) EXPECT_FALSE(h.matches.isEmpty()) << text;
    }
    // the words of such a text are searched as words: "or" / "not" are no operators
    EXPECT_TRUE(run(index, "балка OR плита").hits.isEmpty());
    EXPECT_EQ(run(index, "балка").hits.size(), 2);   // the index is still whole
}

TEST_F(SearchIndexTest, ASecondSearchReadsOnlyWhatChanged)
{
    auto documents = std::make_shared<CountingSource>();
    sections::registerSearchItemSource(documents);
    suite.writeFile("Мосты/P1/Dokumente/list.txt", "Пояснительная записка.docx\nСмета.xlsx\n");
    suite.writeFile("Мосты/P2/Dokumente/list.txt", "Отчёт.docx\n");
    SearchIndex index(indexPath());
    EXPECT_EQ(run(index, "записка").lines(), (QStringList{"Мосты|P1|32|Пояснительная записка.docx|file|Пояснительная записка.docx"}));
    EXPECT_EQ(documents->reads.load(), 2);
    EXPECT_EQ(run(index, "смета").hits.size(), 1);
    EXPECT_EQ(documents->reads.load(), 2);   // nothing changed: nothing read again

    // one section changes, one project goes, one comes, one position list changes
    QThread::msleep(5);
    suite.writeFile("Мосты/P2/Dokumente/list.txt", "Отчёт.docx\nСмета опор.xlsx\n");
    ASSERT_TRUE(QDir(suite.path("Мосты/P1")).removeRecursively());
    suite.addProject("Мосты", "P3", QvTypeCalc, "Балки моста");
    addPositions(suite.path("Здания/H1/Statik"), {position("Б2", "Балка перекрытия")});
    EXPECT_EQ(run(index, "смета").lines(), (QStringList{"Мосты|P2|32|Смета опор.xlsx|file|Смета опор.xlsx"}));
    EXPECT_EQ(documents->reads.load(), 3);
    EXPECT_EQ(run(index, "балк").lines(), (QStringList{"Здания|H1|1|Б1|title|Балка покрытия", "Здания|H1|1|Б2|title|Балка перекрытия",
                                                      "Мосты|P3|32768|P3|title|Балки моста"}));

    // a group that is no longer registered leaves the index; the index can be deleted at any time
    QString error;
    ASSERT_TRUE(suite::unregisterGroup("Здания", error));
    EXPECT_EQ(run(index, "балк").hits.size(), 1);
    ASSERT_TRUE(index.remove());
    EXPECT_FALSE(QFile::exists(indexPath()));
    EXPECT_EQ(run(index, "балк").hits.size(), 1);
    EXPECT_EQ(documents->reads.load(), 4);
}

TEST_F(SearchIndexTest, ADamagedIndexIsMadeAgainNeverTrusted)
{
    const QList<QByteArray> damages{
        QByteArray("this is no database at all, just text that someone wrote over the file"),
        QByteArray(),   // replaced below by a database of another layout
    };
    for (int round = 0; round < 2; ++round) {
        SearchIndex index(indexPath());
        ASSERT_EQ(run(index, "балка").hits.size(), 2);
        index.remove();
        if (round == 0) {
            ASSERT_TRUE(testsupport::writeAll(indexPath(), damages[0]));
        } else {
            // a database that is not ours: another program's tables under the same name
            const QString connection = "foreign";
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
                db.setDatabaseName(indexPath());
                ASSERT_TRUE(db.open());
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec("CREATE TABLE meta(key TEXT, value TEXT)"));
                ASSERT_TRUE(q.exec("INSERT INTO meta VALUES ('version', '0')"));
                db.close();
            }
            QSqlDatabase::removeDatabase(connection);
        }
        Search s = run(index, "балка");
        EXPECT_TRUE(s.outcome.rebuilt) << round;
        EXPECT_TRUE(s.outcome.error.isEmpty()) << s.outcome.error.toStdString();
        EXPECT_EQ(s.hits.size(), 2) << round;
        EXPECT_FALSE(run(index, "балка").outcome.rebuilt);
    }
}

TEST_F(SearchIndexTest, AGroupThatDoesNotAnswerIsReportedAndTheOthersAreSearched)
{
    SearchIndex index(indexPath());
    // the first group read stops until the test lets it go on: a server that does not answer
    QTemporaryDir pause;
    suite::setTestHooks(("pause-dir=" + pause.path() + ",pause-at=search-group-scan").toUtf8());
    index.setGroupTimeout(300);
    Search s = run(index, "балка");
    suite::setTestHooks(QByteArray());
    testsupport::writeAll(pause.path() + "/search-group-scan.go", "");
    // both groups stop at the pause point: both are reported, nothing is searched
    EXPECT_EQ(s.outcome.groupsUnreachable, 2);
    EXPECT_EQ(s.unreachable.size(), 2);
    EXPECT_FALSE(s.outcome.error.isEmpty());
    EXPECT_TRUE(s.hits.isEmpty());

    // a group whose folder is gone is reported; the others are searched
    ASSERT_TRUE(QDir(suite.path("Здания")).removeRecursively());
    s = run(index, "балка");
    EXPECT_EQ(s.outcome.groupsSearched, 1);
    ASSERT_EQ(s.unreachable.size(), 1);
    EXPECT_TRUE(s.unreachable[0].startsWith("Здания: ")) << s.unreachable[0].toStdString();
    EXPECT_EQ(s.hits.size(), 1);
}

TEST_F(SearchIndexTest, ASectionThatCannotBeReadIsLeftOutAndReadAgainLater)
{
    SearchIndex index(indexPath());
    ASSERT_EQ(run(index, "фундамент").hits.size(), 1);
    // another program's file in place of the list: a FIFO must not hold the search, random bytes
    // are no list; the section's items leave the index until it can be read again
    const QString list = calc + "/projekt.ini";
    const QByteArray kept = testsupport::readAll(list);
    ASSERT_TRUE(QFile::remove(list));
    ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
    Search s = run(index, "фундамент");
    EXPECT_TRUE(s.outcome.error.isEmpty()) << s.outcome.error.toStdString();
    EXPECT_TRUE(s.hits.isEmpty());
    ASSERT_TRUE(QFile::remove(list));
    ASSERT_TRUE(testsupport::writeAll(list, "\x01\x02 no list at all \xff"));
    EXPECT_TRUE(run(index, "фундамент").hits.isEmpty());
    ASSERT_TRUE(QFile::remove(list));
    ASSERT_TRUE(testsupport::writeAll(list, kept));
    EXPECT_EQ(run(index, "фундамент").hits.size(), 1);
}

TEST_F(SearchIndexTest, TwoSearchesAtOnceKeepOneEntryPerItem)
{
    // the program's dialog and dossier-cli, both bringing one new index up to date
    QList<Search> results(2);
    QList<QThread*> threads;
    for (int i = 0; i < 2; ++i)
        threads.append(QThread::create([&, i] {
            SearchIndex index(indexPath());
            results[i] = run(index, "балка");
        }));
    for (QThread* t : threads) t->start();
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }
    for (const Search& s : results) {
        EXPECT_TRUE(s.outcome.error.isEmpty()) << s.outcome.error.toStdString();
        EXPECT_EQ(s.hits.size(), 2);
    }
    SearchIndex index(indexPath());
    EXPECT_EQ(run(index, "балка").hits.size(), 2);
    EXPECT_EQ(run(index, "p1", QString(), "project").hits.size(), 1);
}

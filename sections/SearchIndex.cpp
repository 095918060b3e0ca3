/*
 * Searches words in projects and their sections through an SQLite FTS5 index that is brought up to
 * date during the search itself. Workers in a thread pool compare file identities with those
 * stored in the index and read only the sources that differ. The searching thread alone uses the
 * database: it writes a group's changes in one transaction, then queries that group and hands over
 * its hits. A hit counts only after the stored original text has been matched again. An index that
 * cannot be used is deleted and built once more. Item sources must be registered before a search
 * starts, because it works on a copy of the list.
 */
#include "sections/SearchIndex.h"

#include "base/Diagnostics.h"
#include "base/IniDocument.h"
#include "suite/projects/ProjectServices.h"
#include "suite/projects/SectionTypes.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/TestHooks.h"
#include "suite/settings/SuiteHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sections {

namespace {

constexpr char kUnit[] = "SearchIndex";
// Raise this whenever the tables, the separators or the folding change. open() refuses a file with
// another version, and search() then deletes it and builds a new one, so no migration is needed.
constexpr char kSchemaVersion[] = "2";
// Each row binds five values, so a full statement has 64 * 5 = 320 parameters. A larger number
// must stay below SQLite's limit on bound parameters.
constexpr int kRowsPerInsert = 64;   // rows of one INSERT statement
constexpr char kProjectKind[] = "project";
// joinFields writes both separators into the stored texts and Db::query splits on them, so an
// index written with other characters could not be read.
constexpr QChar kFieldSeparator(0x1f);   // between a field's name and its text
constexpr QChar kEntrySeparator(0x1e);   // between the fields of an item

// Guards sourceList(). Both are function statics and so exist at their first use, even when a
// source is registered from another static initialiser.
QMutex& sourcesMutex()
{
    static QMutex mutex;
    return mutex;
}

// Callers must hold sourcesMutex() for as long as they use the reference.
QList<std::shared_ptr<const CSearchItemSource>>& sourceList()
{
    static QList<std::shared_ptr<const CSearchItemSource>> list;
    return list;
}

// The pool in which groups are read: never destroyed, so that neither a search nor the program's
// end waits for a group folder on a server that does not answer.
QThreadPool& scanPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // At most eight groups are read at the same time; further ones wait in the pool's queue.
        p->setMaxThreadCount(8);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

// Both halves of a surrogate pair count as word characters, so a character beyond U+FFFF is never
// cut in two at a word boundary.
bool isTokenChar(QChar c) { return c.isLetterOrNumber() || c.isSurrogate(); }

// No control character inside a stored text: the separators above stay unique.
QString plain(const QString& text)
{
    QString out = text;
    // Each control character, line breaks and tabs included, becomes one space, so the text keeps
    // its length.
    for (QChar& c : out)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)) c = ' ';
    return out;
}

// False means that the file could not be opened. Reading stops as soon as more than maxFileSize
// bytes have arrived, so a huge file costs at most one buffer of 64 KiB beyond that limit.
bool readSmallFile(const QString& path, QByteArray& bytes)
{
    suite::DataFileOpen how = suite::DataFileOpen::Failed;
    const int fd = suite::openDataFile(path, how);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal may interrupt the call before any byte was read; that is neither an error nor
        // the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, n);
        if (bytes.size() > suite::IniDocument::maxFileSize) break;
    }
    ::close(fd);
    return true;
}

// The project's own fields, read from its information file.
bool readProjectItem(const QString& projectFolder, const QString& name, SearchItem& item)
{
    QByteArray bytes;
    // On false the caller stores the identity "-", and the project is read again by the next
    // search.
    if (!readSmallFile(projectFolder + "/qv_proj.ini", bytes)) return false;
    const suite::IniDocument doc = suite::IniDocument::fromBytes(bytes);
    item.name = name;
    // The folder name is a field of its own, so a project is found by its name even when its
    // information file holds no text.
    item.fields = {{"name", name}};
    const struct {
        const char* key;
        const char* field;
    } keys[] = {{"Titel", "title"}, {"Code1", "code1"}, {"Code2", "code2"}, {"Autor", "author"}};
    for (const auto& k : keys)
        if (const QString text = doc.value("Projekt", k.key).value_or(QString()); !text.trimmed().isEmpty())
            item.fields.append({k.field, text});
    for (const QString& block : qvInfoBlockNames()) {
        // A missing or unreadable count gives 0 and therefore no lines.
        const int count = doc.value(block, "Zeilen").value_or(QString()).toInt();
        // The lines are numbered from 1 (Zeile1, Zeile2, ...). The limit of 1000 keeps a damaged
        // count from causing a very long loop.
        for (int i = 1; i <= count && i <= 1000; ++i)
            if (const QString line = doc.value(block, QStringLiteral("Zeile%1").arg(i)).value_or(QString());
                !line.trimmed().isEmpty())
                item.fields.append({block, line});
    }
    return true;
}

// Identifies a source within its group. The kind is part of the key because sources of different
// kinds may share a folder.
QString sourceKey(const QString& kind, const QString& folder) { return kind + '\n' + folder; }

// What the index holds about one source. The default range 1..0 is empty, as is the range of a
// source without items.
struct KnownSource {
    qint64 id = 0;
    QByteArray identity;
    qint64 firstRow = 1;   // its rows of the FTS table: first..last (none when first > last)
    qint64 lastRow = 0;
};
using KnownSources = QHash<QString, KnownSource>;   // by sourceKey

// A registered source joined with the subfolder of its section type. The shared pointer keeps the
// source alive for a scan that is still running after it was unregistered.
struct SectionSource {
    std::shared_ptr<const CSearchItemSource> source;
    QString kind;
    quint32 type = 0;
    QString subFolder;
};

// A new or changed source on its way from the worker to Db::apply. It carries finished rows, so
// that the folding is done in the pool and not while the write transaction is open.
struct SourceUpdate {
    QString key;
    QString kind;
    QString project;
    QString folder;
    quint32 type = 0;
    QByteArray identity;   // "-" when the reading failed: read again next time
    QList<SearchItem> items;
    // What goes into the index, prepared by the worker that read the items.
    struct Row {
        QString item;
        QString texts;
        QString folded;
    };
    QList<Row> rows;
};

// "seen" names every source found on disk, unchanged ones too, while "updates" holds just those to
// be written. Db::apply removes what is not in "seen", so a scan that stopped early must not be
// applied.
struct GroupScan {
    bool folderMissing = false;
    QSet<QString> seen;
    QList<SourceUpdate> updates;
};

// One group being read in the pool. The search waits for it as long as it keeps reporting
// progress; a group given up on finishes on its own and its result is dropped.
struct ScanState {
    // Protects "done". The worker fills "result" without the lock, so the search may read it only
    // after it has seen "done" set under this mutex.
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    // Counts steps, not a percentage: one for the listed group folder and one for each project
    // looked at. The search only checks whether the number has changed.
    std::atomic<int> progress{0};
    std::atomic<bool> abandoned{false};
    GroupScan result;
};

// Makes the two texts of a row. The original form holds name, 0x1f, text for each field with 0x1e
// between fields; the folded form holds only the texts, one to a line, so that field names are not
// searchable.
QString joinFields(const SearchItem& item, bool folded)
{
    QString out;
    for (const SearchField& f : item.fields) {
        if (!out.isEmpty()) out += folded ? QChar('\n') : kEntrySeparator;
        out += folded ? foldSearchText(plain(f.text)) : plain(f.name) + kFieldSeparator + plain(f.text);
    }
    return out;
}

// Runs in a pool thread and touches no database, since a Qt database connection belongs to the
// thread that created it. It compares against "known", a snapshot that may be out of date by the
// time the result is applied.
void scanGroup(const QString& groupFolder, const KnownSources& known, const QList<SectionSource>& sources,
               ScanState& state)
{
    GroupScan& scan = state.result;
    suite::pausePoint("search-group-scan");
    const int dirFd = ::open(fio_encodeName(groupFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        scan.folderMissing = true;
        return;
    }
    std::vector<QByteArray> names;
    // closedir also closes the descriptor it was given, hence the duplicate; dirFd itself is
    // closed separately below.
    if (DIR* dir = ::fdopendir(::dup(dirFd))) {
        while (const dirent* e = ::readdir(dir)) {
            // Skips ".", ".." and names beginning with ".#". Other names with a leading dot are
            // still considered.
            if (e->d_name[0] == '.' && (e->d_name[1] == 0 || e->d_name[1] == '.' || e->d_name[1] == '#')) continue;
            // Some file systems do not report a type, and a link may lead to a folder, so both
            // pass here. The look for qv_proj.ini below sorts out what is no project.
            if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) continue;
            names.emplace_back(e->d_name);
        }
        ::closedir(dir);
    }
    ::close(dirFd);
    // The listing counts as progress, so that a slow folder gets a fresh waiting time before its
    // first project.
    state.progress.fetch_add(1);
    for (const QByteArray& raw : names) {
        // Leaves "seen" incomplete. That does no harm because the search drops the result of an
        // abandoned group.
        if (state.abandoned.load()) return;
        const QString name = fio_decodeName(raw);
        const QString projectFolder = groupFolder + '/' + name;
        const QByteArray projectId = searchFileIdentity(projectFolder + "/qv_proj.ini");
        if (projectId.isEmpty()) continue;   // no project
        // Decides for one source whether it must be read. "read" is called at once and only when
        // the identity differs from the known one or the source is new.
        const auto consider = [&](const QString& kind, quint32 type, const QString& folder, const QByteArray& identity,
                                  const std::function<bool(QList<SearchItem>&)>& read) {
            const QString key = sourceKey(kind, folder);
            // Must come before the comparison: an unchanged source would otherwise look deleted to
            // Db::apply and lose its rows.
            scan.seen.insert(key);
            const auto it = known.constFind(key);
            if (it != known.constEnd() && it->identity == identity) return;
            SourceUpdate update{key, kind, name, folder, type, identity, {}, {}};
            if (!read(update.items)) {
                update.identity = "-";   // matches no file's identity: read again next time
                // A reader may have added items before it failed. With none left, the source's old
                // rows are removed and no partial set takes their place.
                update.items.clear();
            }
            update.rows.reserve(update.items.size());
            for (const SearchItem& item : update.items)
                update.rows.append({plain(item.name), joinFields(item, false), joinFields(item, true)});
            // The rows now hold all that is needed, so the items are freed before the update waits
            // for its turn.
            update.items.clear();
            scan.updates.append(std::move(update));
        };
        consider(kProjectKind, QvTypeProject, projectFolder, projectId, [&](QList<SearchItem>& items) {
            SearchItem item;
            if (!readProjectItem(projectFolder, name, item)) return false;
            items.append(item);
            return true;
        });
        for (const SectionSource& s : sources) {
            const QString folder = projectFolder + '/' + s.subFolder;
            const QByteArray identity = s.source->identity(folder);
            // An empty identity means that the project has nothing of this kind. The key stays out
            // of "seen", so rows from an earlier search are removed.
            if (identity.isEmpty()) continue;
            consider(s.kind, s.type, folder, identity,
                     [&](QList<SearchItem>& items) { return s.source->readItems(folder, items); });
        }
        state.progress.fetch_add(1);
    }
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void registerSearchItemSource(std::shared_ptr<const CSearchItemSource> source)
{
    // A null pointer is ignored.
    if (!source) return;
    QMutexLocker lock(&sourcesMutex());
    auto& list = sourceList();
    // Taken before the source is moved into the list, as the comparison below needs it.
    const QString kind = source->kind();
    // A kind has at most one source, and a later registration replaces the earlier one. Two of the
    // same kind would give the same key for one folder.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& s) { return s->kind() == kind; }), list.end());
    list.append(std::move(source));
}

// A search that has already copied the list goes on using the source; its shared pointer keeps the
// object alive until then.
void unregisterSearchItemSource(const QString& kind)
{
    QMutexLocker lock(&sourcesMutex());
    auto& list = sourceList();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& s) { return s->kind() == kind; }), list.end());
}

// Returns a copy, so callers can go through the list without holding the mutex while files are
// being read.
QList<std::shared_ptr<const CSearchItemSource>> searchItemSources()
{
    QMutexLocker lock(&sourcesMutex());
    return sourceList();
}

// The list is fixed: a kind is named here whether or not a source for it is registered.
const QStringList& searchKindNames()
{
    static const QStringList kinds{kProjectKind, "position", "document", "model", "profile"};
    return kinds;
}

// Device, inode, size and modification time in nanoseconds, as in "2049:131:512:1500000000" for
// 512 bytes changed at 1.5 s. It notices a replaced file by its inode even when size and time are
// equal. Empty when the path does not exist or cannot be examined.
QByteArray searchFileIdentity(const QString& path)
{
    struct stat st {};
    // A path that is itself a link gives the identity of the link, not that of its target.
    if (::lstat(fio_encodeName(path).constData(), &st) != 0) return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':'
           + QByteArray::number(qint64(st.st_size)) + ':'
           + QByteArray::number(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
}

// One digest for the files of a folder that "take" accepts, or for all of them when "take" is
// empty. Returns an empty value when the folder cannot be listed, which scanGroup treats as
// nothing there if a source passes it on.
QByteArray searchFolderFilesIdentity(const QString& folder, const std::function<bool(const QString& name)>& take)
{
    QList<FioEntry> entries;
    if (fio_listdir(folder, QStringLiteral("*"), 1, entries) != 0) return {};
    QCryptographicHash digest(QCryptographicHash::Sha1);
    // The folder's own modification time counts too, so adding or deleting an entry changes the
    // digest even if "take" refuses that entry.
    digest.addData(searchFileIdentity(folder));
    for (const FioEntry& entry : entries) {
        if (take && !take(entry.name)) continue;
        // The name is part of the digest because a renamed file keeps its inode, size and time.
        digest.addData(fio_encodeName(entry.name));
        digest.addData("\t");
        digest.addData(searchFileIdentity(folder + '/' + entry.name));
        digest.addData("\n");
    }
    return digest.result().toHex();
}

// ---- words and matching --------------------------------------------------------------------------

QString foldSearchText(const QString& text)
{
    // Characters are replaced one for one, so a position in the folded text is the same position
    // in the original. searchMatches folds by the same rule; both must be changed together or
    // index and check disagree.
    QString out = text;
    for (QChar& c : out) {
        if (c.isSurrogate()) continue;
        c = c.toCaseFolded();
        if (c == QChar(0x0451)) c = QChar(0x0435);   // ё -> е
    }
    return out;
}

// Splits at everything that is no letter or digit and drops repeated words: "Vt-80 vt" gives "vt"
// and "80". Text without a letter or digit gives an empty list, which searchOnce reports as an
// error.
QStringList searchWords(const QString& text)
{
    const QString folded = foldSearchText(text);
    QStringList words;
    qsizetype start = -1;
    // Runs one step past the end, so that a word reaching the last character is closed as well.
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool token = i < folded.size() && isTokenChar(folded[i]);
        if (token && start < 0) start = i;
        if (!token && start >= 0) {
            const QString word = folded.mid(start, i - start);
            if (!words.contains(word)) words.append(word);
            start = -1;
        }
    }
    return words;
}

// Each word becomes a quoted prefix term: "vt" and "80" give "vt"* "80"*. FTS5 joins terms side by
// side with AND, so an item must contain all words, though they may be in different fields. The
// quotes keep a word from being read as query syntax.
QString ftsQueryOf(const QStringList& words)
{
    QStringList phrases;
    for (const QString& w : words) phrases.append('"' + QString(w).replace('"', "\"\"") + "\"*");
    return phrases.join(' ');
}

// Returns position and length of the matches in the original text. The words must already be
// folded, as searchWords delivers them. A word matches only at the start of a token, and a token
// gives at most one match.
QList<QPair<int, int>> searchMatches(const QString& text, const QStringList& words)
{
    // Folded on the fly, one character at a time: a search of many hits checks every field of
    // every row it is offered.
    const auto fold = [](QChar c) {
        if (c.isSurrogate()) return c;
        c = c.toCaseFolded();
        return c == QChar(0x0451) ? QChar(0x0435) : c;
    };
    QList<QPair<int, int>> matches;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (!isTokenChar(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && isTokenChar(text[end])) ++end;
        int longest = 0;
        for (const QString& w : words) {
            // Only a longer word can improve the result. For the token "Balken" and the words
            // "bal" and "balk" the match has length 4; "alken" gives none because it does not
            // stand at the start.
            if (w.size() <= longest || w.size() > end - i) continue;
            qsizetype k = 0;
            while (k < w.size() && fold(text[i + k]) == w[k]) ++k;
            if (k == w.size()) longest = int(w.size());
        }
        if (longest > 0) matches.append({int(i), longest});
        i = end;
    }
    return matches;
}

// ---- the database --------------------------------------------------------------------------------

struct SearchIndex::Db {
    QString connection;
    QSqlDatabase db;
    QString error;

    // The connection name is unique, since Qt keeps connections in a list for the whole process
    // and two searches must not share one.
    explicit Db(const QString& path) : connection("dossier-search-" + QUuid::createUuid().toString(QUuid::Id128))
    {
        db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(path);
        // Another process may be writing the same index; SQLite then waits up to ten seconds for
        // the lock before a statement fails.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    }
    ~Db()
    {
        db.close();
        // Qt requires that no handle or query uses a connection when it is removed. The queries
        // are locals of the methods, so only this handle is left to release.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
    }

    // Keeps the first error, since later ones are mostly its consequences. It returns false so
    // that callers can write "return fail(...)".
    bool fail(const QSqlError& e, const char* what)
    {
        if (error.isEmpty()) error = QStringLiteral("%1: %2").arg(QString::fromLatin1(what), e.text());
        return false;
    }
    bool exec(const QString& sql)
    {
        QSqlQuery q(db);
        return q.exec(sql) || fail(q.lastError(), "statement");
    }
    // Opens the file and checks that it holds this layout (an empty file gets it). False: the file
    // is no usable index.
    bool open()
    {
        // addDatabase gives an invalid handle when the driver cannot be loaded, so this case is
        // told apart from a file that does not open.
        if (!db.isValid()) return fail(QSqlError("no SQLite driver", "Qt's SQLite driver (libqt6sql6-sqlite) is missing"), "open");
        if (!db.open()) return fail(db.lastError(), "open");
        // the pages read through a mapping, not copied by a read call each
        if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") || !exec("PRAGMA mmap_size=268435456")
            || !exec("PRAGMA cache_size=-16384"))
            return false;
        QSqlQuery q(db);
        if (!q.exec("SELECT count(*) FROM sqlite_master")) return fail(q.lastError(), "layout");
        const int tables = q.next() ? q.value(0).toInt() : -1;
        // A new file has no tables at all. One that has tables but no meta table fails at the next
        // query and so counts as unusable.
        if (tables == 0) return create();
        if (!q.exec("SELECT value FROM meta WHERE key = 'version'")) return fail(q.lastError(), "layout");
        if (!q.next() || q.value(0).toString() != QLatin1String(kSchemaVersion))
            return fail(QSqlError("", "another layout"), "layout");
        return true;
    }
    bool create()
    {
        const char* const statements[] = {
            "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT)",
            ("CREATE TABLE sources(id INTEGER PRIMARY KEY, grp TEXT NOT NULL, project TEXT NOT NULL,"
             " kind TEXT NOT NULL, section INTEGER NOT NULL, folder TEXT NOT NULL, identity BLOB NOT NULL,"
             " first_row INTEGER NOT NULL, last_row INTEGER NOT NULL)"),
            "CREATE INDEX sources_grp ON sources(grp)",
            // One row per item; a source's rows have the rowids first_row..last_row, so that they
            // go in one range. The FTS table keeps the original texts beside the folded ones.
            ("CREATE VIRTUAL TABLE items USING fts5(folded, source UNINDEXED, item UNINDEXED, texts UNINDEXED,"
             " tokenize='unicode61 remove_diacritics 0')"),
            "INSERT INTO meta(key, value) VALUES ('next_row', '1')",
        };
        // All tables and the version go in together, so an interrupted creation leaves no half
        // layout behind.
        if (!begin()) return false;
        for (const char* sql : statements)
            if (!exec(QString::fromLatin1(sql))) return rollback();
        QSqlQuery q(db);
        q.prepare("INSERT INTO meta(key, value) VALUES ('version', ?)");
        q.addBindValue(QString::fromLatin1(kSchemaVersion));
        if (!q.exec()) return fail(q.lastError(), "create"), rollback();
        return commit();
    }

    // A write transaction from its start: another process that writes waits (busy timeout) instead
    // of failing when a read transaction would have to become a write one.
    bool begin() { return exec("BEGIN IMMEDIATE"); }
    // A failed COMMIT can leave the transaction open, hence the ROLLBACK, which also turns the
    // result into false.
    bool commit() { return exec("COMMIT") || rollback(); }
    // The result of ROLLBACK is ignored, so the error that led here remains the one reported. It
    // returns false for use as in "return fail(...), rollback()".
    bool rollback()
    {
        QSqlQuery(db).exec("ROLLBACK");
        return false;
    }

    // The group's sources as the database has them now (inside a write transaction: another
    // process may have written since loadKnown).
    bool loadGroup(const QString& group, KnownSources& sources)
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare("SELECT id, kind, folder, identity, first_row, last_row FROM sources WHERE grp = ?");
        q.addBindValue(group);
        if (!q.exec()) return fail(q.lastError(), "sources");
        while (q.next())
            sources.insert(sourceKey(q.value(1).toString(), q.value(2).toString()),
                           {q.value(0).toLongLong(), q.value(3).toByteArray(), q.value(4).toLongLong(), q.value(5).toLongLong()});
        // next() returns false at the end and also on an error. Without this check a broken read
        // would pass for a short list.
        return !q.lastError().isValid() || fail(q.lastError(), "sources");
    }

    // Reads the sources of every group in one go, for the scans to compare with. A group without
    // an entry simply has no known sources.
    bool loadKnown(QHash<QString, KnownSources>& byGroup)
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec("SELECT id, grp, kind, folder, identity, first_row, last_row FROM sources"))
            return fail(q.lastError(), "sources");
        while (q.next())
            byGroup[q.value(1).toString()].insert(sourceKey(q.value(2).toString(), q.value(3).toString()),
                                                  {q.value(0).toLongLong(), q.value(4).toByteArray(),
                                                   q.value(5).toLongLong(), q.value(6).toLongLong()});
        return !q.lastError().isValid() || fail(q.lastError(), "sources");
    }

    // The statements of one write transaction.
    struct Writer {
        // Prepared once and used for all sources of a transaction. addRowsTail is prepared on
        // demand for a statement with fewer rows than kRowsPerInsert.
        QSqlQuery delRows, delSource, addSource, setSource, addRows, addRowsTail;
        // The row count for which addRowsTail is prepared at the moment, or -1 for none.
        int tailSize = -1;
        qint64 nextRow = 1;
        explicit Writer(const QSqlDatabase& db) : delRows(db), delSource(db), addSource(db), setSource(db), addRows(db), addRowsTail(db) {}
    };

    static QString insertRows(int count)
    {
        QString sql = "INSERT INTO items(rowid, folded, source, item, texts) VALUES ";
        for (int i = 0; i < count; ++i) sql += i ? ",(?,?,?,?,?)" : "(?,?,?,?,?)";
        return sql;
    }

    // After true the transaction is open and the caller must end it with finishWriting or
    // rollback; after false none is left open.
    bool startWriting(Writer& w)
    {
        if (!begin()) return false;
        bool ok = w.delRows.prepare("DELETE FROM items WHERE rowid BETWEEN ? AND ?")
                  && w.delSource.prepare("DELETE FROM sources WHERE id = ?")
                  && w.addSource.prepare("INSERT INTO sources(grp, project, kind, section, folder, identity, first_row, last_row)"
                                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                  && w.setSource.prepare("UPDATE sources SET identity = ?, first_row = ?, last_row = ? WHERE id = ?")
                  && w.addRows.prepare(insertRows(kRowsPerInsert));
        if (!ok) return fail(w.delRows.lastError().isValid() ? w.delRows.lastError() : w.addRows.lastError(), "prepare"), rollback();
        QSqlQuery q(db);
        if (!q.exec("SELECT value FROM meta WHERE key = 'next_row'") || !q.next()) return fail(q.lastError(), "next row"), rollback();
        // Read inside the write transaction, so that two processes cannot hand out the same row
        // numbers.
        w.nextRow = q.value(0).toLongLong();
        return true;
    }

    // The advanced row number is stored in the same transaction as the rows that use it. After a
    // rollback both are back at their old state.
    bool finishWriting(Writer& w)
    {
        QSqlQuery q(db);
        q.prepare("UPDATE meta SET value = ? WHERE key = 'next_row'");
        q.addBindValue(QString::number(w.nextRow));
        if (!q.exec()) return fail(q.lastError(), "next row"), rollback();
        return commit();
    }

    bool removeRows(Writer& w, const KnownSource& s)
    {
        // A source without items has an empty range, such as first 4 and last 3, and there is
        // nothing to delete.
        if (s.firstRow > s.lastRow) return true;
        w.delRows.bindValue(0, s.firstRow);
        w.delRows.bindValue(1, s.lastRow);
        return w.delRows.exec() || fail(w.delRows.lastError(), "remove");
    }

    bool removeSource(Writer& w, const KnownSource& s)
    {
        // The rows go first, because their range is known only from the source's entry.
        if (!removeRows(w, s)) return false;
        w.delSource.bindValue(0, s.id);
        return w.delSource.exec() || fail(w.delSource.lastError(), "remove");
    }

    // The rows of one source, in statements of kRowsPerInsert rows (the last one shorter).
    bool addRows(Writer& w, qint64 source, const QList<SourceUpdate::Row>& rows)
    {
        // 150 rows are written as 64, 64 and 22; the last part uses the shorter statement.
        for (qsizetype at = 0; at < rows.size();) {
            const int count = int(std::min<qsizetype>(kRowsPerInsert, rows.size() - at));
            QSqlQuery* q = &w.addRows;
            if (count < kRowsPerInsert) {
                // Many sources have few items, so the shorter statement is prepared again only
                // when its size changes.
                if (w.tailSize != count) {
                    if (!w.addRowsTail.prepare(insertRows(count))) return fail(w.addRowsTail.lastError(), "prepare");
                    w.tailSize = count;
                }
                q = &w.addRowsTail;
            }
            int p = 0;
            for (int k = 0; k < count; ++k) {
                const SourceUpdate::Row& r = rows[at + k];
                // The numbers must run without a gap in the order of the rows, because apply has
                // already fixed the source's range as first to last.
                q->bindValue(p++, w.nextRow++);
                q->bindValue(p++, r.folded);
                q->bindValue(p++, source);
                q->bindValue(p++, r.item);
                q->bindValue(p++, r.texts);
            }
            if (!q->exec()) return fail(q->lastError(), "update");
            at += count;
        }
        return true;
    }

    // Puts what a group's reading found into the index, and drops what is no longer there.
    bool apply(const QString& group, const GroupScan& scan, bool dropUnseen)
    {
        Writer w(db);
        if (!startWriting(w)) return false;
        KnownSources known;
        // Read anew and not taken from the scan's snapshot: the ranges to delete must be those
        // that are valid now.
        if (!loadGroup(group, known)) return rollback();
        for (const SourceUpdate& u : scan.updates) {
            const qint64 first = w.nextRow;
            // With nextRow at 10, three rows get 10..12. No rows give 10..9, the empty range that
            // removeRows recognises.
            const qint64 last = first + u.rows.size() - 1;
            qint64 id = 0;
            if (const auto it = known.constFind(u.key); it != known.constEnd()) {
                id = it->id;
                // Changed sources are not updated row by row: the old range is deleted and all
                // rows are written again under new numbers.
                if (!removeRows(w, *it)) return rollback();
                w.setSource.bindValue(0, u.identity);
                w.setSource.bindValue(1, first);
                w.setSource.bindValue(2, last);
                w.setSource.bindValue(3, id);
                if (!w.setSource.exec()) return fail(w.setSource.lastError(), "update"), rollback();
            } else {
                const QVariant values[] = {group, u.project, u.kind, qint64(u.type), u.folder, u.identity, first, last};
                for (int k = 0; k < 8; ++k) w.addSource.bindValue(k, values[k]);
                if (!w.addSource.exec()) return fail(w.addSource.lastError(), "update"), rollback();
                // The rows refer to their source by this id, so the source has to be inserted
                // before them.
                id = w.addSource.lastInsertId().toLongLong();
            }
            if (!addRows(w, id, u.rows)) return rollback();
        }
        // Also removes sources whose kind is no longer registered, since the scan did not look at
        // them.
        if (dropUnseen)
            for (auto it = known.constBegin(); it != known.constEnd(); ++it)
                if (!scan.seen.contains(it.key()) && !removeSource(w, *it)) return rollback();
        return finishWriting(w);
    }

    // Removes a group with all its sources and rows in one transaction. A group without entries is
    // no error.
    bool dropGroup(const QString& group)
    {
        Writer w(db);
        if (!startWriting(w)) return false;
        KnownSources known;
        if (!loadGroup(group, known)) return rollback();
        for (const KnownSource& s : known)
            if (!removeSource(w, s)) return rollback();
        return finishWriting(w);
    }

    // Adds one hit for each field with at least one matching word, so an item may give several. An
    // empty "kind" searches all kinds. Rows of other groups are excluded by the join with sources.
    bool query(const QString& group, const QString& kind, const QStringList& words, QList<SearchHit>& hits)
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QString sql = "SELECT s.project, s.section, s.folder, s.kind, items.item, items.texts FROM items"
                      " JOIN sources s ON s.id = items.source WHERE items MATCH ? AND s.grp = ?";
        if (!kind.isEmpty()) sql += " AND s.kind = ?";
        if (!q.prepare(sql)) return fail(q.lastError(), "query");
        q.addBindValue(ftsQueryOf(words));
        q.addBindValue(group);
        if (!kind.isEmpty()) q.addBindValue(kind);
        if (!q.exec()) return fail(q.lastError(), "query");
        while (q.next()) {
            SearchHit base;
            base.group = group;
            base.project = q.value(0).toString();
            base.sectionType = quint32(q.value(1).toLongLong());
            base.folder = q.value(2).toString();
            base.kind = q.value(3).toString();
            base.item = q.value(4).toString();
            // Every hit is checked against the stored text: the index only proposes.
            const QString texts = q.value(5).toString();
            // The last field has no separator after it: "end" is then the text's length and "at"
            // goes one beyond it, which ends the loop.
            for (qsizetype at = 0; at <= texts.size();) {
                qsizetype end = texts.indexOf(kEntrySeparator, at);
                if (end < 0) end = texts.size();
                const QStringView entry = QStringView(texts).mid(at, end - at);
                at = end + 1;
                const qsizetype sep = entry.indexOf(kFieldSeparator);
                // Happens for an item without fields, whose stored text is empty.
                if (sep < 0) continue;
                const QString text = entry.mid(sep + 1).toString();
                QList<QPair<int, int>> matches = searchMatches(text, words);
                if (matches.isEmpty()) continue;
                SearchHit hit = base;
                hit.field = entry.left(sep).toString();
                hit.text = text;
                hit.matches = std::move(matches);
                hits.append(std::move(hit));
            }
        }
        if (q.lastError().isValid()) return fail(q.lastError(), "query");
        return true;
    }
};

// ---- the search ----------------------------------------------------------------------------------

QString SearchIndex::defaultPath()
{
    // Each suite folder has its own index file, named after the first 16 hex digits of the path's
    // hash, so the path itself need not be a valid file name.
    const QByteArray root = suite::suiteRoot().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(root, QCryptographicHash::Sha1).toHex().left(16);
    return suite::userCacheFolder() + "/search/index-" + QString::fromLatin1(hash) + ".sqlite";
}

SearchIndex::SearchIndex(QString databasePath) : m_path(std::move(databasePath)) {}

SearchIndex::~SearchIndex() = default;

// Deletes the companion files as well, since a log left behind does not belong to a new database
// of the same name. Files that do not exist count as removed.
bool SearchIndex::remove()
{
    bool ok = true;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString file = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(file) && !QFile::remove(file)) ok = false;
    }
    return ok;
}

// Runs the search and repeats it at most once, when the index was unusable. "damaged" is set for
// database errors only; a wrong request, an unknown group or a cancelled search does not cost the
// index.
SearchOutcome SearchIndex::search(const SearchRequest& request, const SearchCallbacks& callbacks)
{
    bool damaged = false;
    SearchOutcome outcome = searchOnce(request, callbacks, damaged);
    if (damaged) {
        // Never trusted: the file goes and the index is made again from the projects.
        qv_message("Search index unusable, made again", m_path, outcome.error, kUnit, __LINE__);
        // The connection is closed by now, because the Db is local to searchOnce. If the deletion
        // fails, the second run meets the same file and reports its error.
        remove();
        bool again = false;
        outcome = searchOnce(request, callbacks, again);
        outcome.rebuilt = true;
        if (again) outcome.error = QStringLiteral("the search index %1 cannot be used: %2").arg(m_path, outcome.error);
    }
    return outcome;
}

SearchOutcome SearchIndex::searchOnce(const SearchRequest& request, const SearchCallbacks& callbacks, bool& damaged)
{
    SearchOutcome outcome;
    const QStringList words = searchWords(request.text);
    // Words and groups are checked before the database is opened, so a request that cannot be
    // carried out creates no index file.
    if (words.isEmpty()) {
        outcome.error = QStringLiteral("no word to search for in \"%1\"").arg(request.text);
        return outcome;
    }
    QList<QvGroupEntry> groups;
    if (!qvproj_GetGroupListSort(groups)) {
        outcome.error = QStringLiteral("cannot read the suite's configuration %1").arg(suite::qvIniPath());
        return outcome;
    }
    if (!request.group.isEmpty()) {
        QList<QvGroupEntry> chosen;
        for (const QvGroupEntry& g : groups)
            if (g.name == request.group) chosen.append(g);
        // The exact spelling wins; only without one does upper or lower case not matter, and then
        // several groups may be chosen.
        if (chosen.isEmpty())
            for (const QvGroupEntry& g : groups)
                if (g.name.compare(request.group, Qt::CaseInsensitive) == 0) chosen.append(g);
        if (chosen.isEmpty()) {
            outcome.error = QStringLiteral("no group %1").arg(request.group);
            return outcome;
        }
        groups = chosen;
    }

    // SQLite creates the file but not its folder.
    QDir().mkpath(QFileInfo(m_path).path());
    Db db(m_path);
    const auto broken = [&] {
        damaged = true;
        outcome.error = db.error;
        return outcome;
    };
    if (!db.open()) return broken();
    QHash<QString, KnownSources> known;
    if (!db.loadKnown(known)) return broken();
    // Only a search over all groups may do this. With a chosen group the list holds just that one,
    // and all others would look unregistered.
    if (request.group.isEmpty()) {
        // Groups that are no longer registered leave the index.
        QSet<QString> names;
        // Groups that cannot be reached are in this list too, so they keep their rows until they
        // can be read again.
        for (const QvGroupEntry& g : groups) names.insert(g.name);
        for (auto it = known.constBegin(); it != known.constEnd(); ++it)
            if (!names.contains(it.key()) && !db.dropGroup(it.key())) return broken();
    }

    QList<SectionSource> sources;
    for (const auto& s : searchItemSources()) {
        QvSectionType t;
        // A source whose section type is not in the table has no known subfolder and is left out.
        if (suite::SectionTypes::byType(s->sectionType(), t)) sources.append({s, s->kind(), s->sectionType(), t.subFolder});
    }

    // Every group is read in the pool at once; they are taken in name order as they finish.
    struct Pending {
        QvGroupEntry group;
        std::shared_ptr<ScanState> state;
    };
    QList<Pending> pending;
    for (const QvGroupEntry& g : groups) {
        if (!g.unreachable.isEmpty()) {
            ++outcome.groupsUnreachable;
            if (callbacks.unreachable) callbacks.unreachable(g.name, g.unreachable);
            continue;
        }
        auto state = std::make_shared<ScanState>();
        const KnownSources groupKnown = known.value(g.name);
        // Everything is captured by value: a scan that was given up goes on after this method has
        // returned and must not refer to its locals.
        scanPool().start([state, folder = g.folder, groupKnown, sources] {
            scanGroup(folder, groupKnown, sources, *state);
            std::lock_guard lock(state->mutex);
            state->done = true;
            state->changed.notify_all();
        });
        pending.append({g, state});
    }

    const auto isCancelled = [&] { return callbacks.cancelled && callbacks.cancelled(); };
    // The wait for a group begins when its turn comes. Meanwhile the others go on in the pool, so
    // later ones are often finished already.
    for (const Pending& p : pending) {
        bool timedOut = false;
        {
            std::unique_lock lock(p.state->mutex);
            // No counter has this value, so the first pass always sees a change and starts the
            // clock.
            int seen = -1;
            auto lastProgress = std::chrono::steady_clock::now();
            while (!p.state->done) {
                if (isCancelled()) break;
                // The short wait lets a cancellation be noticed within about 50 ms even when the
                // worker does not report anything.
                p.state->changed.wait_for(lock, std::chrono::milliseconds(50));
                const int now = p.state->progress.load();
                if (now != seen) {
                    seen = now;
                    lastProgress = std::chrono::steady_clock::now();
                } else if (std::chrono::steady_clock::now() - lastProgress > std::chrono::milliseconds(m_timeoutMs)) {
                    timedOut = true;
                    break;
                }
            }
        }
        if (isCancelled()) {
            // Includes groups that are already done, for which the flag has no effect. The outcome
            // is returned without an error text.
            for (const Pending& rest : pending) rest.state->abandoned = true;
            return outcome;
        }
        // The order matters: after a timeout the worker may still be writing the result, so it
        // must not be read.
        if (timedOut || p.state->result.folderMissing) {
            // The group is neither written nor queried, so its entries stay in the index as they
            // are.
            p.state->abandoned = true;
            ++outcome.groupsUnreachable;
            if (callbacks.unreachable)
                callbacks.unreachable(p.group.name, timedOut ? QStringLiteral("no answer within %1 s").arg(m_timeoutMs / 1000.0)
                                                             : QStringLiteral("folder %1 cannot be read").arg(p.group.folder));
            continue;
        }
        // Must come before the query, which sees only what is in the database.
        if (!db.apply(p.group.name, p.state->result, true)) return broken();
        QList<SearchHit> hits;
        if (!db.query(p.group.name, request.kind, words, hits)) return broken();
        // Within a project its own fields come first, then the sections by type number and the
        // items by name.
        std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
            if (a.project != b.project) return a.project < b.project;
            if ((a.sectionType == QvTypeProject) != (b.sectionType == QvTypeProject)) return a.sectionType == QvTypeProject;
            if (a.sectionType != b.sectionType) return a.sectionType < b.sectionType;
            return a.item < b.item;   // stable: the fields keep their order
        });
        ++outcome.groupsSearched;
        if (!hits.isEmpty() && callbacks.hits) callbacks.hits(hits);
    }
    // Reached only without cancellation. A search that read a group but found nothing is no error.
    if (outcome.groupsSearched == 0 && outcome.error.isEmpty())
        outcome.error = groups.isEmpty() ? QStringLiteral("no group is registered") : QStringLiteral("no group could be read");
    return outcome;
}

} // namespace sections

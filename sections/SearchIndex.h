#pragma once
// Search across the projects of every registered group: project names, titles and information
// lines, and the items that each section type hands over (calculation positions, and whatever a
// section type registers later).
//
// The index is a cache, an SQLite database with an FTS5 table in the user's cache folder (one
// file per suite home). It is brought up to date at every search: each project's entries and
// each section's items are keyed by the identity of the files they came from (inode, size,
// modification time), so a second search reads again only what changed. The database can be
// deleted at any time; one that cannot be read or holds another layout is removed and made again.
//
// Matching: every word of the text must begin a word of the item (any of its fields); case and
// "ё"/"е" are not told apart. The user's text only ever reaches SQL as a bound value, quoted as
// FTS5 phrases.
//
// A section type adds its items through a CSearchItemSource (registerSearchItemSource), as the
// calculation section does in Vt_8/Vt8SearchItems; app/SearchSources.cpp names the sources that
// the program and dossier-cli register.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace sections {

struct SearchField {
    QString name;   // "name", "title", ... : what the command line prints as FIELD
    QString text;
};

struct SearchItem {
    QString name;   // the item's name in its section (a position name): what opening selects
    QList<SearchField> fields;
};

// What a section type contributes. Called on worker threads, several sections at once: a source
// keeps no state that its calls change.
class CSearchItemSource {
public:
    virtual ~CSearchItemSource() = default;
    // One of searchKindNames() but "project": "position", "document", "model", "profile".
    virtual QString kind() const = 0;
    // The section type whose sub-folder of a project the items live in.
    virtual quint32 sectionType() const = 0;
    // A text that changes whenever what readItems gives may have changed: the identity of the files
    // the items come from (searchFileIdentity). Empty: the section holds nothing to search.
    virtual QByteArray identity(const QString& sectionFolder) const = 0;
    // The section's items. False when the section cannot be read now (its earlier items are dropped
    // and it is read again at the next search).
    virtual bool readItems(const QString& sectionFolder, QList<SearchItem>& items) const = 0;
};

// A source of the same kind is replaced. Null sources are ignored.
void registerSearchItemSource(std::shared_ptr<const CSearchItemSource> source);
void unregisterSearchItemSource(const QString& kind);
QList<std::shared_ptr<const CSearchItemSource>> searchItemSources();

// The kinds the command line takes: "project", "position", "document", "model", "profile".
const QStringList& searchKindNames();
// "device:inode:size:mtime-ns" of a file or folder (links not followed); empty when it is missing.
QByteArray searchFileIdentity(const QString& path);
// The identity of the files of folder whose names take accepts (their names and identities, as
// one digest): for sections whose items are files of their own folder. Empty when the folder
// cannot be read.
QByteArray searchFolderFilesIdentity(const QString& folder, const std::function<bool(const QString& name)>& take);

// The text as the index keeps it: case folded, "ё" as "е"; one character for one (offsets stay).
QString foldSearchText(const QString& text);
// The words of a text as the index splits it (letters and digits), folded.
QStringList searchWords(const QString& text);
// The FTS5 query of the words: each a quoted phrase that matches a word by its beginning.
QString ftsQueryOf(const QStringList& words);
// Where the words match in text (each a word of the text that begins with one of them): start and
// length of each match, in order. Empty when none does.
QList<QPair<int, int>> searchMatches(const QString& text, const QStringList& words);

struct SearchHit {
    QString group;           // registered group name
    QString project;
    quint32 sectionType = 0; // 0x8000 for the project's own fields
    QString folder;          // the project folder, or the section folder
    QString kind;            // "project", "position", ...
    QString item;            // the item's name; the project's name for the project's own fields
    QString field;
    QString text;
    QList<QPair<int, int>> matches;   // in text
};

struct SearchRequest {
    QString text;
    QString group;   // empty: every registered group
    QString kind;    // empty: every kind
};

struct SearchCallbacks {
    // The hits of one group, sorted (project, section, item), as soon as its projects are read.
    std::function<void(const QList<SearchHit>&)> hits;
    // A group that could not be read: no answer within the time limit, or a folder that is missing.
    std::function<void(const QString& group, const QString& why)> unreachable;
    // Asked between steps; true ends the search early.
    std::function<bool()> cancelled;
};

struct SearchOutcome {
    int groupsSearched = 0;     // groups whose projects were read
    int groupsUnreachable = 0;
    bool rebuilt = false;       // the database was unusable and was made again
    QString error;              // nothing could be searched: why
};

class SearchIndex {
public:
    // Of the current suite home: $XDG_CACHE_HOME/dossier/search/index-<hash of the suite root>.sqlite
    static QString defaultPath();

    explicit SearchIndex(QString databasePath = defaultPath());
    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    // A group that gives no answer for this long is reported as unreachable (the project tree's
    // listing limit by default).
    void setGroupTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Brings the index up to date and searches, on the calling thread (groups are read in workers).
    SearchOutcome search(const SearchRequest& request, const SearchCallbacks& callbacks);
    // Removes the database; the next search makes it again.
    bool remove();

    const QString& path() const { return m_path; }

private:
    struct Db;
    SearchOutcome searchOnce(const SearchRequest& request, const SearchCallbacks& callbacks, bool& damaged);

    QString m_path;
    int m_timeoutMs = 15000;
};

} // namespace sections

#pragma once
// The position list of one calculation section as it is stored in "projekt.ini": order, name,
// file name, program text, state, access bits, the user (and the exact holder) of a reservation,
// start page and title.
//
// The file keeps INI syntax so that it stays readable, but holds one line per position, so that a
// list of 100,000 positions is read and written in one linear pass:
//
//   [Projekt]
//   Format=1
//   Anzahl=2
//   [Positionen]
//   1=A1<TAB>a1.vt8<TAB>v8<TAB>state<TAB>access<TAB>user<TAB>holder<TAB>page<TAB>title
//
// Tabs, line breaks and backslashes inside a field are written as \t, \n, \r and \\.
// Reading is forgiving: a damaged line is reported and skipped (or kept with defaults for the
// fields that are missing), and the rest of the list stays.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace suite {

struct PositionRecord {
    QString name;
    QString fileName;   // no folder
    QString program;
    int state = 0;
    int access = 0;     // bits: 1 reserved, 2 calculation running, 4 batch mark
    QString user;       // shown to others while the position is reserved
    QString holder;     // user@host:pid of the reservation; empty when not reserved
    QString page;
    QString title;
};

class PositionList {
public:
    static QByteArray serialize(const QList<PositionRecord>& records);
    // Whether `content` is a list file at all: empty (a new section's), or with the header or the
    // entries' section. Anything else (random bytes, another file copied over it) is no list that
    // parse could read, and nothing may be written over it without a repair.
    static bool isListText(QByteArrayView content);
    // Parses `content`; every damaged line adds one text to `problems` (when given).
    static PositionList parse(const QByteArray& content, QStringList* problems = nullptr);
    // The entry of one name as parse would give it, found by one search through `content`
    // without building the other records. False when not found this way (a whole parse decides).
    static bool findEntry(const QByteArray& content, const QString& name, PositionRecord& record);
    // The entries that parse reads, in file order (a name listed twice is handed over twice; the
    // first one counts), with the offset of each entry's line: what an index of the file holds.
    static void forEachEntry(const QByteArray& content,
                             const std::function<void(const QString& name, qsizetype lineStart)>& onEntry);
    // The entries that someone holds (a holder, or a reservation or calculation bit), in file
    // order, found without building the other records: what the lock view reads of a list.
    static void forEachHeld(const QByteArray& content, const std::function<void(const PositionRecord&)>& onHeld);
    // One entry line "N=fields" (its line end may be included) as parse reads it; false when it
    // is no entry with a usable name.
    static bool parseEntryLine(QByteArrayView line, PositionRecord& record);

    const QList<PositionRecord>& records() const { return m_records; }
    int size() const { return int(m_records.size()); }
    int indexOf(const QString& name) const { return m_index.value(name, -1); }
    const PositionRecord* find(const QString& name) const;
    PositionRecord* find(const QString& name);   // change anything but the name (see rename)
    PositionRecord& at(int index) { return m_records[index]; }   // the same rule

    bool append(const PositionRecord& record);   // false when the name is there already
    bool remove(const QString& name);
    bool rename(const QString& from, const QString& to);   // false when from is missing or to taken
    // Puts the named positions first in the given order; unknown and repeated names are skipped,
    // positions not named follow in their old order.
    void reorder(const QStringList& names);

private:
    void rebuildIndex();

    QList<PositionRecord> m_records;
    QHash<QString, int> m_index;
};

// A file name that is safe to join to the section folder: one plain name, no separator.
bool isPlainFileName(const QString& fileName);

} // namespace suite

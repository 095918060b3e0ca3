#pragma once
// The index beside a calculation section's list file ("projekt.ini.idx"): a hash table from
// position name to the byte offset of its line in "projekt.ini", so that looking one position up
// after another program's change reads one line instead of the whole list.
//
// It is written with every rewrite of the list, under the same lock, and carries the identity of
// the list file it describes (device, inode, size, modification and change time in ns). An index
// of another version of the list (one that a program without indexes rewrote, or one left by a
// crash between the two renames) is not used. A line found through the index is parsed and its
// name compared, so the index can fail to answer but never answers wrongly. The list file itself
// stays as it is: other programs read it.
//
// Layout (little-endian): 64 bytes of header
//   "QVPIDX01", device, inode, size, mtime ns, ctime ns (8 bytes each), slot count, entry count
//   (4 bytes each, the slot count a power of two), 8 bytes zero
// then the slots, 8 bytes each: hash of the name (never 0; 0 marks an empty slot) and the offset
// of the entry's line. Linear probing from hash & (slot count - 1); of two entries of one name, the
// first of the file comes first on the probe path, as a whole parse keeps the first.
#include "suite/positions/PositionList.h"

#include <QByteArray>
#include <QString>

struct stat;

namespace suite {

struct ListFileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const ListFileIdentity&) const = default;
    static ListFileIdentity of(const struct stat& st);
};

namespace positionindex {

constexpr auto kIndexFile = "projekt.ini.idx";

// The index of `listContent`, the content of the list file with that identity. Empty when the
// list is too large to be indexed (offsets of 4 GB and more).
QByteArray build(const QByteArray& listContent, const ListFileIdentity& identity);

// Writes the index of `listContent` to `indexPath` by a rename (no sync: a lost index is only
// detected as stale). False when it could not be written; an older index is removed then.
bool write(const QString& indexPath, const QByteArray& listContent, const ListFileIdentity& identity);

enum class Lookup {
    Found,       // record holds the entry, read from its line in the list file
    NotListed,   // the index of this very list has no entry of that name
    Unusable,    // no index, another list's index, or a damaged one
};

// Looks `name` up in the index at `indexPath` for the list file open as `listFd` with `identity`.
Lookup find(const QString& indexPath, int listFd, const ListFileIdentity& identity, const QString& name,
            PositionRecord& record);

} // namespace positionindex
} // namespace suite

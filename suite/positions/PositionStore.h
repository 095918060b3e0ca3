#pragma once
// One calculation section's list file: reading (cached per change of the file, so that repeated
// look-ups of a large list do not parse it again), changing under the section's lock file, and
// rebuilding it from the position files.
#include "suite/positions/PositionList.h"
#include "suite/projects/ProjectLock.h"

#include <QString>
#include <functional>
#include <memory>

namespace suite {

struct ListFileIdentity;

using PositionSnapshot = std::shared_ptr<const PositionList>;

// Why there is no list to read.
enum class ListProblem {
    None,
    NoFolder,     // no section folder
    NotAFile,     // a FIFO, a device or a folder stands in place of the list file
    Damaged,      // the file holds no position list (a repair rebuilds it from the position files)
    Unreadable,   // the system refused to read it
};

class PositionStore {
public:
    static constexpr auto kListFile = "projekt.ini";
    static constexpr auto kLockFile = "projekt.ini.lck";

    explicit PositionStore(const QString& sectionFolder);

    const QString& folder() const { return m_folder; }
    QString listFilePath() const;
    QString indexFilePath() const;   // see PositionIndex.h

    // The current list; null when the section folder does not exist or the list cannot be read
    // (`problem` says why; a change is refused then, so nothing is written over such a list). A
    // folder without a list (no file, or the empty marker of a new section) but with position
    // files gets its list rebuilt first (a restored archive).
    PositionSnapshot read(ListProblem* problem = nullptr);

    // One position by name, as read() would give it. When the list file changed since the last
    // read (a notification about one position of a large section), the entry is read through the
    // list's index; without a valid index the file is searched without parsing the whole list,
    // and the index is made again. False when there is no such position.
    bool find(const QString& name, PositionRecord& record);

    // Runs `change` on a copy of the current list while holding the section's lock. When it
    // answers 0 and sets `changed`, the list is written atomically. Answers the change's answer,
    // or AtlsrvStorageFailed / AtlsrvNotFound when the list could not be locked, written or found.
    int modify(const std::function<int(PositionList& list, bool& changed)>& change);

    // Rebuilds the list from the position files (see atlsrv_RepairProject). False when the folder
    // is missing or the list could not be written.
    bool repair(const std::function<void(int)>& progress);

    // Runs `probe` while no change of this process runs (none starts meanwhile); false, without
    // running it, when one does. A look at a section's lock file from this process must not
    // overlap its own change: on NFS closing any descriptor of the file may drop its lock.
    static bool whileNoChangeRuns(const std::function<void()>& probe);

    // Forgets the lists this process has parsed: what another process sees (tests, benchmarks).
    static void forgetCachedLists();

    // The identity of this process as the holder of a reservation, and the user text shown. A
    // holder is "user@host:pid", followed by ";boot=ID;start=TICKS;since=TIME" (the lock record's
    // fields: they tell a process that is gone and how long it has held the position).
    static QString currentHolder();
    static QString currentUser();
    static LockOwner parseHolder(const QString& holder);
    static QString holderText(const LockOwner& owner);
    // The same process (the times since it took a position do not count).
    static bool sameHolder(const QString& a, const QString& b);

    // Reads name, title, program and state from a position file's information section.
    // False when the file is unreadable; the fields stay empty then.
    static bool readPositionFile(const QString& path, PositionRecord& record);

private:
    PositionSnapshot load(bool& exists, ListProblem* problem = nullptr);
    bool store(const PositionList& list);   // the list file and its index
    void refreshIndex(const QByteArray& content, const ListFileIdentity& identity);

    QString m_folder;
};

} // namespace suite

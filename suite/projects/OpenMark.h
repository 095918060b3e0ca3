#pragma once
// A section or project that a window shows leaves a mark in its folder: one small file per
// window in the private folder ".#open", holding the lock record of its program (user, host,
// process, boot id, since). A program on another workstation that would replace or delete the
// folder (a restore, a deletion) sees that the folder is open there, where no notification can
// reach, and refuses (suite::foreignLockIn); the lock view lists the marks and releases those that
// a program which ended, or a workstation that went down, left behind.
//
// The mark file is written under a temporary name and renamed into place, so a reader never sees
// half a record. Listings of sections, copies and archives leave ".#open" out.
#include "suite/projects/ProjectLock.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace suite {

class OpenMark {
public:
    static constexpr const char* folderName = ".#open";

    OpenMark() = default;
    ~OpenMark() { leave(); }
    OpenMark(const OpenMark&) = delete;
    OpenMark& operator=(const OpenMark&) = delete;

    // Marks folder as open in this program (marks of programs of this host that are gone are
    // removed on the way). False when the mark cannot be written (a read-only share): the
    // window works without it.
    bool enter(const QString& folder);
    // Writes the mark again when it is gone (the folder was replaced under the window).
    void renew();
    // Removes the mark (and ".#open" when it was the last one).
    void leave();
    bool isEntered() const { return !m_path.isEmpty(); }

    struct Entry {
        QString path;      // the mark file
        LockOwner owner;
        QByteArray raw;    // the record as read
    };
    // The marks of folder; none when it has no ".#open".
    static QList<Entry> list(const QString& folder);
    // Removes a mark of another program while it still holds `seen`; a mark of a running
    // process of this host is refused. False with the reason otherwise.
    static bool remove(const QString& markPath, const QByteArray& seen, QString* error = nullptr);

private:
    bool write();

    QString m_folder;
    QString m_path;
};

} // namespace suite

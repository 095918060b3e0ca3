#pragma once
// Every lock of a project or of a whole group in one list: the project and section locks
// ("#lock.qvs"), the position list's writer lock ("projekt.ini.lck", held only while a program
// changes the list), every position that a program holds (its holder as the position service
// recorded it) and the windows that show a section on another workstation (suite/projects/OpenMark.h).
// Each with its holder and a state that says what can be known from here: live (a process of this
// host that runs), stale (a process of this host that is gone, or of an earlier boot), elsewhere
// (another host, or a holder that cannot be read: it cannot be checked).
//
// Releasing is safe by construction: a live lock of this host is never released (its holder says
// who); a stale one after one question; one held elsewhere only after a question that names the
// host, the user and the age and says what may be lost. The release removes exactly the lock the
// user saw: one that changed meanwhile is left alone. Every release is written to the log.
#include "suite/projects/ProjectLock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QObject;

namespace suite {

enum class LockKind { Project, Section, List, Position, Open };
enum class LockState { Live, Stale, Elsewhere };

struct LockEntry {
    LockKind kind = LockKind::Section;
    QString path;          // the lock file, the list's lock file, the position's file or the open mark
    QString project;
    QString folder;        // the locked project or section folder
    QString section;       // the section's display name; empty for the project itself
    QString position;      // the position's name
    LockOwner owner;       // readable false: the holder is not known (its user may still be)
    LockState state = LockState::Elsewhere;
    bool ours = false;     // held by this process
    QByteArray seen;       // the record as read: a release goes ahead only while it is unchanged
};

// The locks of one project, or of every project of the group when project is empty. The group is
// a registered name or a folder. False with the reason when the group or the project cannot be
// read (an unreachable group names its reason). Open marks of this process are left out: they
// are the caller's own windows.
bool listLocks(const QString& group, const QString& project, QList<LockEntry>& locks, QString* error = nullptr);

// "project", "section", "list", "position", "open" / "live", "stale", "elsewhere".
QString lockKindName(LockKind kind);
QString lockStateName(LockState state);
// Seconds since the holder took it; -1 when that is not known.
qint64 lockAgeSeconds(const LockEntry& lock);
// "3 ч 25 мин" and the like; "время неизвестно" for an unknown age.
QString lockAgeText(qint64 seconds);
// What is locked, as a user reads it: "раздел Статика проекта P1", "позиция A1 (Статика, P1)".
QString lockSubject(const LockEntry& lock);

// What a release of this lock takes.
enum class ReleaseRule {
    Never,          // a live lock of this host, or the list's writer lock (the system drops it)
    AfterQuestion,  // a stale lock: one question
    AfterWarning,   // held elsewhere: a question that names host, user, age and what may be lost
};
ReleaseRule releaseRule(const LockEntry& lock);
// For Never: who holds it and why it stays. For the others: the question to ask.
QString releaseText(const LockEntry& lock);
// Releases the lock if it is still the one seen and may be released; logs who released what.
// False with the reason otherwise (nothing changed then).
bool releaseLock(const LockEntry& lock, QString* error = nullptr);

// The lock view dialog of the program ("Блокировки..."), installed by the widget layer; without
// it the call does nothing.
using LockViewBackend = std::function<void(QObject* parent, const QString& group, const QString& project)>;
void setLockViewBackend(LockViewBackend backend);
void showLockView(QObject* parent, const QString& group, const QString& project);

} // namespace suite

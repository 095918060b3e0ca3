// dossier-cli locks / unlock: the lock view of a group or project, and the release of one lock.
#include "CliCommand.h"

#include "suite/positions/LockView.h"
#include "suite/projects/ProjectServices.h"

#include <QDir>

namespace {

using cli::groupArg;
using cli::refuse;
using cli::usage;

// Works on its own copy of the text. Tabs and line ends become spaces so that a value cannot break
// the line into more columns, and an empty value becomes "-" so that no column is blank.
QString field(QString text)
{
    for (QChar& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Prints one line per lock in the order listLocks gives. A missing PROJECT reaches listLocks as an
// empty string, since value(1) returns a default where [1] would be out of range.
int runLocks(cli::Context& ctx)
{
    if (ctx.args.isEmpty() || ctx.args.size() > 2) return usage(ctx, "locks GROUP [PROJECT]");
    QList<suite::LockEntry> locks;
    QString error;
    if (!suite::listLocks(groupArg(ctx.args[0]), ctx.args.value(1), locks, &error)) return refuse(ctx, error);
    for (const suite::LockEntry& l : locks) {
        // A negative age stands for an unknown one and prints as "-"; an age of 0 is a real value
        // and prints as 0. The PID column uses "-" for 0 and below.
        const qint64 age = suite::lockAgeSeconds(l);
        ctx.out << suite::lockKindName(l.kind) << '\t' << field(l.path) << '\t' << field(l.owner.user) << '\t'
                << field(l.owner.host) << '\t' << (l.owner.pid > 0 ? QString::number(l.owner.pid) : QStringLiteral("-"))
                << '\t' << (age >= 0 ? QString::number(age) : QStringLiteral("-")) << '\t'
                << suite::lockStateName(l.state) << '\n';
    }
    return cli::Ok;
}

// Reads the locks afresh, finds the one at PATH, asks releaseRule whether it may go, and only then
// calls releaseLock.
int runUnlock(cli::Context& ctx)
{
    QStringList args = ctx.args;
    // Taken out before the count is checked, so --yes may stand anywhere among the arguments.
    const bool yes = args.removeAll(QStringLiteral("--yes")) > 0;
    if (args.size() != 3) return usage(ctx, "unlock GROUP PROJECT PATH [--yes]");
    const QString group = groupArg(args[0]);
    QList<suite::LockEntry> locks;
    QString error;
    if (!suite::listLocks(group, args[1], locks, &error)) return refuse(ctx, error);
    QString projectFolder;
    qvproj_GetProjectDir(group, args[1], QvTypeProject, projectFolder);
    // The path as `locks` prints it, relative to the project, or the locked folder itself.
    const QString wanted = QDir::cleanPath(QDir::isAbsolutePath(args[2]) ? args[2] : projectFolder + '/' + args[2]);
    // Points into locks, so that list must stay unchanged until releaseLock has run. A lock's own
    // path is tried first; the folder of a project or section lock counts only if no path matched.
    const suite::LockEntry* lock = nullptr;
    for (const suite::LockEntry& l : locks)
        if (QDir::cleanPath(l.path) == wanted) lock = &l;
    if (!lock)
        for (const suite::LockEntry& l : locks)
            if ((l.kind == suite::LockKind::Project || l.kind == suite::LockKind::Section) && QDir::cleanPath(l.folder) == wanted)
                lock = &l;
    if (!lock) return refuse(ctx, QStringLiteral("no lock at %1").arg(wanted));
    const QString text = suite::releaseText(*lock).replace('\n', ' ');
    // Never refuses even with --yes. There is no default case: a new rule value would go straight
    // on to the release until it gets a case here.
    switch (suite::releaseRule(*lock)) {
    case suite::ReleaseRule::Never:
        return refuse(ctx, QStringLiteral("%1 lock refused: %2").arg(suite::lockStateName(lock->state), text));
    case suite::ReleaseRule::AfterQuestion:
    case suite::ReleaseRule::AfterWarning:
        if (!yes)
            return refuse(ctx, QStringLiteral("%1 lock: %2 (give --yes to release it)").arg(suite::lockStateName(lock->state), text));
        break;
    }
    if (!suite::releaseLock(*lock, &error)) return refuse(ctx, QStringLiteral("not released: %1").arg(error));
    return cli::Ok;
}

} // namespace

DOSSIER_CLI_COMMAND("locks", "locks GROUP [PROJECT]",
                    "every lock of a group or project: KIND<TAB>PATH<TAB>USER<TAB>HOST<TAB>PID<TAB>AGE_S<TAB>STATE", runLocks);
DOSSIER_CLI_COMMAND("unlock", "unlock GROUP PROJECT PATH [--yes]",
                    "release a stale lock, or one held elsewhere (--yes); a live lock is refused", runUnlock);

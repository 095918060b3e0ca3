/*
 * Carries out the operations on a section's positions: look up, reserve, release, enter, remove,
 * rename, reorder and create. Group and project are first resolved to a section folder, on which a
 * PositionStore is opened; reads use its read or find, while changes run as a callback inside
 * modify, which answers an Atlsrv code and sets a flag when the list has to be rewritten.
 * Conditions such as "held by another" are tested inside that callback, on the very list being
 * changed. Announcements to other programs follow after modify has returned. Some functions answer
 * Atlsrv codes, others 1 for success and 0 for failure.
 */
#include "suite/positions/PositionService.h"

#include "suite/positions/Calculation.h"
#include "suite/runtime/DdeApi.h"
#include "base/Diagnostics.h"
#include "suite/settings/EnvTree.h"
#include "suite/positions/Naming.h"
#include "suite/positions/PositionStore.h"
#include "suite/projects/ProjectServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <utility>

using suite::PositionList;
using suite::PositionRecord;
using suite::PositionStore;

namespace {
constexpr int kTextMax = 79;   // the 80-byte fields of the records

// Texts longer than 79 characters are cut silently, so these values can differ from the record's.
// Holder and file name have no place in this structure, which is why the callers below hand the
// file name out separately.
AtlsrvPosInfo infoOf(const PositionRecord& r)
{
    return {r.name.left(kTextMax), r.program.left(kTextMax), r.title.left(kTextMax), r.state, r.access,
            r.user.left(kTextMax), r.page.left(kTextMax)};
}

// Refuses a text that is too long or holds a control character (tabs and line breaks included)
// instead of cutting it. An empty text passes.
bool acceptableText(const QString& text, int max)
{
    if (text.size() > max) return false;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

// A section folder (a path) or the calculation section of a project.
QString sectionOf(const QString& group, const QString& sectionOrProject)
{
    // A slash decides: anything containing one is taken as a folder path, and anything else is
    // looked up as a project of the group.
    if (sectionOrProject.contains('/')) return QDir::cleanPath(sectionOrProject);
    return suite::calculationSectionFolder(group, sectionOrProject);
}

// The names to work on: the first `count` of names, or every position for count 0 and no names.
QSet<QString> selection(int count, const QStringList& names, bool& all)
{
    // Both conditions are needed. A count of 0 with names given selects nothing rather than
    // everything, and so does a positive count without names.
    all = count <= 0 && names.isEmpty();
    QSet<QString> set;
    // qMin keeps a count larger than the list of names from reading past its end: count 5 with two
    // names takes two.
    for (int i = 0; i < qMin(count, int(names.size())); ++i) set.insert(names[i]);
    return set;
}

// More changed positions than this are announced as a change of every position's access.
constexpr int kAccessNamesAnnounced = 16;

// Takes the bits in clearBits from the selected positions and, with dropHolder, the reservation
// too, no matter who holds it. Answers 1 also when no position matched or nothing was left to
// clear; 0 means there was no folder or the store refused.
int changeAccess(const QString& group, const QString& sectionOrProject, int count, const QStringList& names,
                 int clearBits, bool dropHolder)
{
    const QString folder = sectionOf(group, sectionOrProject);
    if (folder.isEmpty()) return 0;
    bool all = false;
    const QSet<QString> wanted = selection(count, names, all);
    PositionStore store(folder);
    QStringList changedNames;
    QStringList released;   // "name: holder" of the reservations of others that went
    const QString me = PositionStore::currentHolder();
    const int answer = store.modify([&](PositionList& list, bool& changed) {
        released.clear();
        for (int i = 0; i < list.size(); ++i) {
            const PositionRecord& r = list.records()[i];
            if (!all && !wanted.contains(r.name)) continue;
            // Passes over records with nothing to take away, so that the list is not rewritten for
            // them. With clearBits = ~4, a record with access 4 and no holder is skipped; one with
            // a holder but no such bit is still handled.
            if (!(r.access & clearBits) && (!dropHolder || r.holder.isEmpty())) continue;
            // Noted before the holder is cleared below, as the log needs the old one.
            if (dropHolder && !r.holder.isEmpty() && !PositionStore::sameHolder(r.holder, me))
                released.append(r.name + QStringLiteral(": ") + r.holder);
            // Write access through at() may detach the shared record data, so the lines below use
            // p and no longer r.
            PositionRecord& p = list.at(i);
            p.access &= ~clearBits;
            if (dropHolder) {
                p.holder.clear();
                p.user.clear();
            }
            changed = true;
            changedNames.append(p.name);
        }
        return AtlsrvDone;
    });
    if (answer != AtlsrvDone) return 0;
    // Who gave free what another program held.
    for (const QString& what : released)
        suite::diagnostics::logInfo(QStringLiteral("Position released"), folder + QStringLiteral(" | ") + what,
                                    QStringLiteral("released by %1").arg(me), "Atlsrv", __LINE__);
    // 16 changed names go out as 16 announcements, 17 as a single one without a name.
    if (changedNames.size() > kAccessNamesAnnounced)
        suite::announcePositionAccessChange(folder);
    else
        for (const QString& name : changedNames) suite::announcePositionAccessChange(folder, name);
    return 1;
}

// Adds a list entry for a file that already lies in the section folder. It announces nothing; both
// callers do that themselves once it has answered AtlsrvDone.
int enterPosition(const QString& folder, AtlsrvPosRequest& request)
{
    // The plain-name test must precede the path built below, since a separator or ".." in the file
    // name would lead out of the section folder.
    if (!adnam_check_pos_name(request.position) || !suite::isPlainFileName(request.fileName)) return AtlsrvInvalid;
    // The request's folder may still name the section the file was copied from (a transfer
    // locates the source first); group and project name the section, the file must be there.
    const QString path = folder + '/' + request.fileName;
    if (!QFileInfo(path).isFile()) return AtlsrvNotFound;
    PositionRecord fromFile;
    // The answer is not tested: the file supplies a title, program and state if it can, but does
    // not decide whether the position is entered.
    PositionStore::readPositionFile(path, fromFile);
    QString title = request.title.isEmpty() ? fromFile.title : request.title;
    // A title that fails the check is put in order rather than refused: runs of blanks, tabs and
    // line breaks become one blank and the length is cut. A title change through
    // AtlsrvTitleChanged is refused instead.
    if (!adnam_check_pos_titel(title)) title = title.simplified().left(suite::kPositionTitleMax);
    PositionStore store(folder);
    const int answer = store.modify([&](PositionList& list, bool& changed) {
        if (list.find(request.position)) return AtlsrvExists;
        // The list's hash knows names alone, so the file name needs a pass through the records.
        // Two positions must not share one file.
        for (const PositionRecord& r : list.records())
            if (r.fileName == request.fileName) return AtlsrvExists;
        // Holder, user, access and page keep their defaults, so a new position starts out free.
        PositionRecord r;
        r.name = request.position;
        r.fileName = request.fileName;
        r.title = title;
        r.program = fromFile.program.left(kTextMax);
        r.state = fromFile.state;
        list.append(r);
        changed = true;
        return AtlsrvDone;
    });
    if (answer == AtlsrvDone) {
        // Written back on success alone; after a failure the caller's request still has its own
        // folder and title.
        request.folder = folder;
        request.title = title;
    }
    return answer;
}
} // namespace

namespace suite {
// Callers must test for an empty answer before they append "/" and a file name, or the path would
// start at the root of the file system.
QString calculationSectionFolder(const QString& group, const QString& project)
{
    QString folder;
    if (!qvproj_GetProjectDir(group, project, QvTypeCalc, folder) || folder.isEmpty()) return QString();
    return QDir::cleanPath(folder);
}
} // namespace suite

// Entering is handled apart, as there is no record yet. The other codes leave a copy of their
// record in result, from which the request is filled at the end, and one place there picks the
// announcement.
int atlsrv_PosRequest(int code, AtlsrvPosRequest& request)
{
    // The group and the project address folders: what the file system takes (the project services check it).
    if (request.position.size() > kTextMax || request.position.isEmpty()) return AtlsrvInvalid;
    const QString folder = suite::calculationSectionFolder(request.group, request.project);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return AtlsrvNotFound;
    if (code == AtlsrvEnter) {
        const int entered = enterPosition(folder, request);
        if (entered == AtlsrvDone) suite::announcePositionChange(DsNtfPosAdded, folder, request.position);
        return entered;
    }

    const QString me = PositionStore::currentHolder();
    PositionStore store(folder);
    PositionRecord result;
    // Copies the record, because a pointer into the list is not to be used after the callback. It
    // answers AtlsrvDone so that the branches can end with "return located(*r)".
    auto located = [&](const PositionRecord& r) {
        result = r;
        return AtlsrvDone;
    };
    int answer = AtlsrvUnknownCode;
    bool committed = false;   // the change asked for a rewrite (the answer tells whether it was written)
    auto modify = [&](const std::function<int(PositionList&, bool&)>& change) {
        return store.modify([&](PositionList& list, bool& changed) {
            // This result is the callback's answer and hides the record of the same name outside.
            // A request that finds nothing to change ends with AtlsrvDone but committed false, and
            // so stays unannounced.
            const int result = change(list, changed);
            committed = result == AtlsrvDone && changed;
            return result;
        });
    };
    switch (code) {
    // Works on a snapshot and does not go through modify. A list that cannot be read gives the
    // same answer as a missing name.
    case AtlsrvLocate: {
        const suite::PositionSnapshot list = store.read();
        const PositionRecord* r = list ? list->find(request.position) : nullptr;
        answer = r ? located(*r) : AtlsrvNotFound;
        break;
    }
    case AtlsrvReserve:
        answer = modify([&](PositionList& list, bool& changed) {
            PositionRecord* r = list.find(request.position);
            if (!r) return AtlsrvNotFound;
            // A running calculation blocks the reservation even when the position is already held
            // by this program.
            if ((!r->holder.isEmpty() && !PositionStore::sameHolder(r->holder, me)) || (r->access & AtlsrvAccessCalculation))
                return AtlsrvInUse;
            // Reserving again what this program already holds with the bit set succeeds without a
            // rewrite.
            if (!PositionStore::sameHolder(r->holder, me) || !(r->access & AtlsrvAccessReserved)) {
                r->holder = me;
                r->user = PositionStore::currentUser();
                // Sets one bit and keeps the others, so a batch mark outlives the reservation:
                // access 4 becomes 5.
                r->access |= AtlsrvAccessReserved;
                changed = true;
            }
            return located(*r);
        });
        break;
    case AtlsrvRelease:
        answer = modify([&](PositionList& list, bool& changed) {
            PositionRecord* r = list.find(request.position);
            if (!r) return AtlsrvNotFound;
            // Releasing a position nobody holds is a success and leaves the record as it is.
            if (r->holder.isEmpty()) return located(*r);
            // A reservation of another holder cannot be released this way; atlsrv_FreePositions is
            // the call that does so.
            if (!PositionStore::sameHolder(r->holder, me)) return AtlsrvInUse;
            r->holder.clear();
            r->user.clear();
            r->access &= ~AtlsrvAccessReserved;
            changed = true;
            return located(*r);
        });
        break;
    // Takes out the list entry alone. The position's file is not touched here; its name goes back
    // to the caller in request.fileName.
    case AtlsrvRemove:
        answer = modify([&](PositionList& list, bool& changed) {
            const PositionRecord* r = list.find(request.position);
            if (!r) return AtlsrvNotFound;
            if (!r->holder.isEmpty() && !PositionStore::sameHolder(r->holder, me)) return AtlsrvInUse;
            // Must come before the removal: r points into the list, and remove shifts the records
            // behind it.
            located(*r);
            list.remove(request.position);
            changed = true;
            return AtlsrvDone;
        });
        break;
    case AtlsrvTitleChanged: {
        QString title = request.title;
        if (!adnam_check_pos_titel(title)) return AtlsrvInvalid;
        answer = modify([&](PositionList& list, bool& changed) {
            PositionRecord* r = list.find(request.position);
            if (!r) return AtlsrvNotFound;
            if (!r->holder.isEmpty() && !PositionStore::sameHolder(r->holder, me)) return AtlsrvInUse;
            // An unchanged title sets no flag, so the list is neither rewritten nor announced.
            if (r->title != title) {
                r->title = title;
                changed = true;
            }
            return located(*r);
        });
        break;
    }
    default:
        qv_switch_error(code, "atlsrv", __LINE__);
        // Leaves before the request is filled, so an unknown code does not alter it.
        return AtlsrvUnknownCode;
    }
    // Also reached when nothing had to change, so the caller gets folder, file name and title on
    // each success.
    if (answer == AtlsrvDone) {
        request.folder = folder;
        request.fileName = result.fileName;
        request.title = result.title.left(kTextMax);
    }
    // Locating does not set committed and so announces nothing. Of the codes that do, removal and
    // title change have their own announcements, and the last branch serves reserve and release.
    if (answer == AtlsrvDone && committed) {
        if (code == AtlsrvRemove)
            suite::announcePositionChange(DsNtfPosDeleted, folder, request.position);
        else if (code == AtlsrvTitleChanged)
            suite::announcePositionChange(DsNtfPosChanged, folder, request.position);
        else
            suite::announcePositionAccessChange(folder, request.position);
    }
    return answer;
}

int atlsrv_GetPosList_Ex(const QString& group, const QString& project, QList<AtlsrvPosInfo>& entries, int& count,
                         QStringList* fileNames)
{
    // Emptied before the first return, so that after a failure the caller does not see results of
    // an earlier call.
    entries.clear();
    count = 0;
    if (fileNames) fileNames->clear();
    const QString folder = suite::calculationSectionFolder(group, project);
    if (folder.isEmpty()) return 0;
    const suite::PositionSnapshot list = PositionStore(folder).read();
    // Separates a list that could not be read (0) from an empty one, which answers 1 with count 0.
    if (!list) return 0;
    entries.reserve(list->size());
    if (fileNames) fileNames->reserve(list->size());
    for (const PositionRecord& r : list->records()) {
        entries.append(infoOf(r));
        // fileNames runs parallel to entries: index i in both belongs to the same position.
        if (fileNames) fileNames->append(r.fileName);
    }
    count = int(entries.size());
    return 1;
}

// info.name is the search key on entry. On success the whole of info is replaced by the listed
// values, on failure it stays as it was; fileName is emptied either way.
int atlsrv_GetPosInfo_Ex(const QString& group, const QString& project, AtlsrvPosInfo& info, int /*full*/,
                         QString& fileName)
{
    fileName.clear();
    const QString folder = suite::calculationSectionFolder(group, project);
    if (folder.isEmpty()) return 0;
    PositionRecord r;
    if (!PositionStore(folder).find(info.name, r)) return 0;
    info = infoOf(r);
    fileName = r.fileName;
    return 1;
}

int atlsrv_GetPosInfo(const QString& group, const QString& project, AtlsrvPosInfo& info, int flag)
{
    QString fileName;
    return atlsrv_GetPosInfo_Ex(group, project, info, flag, fileName);
}

// The mask clears every bit except the batch mark, and the holder goes with them: access 7
// (reserved, calculating, marked) becomes 4. Reservations of other programs are included and
// logged.
int atlsrv_FreePositions(const QString& group, const QString& sectionOrProject, int count, const QStringList& names)
{
    return changeAccess(group, sectionOrProject, count, names, ~int(AtlsrvAccessBatch), true);
}

// The counterpart of atlsrv_FreePositions: clears the batch mark alone and leaves reservation and
// holder in place, so access 7 becomes 3.
int atlsrv_ClearStapelLock(const QString& group, const QString& sectionOrProject, int count,
                           const QStringList& names)
{
    return changeAccess(group, sectionOrProject, count, names, AtlsrvAccessBatch, false);
}

// Renames the list entry; the file keeps its name, which is handed back in the request.
// request.position still holds the old name afterwards.
int atlsrv_RenamePosition(AtlsrvPosRequest& request, const QString& newName)
{
    if (!adnam_check_pos_name(newName)) return 0;
    const QString folder = suite::calculationSectionFolder(request.group, request.project);
    if (folder.isEmpty()) return 0;
    const QString me = PositionStore::currentHolder();
    QString fileName;
    bool renamed = false;
    const int answer = PositionStore(folder).modify([&](PositionList& list, bool& changed) {
        const PositionRecord* r = list.find(request.position);
        if (!r) return AtlsrvNotFound;
        if (!r->holder.isEmpty() && !PositionStore::sameHolder(r->holder, me)) return AtlsrvInUse;
        fileName = r->fileName;
        // Has to come before list.rename, which accepts an equal name and would cause a rewrite
        // and an announcement for nothing. Existence and holder have been checked by then all the
        // same.
        if (newName == request.position) return AtlsrvDone;
        // The old name is known to exist at this point, so a refusal can only mean that the new
        // one is taken.
        if (!list.rename(request.position, newName)) return AtlsrvExists;
        changed = renamed = true;
        return AtlsrvDone;
    });
    if (answer != AtlsrvDone) return 0;
    request.folder = folder;
    request.fileName = fileName;
    // One name went, another came in its place: the order is the list's.
    if (renamed) suite::announcePositionListChanged(folder);
    return 1;
}

int atlsrv_ReorderProject(const QString& group, const QString& project, int count, const QStringList& names)
{
    const QString folder = suite::calculationSectionFolder(group, project);
    if (folder.isEmpty()) return 0;
    // qMax is needed because a negative length makes mid return the whole rest: a count of -1
    // would then use all names. With 0 the order is empty and the list stays as it is.
    const QStringList order = names.mid(0, qMax(0, count));
    bool reordered = false;
    const int answer = PositionStore(folder).modify([&](PositionList& list, bool& changed) {
        // The names are copied first because reorder replaces the records. It keeps their number,
        // so before[i] is valid for each index in the comparison below, which stops at the first
        // difference.
        QStringList before;
        before.reserve(list.size());
        for (const PositionRecord& r : list.records()) before.append(r.name);
        list.reorder(order);
        for (int i = 0; i < list.size() && !changed; ++i) changed = list.records()[i].name != before[i];
        reordered = changed;
        return AtlsrvDone;
    });
    if (answer != AtlsrvDone) return 0;
    if (reordered) suite::announcePositionListChanged(folder);
    return 1;
}

// Takes the section folder itself, not a project name. The progress callback may be empty, and
// context is passed through to it untouched.
int atlsrv_RepairProject(const QString& /*group*/, const QString& sectionFolder, const AtlsrvProgress& progress,
                         void* context)
{
    if (sectionFolder.isEmpty()) return 0;
    PositionStore store(sectionFolder);
    if (!store.repair([&](int value) {
            if (progress) progress(value, context);
        }))
        return 0;
    suite::announcePositionListChanged(store.folder());
    return 1;
}

// The page comes through infoOf with its limit of 79 characters, the same limit
// atlsrv_SetPosStartPageNum enforces, so a page set there is returned whole.
int atlsrv_GetPosStartPageNum(const QString& group, const QString& project, const QString& position, QString& page)
{
    page.clear();
    AtlsrvPosInfo info;
    info.name = position;
    if (!atlsrv_GetPosInfo(group, project, info)) return 0;
    page = info.page;
    return 1;
}

int atlsrv_SetPosStartPageNum(const QString& group, const QString& project, const QString& position,
                              const QString& page)
{
    if (!acceptableText(page, kTextMax)) return 0;
    const QString folder = suite::calculationSectionFolder(group, project);
    if (folder.isEmpty()) return 0;
    bool pageChanged = false;
    const int answer = PositionStore(folder).modify([&](PositionList& list, bool& changed) {
        PositionRecord* r = list.find(position);
        if (!r) return AtlsrvNotFound;
        // The comparison has to precede the assignment; an equal page then causes neither a
        // rewrite nor an announcement.
        changed = pageChanged = r->page != page;
        r->page = page;
        return AtlsrvDone;
    });
    if (answer != AtlsrvDone) return 0;
    if (pageChanged) suite::announcePositionChange(DsNtfPosChanged, folder, position);
    return 1;
}

// createPosition writes a new position file's values under this section name.
QString atlsrv_NormalInfoSectName() { return QStringLiteral("Position"); }

QString atlsrv_InfoSectName(const QString& /*key*/, const QString& /*value*/) { return atlsrv_NormalInfoSectName(); }

namespace suite {

namespace {
// Answers an AtlsrvResult; `changed` tells whether the list was written.
int changeRecord(const QString& folder, const QString& name, const std::function<bool(PositionRecord&)>& change,
                 bool& changed)
{
    // Set before the early returns, since the callback that sets it otherwise may not run.
    changed = false;
    if (folder.isEmpty()) return AtlsrvNotFound;
    return PositionStore(folder).modify([&](PositionList& list, bool& written) {
        PositionRecord* r = list.find(name);
        if (!r) return AtlsrvNotFound;
        // change must answer true when it altered the record, as that answer asks for the rewrite
        // and also reaches the caller. It must leave the name alone, which the list's hash depends
        // on.
        written = changed = change(*r);
        return AtlsrvDone;
    });
}

} // namespace

void announcePositionChange(int code, const QString& sectionFolder, const QString& positionName)
{
    announce(code, sectionFolder, positionName);
}

// The leading tab marks a change of access alone. Names in the list cannot contain a tab, so the
// marked form cannot be mistaken for a name.
void announcePositionAccessChange(const QString& sectionFolder, const QString& positionName)
{
    announce(DsNtfPosChanged, sectionFolder, '\t' + positionName);
}

// An empty name stands for the list as a whole, as opposed to the lone tab that an access change
// without a name sends.
void announcePositionListChanged(const QString& sectionFolder) { announce(DsNtfPosChanged, sectionFolder, QString()); }

// Runs in a fixed order: check the input, claim a file, write the position's data into it, enter
// it in the list, then correct that entry and announce. If writing or entering fails, the file is
// removed again; once the position is entered, the file stays.
int createPosition(const QString& group, const QString& project, const QString& name, const QString& title,
                   const QString& program, int state, QString* fileNameOut)
{
    QString checkedTitle = title;
    if (!adnam_check_pos_name(name) || !adnam_check_pos_titel(checkedTitle) || !acceptableText(program, kTextMax))
        return AtlsrvInvalid;
    const QString folder = calculationSectionFolder(group, project);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return AtlsrvNotFound;
    {
        // An early look that spares creating a file for a name already taken. The binding check is
        // the one in enterPosition, because another program may enter the name in between.
        const PositionSnapshot list = PositionStore(folder).read();
        if (list && list->find(name)) return AtlsrvExists;
    }
    // Claim the file first, so that two programs creating at the same time never share one.
    QString fileName;
    for (int attempt = 0;; ++attempt) {
        // Attempts 0 to 7 ask for a name and try to claim it; the ninth pass gives up.
        if (attempt == 8 || !adnam_get_phys_name(folder, name, 1, fileName)) return AtlsrvStorageFailed;
        QFile claim(folder + '/' + fileName);
        // NewOnly makes open fail when the file already exists, so just one program can win a
        // name; the loser asks for another. The claim closes when the loop is left and the file
        // remains in the folder.
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
    }

    EnvHandle tree = env_open(0);
    if (!tree) return AtlsrvStorageFailed;
    const QString section = atlsrv_NormalInfoSectName();
    env_create_path(tree, section);
    env_put_string(tree, section, "Pos", 1, name);
    env_put_string(tree, section, "Titel", 1, title);
    env_put_string(tree, section, "Prog", 1, program);
    env_put_long(tree, section, "Status", 1, state);
    const QString path = folder + '/' + fileName;
    const bool written = env_write_file(path, tree) >= 0;
    env_close(tree);
    if (!written) {
        QFile::remove(path);
        return AtlsrvStorageFailed;
    }

    // enterPosition takes the title from this request unless it is empty, but the program and
    // state from the file just written, so the file must be complete by now.
    AtlsrvPosRequest request{group, project, name, folder, fileName, title};
    const int answer = enterPosition(folder, request);
    if (answer != AtlsrvDone) {
        QFile::remove(path);   // ours: another program entered the name meanwhile
        return answer;
    }
    // The data tree trims values; the list keeps the program text exactly (leading blanks count).
    bool changed = false;
    // Puts in the caller's own program text and state, and asks for a rewrite when the entry made
    // from the file differs from them.
    const int kept = changeRecord(folder, name, [&](PositionRecord& r) {
        const bool differs = r.program != program || r.state != state;
        r.program = program;
        r.state = state;
        return differs;
    }, changed);
    // Sent after the correction, so that a receiver reading the list finds the final entry. It
    // goes out even if the correction failed, since the position is in the list by then.
    announcePositionChange(DsNtfPosAdded, folder, name);
    // The position exists in this case too, but the caller gets the failure code and fileNameOut
    // is not set.
    if (kept != AtlsrvDone) return kept;
    if (fileNameOut) *fileNameOut = fileName;
    return AtlsrvDone;
}

// An unknown project gives an empty folder, which changeRecord answers with AtlsrvNotFound.
// Setting the state a position already has is a success without an announcement.
int setPositionState(const QString& group, const QString& project, const QString& name, int state)
{
    const QString folder = calculationSectionFolder(group, project);
    bool changed = false;
    const int answer = changeRecord(folder, name, [state](PositionRecord& r) {
        const bool differs = r.state != state;
        r.state = state;
        return differs;
    }, changed);
    if (changed) announcePositionChange(DsNtfPosChanged, folder, name);
    return answer;
}

int setBatchMark(const QString& group, const QString& project, const QString& name, bool marked)
{
    const QString folder = calculationSectionFolder(group, project);
    bool changed = false;
    const int answer = changeRecord(folder, name, [marked](PositionRecord& r) {
        // Touches the batch bit alone: marking turns access 1 into 5, unmarking turns 5 back into
        // 1. Marking twice gives the same value, so differs is false and nothing is rewritten.
        const int access = marked ? (r.access | AtlsrvAccessBatch) : (r.access & ~AtlsrvAccessBatch);
        const bool differs = access != r.access;
        r.access = access;
        return differs;
    }, changed);
    if (changed) announcePositionAccessChange(folder, name);
    return answer;
}

} // namespace suite

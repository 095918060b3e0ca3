#pragma once
// The position service of the calculation section: the list of a section's positions with their
// order, titles, programs, states, reservations, start pages and batch marks, kept in
// "projekt.ini" in the section folder (suite/positions/PositionList.h). Several processes may work on one
// section at once: every change takes the section's lock file and rewrites the list atomically,
// so a reader always sees a whole list.
//
// A section is named by group and project (the calculation section of that project, type 1);
// the calls that say so also take the section folder in place of the project.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Request codes of atlsrv_PosRequest.
enum AtlsrvRequestCode {
    AtlsrvReserve = 1,        // take the position for editing
    AtlsrvLocate = 4,         // fill folder, file name and title
    AtlsrvRelease = 5,        // give this program's reservation back (another holder's: AtlsrvInUse;
                              // atlsrv_FreePositions releases any)
    AtlsrvRemove = 9,         // take the position out of the section (the caller deletes its files)
    AtlsrvEnter = 10,         // enter a position whose file was copied into the section folder; the
                              // request's folder is not used (it may still name the source)
    AtlsrvTitleChanged = 11,  // take the request's title over
};

// Answers of atlsrv_PosRequest: 0 = done for every code.
enum AtlsrvResult {
    AtlsrvDone = 0,
    AtlsrvInUse = 1,          // reserved by another holder
    AtlsrvNotFound = 2,       // no such section or position
    AtlsrvInvalid = 3,        // an unacceptable name, title or file
    AtlsrvExists = 4,         // the name (or the file) is in the section already
    AtlsrvStorageFailed = 5,  // the list could not be locked or written
    AtlsrvUnknownCode = 6,
};

// Access bits of a position.
enum AtlsrvAccess { AtlsrvAccessReserved = 1, AtlsrvAccessCalculation = 2, AtlsrvAccessBatch = 4 };

// The position request (group 256, project 80, position 80, folder 256, file name 160, title 80).
struct AtlsrvPosRequest {
    QString group;
    QString project;
    QString position;
    QString folder;      // filled by the service: the section folder
    QString fileName;    // filled by the service: the position's file, no folder
    QString title;
};

// The 408-byte position list entry; texts at most 79 characters.
struct AtlsrvPosInfo {
    QString name;
    QString program;
    QString title;
    int state = 0;
    int access = 0;
    QString user;
    QString page;
};

int atlsrv_PosRequest(int code, AtlsrvPosRequest& request);

// Non-zero on success. `fileNames` (when given) receives one file name per entry, no folder.
int atlsrv_GetPosList_Ex(const QString& group, const QString& project, QList<AtlsrvPosInfo>& entries, int& count,
                         QStringList* fileNames);
// The position named by info.name; the flag (1 full, 0 quick) does not change what is filled.
// Non-zero on success.
int atlsrv_GetPosInfo(const QString& group, const QString& project, AtlsrvPosInfo& info, int flag = 0);
int atlsrv_GetPosInfo_Ex(const QString& group, const QString& project, AtlsrvPosInfo& info, int full,
                         QString& fileName);

// Release reservations / clear batch marks of `count` names (count 0 and no names = every
// position). `sectionOrProject` is a section folder (a path) or a project name. Non-zero on success.
int atlsrv_FreePositions(const QString& group, const QString& sectionOrProject, int count, const QStringList& names);
int atlsrv_ClearStapelLock(const QString& group, const QString& sectionOrProject, int count,
                           const QStringList& names);

// Non-zero when renamed; the request's folder and file name then name the (unchanged) file.
int atlsrv_RenamePosition(AtlsrvPosRequest& request, const QString& newName);
// Puts the first `count` names first, in that order; positions not named keep their order after them.
int atlsrv_ReorderProject(const QString& group, const QString& project, int count, const QStringList& names);

// Rebuilds "projekt.ini" from the position files of the folder. The callback gets the number of
// files (when there is at least one), -1 after each file and -2 at the end. Page numbers,
// states, reservations and batch marks are lost; the order of the positions that the old list
// still names is kept. Non-zero on success.
using AtlsrvProgress = std::function<void(int value, void* context)>;
int atlsrv_RepairProject(const QString& group, const QString& sectionFolder, const AtlsrvProgress& progress,
                         void* context);

int atlsrv_GetPosStartPageNum(const QString& group, const QString& project, const QString& position, QString& page);
int atlsrv_SetPosStartPageNum(const QString& group, const QString& project, const QString& position,
                              const QString& page);

// The information section of a position file ("Position"), in general and for a key.
QString atlsrv_NormalInfoSectName();
QString atlsrv_InfoSectName(const QString& key, const QString& value);

namespace suite {
// The section folder of the calculation section of group and project; empty when there is none.
QString calculationSectionFolder(const QString& group, const QString& project);

// For the suite's own programs (the calculation, the demo): a new position with its data file
// (information section with "Pos", "Titel", "Prog", "Status"), entered at the end of the list.
// Answers an AtlsrvResult.
int createPosition(const QString& group, const QString& project, const QString& name, const QString& title,
                   const QString& program, int state = 0, QString* fileName = nullptr);
int setPositionState(const QString& group, const QString& project, const QString& name, int state);
int setBatchMark(const QString& group, const QString& project, const QString& name, bool marked);

// ---- telling the running project manager -------------------------------------------------------
// Every change above is announced once it is committed (suite::announce, suite/runtime/DdeApi.h), as the
// suite's programs announce theirs: 30 (deleted), 40 (added) or 50 (changed) with the position's
// name, 50 with a tab before the name for a change of reservation or batch mark only (a tab alone:
// of every position), 50 without a name when the list as a whole changed (rename, new order,
// repair). Other code that changes a section (a restore) calls these itself.
void announcePositionChange(int code, const QString& sectionFolder, const QString& positionName);
void announcePositionAccessChange(const QString& sectionFolder, const QString& positionName = QString());
void announcePositionListChanged(const QString& sectionFolder);
} // namespace suite

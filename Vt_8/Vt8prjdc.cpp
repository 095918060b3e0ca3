/*
 * Keeps the rows of the calculation section in step with the position service, which holds the
 * real list. ReadPositions builds the rows, and notifications then update, add or drop single ones
 * or have the whole list read again. A watcher on the list file covers changes that bring no
 * notification; m_seenListIdentity tells it which state is already known. Deleting, renaming and
 * reordering go to the service, and the rows follow its answer. A refresh discards all rows, so it
 * is postponed while records are held, and no position pointer may be used after it.
 */
#include "Vt_8/Vt8prjdc.h"

#include "platform/MessageService.h"
#include "sections/DocView.h"
#include "sections/FolderWatcher.h"
#include "sections/Projview.h"
#include "suite/positions/Calculation.h"
#include "base/Diagnostics.h"
#include "suite/settings/EnvTree.h"
#include "suite/runtime/Indicator.h"
#include "suite/positions/PositionStore.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/DdeApi.h"
#include "suite/runtime/FileIO.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {
constexpr char kUnit[] = "Vt8prjdc";

// The instance is created on first use, so it does not depend on the order in which static objects
// are set up. Returning the unique_ptr itself lets setInstance replace it.
std::unique_ptr<CVT8Ui>& ui()
{
    static std::unique_ptr<CVT8Ui> instance = std::make_unique<CVT8Ui>();
    return instance;
}
} // namespace

bool CVT8Ui::AskDuplicateName(const QString&, QString&) { return false; }
bool CVT8Ui::EditProperties(CVT8ProjDoc&, CVT8ProjPos&) { return false; }
bool CVT8Ui::EditContents(CVT8ProjDoc&, QStringList&) { return false; }
CVT8Ui& CVT8Ui::instance() { return *ui(); }
// Replacing destroys the previous object, so a reference obtained from instance() must not be kept
// across this call.
void CVT8Ui::setInstance(std::unique_ptr<CVT8Ui> next) { ui() = next ? std::move(next) : std::make_unique<CVT8Ui>(); }

// Reads the whole file into a tree, changes the one key and writes the whole file back. The info
// section must already exist; it is not created, so a file that is no position file stays
// unchanged.
bool vt8::WritePosKey(const QString& path, const QString& name)
{
    EnvHandle tree = env_open(0);
    bool written = false;
    if (env_read_file(path, tree) != 0) {
        qv_message("Position file cannot be read: ", path, QString(), kUnit, __LINE__);
    } else if (!env_exist(tree, QString(), atlsrv_NormalInfoSectName(), 1)) {
        qv_message("Info section did not found", path, QString(), kUnit, __LINE__);
    } else {
        // Both calls report success with 0. The file is written only if the key could be set.
        written = env_put_string(tree, atlsrv_NormalInfoSectName(), "Pos", 1, name) == 0
                  && env_write_file(path, tree) == 0;
        if (!written) qv_message("Position file cannot be written: ", path, name, kUnit, __LINE__);
    }
    // Reached on every path, so the tree is released after a failure too.
    env_close(tree);
    return written;
}

CVT8ProjDoc::CVT8ProjDoc() : CFileProjDoc(QString::fromLatin1(kListFile))
{
    m_nTypeMask = 1;
    RegisterCommands();
}

// Defined here because the header only declares FolderWatcher: the unique_ptr member needs the
// complete type to delete it.
CVT8ProjDoc::~CVT8ProjDoc() = default;

// Fills in only what identifies the position. Folder and file name are left for the service to
// supply, so callers read them after the call.
AtlsrvPosRequest CVT8ProjDoc::Request(const QString& name) const
{
    AtlsrvPosRequest request;
    request.group = m_szGroup;
    request.project = m_szProject;
    request.position = name;
    return request;
}

// Makes a row that belongs to this document but is not yet in its list; the caller owns it until
// AppendPosition. A calculation position as template passes on its data, another kind only its
// name, and null gives an empty row.
std::unique_ptr<CProjPos> CVT8ProjDoc::CreateNewProjPos(const CProjPos* templatePos)
{
    auto pos = std::make_unique<CVT8ProjPos>();
    pos->m_pDoc = this;
    if (const auto* from = dynamic_cast<const CVT8ProjPos*>(templatePos)) {
        pos->SetName(from->m_szName);
        pos->m_szProgram = from->m_szProgram;
        pos->m_szTitle = from->m_szTitle;
        pos->m_nAccess = from->m_nAccess;
        pos->m_szUser = from->m_szUser;
        pos->m_nState = from->m_nState;
        // The start page is not taken over from the template.
        pos->m_szPage.clear();
    } else if (templatePos) {
        pos->SetName(templatePos->m_szName);
    }
    return pos;
}

// Only appends rows, so the old ones must be gone before it runs, as RefreshKeepSelection sees to
// with DeleteContents.
void CVT8ProjDoc::ReadPositions()
{
    QList<AtlsrvPosInfo> entries;
    QStringList files;
    int count = 0;
    if (!atlsrv_GetPosList_Ex(m_szGroup, m_szProject, entries, count, &files)) {
        qv_message("atlsrv_GetPosList failed", m_szGroup, m_szProject, kUnit, __LINE__);
        TellListProblem();
        return;
    }
    // Limited by both the reported count and the entries received, so a count that is too high
    // cannot read past the list.
    for (int i = 0; i < count && i < entries.size(); ++i) {
        std::unique_ptr<CProjPos> made = CreateNewProjPos(nullptr);
        auto* pos = static_cast<CVT8ProjPos*>(made.get());
        pos->SetName(entries[i].name);
        pos->CopyInfo(entries[i], true);
        pos->m_szDate.clear();
        // The file names run parallel to the entries. If there are fewer of them, the row gets an
        // empty name instead of an access beyond the end.
        pos->ReadFileDate(m_szSectionDir, i < files.size() ? files[i] : QString());
        AppendPosition(std::move(made));
    }
    // Marks the list just read as known, so the watcher does not read it again for the same state.
    m_seenListIdentity = ListFileIdentity();
    // The watcher is created once and kept through later refreshes. A failed read returns before
    // this point and leaves it to a later successful one.
    if (!m_listWatcher && !m_szSectionDir.isEmpty()) {
        m_listWatcher = std::make_unique<sections::FolderWatcher>();
        m_listWatcher->start(
            m_szSectionDir, this, [this] { OnListFileChanged(); },
            [](const QString& name) { return name == QLatin1String(kListFile); });
    }
}

// Joins device, inode, size and time with colons. The inode reveals a file replaced by another of
// equal size. The time is counted in nanoseconds: 12 s and 5 ns become 12000000005. If the file
// cannot be queried the result is empty, so two failed queries count as no change.
QByteArray CVT8ProjDoc::ListFileIdentity() const
{
    struct stat st {};
    if (::stat(fio_encodeName(FilePath(QString::fromLatin1(kListFile))).constData(), &st) != 0) return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':'
           + QByteArray::number(qint64(st.st_size)) + ':'
           + QByteArray::number(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
}

int CVT8ProjDoc::OnDossierDDE(int code, const QString& text)
{
    const int answer = CFileProjDoc::OnDossierDDE(code, text);
    // The news of a change comes after the change: the list as it is now is one this window knows.
    const qint16 kind = qint16(code);
    if (kind == DsNtfPosDeleted || kind == DsNtfPosAdded || kind == DsNtfPosChanged) m_seenListIdentity = ListFileIdentity();
    return answer;
}

void CVT8ProjDoc::OnListFileChanged()
{
    if (ListFileIdentity() == m_seenListIdentity) return;   // a change this window has had news of
    if (RecordsHeld()) {
        // An empty text means the whole list. Going through OnDossierDDE also records the file's
        // present state, so further watcher events for the same change end at the comparison
        // above.
        OnDossierDDE(DsNtfPosChanged, QString());   // held back until the hold ends
        return;
    }
    RefreshKeepingNames();
}

// Asks the service now instead of trusting the row, whose access may be out of date. If the query
// fails the position counts as not free, so the caller does not go ahead on a guess.
bool CVT8ProjDoc::IsPositionFree(CProjPos* position)
{
    if (!position) return false;
    AtlsrvPosInfo info;
    info.name = position->m_szName;
    if (!atlsrv_GetPosInfo(m_szGroup, m_szProject, info, 0)) {
        qv_message("Error GetPosInfo: ", position->m_szName, m_szSectionDir, kUnit, __LINE__);
        // Not now: the caller holds the record (and perhaps others of this list).
        ScheduleRefresh();
        return false;
    }
    return info.access == 0;
}

// The service comes first: if it refuses, files and row both stay. Once it agrees, the data file
// and both companions are removed, then the row. The pointer must not be used after that.
void CVT8ProjDoc::DeletePosition(CProjPos* position)
{
    if (!position) return;
    AtlsrvPosRequest request = Request(position->m_szName);
    if (atlsrv_PosRequest(AtlsrvRemove, request) != AtlsrvDone) return;
    if (!request.fileName.isEmpty()) {   // else nothing of the folder is the position's
        qv_fio_purge(m_szSectionDir, request.fileName);
        for (int index : {0, 1}) {
            QString companion;
            if (abenv_GetVEBFileName(request.fileName, index, companion)) qv_fio_purge(m_szSectionDir, companion);
        }
    }
    // The service no longer has it: the row goes at once (the views are rebuilt by the caller).
    CLinProjDoc::DeletePosition(position);
}

bool CVT8ProjDoc::RenamePosition(int index, const QString& oldText, CProjPos* position, const QString& newName,
                                 QString& outName, CProjPos*& outPosition)
{
    // Copied now because the base class changes the name in the row; both the request to the
    // service and the way back need the old one.
    const QString oldName = position ? position->m_szName : QString();
    // Holds back news until the end of the method, so that no refresh discards the row while it is
    // being renamed.
    const CRecordHold hold(this);
    if (!CFileProjDoc::RenamePosition(index, oldText, position, newName, outName, outPosition)) return false;
    AtlsrvPosRequest request = Request(oldName);
    // The row already has the new name at this point. A refusal puts the old one back in the row
    // and in outName.
    if (!atlsrv_RenamePosition(request, position->m_szName)) {
        // The list keeps what the service has.
        position->SetName(oldName);
        outName = oldName;
        return false;
    }
    if (!request.fileName.isEmpty()) {
        const QString path = QFileInfo(request.folder.isEmpty() ? m_szSectionDir : request.folder)
                                 .absoluteFilePath() + '/' + request.fileName;
        // A failure here is only logged and the rename still counts as done, because service and
        // row already agree on the new name.
        if (!vt8::WritePosKey(path, position->m_szName))
            qv_message("Rename error: Info section did not found", path, QString(), kUnit, __LINE__);
    }
    return true;
}

void CVT8ProjDoc::OnPositionsChanged(bool modified, bool orderChanged)
{
    // A change without a new order needs nothing from the service, which already has the
    // positions' data.
    if (!modified || !orderChanged) return;
    QStringList names;
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext) names.append(pos->m_szName);
    // Sends every name in the order of the rows, so the service receives the complete sequence and
    // not a single move.
    if (!atlsrv_ReorderProject(m_szGroup, m_szProject, int(names.size()), names)) {
        qv_message("Resort failed", m_szGroup, m_szProject, kUnit, __LINE__);
        ScheduleRefresh();   // the caller (a drop, a sort) may still hold the records
    }
}

// Returns file names without a folder: each position's data file followed by those of its
// companions that exist in the section folder.
void CVT8ProjDoc::GetFilesOfSelectedPos(QStringList& files)
{
    files.clear();
    const QList<CProjPos*> selected = GetSelectedPositions();
    const IndicatorHandle progress =
        indicator_OpenProgress(nullptr, int(selected.size()), platform::messageText(61249));
    for (CProjPos* pos : selected) {
        AtlsrvPosRequest request = Request(pos->m_szName);
        if (atlsrv_PosRequest(AtlsrvLocate, request) == AtlsrvDone && !request.fileName.isEmpty()) {
            files.append(request.fileName);
            for (int index : {0, 1}) {
                QString companion;
                if (abenv_GetVEBFileName(request.fileName, index, companion)
                    && QFileInfo::exists(FilePath(companion)))
                    files.append(companion);
            }
        }
        // Counted for positions without a file too, so the display reaches the total it was opened
        // with.
        indicator_Inc1(progress);
    }
    indicator_Close(progress);
}

void CVT8ProjDoc::OnDDE_NtfPosDel(const QString& text)
{
    // Deleted elsewhere: the row follows what the service says; nothing is deleted here.
    const QString name = sections::boundedText(text, kDeletedNameChars);
    auto* pos = static_cast<CVT8ProjPos*>(FindPosition(name));
    if (!pos) {
        // Also how the news of this window's own deletion comes back: the row is gone already.
        AtlsrvPosInfo info;
        info.name = name;
        // Success is the odd case here: the service still has a position that this list lacks, so
        // it is logged. A failed query confirms the deletion.
        if (atlsrv_GetPosInfo(m_szGroup, m_szProject, info, 0))
            qv_message("Position to delete not found : ", name, m_szSectionDir, kUnit, __LINE__);
        return;
    }
    if (pos->UpdateInfo(false)) {
        // Still there (told wrongly, or made again meanwhile): the row shows what it is now.
        UpdateAllViews(nullptr, CDocView::HintPositionChanged, pos);
        return;
    }
    // The base version is named on purpose, as it only drops the row. This class's own
    // DeletePosition would ask the service to remove the position again.
    CLinProjDoc::DeletePosition(pos);
    UpdateAllViews(nullptr, CDocView::HintRebuild);
}

// The notification supplies only the name; the data come from the service. Returns true in every
// case, also when the position was listed already or could not be read.
bool CVT8ProjDoc::OnDDE_NtfPosAdd(std::unique_ptr<CProjPos> position, const QString&)
{
    auto* pos = dynamic_cast<CVT8ProjPos*>(position.get());
    if (!pos) return true;
    AtlsrvPosInfo info;
    info.name = pos->m_szName;
    QString fileName;
    if (!atlsrv_GetPosInfo_Ex(m_szGroup, m_szProject, info, 1, fileName)) {
        qv_message("add failed", pos->m_szName, m_szSectionDir, kUnit, __LINE__);
        RefreshKeepSelection();
        return true;
    }
    if (auto* listed = static_cast<CVT8ProjPos*>(FindPosition(pos->m_szName))) {
        // Told twice (this window's own addition comes back so): the row only takes the news.
        listed->UpdateInfo(false);
        UpdateAllViews(nullptr, CDocView::HintPositionChanged, listed);
        return true;
    }
    pos->CopyInfo(info, true);
    pos->ReadFileDate(m_szSectionDir, fileName);
    // Ownership passes to the list here; on the earlier returns the passed object is destroyed and
    // any listed row stays.
    AppendPosition(std::move(position));
    UpdateAllViews(nullptr, CDocView::HintRebuild);
    return true;
}

// The text decides how much is read again. "" refreshes the list, "A1" reads that position in
// full, "\tA1" only its lock state, and a lone tab the lock state of every row. An unknown name or
// a failed query leads to a full refresh, since the list no longer matches the service.
void CVT8ProjDoc::OnDDE_NtfPosChange(const QString& text)
{
    if (text.isEmpty()) {
        RefreshKeepSelection();
        return;
    }
    QString name = sections::boundedText(text, kNotificationChars);
    // Blanks go from both ends; a tab in front asks for the lock state only.
    while (!name.isEmpty() && name.front() == ' ') name.remove(0, 1);
    while (!name.isEmpty() && name.back() == ' ') name.chop(1);
    const bool quick = name.startsWith('\t');
    if (quick) name = name.mid(1);
    if (quick && name.isEmpty()) {
        for (CProjPos* p = m_pFirstPos; p; p = p->m_pNext)
            if (!static_cast<CVT8ProjPos*>(p)->UpdateInfo(true)) {
                qv_message("Error updating pos: ", p->m_szName, m_szSectionDir, kUnit, __LINE__);
                RefreshKeepSelection();
                // The loop must end here: the refresh has discarded the rows it was walking
                // through.
                return;
            }
        UpdateAllViews(nullptr, CDocView::HintRebuild);
        return;
    }
    auto* pos = static_cast<CVT8ProjPos*>(FindPosition(name));
    if (!pos) {
        qv_message("Position brought by DDE not found: ", name, m_szSectionDir, kUnit, __LINE__);
        RefreshKeepSelection();
        return;
    }
    if (!pos->UpdateInfo(quick)) {
        qv_message("Error updating pos: ", name, m_szSectionDir, kUnit, __LINE__);
        RefreshKeepSelection();
        return;
    }
    UpdateAllViews(nullptr, CDocView::HintPositionChanged, pos);
}

void CVT8ProjDoc::RefreshList() { RefreshKeepSelection(); }

void CVT8ProjDoc::TellListProblem()
{
    suite::ListProblem problem = suite::ListProblem::None;
    // Reads the list file directly, because the service's failure does not say why. Causes other
    // than damage or a wrong file type bring no message.
    suite::PositionStore(m_szSectionDir).read(&problem);
    if (problem != suite::ListProblem::Damaged && problem != suite::ListProblem::NotAFile) return;
    // Lets only one message wait or stand open, even if the list is read repeatedly meanwhile.
    if (m_bListProblemTold) return;
    m_bListProblemTold = true;
    // Asked from the event loop: the list is being read now.
    QMetaObject::invokeMethod(
        this,
        [this, problem] {
            const QString list = FilePath(QString::fromLatin1(kListFile));
            if (problem == suite::ListProblem::NotAFile) {
                platform::ShowMessage(61295, {list}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
            } else if (platform::ShowMessage(kDamagedListMessage, {m_szSectionDir}, platform::MsgButtons::YesNo,
                                             platform::MsgIcon::Exclamation)
                       == platform::IdYes) {
                RepairProject();
            }
            // Cleared only after the answer and a possible repair. A failed read during the
            // repair's own refresh thus opens no second question, while a later one may ask again.
            m_bListProblemTold = false;
        },
        Qt::QueuedConnection);
}

// Selection and focus are remembered as row numbers, since the position objects do not survive.
// With rows 2 and 5 selected and four rows left, row 2 is selected again and row 5 is dropped.
void CVT8ProjDoc::RefreshKeepSelection()
{
    CDocView* view = GetFirstView();
    auto* projView = qobject_cast<CProjView*>(view);
    CProjViewWnd* wnd = projView ? projView->ViewWnd() : nullptr;
    const QList<int> selected = view ? view->SelectedRows() : QList<int>();
    const int focused = projView ? projView->FocusedRow() : -1;
    // Drawing is off while the list is emptied and refilled, and must be switched on again below.
    if (wnd) wnd->SetListRedraw(false);
    DeleteContents();
    RefreshPositions(false);
    UpdateAllViews(nullptr, CDocView::HintRebuild);
    if (view) {
        // The same lines, not the same positions.
        QItemSelectionModel* selection = view->selectionModel();
        const QAbstractItemModel* model = selection->model();
        selection->clearSelection();
        for (int row : selected)
            if (row < model->rowCount()) selection->select(model->index(row, 0), QItemSelectionModel::Select);
        if (projView && focused >= 0 && focused < model->rowCount()) projView->FocusRow(focused);
    }
    if (wnd) {
        if (focused >= 0) wnd->ScrollToRow(focused);
        wnd->SetListRedraw(true);
        wnd->RepaintList();
    }
}

// Null or a position of another kind gives an empty text, as the dynamic_cast yields null for
// both.
QString CVT8ProjDoc::GetSortPageText(const CProjPos* position) const
{
    const auto* pos = dynamic_cast<const CVT8ProjPos*>(position);
    return pos ? pos->m_szPage : QString();
}

// Gives 0 for null or a position of another kind, so sorting needs no special case.
qint64 CVT8ProjDoc::GetSortFileTime(const CProjPos* position) const
{
    const auto* pos = dynamic_cast<const CVT8ProjPos*>(position);
    return pos ? pos->m_nFileTime : 0;
}

/*
 * Keeps a document's positions as an owned doubly linked chain, with a hash from each name to its
 * first record. Appends, deletes and renames update the hash or mark it invalid, and the next
 * look-up makes an invalid one again from the chain. Notifications arrive in OnDossierDDE, which
 * acts on them at once, or queues those about positions while a CRecordHold counts. The end of the
 * last hold posts RunDeferredWork, which either reads the whole list once or replays the queue in
 * order. Before records are freed, the views' models are made to let go of them.
 */
#include "sections/Lnprdoc.h"
#include "sections/Protokoll.h"

#include "base/Diagnostics.h"
#include "sections/DocView.h"
#include "sections/Placer.h"
#include "sections/PosListModel.h"
#include "sections/Projview.h"
#include "sections/ProjFrame.h"
#include "sections/SectionHost.h"
#include "suite/runtime/DdeApi.h"

#include <utility>

namespace {
constexpr char kUnit[] = "Lnprdoc";
}

// The qualified call says what happens anyway: virtual dispatch in a destructor does not reach a
// derived class. The chain owns its records through plain pointers, so they have to be freed here.
CLinProjDoc::~CLinProjDoc() { CLinProjDoc::DeleteContents(); }

void CProjPos::SetName(const QString& name)
{
    // The old name is compared with the bounded text, so a new name that is cut down to the
    // present one counts as no change and the document is not told.
    const QString oldName = m_szName;
    m_szName = sections::boundedText(name, m_pDoc ? m_pDoc->MaxNameChars() : kNameChars);
    if (m_pDoc && m_szName != oldName) m_pDoc->PositionRenamed(this, oldName);
}

void CLinProjDoc::PositionRenamed(CProjPos* position, const QString& oldName)
{
    // A record that is still being built has m_pDoc but no place in the chain, and its name must
    // stay out of the index. An invalid index needs no upkeep, as the next look-up makes it again.
    if (!m_bNameIndexValid || !IsInList(position)) return;
    if (m_bNamesRepeated || m_byName.contains(position->m_szName)) {
        m_bNameIndexValid = false;   // which record is the first of a name: the chain decides
        return;
    }
    // The record already carries its new name here, so its old entry can only be reached through
    // oldName.
    if (m_byName.value(oldName) == position) m_byName.remove(oldName);
    m_byName.insert(position->m_szName, position);
}

// For a chain A, B, A the index holds the first A and B, and m_bNamesRepeated becomes true. That
// flag warns later renames and deletes that another record of the name may have to take over the
// entry.
void CLinProjDoc::RebuildNameIndex() const
{
    m_byName.clear();
    m_bNamesRepeated = false;
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext)
        if (!m_byName.contains(pos->m_szName))
            m_byName.insert(pos->m_szName, pos);
        else
            m_bNamesRepeated = true;
    m_bNameIndexValid = true;
}

// ---- defaults of the section types' operations ---------------------------------------------------

std::unique_ptr<CProjPos> CLinProjDoc::CreateNewProjPos(const CProjPos* templatePos)
{
    qv_message("Override CLinProjDoc::CreateNewProjPos by leaf class", m_szSectionDir, QString(), kUnit, __LINE__);
    auto pos = std::make_unique<CLinProjPos>();
    // Set before SetName, so that the name is cut to this document's limit and not to the default
    // of 79.
    pos->m_pDoc = this;
    if (templatePos) pos->SetName(templatePos->m_szName);
    return pos;
}

bool CLinProjDoc::IsPositionFree(CProjPos*)
{
    qv_message("WARNING: CLinProjDoc::IsPositionFree not overrided", m_szSectionDir, QString(), kUnit, __LINE__);
    return true;
}

// Unlinks the record, takes it out of the index and the views, and frees it last. The caller's
// pointer is dead afterwards. Null, or a record of another document, is ignored.
void CLinProjDoc::DeletePosition(CProjPos* position)
{
    // Only a record of this list: an unlinked one belongs to whoever made it.
    if (!position || position->m_pDoc != this || (!position->m_pPrev && m_pFirstPos != position)) return;
    CProjPos* prev = position->m_pPrev;
    CProjPos* next = position->m_pNext;
    if (prev)
        prev->m_pNext = next;
    else if (m_pFirstPos == position)
        m_pFirstPos = next;
    if (next)
        next->m_pPrev = prev;
    else if (m_pLastPos == position)
        m_pLastPos = prev;
    position->m_pPrev = position->m_pNext = nullptr;
    // Deleting a later record of a repeated name leaves the entry alone, because it points to the
    // first one.
    if (m_bNameIndexValid && m_byName.value(position->m_szName) == position) {
        if (m_bNamesRepeated)
            m_bNameIndexValid = false;   // a later record of the name may be the first now
        else
            m_byName.remove(position->m_szName);
    }
    // Every view, not only the first: none may keep a pointer to the record.
    for (CDocView* view : views()) view->model()->ClearRecord(position);
    delete position;
}

// The nearest section window up the parent chain decides. If it is this document's own, has no
// document, or shares no type bit with m_nTypeMask, the answer is null and outer windows are not
// tried.
CProjFrame* CLinProjDoc::FindDropFrame(QObject* windowUnderCursor) const
{
    const CDocView* own = GetFirstView();
    const CProjFrame* ownFrame = own ? own->GetParentFrame() : nullptr;
    for (QObject* object = windowUnderCursor; object; object = object->parent()) {
        auto* frame = dynamic_cast<CProjFrame*>(object);
        if (!frame) continue;
        const CProjDoc* doc = frame->GetActiveDocument();
        if (frame == ownFrame || !doc || !(doc->GetSectionType() & m_nTypeMask)) return nullptr;
        return frame;
    }
    return nullptr;
}

// Dragging over a window already activates it, but moves no data. OnDropForeign looks for the
// window again and reads Shift at the moment of the drop.
int CLinProjDoc::OnDragOverForeign(int keyState, QObject* windowUnderCursor)
{
    CProjFrame* frame = FindDropFrame(windowUnderCursor);
    if (!frame) return DropEffectNone;
    frame->ActivateFrame();
    return (keyState & Qt::ShiftModifier) ? DropEffectMove : DropEffectCopy;
}

bool CLinProjDoc::OnDropForeign(int keyState, QObject* windowUnderCursor)
{
    CProjFrame* frame = FindDropFrame(windowUnderCursor);
    if (!frame) return false;
    frame->ActivateFrame();
    return TransferPositions(GetFirstView(), frame->GetActiveView(), (keyState & Qt::ShiftModifier) != 0);
}

// outPosition is set even on failure. outName receives the name as stored, which can be shorter
// than newName.
bool CLinProjDoc::RenamePosition(int, const QString&, CProjPos* position, const QString& newName, QString& outName,
                                 CProjPos*& outPosition)
{
    outPosition = position;
    if (!position) return false;
    position->SetName(newName);
    outName = position->m_szName;
    return true;
}

// True means that the placer ran, not that a row was transferred; without a source view nothing is
// tried.
bool CLinProjDoc::TransferPositions(CDocView* source, CDocView* target, bool move)
{
    if (!source) return false;
    CPlacer placer(source, target);
    if (move)
        placer.MoveSelected();
    else
        placer.CopySelected();
    return true;
}

void CLinProjDoc::OnDDE_NtfClose()
{
    if (CSectionHost* host = CSectionHost::instance()) host->RemoveRecentEntry(GetTitle());
    SetModifiedFlag(false);
    PostCloseFrame();
}

void CLinProjDoc::OnDDE_NtfPosDel(const QString& text)
{
    // Deleted elsewhere: only the record goes (the section type's DeletePosition would delete
    // the files, and a notification never changes data).
    const QString name = sections::boundedText(text, kDeletedNameChars);
    if (CProjPos* pos = FindPosition(name))
        CLinProjDoc::DeletePosition(pos);
    else
        qv_message("Position to delete not found : ", name, m_szSectionDir, kUnit, __LINE__);
    // Runs for an unknown name as well, so the views are rebuilt after each such notification.
    OnPositionsChanged(true, false);
    UpdateAllViews(nullptr, CDocView::HintRebuild);
}

// The record came by value, so refusing it also frees it, and OnDossierDDE then answers 0.
bool CLinProjDoc::OnDDE_NtfPosAdd(std::unique_ptr<CProjPos> position, const QString& rest)
{
    qv_message("Override CLinProjDoc::OnDDE_NtfPosAdd. File:", rest, position ? position->m_szName : QString(), kUnit,
               __LINE__);
    return false;
}

// Goes through the virtual handler, so a section's own OnDDE_NtfPosChange serves scheduled
// refreshes too; the empty text asks for the whole list.
void CLinProjDoc::RefreshList() { OnDDE_NtfPosChange(QString()); }

void CLinProjDoc::OnDDE_NtfPosChange(const QString& text)
{
    if (!text.isEmpty()) {
        const QString name = sections::boundedText(text, kNotificationChars).trimmed();
        if (CProjPos* pos = FindPosition(name)) {
            // Only the loaded details are dropped; the record stays in place, and pointers to it
            // stay valid.
            pos->InvalidateInfo();
            UpdateAllViews(nullptr, CDocView::HintPositionChanged, pos);
        } else {
            qv_message("Position brought by DDE not found: ", name, m_szSectionDir, kUnit, __LINE__);
        }
        return;
    }
    // The whole list changed: read it again and select the same rows as before.
    CDocView* view = GetFirstView();
    // Row numbers are kept, not names as in RefreshKeepingNames. With rows 2 and 5 kept and only 4
    // rows after the reading, row 2 is selected again and row 5 is skipped.
    const QList<int> selected = view ? view->SelectedRows() : QList<int>();
    DeleteContents();
    RefreshPositions(false);
    UpdateAllViews(nullptr, CDocView::HintRebuild);
    view = GetFirstView();
    if (!view || selected.isEmpty()) return;
    QItemSelectionModel* selection = view->selectionModel();
    const QAbstractItemModel* model = selection->model();
    // Row 0 is deselected first, so that it ends up selected only if it was among the kept rows.
    if (model->rowCount() > 0) selection->select(model->index(0, 0), QItemSelectionModel::Deselect);
    for (int row : selected)
        if (row < model->rowCount()) selection->select(model->index(row, 0), QItemSelectionModel::Select);
}

// ---- the list ------------------------------------------------------------------------------------

CProjPos* CLinProjDoc::FindPosition(const QString& name) const
{
    // Changes that the index cannot follow only mark it invalid, so several in a row cost one
    // rebuild here.
    if (!m_bNameIndexValid) RebuildNameIndex();
    CProjPos* pos = m_byName.value(name);
    if (pos && pos->m_szName != name) {
        // The name was changed without SetName: the chain decides.
        RebuildNameIndex();
        pos = m_byName.value(name);
    }
    return pos;
}

// An unknown name is reported and counts as not free.
bool CLinProjDoc::IsPositionFreeByName(const QString& name)
{
    if (CProjPos* pos = FindPosition(name)) return IsPositionFree(pos);
    qv_message("position not found : ", name, m_szSectionDir, kUnit, __LINE__);
    return false;
}

void CLinProjDoc::DeletePositionByName(const QString& name)
{
    if (CProjPos* pos = FindPosition(name))
        DeletePosition(pos);
    else
        qv_message("Position to delete not found : ", name, m_szSectionDir, kUnit, __LINE__);
}

// The chain takes ownership, and the returned pointer is only borrowed. The record goes to the
// end, so an earlier one of the same name keeps its index entry.
CProjPos* CLinProjDoc::AppendPosition(std::unique_ptr<CProjPos> position)
{
    if (!position) return nullptr;
    CProjPos* pos = position.release();
    pos->m_pDoc = this;
    pos->m_pNext = nullptr;
    pos->m_pPrev = m_pLastPos;
    if (m_pLastPos)
        m_pLastPos->m_pNext = pos;
    else
        m_pFirstPos = pos;
    m_pLastPos = pos;
    if (m_bNameIndexValid) {
        if (m_byName.contains(pos->m_szName))
            m_bNamesRepeated = true;
        else
            m_byName.insert(pos->m_szName, pos);
    }
    return pos;
}

// Only the m_pPrev of the first record is set here; the caller must have linked the others in both
// directions. Nothing is freed, so a record left out of the new chain no longer belongs to the
// list. Null makes the list empty.
void CLinProjDoc::SetPositionChain(CProjPos* first)
{
    m_pFirstPos = first;
    m_pLastPos = nullptr;
    m_bNameIndexValid = false;
    if (first) first->m_pPrev = nullptr;
    for (CProjPos* pos = first; pos; pos = pos->m_pNext) {
        pos->m_pDoc = this;
        m_pLastPos = pos;
    }
}

// Only the first view's selection counts, and rows without a record are left out.
QList<CProjPos*> CLinProjDoc::GetSelectedPositions() const
{
    QList<CProjPos*> positions;
    CDocView* view = GetFirstView();
    if (!view) return positions;
    for (int row : view->SelectedRows())
        if (CProjPos* pos = view->model()->RecordAt(row)) positions.append(pos);
    return positions;
}

CProjPos* CLinProjDoc::GetFocusedPosition() const
{
    CDocView* view = GetFirstView();
    return view ? view->model()->RecordAt(view->FocusedSelectedRow()) : nullptr;
}

// True means that the list holds the position. A view whose model has no row for it keeps its
// selection.
bool CLinProjDoc::SelectPosition(const QString& name)
{
    CProjPos* position = FindPosition(name);
    if (!position) return false;
    for (CDocView* view : views()) {
        const int row = view->model()->RowOf(position);
        if (row < 0) continue;
        view->selectionModel()->setCurrentIndex(view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    return true;
}

// Walks the whole chain on each call, so its cost grows with the list.
int CLinProjDoc::GetPositionCount() const
{
    int count = 0;
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext) ++count;
    return count;
}

void CLinProjDoc::DeleteContents()
{
    // The views must not keep pointers to the records that go now.
    for (CDocView* view : views()) view->model()->SetRecords({});
    CProjPos* pos = m_pFirstPos;
    // The list is made empty before the first delete, so nothing can reach a half-freed chain
    // through the document.
    m_pFirstPos = m_pLastPos = nullptr;
    m_byName.clear();
    m_bNameIndexValid = false;
    while (pos) {
        CProjPos* next = pos->m_pNext;
        delete pos;
        pos = next;
    }
}

// The names are copied because their records are freed before the new ones are read. Afterwards
// FindPosition maps each name to its first record, so a repeated name selects that one. Without a
// view the list is still read.
void CLinProjDoc::RefreshKeepingNames()
{
    CDocView* view = GetFirstView();
    auto* projView = qobject_cast<CProjView*>(view);
    const CPosListModel* model = view ? view->model() : nullptr;
    QStringList selected;
    QString focused;
    if (model) {
        for (int row : view->SelectedRows())
            if (const CProjPos* p = model->RecordAt(row)) selected.append(p->m_szName);
        // Only a CProjView tells its focused row; with another kind of view just the selection is
        // restored.
        if (projView && projView->FocusedRow() >= 0)
            if (const CProjPos* p = model->RecordAt(projView->FocusedRow())) focused = p->m_szName;
    }
    DeleteContents();
    RefreshPositions(false);
    UpdateAllViews(nullptr, CDocView::HintRebuild);
    if (!model) return;
    QItemSelectionModel* selection = view->selectionModel();
    selection->clearSelection();
    for (const QString& name : selected)
        if (const int row = model->RowOf(FindPosition(name)); row >= 0)
            selection->select(model->index(row, 0), QItemSelectionModel::Select);
    if (const int row = focused.isEmpty() ? -1 : model->RowOf(FindPosition(focused)); projView && row >= 0)
        projView->FocusRow(row);
}

int CLinProjDoc::OnDossierDDE(int code, const QString& text)
{
    // Only the low 16 bits select the notification: 65537 (0x10001) is handled as 1.
    const qint16 kind = qint16(code);
    // These three can free or replace records, so they wait while a caller holds any. The answer 1
    // means accepted, not yet done.
    if (RecordsHeld() && (kind == DsNtfPosDeleted || kind == DsNtfPosAdded || kind == DsNtfPosChanged)) {
        m_deferredNotifications.append({code, text});
        return 1;
    }
    switch (kind) {
    case DsNtfClose:
        OnDDE_NtfClose();
        return 1;
    case DsNtfProjChanged:
        return UpdateProjectTabs();
    case DsNtfPosDeleted:
        OnDDE_NtfPosDel(text);
        return 1;
    case DsNtfPosAdded: {
        const QString message = sections::boundedText(text, kNotificationChars);
        // The first line feed parts name from rest: "A7", line feed, "x" gives the name "A7" and
        // the rest "x". The 255 character limit applies to both together, before the split.
        const qsizetype lineFeed = message.indexOf('\n');
        const QString name = lineFeed < 0 ? message : message.left(lineFeed);
        const QString rest = lineFeed < 0 ? QString() : message.mid(lineFeed + 1);
        std::unique_ptr<CProjPos> pos = CreateNewProjPos(nullptr);
        if (!pos) return 0;
        pos->SetName(name);
        return OnDDE_NtfPosAdd(std::move(pos), rest) ? 1 : 0;
    }
    case DsNtfPosChanged:
        OnDDE_NtfPosChange(text);
        return 1;
    default:
        return 0;
    }
}

// Writes the bookmark, then an empty format, then one name per record in list order; the first
// failure ends the output.
bool CLinProjDoc::PrintContents(PROTO_STREAM stream)
{
    if (!sections::PrintBookmark(stream, GetSectionType(), m_szGroup, m_szProject)) return false;
    if (!proto_stream_set_format(stream, QString())) return false;
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext)
        if (!proto_stream_print_string(stream, pos->m_szName)) return false;
    return true;
}

// ---- records that a caller holds -----------------------------------------------------------------

CRecordHold::CRecordHold(CLinProjDoc* document) : m_pDoc(document)
{
    if (m_pDoc) ++m_pDoc->m_nRecordHolds;
}

CRecordHold::~CRecordHold()
{
    // Holds nest: going from 2 to 1 does nothing, going from 1 to 0 posts the waiting work. The
    // pointer is null when the document was destroyed during the hold.
    if (!m_pDoc || --m_pDoc->m_nRecordHolds > 0) return;
    if (m_pDoc->m_bRefreshPending || !m_pDoc->m_deferredNotifications.isEmpty()) m_pDoc->PostDeferredWork();
}

void CLinProjDoc::ScheduleRefresh()
{
    m_bRefreshPending = true;
    PostDeferredWork();
}

void CLinProjDoc::PostDeferredWork()
{
    // One queued call serves all requests made before it runs. It is bound to this document, so Qt
    // drops it if the document is destroyed first.
    if (m_bDeferredWorkPosted) return;
    m_bDeferredWorkPosted = true;
    // From the event loop: the caller that asked may still hold records.
    QMetaObject::invokeMethod(this, [this] { RunDeferredWork(); }, Qt::QueuedConnection);
}

void CLinProjDoc::RunDeferredWork()
{
    // Cleared before anything else, so that a request made during this run posts a new call.
    m_bDeferredWorkPosted = false;
    if (RecordsHeld()) return;   // the end of the hold posts it again
    // The queue is emptied before the replay, because OnDossierDDE may append to it again when a
    // new hold has begun.
    const QList<std::pair<int, QString>> notifications = std::exchange(m_deferredNotifications, {});
    for (const auto& [code, text] : notifications)
        if (qint16(code) == DsNtfPosChanged && text.isEmpty()) m_bRefreshPending = true;   // the whole list
    // A full reading replaces the whole batch: a delete followed by a change without a name costs
    // one RefreshList and no single steps.
    if (std::exchange(m_bRefreshPending, false)) {
        RefreshList();   // reads everything the notifications would have told
        return;
    }
    // In order; one that meets a new hold waits again.
    for (const auto& [code, text] : notifications) OnDossierDDE(code, text);
}

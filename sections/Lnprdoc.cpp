#include "sections/Lnprdoc.h"

#include "app/Dossier.h"
#include "sections/DocView.h"
#include "suite/DdeApi.h"
#include "suite/Diagnostics.h"

namespace {
constexpr char kUnit[] = "Lnprdoc";
}

CLinProjDoc::~CLinProjDoc() { CLinProjDoc::DeleteContents(); }

// ---- defaults of the section types' operations ---------------------------------------------------

std::unique_ptr<CProjPos> CLinProjDoc::CreateNewProjPos(const CProjPos* templatePos)
{
    qv_message("Override CLinProjDoc::CreateNewProjPos by leaf class", m_szSectionDir, QString(), kUnit, __LINE__);
    auto pos = std::make_unique<CLinProjPos>();
    pos->m_pDoc = this;
    if (templatePos) pos->SetName(templatePos->m_szName);
    return pos;
}

bool CLinProjDoc::IsPositionFree(CProjPos*)
{
    qv_message("WARNING: CLinProjDoc::IsPositionFree not overrided", m_szSectionDir, QString(), kUnit, __LINE__);
    return true;
}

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
    // Every view, not only the first: none may keep a pointer to the record.
    for (CDocView* view : views()) view->model()->ClearRecord(position);
    delete position;
}

int CLinProjDoc::OnDragOverForeign(int, QObject*) { return 0; }
bool CLinProjDoc::OnDropForeign(int, QObject*) { return false; }

bool CLinProjDoc::RenamePosition(int, const QString&, CProjPos* position, const QString& newName, QString& outName,
                                 CProjPos*& outPosition)
{
    outPosition = position;
    if (!position) return false;
    position->SetName(newName);
    outName = position->m_szName;
    return true;
}

bool CLinProjDoc::TransferPositions(CDocView*, CDocView*, bool)
{
    qv_message("TransferPositions: copying and moving positions is not part of this build", m_szSectionDir,
               QString(), kUnit, __LINE__);
    return false;
}

void CLinProjDoc::OnDDE_NtfClose()
{
    if (CDossierApp* app = CDossierApp::instance()) app->RemoveRecentEntry(GetTitle());
    SetModifiedFlag(false);
    PostCloseFrame();
}

void CLinProjDoc::OnDDE_NtfPosDel(const QString& text)
{
    const QString name = sections::boundedText(text, kDeletedNameChars);
    DeletePositionByName(name);
    OnPositionsChanged(true, false);
    UpdateAllViews(nullptr, CDocView::HintRebuild);
}

bool CLinProjDoc::OnDDE_NtfPosAdd(std::unique_ptr<CProjPos> position, const QString& rest)
{
    qv_message("Override CLinProjDoc::OnDDE_NtfPosAdd. File:", rest, position ? position->m_szName : QString(), kUnit,
               __LINE__);
    return false;
}

void CLinProjDoc::OnDDE_NtfPosChange(const QString& text)
{
    if (!text.isEmpty()) {
        const QString name = sections::boundedText(text, kNotificationChars).trimmed();
        if (CProjPos* pos = FindPosition(name)) {
            pos->InvalidateInfo();
            UpdateAllViews(nullptr, CDocView::HintPositionChanged, pos);
        } else {
            qv_message("Position brought by DDE not found: ", name, m_szSectionDir, kUnit, __LINE__);
        }
        return;
    }
    // The whole list changed: read it again and select the same rows as before.
    CDocView* view = GetFirstView();
    const QList<int> selected = view ? view->SelectedRows() : QList<int>();
    DeleteContents();
    RefreshPositions(false);
    UpdateAllViews(nullptr, CDocView::HintRebuild);
    view = GetFirstView();
    if (!view || selected.isEmpty()) return;
    QItemSelectionModel* selection = view->selectionModel();
    const QAbstractItemModel* model = selection->model();
    if (model->rowCount() > 0) selection->select(model->index(0, 0), QItemSelectionModel::Deselect);
    for (int row : selected)
        if (row < model->rowCount()) selection->select(model->index(row, 0), QItemSelectionModel::Select);
}

// ---- the list ------------------------------------------------------------------------------------

CProjPos* CLinProjDoc::FindPosition(const QString& name) const
{
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext)
        if (pos->m_szName == name) return pos;
    return nullptr;
}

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
    return pos;
}

void CLinProjDoc::SetPositionChain(CProjPos* first)
{
    m_pFirstPos = first;
    m_pLastPos = nullptr;
    if (first) first->m_pPrev = nullptr;
    for (CProjPos* pos = first; pos; pos = pos->m_pNext) {
        pos->m_pDoc = this;
        m_pLastPos = pos;
    }
}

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
    m_pFirstPos = m_pLastPos = nullptr;
    while (pos) {
        CProjPos* next = pos->m_pNext;
        delete pos;
        pos = next;
    }
}

int CLinProjDoc::OnDossierDDE(int code, const QString& text)
{
    switch (qint16(code)) {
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

int CLinProjDoc::PrintContents(CContentsReport& report)
{
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext) report.AddLine(pos->m_szName);
    return 1;
}

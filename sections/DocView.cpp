/*
 * Links a document to the rows and selection its windows show. The view registers with its
 * document on construction and leaves it on destruction; in between, OnUpdate carries the
 * document's linked list of positions into the model. The frame lookups at the end lead from the
 * active view to its document and hold one program-wide host pointer.
 */
#include "sections/DocView.h"

#include "sections/Lnprdoc.h"
#include "sections/ProjFrame.h"

#include <algorithm>

CDocView::CDocView(CProjDoc* document) : m_pDocument(document), m_selection(&m_model)
{
    if (m_pDocument) m_pDocument->AddView(this);
}

CDocView::~CDocView()
{
    if (m_pDocument) m_pDocument->RemoveView(this);
}

void CDocView::OnInitialUpdate() { OnUpdate(nullptr, HintRebuild, nullptr); }

void CDocView::OnUpdate(CDocView*, int hint, CProjPos* position)
{
    if (hint == HintPositionChanged) {
        m_model.RecordChanged(position);
        return;
    }
    // A document that is no CLinProjDoc leaves the list empty, which clears the rows.
    QList<CProjPos*> records;
    if (const auto* doc = qobject_cast<CLinProjDoc*>(m_pDocument))
        for (CProjPos* pos = doc->m_pFirstPos; pos; pos = pos->m_pNext) records.append(pos);
    m_model.SetRecords(records);
}

void CDocView::OnMenuItemInit(int, QObject*) {}

QList<int> CDocView::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_selection.selectedIndexes()) rows.append(index.row());
    // A row with several selected cells appears once per cell; unique drops only neighbours, so
    // sorting comes first: 2, 0, 0 becomes 0, 2.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CDocView::FocusedSelectedRow() const
{
    const QModelIndex current = m_selection.currentIndex();
    return current.isValid() && m_selection.isSelected(current) ? current.row() : -1;
}

CProjDoc* CProjFrame::GetActiveDocument() const
{
    CDocView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

namespace {
CProjFrameHost* g_frameHost = nullptr;
}

CProjFrameHost* CProjFrameHost::instance() { return g_frameHost; }
void CProjFrameHost::setInstance(CProjFrameHost* host) { g_frameHost = host; }

/*
 * Turns the user's sort command and row drags into a new stored order of the document. The view
 * changes no order itself: it passes the rows or the chosen key to the document, which rebuilds
 * the views. The sort dialog is reached through one replaceable object shared by all views,
 * created on first use.
 */
#include "sections/Flprjvw.h"

#include "sections/Flprjdc.h"
#include "sections/Placer.h"

namespace {
std::unique_ptr<CSortTypeUi>& sortTypeUi()
{
    static std::unique_ptr<CSortTypeUi> ui = std::make_unique<CSortTypeUi>();
    return ui;
}
} // namespace

bool CSortTypeUi::AskSortType(CProjView*, bool, int&, bool&) { return false; }
CSortTypeUi& CSortTypeUi::instance() { return *sortTypeUi(); }
void CSortTypeUi::setInstance(std::unique_ptr<CSortTypeUi> ui)
{
    // A null ui is swapped for the base class object, so instance() can dereference without a
    // check. The former object is destroyed here, and references to it end with it.
    sortTypeUi() = ui ? std::move(ui) : std::make_unique<CSortTypeUi>();
}

CFileProjView::CFileProjView(CFileProjDoc* document) : CLinProjView(document)
{
    OnCommand(kSortCommand, [this](int) { OnSort(); });
    OnUpdateCommand(kSortCommand, [](CCmdUI& ui) { ui.Enable(true); });
    for (int id : CPlacer::kCommands) {
        OnCommand(id, [this](int command) { CPlacer(this).RunCommand(command); });
        OnUpdateCommand(id, [this](CCmdUI& ui) { ui.Enable(CPlacer::IsCommandEnabled(ui.m_nID, *this)); });
    }
}

CFileProjDoc* CFileProjView::GetFileDocument() const { return qobject_cast<CFileProjDoc*>(GetDocument()); }

CProjView::ListParams CFileProjView::GetListParams() const
{
    ListParams params;
    params.dragFlags = DragReorder | DragToOtherWindow;
    params.listStyle = ListStyleNoSortHeader;
    return params;
}

void CFileProjView::ApplyListOrder()
{
    CFileProjDoc* doc = GetFileDocument();
    if (!doc) return;
    QList<CProjPos*> rows;
    for (int row = 0; row < model()->rowCount(); ++row) rows.append(model()->RecordAt(row));
    doc->ApplyRowOrder(rows);
}

void CFileProjView::OnSort()
{
    CFileProjDoc* doc = GetFileDocument();
    if (!doc) return;
    int key = CFileProjDoc::SortByDesignation;
    bool descending = false;
    // False, which the base class object gives every time, leaves the stored order untouched.
    if (!CSortTypeUi::instance().AskSortType(this, SortByPageAllowed(), key, descending)) return;
    doc->SortPositions(key, descending);
}

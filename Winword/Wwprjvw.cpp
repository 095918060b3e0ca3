/*
 * Presents the document's records as rows of four text columns and passes opening back to the
 * document. Rows are filled when they are drawn, and that drawing is what starts the reading of a
 * file's title and author.
 */
#include "Winword/Wwprjvw.h"

#include "Winword/Wwprjdc.h"
#include "platform/MessageService.h"
#include "sections/DrawElemDesc.h"
#include "sections/LineCells.h"
#include "sections/ProjViewWnd.h"
#include "suite/runtime/FileIO.h"

#include <QItemSelectionModel>

CWordProjView::CWordProjView(CWordProjDoc* document) : CDirProjView(document) {}

CWordProjDoc* CWordProjView::GetWordDocument() const { return qobject_cast<CWordProjDoc*>(GetDocument()); }

CProjView::ListParams CWordProjView::GetListParams() const
{
    ListParams params = CDirProjView::GetListParams();
    params.nameChars = kFioNameMax;
    return params;
}

QList<CDrawElemDesc> CWordProjView::PrepareDrawLineInitElems()
{
    const QStringList titles = platform::messageText(61270).split('\n');
    static constexpr int widths[] = {8, 20, 8, 8};
    // The first three columns sort as text by bytes, the last one as date and time.
    static constexpr int compare[] = {CompareKindBytes, CompareKindBytes, CompareKindBytes, CompareKindDateTime};
    QList<CDrawElemDesc> columns(4);
    for (int i = 0; i < 4; ++i) {
        columns[i].m_nWidth = widths[i];
        columns[i].m_nCompare = compare[i];
        // value() gives an empty title when the message has fewer than four lines, where indexing
        // would go out of range.
        columns[i].m_szTitle = titles.value(i);
    }
    return columns;
}

void CWordProjView::PrepareDrawLine(int, const CProjPos* record, CLineCells& cells)
{
    cells.Clear();
    // The record is the document's own: its summary is read when it is first shown.
    auto* pos = const_cast<CWordProjPos*>(dynamic_cast<const CWordProjPos*>(record));
    if (!pos) return;
    pos->EnsureSummary();
    cells.SetText(0, pos->m_szName);
    cells.SetText(1, pos->m_szTitle);
    cells.SetText(2, pos->m_szAuthor);
    cells.SetText(3, pos->DateText());
}

void CWordProjView::OnDefaultAction(int, CProjPos*)
{
    if (CWordProjDoc* doc = GetWordDocument()) doc->OpenDocument();
}

// Handles only the selecting hint itself; the base class gets the others. A missing position, or
// one without a row, leaves the selection as it is.
void CWordProjView::OnUpdate(CDocView* sender, int hint, CProjPos* position)
{
    if (hint != CWordProjDoc::kHintSelectPosition) {
        CDirProjView::OnUpdate(sender, hint, position);
        return;
    }
    const int row = position ? model()->RowOf(position) : -1;
    if (row < 0) return;
    selectionModel()->setCurrentIndex(model()->index(row), QItemSelectionModel::ClearAndSelect);
    // A selected row may lie outside the visible part, so the list is scrolled to it.
    if (CProjViewWnd* wnd = ViewWnd()) wnd->ScrollToRow(row);
}

/*
 * Connects the position list to its document. The constructor registers the commands with their
 * enable rules, PrepareDrawLineInitElems describes the columns, and PrepareDrawLine fills one row
 * of cells by column index, so both must keep the same column order. The command handlers open
 * their dialogs through CVT8Ui, then reread the records concerned with UpdateInfo and tell the
 * document's views with HintPositionChanged.
 */
#include "Vt_8/Vt8prjvw.h"

#include "platform/MessageService.h"
#include "sections/DocView.h"
#include "sections/DrawingBitmaps.h"
#include "sections/Protokoll.h"
#include "suite/runtime/DdeApi.h"
#include "suite/positions/Naming.h"
#include "Vt_8/Vt8prjdc.h"

namespace {
bool checkName(const QString& name) { return adnam_check_pos_name(name) != 0; }
} // namespace

CVT8ProjView::CVT8ProjView(CVT8ProjDoc* document) : CFileProjView(document)
{
    OnCommand(CmdProperties, [this](int) { OnProperties(); });
    OnUpdateCommand(CmdProperties, [this](CCmdUI& ui) {
        ui.Enable(CVT8Ui::instance().HasPropertiesDialog() && GetCalcDocument()
                  && GetCalcDocument()->GetFocusedPosition());
    });
    // Both open the contents editor; without one (headless) 32954 prints the contents list as
    // every section does.
    OnCommand(CmdContentsOld, [this](int) { OnContents(); });
    OnUpdateCommand(CmdContentsOld, [this](CCmdUI& ui) { ui.Enable(CVT8Ui::instance().HasContentsEditor() && GetCalcDocument()); });
    OnCommand(CmdContents, [this](int) {
        if (CVT8Ui::instance().HasContentsEditor()) {
            OnContents();
        } else if (CVT8ProjDoc* doc = GetCalcDocument()) {
            sections::PrintSectionContents(*doc);
        }
    });
    // One selected position with a nonzero m_nAccess is enough to enable the command; with no
    // document or an empty selection it stays disabled.
    OnUpdateCommand(CVT8ProjDoc::CmdRelease, [this](CCmdUI& ui) {
        bool any = false;
        if (CVT8ProjDoc* doc = GetCalcDocument())
            for (CVT8ProjPos* pos : doc->SelectedCalcPositions()) any = any || pos->m_nAccess != 0;
        ui.Enable(any);
    });
}

// Null when the document is of another class or absent, so callers test the result before use.
CVT8ProjDoc* CVT8ProjView::GetCalcDocument() const { return qobject_cast<CVT8ProjDoc*>(GetDocument()); }

CProjView::ListParams CVT8ProjView::GetListParams() const
{
    ListParams params = CFileProjView::GetListParams();
    params.nameCheck = checkName;
    return params;
}

QList<CDrawElemDesc> CVT8ProjView::PrepareDrawLineInitElems()
{
    // One message text carries the headings, one per line. A missing line gives an empty heading
    // below, because value(i) tolerates an index past the end.
    const QStringList titles = platform::messageText(61265).split('\n');
    struct Column {
        int kind, bitmap, images, width, align;
    };
    // The position in this table is the cell index in PrepareDrawLine. Picture columns give an
    // image count and width 0, text columns the reverse. A new column also needs the loop limit
    // and the date index 6 adjusted.
    static const Column columns[] = {
        {DrawElemText, 0, 0, 5, DrawAlignLeft},
        {DrawElemImage, sections::BitmapAccess, 6, 0, DrawAlignCentre},
        {DrawElemText, 0, 0, 3, DrawAlignCentre},
        {DrawElemImage, sections::BitmapCalcState, 4, 0, DrawAlignCentre},
        {DrawElemText, 0, 0, 5, DrawAlignRight},
        {DrawElemText, 0, 0, 20, DrawAlignLeft},
        {DrawElemText, 0, 0, 10, DrawAlignLeft},
    };
    QList<CDrawElemDesc> list;
    for (int i = 0; i < 7; ++i) {
        CDrawElemDesc d;
        d.m_nKind = columns[i].kind;
        d.m_nBitmap = columns[i].bitmap;
        d.m_nImages = columns[i].images;
        d.m_nWidth = columns[i].width;
        d.m_nAlign = columns[i].align;
        d.m_dMarginFactor = 0.5;
        // The date reads day first: it sorts as a date, not as a text.
        d.m_nCompare = i == 6 ? CompareKindDateTime : CompareKindBytes;
        d.m_szTitle = titles.value(i);
        list.append(d);
    }
    return list;
}

void CVT8ProjView::PrepareDrawLine(int, const CProjPos* record, CLineCells& cells)
{
    cells.Clear();
    const auto* pos = dynamic_cast<const CVT8ProjPos*>(record);
    if (!pos) {
        cells.SetText(0, QStringLiteral("?"));
        return;
    }
    cells.SetText(0, pos->m_szName);
    cells.SetImage(1, vt8::AccessPicture(pos->m_nAccess));
    cells.SetText(2, pos->m_szProgram);
    // States 0 to 3 select the picture of the same number; anything else, such as -1 or 7, takes
    // picture 3, the last of the four declared for this column.
    cells.SetImage(3, pos->m_nState >= 0 && pos->m_nState <= 3 ? pos->m_nState : 3);
    cells.SetText(4, pos->m_szPage);
    cells.SetText(5, pos->m_szTitle);
    cells.SetText(6, pos->m_szDate);
}

void CVT8ProjView::OnDefaultAction(int, CProjPos*)
{
    if (CVT8ProjDoc* doc = GetCalcDocument()) doc->OnPosOpen();
}

void CVT8ProjView::OnProperties()
{
    CVT8ProjDoc* doc = GetCalcDocument();
    auto* pos = doc ? dynamic_cast<CVT8ProjPos*>(doc->GetFocusedPosition()) : nullptr;
    if (!pos) return;
    // The dialog and this handler keep the record: no notification frees it meanwhile.
    const CRecordHold hold(doc);
    // Reservation, page, title, rename: told as one change when the dialog is done.
    const suite::AnnouncementBatch batch;
    // Cancel leaves the row untouched. On each way out the batch ends before the hold, being
    // declared after it, so the record is still held while the batch closes.
    if (!CVT8Ui::instance().EditProperties(*doc, *pos)) return;
    // The row shows the new name, title and page at once, as the service has them now.
    pos->UpdateInfo(false);
    doc->UpdateAllViews(nullptr, CDocView::HintPositionChanged, pos);
}

void CVT8ProjView::OnContents()
{
    CVT8ProjDoc* doc = GetCalcDocument();
    if (!doc) return;
    QStringList pages;
    const bool saved = CVT8Ui::instance().EditContents(*doc, pages);
    // The new start pages show at once, not after the next refresh.
    for (const QString& name : pages)
        if (auto* pos = dynamic_cast<CVT8ProjPos*>(doc->FindPosition(name)); pos && pos->UpdateInfo(false))
            doc->UpdateAllViews(nullptr, CDocView::HintPositionChanged, pos);
    // Printed last, and only after the editor ended with OK; the rows above are refreshed even
    // when it did not.
    if (saved) doc->PrintContentsReport();
}

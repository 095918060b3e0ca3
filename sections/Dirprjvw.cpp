/*
 * Sends the CPlacer commands of a directory section's view to a CPlacer made for each run, and
 * sets the list's drag and sort behaviour.
 */
#include "sections/Dirprjvw.h"

#include "sections/Dirprjdc.h"
#include "sections/Placer.h"

CDirProjView::CDirProjView(CDirProjDoc* document) : CLinProjView(document)
{
    for (int id : CPlacer::kCommands) {
        OnCommand(id, [this](int command) { CPlacer(this).RunCommand(command); });
        OnUpdateCommand(id, [this](CCmdUI& ui) { ui.Enable(CPlacer::IsCommandEnabled(ui.m_nID, *this)); });
    }
}

CProjView::ListParams CDirProjView::GetListParams() const
{
    ListParams params;
    params.dragFlags = DragToOtherWindow;
    params.listStyle = ListStyleSortAscending;
    return params;
}

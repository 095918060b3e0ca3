/*
 * Ties the list commands to the view, remembers the chosen list form between openings of the
 * window and supplies the status text. Handlers that switch the form go through SetForm, while the
 * update handlers read m_bDetailed, so the two radio marks and the check mark follow one flag.
 * OnInitialUpdate reads that form from the window file and OnDestroy writes it back. Foreign drops
 * and renames are handed on to the list document.
 */
#include "sections/Lnprview.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "sections/CommandTable.h"
#include "sections/Lnprdoc.h"
#include "sections/SectionHost.h"
#include "suite/settings/IniFile.h"

#include <QItemSelection>

namespace {
constexpr const char* kUnit = "Lnprview";
constexpr int kStatusText = 61236;
} // namespace

CLinProjView::CLinProjView(CLinProjDoc* document) : CProjView(document)
{
    OnCommand(cmd::SelectAll, [this](int) { OnSelectAll(); });
    OnCommand(cmd::DetailedForm, [this](int) { SetForm(true); });
    OnUpdateCommand(cmd::DetailedForm, [this](CCmdUI& ui) { ui.SetRadio(m_bDetailed); });
    OnCommand(cmd::ShortForm, [this](int) { SetForm(false); });
    OnUpdateCommand(cmd::ShortForm, [this](CCmdUI& ui) { ui.SetRadio(!m_bDetailed); });
    OnCommand(cmd::ShortDetailed, [this](int) { SetForm(!m_bDetailed); });
    OnUpdateCommand(cmd::ShortDetailed, [this](CCmdUI& ui) { ui.SetCheck(m_bDetailed ? 1 : 0); });
    // The command itself belongs to the section types.
    OnUpdateCommand(cmd::OpenPosition, [this](CCmdUI& ui) { ui.Enable(CanRename()); });
}

CLinProjDoc* CLinProjView::GetLinDocument() const { return qobject_cast<CLinProjDoc*>(GetDocument()); }

void CLinProjView::OnInitialUpdate()
{
    CProjView::OnInitialUpdate();
    long form = 1;
    const QString file = WindowFile();
    // A nonzero result counts as a failed read, and form may not be relied on then. Without a
    // window file, or after such a failure, the list opens in the detailed form.
    if (file.isEmpty() || ini_read_long(file, kWindowSection, "Form", form) != 0) form = 1;
    m_bDetailed = true;
    if (m_pWnd) m_pWnd->ShowListForm(true);
    SetForm(form != 0);
    RebuildList();
}

void CLinProjView::OnDestroy()
{
    const QString file = WindowFile();
    // Written as 1 or 0, which OnInitialUpdate turns back into the flag; without a window file the
    // choice is not kept.
    if (!file.isEmpty()) ini_write_long(file, kWindowSection, "Form", m_bDetailed ? 1 : 0);
    CProjView::OnDestroy();
}

QString CLinProjView::StatusText() const
{
    const CProjDoc* doc = GetDocument();
    return platform::messageText(kStatusText, {doc ? doc->GetTitle() : QString(), QString::number(model()->rowCount()),
                                               QString::number(SelectedRows().size())});
}

void CLinProjView::UpdateStatusText()
{
    if (m_pWnd) m_pWnd->RepaintStatusLine();
    if (CSectionHostFrame* frame = CSectionHost::frame()) frame->setViewStatusPrompt(this, StatusText());
}

void CLinProjView::OnSelectAll()
{
    // An empty list has no first and last index to span. Select adds rows to the selection without
    // moving the current index, so the focused row stays.
    if (model()->rowCount() > 0)
        selectionModel()->select(QItemSelection(model()->index(0), model()->index(model()->rowCount() - 1)),
                                 QItemSelectionModel::Select);
    UpdateStatusText();
}

void CLinProjView::OnDefaultAction(int, CProjPos*)
{
    qv_message("Override CLinProjView::OnDefaultAction", QString(), QString(), kUnit, __LINE__);
}

int CLinProjView::OnDragOverForeign(int keyState, QObject* target)
{
    CLinProjDoc* doc = GetLinDocument();
    return doc ? doc->OnDragOverForeign(keyState, target) : 0;
}

bool CLinProjView::OnDropForeign(int keyState, QObject* target, int, int)
{
    CLinProjDoc* doc = GetLinDocument();
    return doc && doc->OnDropForeign(keyState, target);
}

bool CLinProjView::RenamePosition(int index, const QString& oldText, CProjPos* record, const QString& newName,
                                  QString& outName, CProjPos*& outRecord)
{
    CLinProjDoc* doc = GetLinDocument();
    // The base class handles the rename only when the view has no list document.
    if (!doc) return CProjView::RenamePosition(index, oldText, record, newName, outName, outRecord);
    return doc->RenamePosition(index, oldText, record, newName, outName, outRecord);
}

QString CLinProjView::GetPosName(const CProjPos* record) const { return record ? record->m_szName : QString(); }

/*
 * Shows a section's positions as a list with tabs for the project's sections, and handles sorting,
 * renaming, column widths and window placement. OnInitialUpdate comes first, because it makes the
 * line layout that the list, the sorting and the measuring work with. Later, OnUpdate refreshes
 * one row or has RebuildList refill the model from the document's linked list and restore
 * selection and focus. Section types supply cell texts, names and actions by overriding the
 * defaults, several of which only log a message. The view also works without a window, so m_pWnd
 * is tested before use.
 */
#include "sections/Projview.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "sections/CommandTable.h"
#include "sections/Lnprdoc.h"
#include "sections/ProjFrame.h"
#include "sections/SectionHost.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/IniFile.h"
#include "suite/projects/SectionTypes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QItemSelection>
#include <algorithm>

namespace {
constexpr const char* kUnit = "Projview";
// The sections that get a tab, in this order, after the project page.
constexpr quint32 kTabTypes[] = {QvTypeCalc, QvTypeFem, QvTypeWord, QvTypeSektora};
} // namespace

// Shared by all views: SwitchToSectionTab sets it while it opens another section, and the new
// window's view takes over the placement from it in RestoreWindowPlacement.
CProjFrame* CProjView::s_pWndToReplace = nullptr;

CProjView::CProjView(CProjDoc* document) : CDocView(document)
{
    OnCommand(cmd::RenamePosition, [this](int) { OnRename(); });
    OnUpdateCommand(cmd::RenamePosition, [this](CCmdUI& ui) { ui.Enable(CanRename()); });
    OnCommand(cmd::SortByName, [this](int) { OnSortByName(); });
    OnUpdateCommand(cmd::SortByName, [this](CCmdUI& ui) {
        // Sorting by name is offered in the detailed form only. The text depends on the sort in
        // force, so it is fetched again at each update.
        ui.Enable(m_bDetailed);
        ui.SetText(platform::messageText(sections::NameSortMenuTextId(EffectiveSortCode())));
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnListSelectionChanged(); });
}

CProjView::~CProjView()
{
    // The shared pointer must not go on naming this view's window once the view is gone.
    if (s_pWndToReplace && s_pWndToReplace == GetParentFrame()) s_pWndToReplace = nullptr;
}

// ---- operations that the section types replace ---------------------------------------------------

CProjView::ListParams CProjView::GetListParams() const { return {}; }

QList<CDrawElemDesc> CProjView::PrepareDrawLineInitElems()
{
    // One text column. The number of descriptions returned here becomes the column count of the
    // layout and the cells in OnInitialUpdate.
    CDrawElemDesc name;
    name.m_nKind = DrawElemText;
    name.m_nWidth = 80;
    return {name};
}

void CProjView::PrepareDrawLine(int, const CProjPos*, CLineCells& cells)
{
    cells.Clear();
    cells.SetText(0, "Override CProjView::PrepareDrawLineInitElems and PrepareDrawLine");
}

void CProjView::OnDefaultAction(int, CProjPos*)
{
    qv_message("This virtual function must be overriden", "CProjView::OnDefaultAction", QString(), kUnit, __LINE__);
}

int CProjView::OnDragOverForeign(int, QObject*)
{
    qv_message("This virtual function must be overriden", "CProjView::OnDragOverForeign", QString(), kUnit, __LINE__);
    return 0;
}

bool CProjView::OnDropForeign(int, QObject*, int, int)
{
    qv_message("This virtual function must be overriden", "CProjView::OnDropForeign", QString(), kUnit, __LINE__);
    return false;
}

bool CProjView::RenamePosition(int, const QString& oldText, CProjPos* record, const QString&, QString& outName,
                               CProjPos*& outRecord)
{
    qv_message("This virtual function must be overriden", "CProjView::RenamePosition", QString(), kUnit, __LINE__);
    // The outputs keep the old name and record, because OnRename does not look at the result and
    // puts whatever they hold into the row.
    outName = oldText;
    outRecord = record;
    return false;
}

void CProjView::ApplyListOrder()
{
    qv_message("This virtual function must be overriden", "CProjView::ApplyListOrder", QString(), kUnit, __LINE__);
}

QString CProjView::GetPosName(const CProjPos*) const
{
    qv_message("This virtual function must be overriden", "CProjView::GetPosName", QString(), kUnit, __LINE__);
    return QString();
}

int CProjView::CompareItems(int row1, int row2) const
{
    // Before the first update there is no line layout, and all rows count as equal.
    if (!m_pDrawLine) return 0;
    const QList<CSortColumn> columns = m_pDrawLine->SortColumns();
    return sections::CompareItems(EffectiveSortCode(), columns, *this, row1, row2);
}

void CProjView::UpdateStatusText()
{
    CSectionHostFrame* frame = CSectionHost::frame();
    if (frame && GetDocument()) frame->setViewStatusPrompt(this, GetDocument()->GetTitle());
}

bool CProjView::GetMenuPrompt(int, QString&) const { return false; }

// ---- first update, updates, destruction ----------------------------------------------------------

void CProjView::OnInitialUpdate()
{
    // Taken while the document is still attached; OnDestroy saves the placement under this path
    // after the document may have let go of the view.
    m_strWindowFile = WindowFile();
    m_params = GetListParams();
    // Ascending wins when both styles are set; with neither, m_nSortStyle stays as it is.
    if (m_params.listStyle & ListStyleSortAscending) m_nSortStyle = sections::SortStyleAscending;
    else if (m_params.listStyle & ListStyleSortDescending) m_nSortStyle = sections::SortStyleDescending;
    const QList<CDrawElemDesc> descs = PrepareDrawLineInitElems();
    m_nColumns = int(descs.size());
    m_pLineCells.Resize(m_nColumns);
    const QFont font = m_pWnd ? m_pWnd->ViewFont() : QGuiApplication::font();
    // Has to exist before CreateList, which takes the list's columns from this layout.
    m_pDrawLine = std::make_unique<CDrawLine>(font, m_nColumns, descs.constData());
    m_bDetailed = true;
    if (m_pWnd) m_pWnd->CreateList();
    BuildSectionTabs();
    RestoreWindowPlacement();
}

void CProjView::OnUpdate(CDocView*, int hint, CProjPos* position)
{
    // A record with any hint but HintRebuild limits the work to that record. Everything else, such
    // as the default call with hint 0 and no record, refills the list.
    if (hint != HintRebuild && position) {
        // One row only; a record without a row repaints the whole list.
        if (model()->RowOf(position) >= 0)
            model()->RecordChanged(position);
        else if (m_pWnd)
            m_pWnd->RepaintList();
        if (m_pWnd) m_pWnd->RepaintStatusLine();
        return;
    }
    RebuildList();
}

void CProjView::RebuildList()
{
    CPosListModel* rows = model();
    QItemSelectionModel* selection = selectionModel();
    // Focus and selection are remembered by record, since row numbers change with refilling and
    // sorting. Afterwards the old pointers are only compared with those of the new rows, not
    // followed.
    const CProjPos* focused = rows->RecordAt(FocusedRow());
    QSet<const CProjPos*> selected;
    for (int row : SelectedRows())
        if (const CProjPos* record = rows->RecordAt(row)) selected.insert(record);

    // Turned on again at the end of the method; a return added in between would leave the list
    // without redrawing.
    if (m_pWnd) m_pWnd->SetListRedraw(false);
    QList<CProjPos*> records;
    // Only a CLinProjDoc has the linked list of positions; with another document, or none, the
    // list becomes empty.
    if (const auto* doc = qobject_cast<CLinProjDoc*>(GetDocument()))
        for (CProjPos* pos = doc->m_pFirstPos; pos; pos = pos->m_pNext) records.append(pos);
    {
        // Keeps OnListSelectionChanged from running on the passing state in which nothing is
        // selected.
        const QSignalBlocker block(selection);
        rows->SetRecords(records);
        selection->clear();
    }
    // Sorting comes before the restoring below, which works with the final row numbers.
    if (m_nSortStyle != sections::SortStyleNone) SortItems();
    if (!m_bDetailed && m_pWnd) m_pWnd->SizeNameColumn();

    // Stays 0 when the record that had the focus is no longer in the list.
    int focusRow = 0;
    QItemSelection restored;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const CProjPos* record = rows->RecordAt(row);
        if (record && record == focused) focusRow = row;
        if (record && selected.contains(record)) {
            // Neighbouring rows make one range.
            if (!restored.isEmpty() && restored.last().bottom() == row - 1)
                restored.last() = QItemSelectionRange(restored.last().topLeft(), rows->index(row));
            else
                restored.append(QItemSelectionRange(rows->index(row)));
        }
    }
    if (rows->rowCount() > 0) {
        // A list with rows does not stay without a selection: if no selected record is left, the
        // first row is taken. The focus may still be on another row.
        if (restored.isEmpty()) restored.append(QItemSelectionRange(rows->index(0)));
        const QSignalBlocker block(selection);
        // NoUpdate moves the focus alone; the selection is set by the next line.
        selection->setCurrentIndex(rows->index(focusRow), QItemSelectionModel::NoUpdate);
        selection->select(restored, QItemSelectionModel::Select);
    }
    if (m_pWnd) {
        m_pWnd->ScrollToRow(rows->rowCount() > 0 ? focusRow : -1);
        m_pWnd->SetListRedraw(true);
    }
    // Called directly, because the blocked signals told nobody about the new selection.
    UpdateStatusText();
}

void CProjView::OnDestroy()
{
    // The placement is saved once, however often the destruction is reported.
    if (m_bDestroyed) return;
    m_bDestroyed = true;
    SaveWindowPlacement();
}

void CProjView::OnMenuItemInit(int id, QObject*)
{
    // The Refresh entry marks the menu that is about to open; the "Viewer" sub-menu is brought up
    // to date along with it.
    if (id == cmd::Refresh && m_pWnd) m_pWnd->UpdateViewerMenu();
}

// ---- section tabs --------------------------------------------------------------------------------

bool CProjView::RebuildSectionTabs()
{
    BuildSectionTabs();
    return true;
}

// The tabs keep the sections' names as they are written (switching looks them up); the window shows
// the built-in ones in the user's language.
static QStringList shownTabs(const QStringList& tabs)
{
    QStringList shown;
    for (const QString& tab : tabs) shown.append(suite::SectionTypes::shownName(tab));
    return shown;
}

void CProjView::BuildSectionTabs()
{
    m_tabs.clear();
    m_nCurTab = 0;
    CProjDoc* doc = GetDocument();
    const int ownType = doc ? doc->GetSectionType() : 0;
    QvProjectRecord project;
    // The project page is tab 0, followed by those kTabTypes that the project's mask contains.
    // With calc and word sections there are three tabs, and a calc window has m_nCurTab 1.
    if (doc && qvproj_GetProjInfo(doc->m_szGroup, doc->m_szProject, project)) {
        m_tabs.append(QString::fromUtf8(QT_TRANSLATE_NOOP("SectionTypes", "Проект")));
        for (quint32 type : kTabTypes) {
            if (!(project.sectionMask & type)) continue;
            QvSectionType info;
            if (!qvproj_BGInfoByType(type, info)) continue;
            // Read before the append, so the current size is the index that this tab is about to
            // get.
            if (quint32(ownType) & type) m_nCurTab = int(m_tabs.size());
            m_tabs.append(info.displayName);
        }
    } else {
        QvSectionType info;
        // Without project data only the section's own tab is shown. The folder bit is taken off,
        // so that the lookup gets the plain type.
        if (qvproj_BGInfoByType(quint32(ownType) & ~quint32(QvTypeFolder), info)) m_tabs.append(info.displayName);
        else if (ownType == int(QvTypeProject)) m_tabs.append(QString::fromUtf8(QT_TRANSLATE_NOOP("SectionTypes", "Проект")));
    }
    if (m_pWnd) m_pWnd->ShowSectionTabs(shownTabs(m_tabs), m_nCurTab);
}

bool CProjView::NewWindowOption()
{
    CSectionHost* host = CSectionHost::instance();
    return host && host->NewWindowOption();
}

void CProjView::SwitchToSectionTab(int index)
{
    // For the current tab or an index out of range the strip is only set again, which undoes a
    // move that the control may already have made.
    if (index == m_nCurTab || index < 0 || index >= m_tabs.size()) {
        if (m_pWnd) m_pWnd->ShowSectionTabs(shownTabs(m_tabs), m_nCurTab);
        return;
    }
    CProjDoc* doc = GetDocument();
    CSectionHost* host = CSectionHost::instance();
    if (!doc || !host) return;
    QvSectionType info;
    // A tab whose name belongs to no section type leads to the project page.
    const quint32 type = qvproj_BGInfoByAlias(m_tabs[index], info) ? info.type : quint32(QvTypeProject);
    const bool newWindow = NewWindowOption();
    // Has to be set before the section opens, because the new view reads it during its first
    // update, inside OpenProjectSection.
    if (!newWindow) s_pWndToReplace = GetParentFrame();
    QString folder;
    QObject* opened = nullptr;
    if (qvproj_GetProjectDir(doc->m_szGroup, doc->m_szProject, type, folder))
        opened = host->OpenProjectSection(int(type), folder, doc->m_szProject, doc->m_szGroup);
    if (!newWindow) {
        // Reset whether or not the section opened, so that a window opened later in another way
        // does not take this one's place.
        s_pWndToReplace = nullptr;
        // Only when the other section opened: the user keeps this window otherwise.
        if (opened && opened != doc) doc->PostCloseFrame();
    }
    // This window still shows its own section, so its strip goes back to its own tab, whether the
    // other section opened or not.
    if (m_pWnd) m_pWnd->ShowSectionTabs(shownTabs(m_tabs), m_nCurTab);
}

// ---- window placement ----------------------------------------------------------------------------

QString CProjView::WindowFile() const
{
    // Kept from the first update: the document lets go of its views before their windows go.
    if (!m_strWindowFile.isEmpty()) return m_strWindowFile;
    const CProjDoc* doc = GetDocument();
    return doc && !doc->m_szSectionDir.isEmpty() ? doc->m_szSectionDir + '/' + kWindowFile : QString();
}

void CProjView::SaveWindowPlacement()
{
    CProjFrame* frame = GetParentFrame();
    const QString file = WindowFile();
    QRect normal;
    int state = 1;
    // Nothing is written for a window that has no placement to tell, so values saved earlier stay.
    if (!frame || file.isEmpty() || !frame->GetFramePlacement(normal, state)) return;
    ini_write_long(file, kWindowSection, "FensterState", state);
    // The order is left, right, bottom, top: a window at 10, 20 of 300 x 200 is written as 10,
    // 310, 220, 20. Left + width is used because QRect::right() is one less.
    // RestoreWindowPlacement relies on the same order.
    ini_write_longs(file, kWindowSection, "Fenstergroesse",
                    {normal.left(), normal.left() + normal.width(), normal.top() + normal.height(), normal.top()});
}

void CProjView::RestoreWindowPlacement()
{
    CProjFrame* frame = GetParentFrame();
    if (!frame) return;
    // A window that replaces another takes over its rectangle and state. The saved file is not
    // consulted then, even if the old window has no placement to tell.
    if (s_pWndToReplace && s_pWndToReplace != frame && !NewWindowOption()) {
        QRect rect;
        int state = 1;
        if (s_pWndToReplace->GetFramePlacement(rect, state)) frame->SetFramePlacement(rect, state);
        return;
    }
    const QString file = WindowFile();
    QList<long> values;
    if (file.isEmpty() || ini_read_longs(file, kWindowSection, "Fenstergroesse", values) != 0 || values.size() != 4)
        return;
    long state = 1;
    // A missing state counts as 1, the normal window, so a saved rectangle is used even without
    // it.
    if (ini_read_long(file, kWindowSection, "FensterState", state) != 0) state = 1;
    const int left = int(values[0]), right = int(values[1]), bottom = int(values[2]), top = int(values[3]);
    // An empty or reversed rectangle is ignored, and the window keeps the place it was given.
    if (right <= left || bottom <= top) return;
    frame->SetFramePlacement(QRect(left, top, right - left, bottom - top), int(state));
}

// ---- the list ------------------------------------------------------------------------------------

void CProjView::SetForm(bool detailed)
{
    if (detailed == m_bDetailed) return;
    m_bDetailed = detailed;
    if (m_pWnd) {
        m_pWnd->ShowListForm(detailed);
        // The single column of the names-only form has to be fitted to the names once that form is
        // shown.
        if (!detailed) m_pWnd->SizeNameColumn();
    }
}

int CProjView::FocusedRow() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    // -1 stands for no focus; OnRename and FocusRow refuse such a row.
    return current.isValid() ? current.row() : -1;
}

void CProjView::FocusRow(int row)
{
    if (row < 0 || row >= model()->rowCount()) return;
    // Moves the focus without touching the selection.
    selectionModel()->setCurrentIndex(model()->index(row), QItemSelectionModel::NoUpdate);
    if (m_pWnd) m_pWnd->ScrollToRow(row);
}

// Serves as the key under which the column widths are saved, so view classes with different names
// keep separate widths.
QString CProjView::ViewClassName() const { return QString::fromLatin1(metaObject()->className()); }

QList<int> CProjView::InitialColumnWidths() const
{
    QList<int> widths;
    if (!m_pDrawLine) return widths;
    for (int column = 0; column < m_pDrawLine->ColumnCount(); ++column)
        widths.append(m_pDrawLine->GetColumnInfo(column).width);
    const QString profile = CSectionHost::instance() ? CSectionHost::instance()->profilePath() : QString();
    if (profile.isEmpty()) return widths;
    QList<long> saved;
    if (ini_read_longs(profile, "Spalten", ViewClassName(), saved, kMaxSavedWidths) != 0) return widths;
    // Saved widths replace the layout's own where they are positive: a layout of 80, 60, 40 with
    // 100, 0 saved gives 100, 60, 40.
    for (int column = 0; column < widths.size() && column < saved.size(); ++column)
        if (saved[column] > 0) widths[column] = int(saved[column]);
    return widths;
}

void CProjView::SaveColumnWidths()
{
    if (m_pWnd) m_pWnd->RepaintList();
    // Only the detailed form has columns whose widths are worth keeping; the names-only form would
    // overwrite them with its single one.
    if (!m_bDetailed || !m_pWnd) return;
    const QString profile = CSectionHost::instance() ? CSectionHost::instance()->profilePath() : QString();
    if (profile.isEmpty()) return;
    QList<long> values;
    const QList<int> widths = m_pWnd->ListColumnWidths();
    // Limited to the number that InitialColumnWidths reads back.
    for (int i = 0; i < widths.size() && i < kMaxSavedWidths; ++i) values.append(widths[i]);
    ini_write_longs(profile, "Spalten", ViewClassName(), values);
}

int CProjView::OptimalColumnWidth(int column)
{
    // 0 means that there is no such column or no layout yet.
    if (!m_pDrawLine || column < 0 || column >= m_pDrawLine->ColumnCount()) return 0;
    return m_pDrawLine->MeasureColumn(column, *this);
}

// ---- sorting -------------------------------------------------------------------------------------

int CProjView::EffectiveSortCode() const { return sections::EffectiveSortCode(m_nActiveSortCode, m_nSortStyle); }

void CProjView::OnColumnClick(int column)
{
    if (!HeaderClickable()) return;
    m_nSortCode = sections::HeaderClickSortCode(m_nSortCode, column);
    // The clicked column's code is in force for this one sort and is then set back to 0.
    // m_nSortCode keeps it, so that the next click can be worked out from this one.
    m_nActiveSortCode = m_nSortCode;
    SortItems();
    m_nActiveSortCode = 0;
}

void CProjView::OnSortByName()
{
    // Unlike a header click, this changes the lasting style, so RebuildList sorts again by it
    // unless the style is none.
    m_nSortStyle = sections::NameSortToggleStyle(m_nActiveSortCode, m_nSortStyle);
    SortItems();
}

void CProjView::SortItems()
{
    if (!m_pDrawLine) return;
    const QList<CSortColumn> columns = m_pDrawLine->SortColumns();
    // The whole order is worked out before the model changes, because the rows are read through
    // this view by their present numbers.
    const QList<int> order = sections::SortRows(EffectiveSortCode(), columns, *this, true);
    model()->ReorderRows(order);
}

int CProjView::RowCount() const { return model()->rowCount(); }

QString CProjView::RowName(int row) const { return model()->data(model()->index(row)).toString(); }

void CProjView::PrepareLine(int row, CLineCells& cells) const
{
    // The caller's cells may have been made for another number of columns.
    cells.Resize(m_nColumns);
    // PrepareDrawLine is not const, but reading a line for sorting or measuring is. The cast lets
    // both use the same texts as the painting, so an override should do no more than fill the
    // cells.
    const_cast<CProjView*>(this)->PrepareDrawLine(kListId, model()->RecordAt(row), cells);
}

// ---- rename --------------------------------------------------------------------------------------

bool CProjView::CanRename() const
{
    // The focused row must be selected too and have a record; focus alone does not enable the
    // command.
    const int row = FocusedSelectedRow();
    return row >= 0 && model()->RecordAt(row) != nullptr;
}

void CProjView::OnRename()
{
    const int row = FocusedRow();
    CProjPos* record = model()->RecordAt(row);
    if (row < 0 || !m_pWnd) return;
    const CRecordHold hold(GetDocument());   // record is used after the dialog
    // A section type that gives no limit of its own gets the general one of CProjPos.
    const int nameChars = m_params.nameChars > 0 ? m_params.nameChars : CProjPos::kNameChars;
    const QString oldText = sections::boundedText(RowName(row), nameChars);
    QString answer;
    if (!m_pWnd->AskNewName(oldText, m_params.nameCheck, nameChars, answer)) return;
    // Blanks around the answer are not part of the name, so adding only those does not count as
    // renaming.
    const QString newName = answer.trimmed();
    // Preset for an unchanged name. RenamePosition may hand back another name or record, and the
    // row then shows those.
    QString outName = oldText;
    CProjPos* outRecord = record;
    if (newName != oldText) {
        RenamePosition(row, oldText, record, newName, outName, outRecord);
        if (!m_bDetailed) m_pWnd->SizeNameColumn();
    }
    // The row is replaced where it stands; the list is not sorted again here, so the renamed
    // position stays in view and becomes the only selected one.
    model()->ReplaceRow(row, outRecord, outName);
    QItemSelectionModel* selection = selectionModel();
    selection->setCurrentIndex(model()->index(row), QItemSelectionModel::ClearAndSelect);
    m_pWnd->ScrollToRow(row);
    // Fitted once more, since the row has its final name only after ReplaceRow.
    if (!m_bDetailed) m_pWnd->SizeNameColumn();
}

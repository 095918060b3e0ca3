#pragma once
// The section view: the tab strip of the project's sections above the position list. It asks its
// document for the positions and itself, through operations that each section type replaces, what
// the columns of a detailed line are and what one position's line holds. It keeps the list's sort
// state, its column widths ("Spalten" of the application's settings file) and the window's place
// ("qvanwen.ini" of the section folder).
#include "sections/DocView.h"
#include "sections/DrawLine.h"
#include "sections/LineCells.h"
#include "sections/LineSource.h"
#include "sections/PositionSort.h"
#include "sections/ProjViewWnd.h"

#include <QList>
#include <QRect>
#include <QStringList>
#include <memory>

class CProjView : public CDocView, public CLineSource {
    Q_OBJECT
public:
    static constexpr int kStatusButtonId = 117;
    static constexpr int kListId = 118;
    static constexpr int kTabStripId = 1041;
    static constexpr int kMaxSavedWidths = 20;
    static constexpr const char* kWindowFile = "qvanwen.ini";
    static constexpr const char* kWindowSection = "Radezozazuvuzi";

    // List styles of GetListParams (flags beside the base style).
    enum ListStyle { ListStyleBase = 0, ListStyleNoSortHeader = 1, ListStyleSortAscending = 2, ListStyleSortDescending = 4 };
    // Drag flags: rows reordered inside the list, rows dragged onto another window of the type.
    enum DragFlag { DragReorder = 1, DragToOtherWindow = 2 };

    struct ListParams {
        int dragFlags = 0;
        int listStyle = ListStyleBase;
        CProjViewWnd::NameCheck nameCheck = nullptr;
        int nameChars = 0;   // the longest name that the rename dialog takes; 0: CProjPos::kNameChars
    };

    explicit CProjView(CProjDoc* document);
    ~CProjView() override;

    // The window that shows the view; null while there is none (the view works windowless).
    void SetViewWnd(CProjViewWnd* wnd) { m_pWnd = wnd; }
    CProjViewWnd* ViewWnd() const { return m_pWnd; }

    // ---- operations that the section types replace (in this order) ----------------------------
    virtual void RestoreWindowPlacement();
    virtual void SaveWindowPlacement();
    virtual ListParams GetListParams() const;
    virtual QList<CDrawElemDesc> PrepareDrawLineInitElems();
    // Fills cells for record (null: a row whose record was deleted) for the list or the status line.
    virtual void PrepareDrawLine(int controlId, const CProjPos* record, CLineCells& cells);
    virtual void OnDefaultAction(int index, CProjPos* record);
    virtual int OnDragOverForeign(int keyState, QObject* target);
    virtual bool OnDropForeign(int keyState, QObject* target, int x, int y);
    virtual bool RenamePosition(int index, const QString& oldText, CProjPos* record, const QString& newName,
                                QString& outName, CProjPos*& outRecord);
    virtual void ApplyListOrder();
    virtual QString GetPosName(const CProjPos* record) const;
    virtual int CompareItems(int row1, int row2) const;
    virtual void UpdateStatusText();
    virtual bool GetMenuPrompt(int id, QString& text) const;

    // ---- the framework's operations -----------------------------------------------------------
    void OnInitialUpdate() override;
    // Hint 0 rebuilds the list keeping the focus and the selection by record; a record hint
    // repaints only that record's row.
    void OnUpdate(CDocView* sender, int hint, CProjPos* position) override;
    bool RebuildSectionTabs() override;
    void OnMenuItemInit(int id, QObject* menu) override;
    // Before the window goes: the window's place (and, in CLinProjView, the form) are stored.
    virtual void OnDestroy();
    // The list took the focus, or its selection changed.
    void OnListFocus() { UpdateStatusText(); }
    void OnListSelectionChanged() { UpdateStatusText(); }

    // ---- section tabs -------------------------------------------------------------------------
    void BuildSectionTabs();
    void SwitchToSectionTab(int index);
    const QStringList& SectionTabs() const { return m_tabs; }
    int CurrentTab() const { return m_nCurTab; }
    // The window that a section opened from a tab takes the place of (null when none).
    static CProjFrame* WindowToReplace() { return s_pWndToReplace; }

    // ---- the list -----------------------------------------------------------------------------
    const ListParams& Params() const { return m_params; }
    const CDrawLine* DrawLine() const { return m_pDrawLine.get(); }
    int ColumnCount() const { return m_nColumns; }
    bool IsDetailed() const { return m_bDetailed; }
    // The form of the list; nothing when it does not change.
    virtual void SetForm(bool detailed);
    void RebuildList();
    // The row with the focus and whether rows are selected are the selection model's.
    int FocusedRow() const;
    void FocusRow(int row);

    // Column widths: computed from the line, replaced by the saved ones that exist.
    QList<int> InitialColumnWidths() const;
    // In the detailed form the current widths go to "Spalten" under the view's class name.
    void SaveColumnWidths();
    // Wide enough for the title (+ 4) and the column's cell in every row.
    int OptimalColumnWidth(int column);
    QString ViewClassName() const;

    // Sorting.
    int SortCode() const { return m_nSortCode; }
    int ActiveSortCode() const { return m_nActiveSortCode; }
    int SortStyle() const { return m_nSortStyle; }
    int EffectiveSortCode() const;
    bool HeaderClickable() const { return !(m_params.listStyle & ListStyleNoSortHeader); }
    void OnColumnClick(int column);
    void OnSortByName();
    // The list sorts itself through CompareItems (rows keep their selection and focus).
    void SortItems();

    // Rename of the focused position through the rename dialog.
    void OnRename();
    bool CanRename() const;

    // CLineSource
    int RowCount() const override;
    QString RowName(int row) const override;
    void PrepareLine(int row, CLineCells& cells) const override;

    // The placement file of the section folder.
    QString WindowFile() const;
    static bool NewWindowOption();

protected:
    CProjViewWnd* m_pWnd = nullptr;
    std::unique_ptr<CDrawLine> m_pDrawLine;
    int m_nColumns = 0;
    CLineCells m_pLineCells;
    int m_nCurTab = 0;
    bool m_bDetailed = true;

private:
    ListParams m_params;
    QStringList m_tabs;
    int m_nSortCode = 0;
    int m_nActiveSortCode = 0;
    int m_nSortStyle = sections::SortStyleNone;
    bool m_bDestroyed = false;
    QString m_strWindowFile;
    static CProjFrame* s_pWndToReplace;
};

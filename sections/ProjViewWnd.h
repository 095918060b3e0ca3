#pragma once
// What a section view asks of the window that shows it: the tab strip, the position list control
// and the status line. The widget layer implements it; the view itself constructs no widgets.
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class CProjViewWnd {
public:
    using NameCheck = bool (*)(const QString& name);

    virtual ~CProjViewWnd() = default;

    virtual QFont ViewFont() const = 0;
    // The list control, made once the view's line layout exists (in the detailed form, with the
    // line's columns).
    virtual void CreateList() = 0;
    virtual void ShowSectionTabs(const QStringList& tabs, int current) = 0;
    // The list's form (report rows with columns, or names only) and the status line under a short
    // list; the window is laid out again.
    virtual void ShowListForm(bool detailed) = 0;
    virtual void SizeNameColumn() = 0;
    virtual void SetListRedraw(bool on) = 0;
    virtual void ScrollToRow(int row) = 0;
    // The first row that the list shows (-1 when none) and bringing a row to the list's top: a
    // section that rebuilds its list keeps the user's place with them.
    virtual int TopRow() const { return -1; }
    virtual void SetTopRow(int) {}
    virtual void RepaintList() = 0;
    virtual void RepaintStatusLine() = 0;
    // The current widths of the list's columns, in column order.
    virtual QList<int> ListColumnWidths() const = 0;
    // The rename dialog: true with the new name on OK.
    virtual bool AskNewName(const QString& oldName, NameCheck check, int maxChars, QString& newName) = 0;
    // The "Viewer" sub-menu of the main menu, rebuilt before the menu opens.
    virtual void UpdateViewerMenu() {}
};

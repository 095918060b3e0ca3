#pragma once
// The window of a section view: the tab strip of the project's sections at the top, the position
// list below it and, in the short form, the status line with the focused position's line.
#include "sections/ProjViewWnd.h"
#include "sections/Projview.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class CDocView;
class CPosList;
class CProjView;
class QMenu;
class QTabBar;

// The status line: a disabled button that shows the focused position's line in state 2.
class CStatusLineButton : public QPushButton {
    Q_OBJECT
public:
    CStatusLineButton(CProjView* view, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<CProjView> m_pView;
};

class CProjViewForm : public QWidget, public CProjViewWnd {
    Q_OBJECT
public:
    CProjViewForm(CProjView* view, QWidget* parent);
    ~CProjViewForm() override;

    // The widget that shows view in a section window: this form for a section view, a plain list
    // of the rows for any other view.
    static QWidget* CreateViewWidget(CDocView* view, QWidget* parent);
    // A section type whose view needs more than the tab strip and the list (a picture beside the
    // list) registers a form of its own for its view class; CreateViewWidget makes it for a view
    // of that class or one derived from it.
    using FormFactory = CProjViewForm* (*)(CProjView* view, QWidget* parent);
    static void RegisterForm(const QMetaObject& viewClass, FormFactory factory);

    CProjView* view() const { return m_pView; }
    CPosList* list() const { return m_pList; }
    QTabBar* tabBar() const { return m_pTabs; }
    CStatusLineButton* statusButton() const { return m_pStatus; }

    // A new popup built from the main window's menu (null without one); the caller owns it.
    QMenu* BuildContextMenu();

    // CProjViewWnd
    QFont ViewFont() const override { return font(); }
    void CreateList() override;
    void ShowSectionTabs(const QStringList& tabs, int current) override;
    void ShowListForm(bool detailed) override;
    void SizeNameColumn() override;
    void SetListRedraw(bool on) override;
    void ScrollToRow(int row) override;
    int TopRow() const override;
    void SetTopRow(int row) override;
    void RepaintList() override;
    void RepaintStatusLine() override;
    QList<int> ListColumnWidths() const override;
    bool AskNewName(const QString& oldName, NameCheck check, int maxChars, QString& newName) override;
    void UpdateViewerMenu() override;

    QSize sizeHint() const override { return {640, 400}; }
    QSize minimumSizeHint() const override { return {120, 80}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Places the tab strip, the list and the status line; a form of a section type places its
    // own parts after this.
    virtual void Layout();

private:
    void OnContextMenu(const QPoint& globalPos);

    QPointer<CProjView> m_pView;
    QTabBar* m_pTabs = nullptr;
    CPosList* m_pList = nullptr;
    CStatusLineButton* m_pStatus = nullptr;
    bool m_bUpdatingTabs = false;
};

#pragma once
// The project page (form 136): the section tabs with "Проект" selected and the project's
// information in read-only fields, found by their control ids.
#include "sections/ProjViewWnd.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>

class CMainProjView;
class QTabBar;

class CMainProjPage : public QScrollArea, public CProjViewWnd {
    Q_OBJECT
public:
    enum {
        IdTabs = 1041, IdTitle = 1030, IdFolder = 1032, IdAuthor = 1031, IdDescription = 1061, IdCode1 = 1003,
        IdCode2 = 1004, IdDate = 1005, IdArchitect = 1006, IdBuilder = 1007, IdFooter = 1050
    };
    explicit CMainProjPage(CMainProjView& view, QWidget* parent = nullptr);
    ~CMainProjPage() override;

    QWidget* control(int id) const { return m_controls.value(id); }
    QTabBar* tabBar() const { return m_tabs; }
    QString fieldText(int id) const;

    // CProjViewWnd: the tab strip; the page has no list and no status line.
    QFont ViewFont() const override { return font(); }
    void CreateList() override {}
    void ShowSectionTabs(const QStringList& tabs, int current) override;
    void ShowListForm(bool) override {}
    void SizeNameColumn() override {}
    void SetListRedraw(bool) override {}
    void ScrollToRow(int) override {}
    void RepaintList() override {}
    void RepaintStatusLine() override {}
    QList<int> ListColumnWidths() const override { return {}; }
    bool AskNewName(const QString&, NameCheck, int, QString&) override { return false; }

private:
    void ShowFields();

    QPointer<CMainProjView> m_view;
    QTabBar* m_tabs = nullptr;
    QHash<int, QWidget*> m_controls;
    bool m_bUpdatingTabs = false;
};

#pragma once
// The main window: an MDI frame whose client area holds the project windows. It keeps its place
// in "dossier.ini" and is the window that the suite's other programs address.
#include "app/MainFrameHost.h"
#include "sections/CommandRouter.h"
#include "sections/ProjFrame.h"

class CSectionTemplate;

#include <QHash>
#include <QMainWindow>

class CDossierApp;
class CMDIClientWnd;
class CMDIProjWnd;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

class CMainFrame : public QMainWindow, public CMainFrameHost, public CProjFrameHost, public CCmdTarget {
    Q_OBJECT
public:
    explicit CMainFrame(CDossierApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    QMdiArea* mdiArea() const { return m_mdiArea; }
    bool showsBackgroundPicture() const;
    CMDIClientWnd* clientWindow() const { return m_pClient; }
    // The status bar prompt of a command: the active view's first, else the string table's.
    QString GetMessageString(int id) const;
    const QList<QLabel*>& statusPanes() const { return m_panes; }

    // CMainFrameHost
    QSize screenSize() const override;
    QSize minimumWindowSize() const override;
    void setNormalRect(const app::WinRect& rect) override;
    void placeOnAvailableArea() override;
    void showWindow(int showState) override;
    void activateWindow() override;
    void reloadBackgroundOption() override;
    QObject* windowObject() override { return this; }
    int CreateProjectDialog(QString& group, QString& project, quint32& type) override;
    int ProjectInfoDialog(QString& group, QString& project, quint32& type) override;
    int DeleteProjectDialog(QString& group, QString& project, quint32& type) override;
    int CopyProjectDialog(QString& group, QString& project) override;
    void setStatusPrompt(const QString& text) override;
    void setViewStatusPrompt(const QObject* view, const QString& text) override;
    void PostCommand(int id) override;
    bool OpenProjectDialog(CSectionAddress& address) override;
    int BrowseProjectDialog(CSectionAddress& address) override;
    int OpenAsDialog(int resource, const QString& folder, const QString& project, const QString& group,
                     const QList<OpenAsTemplate>& templates, int& chosen) override;
    bool SearchDialog(sections::SearchHit& chosen) override;
    int CreateGroupDialog(QString& name) override;
    int DeleteGroupDialog(QString& name) override;
    void OpenViewerDialog(const QString& group, const QString& project) override;
    void AboutDialog(const QString& helpFile, int helpContext) override;

    // CProjFrameHost
    CProjFrame* CreateFrame(CProjDoc& document, CProjDocTemplate& docTemplate) override;
    QList<CProjFrame*> FramesInWindowOrder() const override;
    void ActivateMainWindow() override { activateWindow(); }

    // The route of a command: the active section window's document first, then its view, the
    // document, the section window, this window and the application.
    CCommandRoute CommandRoute() const;
    // Runs a command as a menu item, a button or a key does (nothing when it is disabled).
    bool OnCommandId(int id);
    // Enables, checks and re-texts the actions of a menu (before it opens) or of the tool bar.
    void UpdateMenu(QMenu* menu) override;
    void UpdateToolBar();
    QAction* commandAction(int id) const { return m_actions.value(id); }
    QAction* acceleratorAction(int id) const { return m_accelerators.value(id); }
    QToolBar* toolBar() const { return m_pToolBar; }
    QLabel* modifiedPane() const { return m_pModifiedPane; }
    CMDIProjWnd* activeSectionWindow() const;
    // The window in front of the work area, also while the program does not have the focus.
    CMDIProjWnd* currentSectionWindow() const;
    // The open section windows in the order they were opened (the window menu's list).
    QList<CMDIProjWnd*> SectionWindows() const;
    // Where a section window that opens at `wanted` (empty: no place of its own) is shown: inside
    // the work area, and not exactly over another window.
    QRect PlaceSectionWindow(const CMDIProjWnd& window, const QRect& wanted) const;
    void FollowShrinkingWorkArea(QSize oldArea);

    // Stores the normal rectangle and the state; done once, when the window goes.
    void SavePlacement();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadBackgroundOption(long defaultValue);
    void CreateActions();
    // The menu bar of a section window's template (null: the main window's own menu); built again
    // only when the template changes.
    void BuildMenuBar(const CSectionTemplate* sectionTemplate);
    void BuildToolBar();
    void ApplyUpdate(QAction* action, int id);
    void UpdateRecentItems(QMenu* menu);
    void UpdateWindowItems(QMenu* menu);
    void UpdateTitle();
    void RefreshStatusText();
    void ShowPrompt(int id);   // a command's prompt; none: the window's text
    void CascadeSectionWindows();
    static int CascadeStep(const QWidget& window);
    void FitFrameToAvailableArea();
    void InitMenuItems(QMenu* menu);
    void OnCloseAllWindows();
    void OnSubWindowActivated(QMdiSubWindow* window);

    CDossierApp& m_app;
    QMdiArea* m_mdiArea = nullptr;
    CMDIClientWnd* m_pClient = nullptr;
    QList<QLabel*> m_panes;
    bool m_bPlacementSaved = false;
    int m_nLastShowState = app::ShowNormal;
    QHash<int, QAction*> m_actions;
    QHash<int, QAction*> m_accelerators;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pModifiedPane = nullptr;   // "MOD": the active section has changes
    QTimer* m_pIdleTimer = nullptr;
    const CSectionTemplate* m_pMenuTemplate = nullptr;
    bool m_bMenuBuilt = false;
    QRect m_availableArea;
    bool m_bFitFrameToArea = false;
};

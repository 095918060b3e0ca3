#include "app/ui/Mainfrm.h"

#include "app/Dossier.h"
#include "app/ui/MDIProjWnd.h"
#include "platform/MessageService.h"
#include "sections/CommandTable.h"
#include "sections/DocView.h"
#include "sections/Prdoctmp.h"
#include "sections/Projdoc.h"
#include "suite/IniFile.h"
#include "suite/ui/ProjectDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {
// The tool bar follows the command states this often while the program is idle.
constexpr int kIdleUpdateMs = 250;
constexpr int kModifiedPane = 59142;

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}
} // namespace

CMainFrame::CMainFrame(CDossierApp& app, QWidget* parent) : QMainWindow(parent), m_app(app)
{
    setObjectName("qv-Programme: de-ZizarudUzuzeza Main Window");
    setWindowTitle("DOSSIER");
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName("MDIClient");
    setCentralWidget(m_mdiArea);
    ReadBackgroundOption(1);
    resize(900, 600);

    OnCommand(cmd::CloseAllWindows, [this](int) { OnCloseAllWindows(); });
    OnCommand(cmd::AppExit, [this](int) { close(); });
    OnUpdateCommand(kModifiedPane, [this](CCmdUI& ui) {
        CMDIProjWnd* window = activeSectionWindow();
        CProjDoc* doc = window ? window->GetActiveDocument() : nullptr;
        ui.Enable(doc && doc->IsModified());
    });
    CreateActions();
    BuildToolBar();
    BuildMenuBar(kMainMenuResource);
    statusBar()->showMessage(platform::messageText(57345));
    m_pModifiedPane = new QLabel(platform::messageText(kModifiedPane), this);
    statusBar()->addPermanentWidget(m_pModifiedPane);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    m_pIdleTimer = new QTimer(this);
    m_pIdleTimer->setInterval(kIdleUpdateMs);
    connect(m_pIdleTimer, &QTimer::timeout, this, &CMainFrame::UpdateToolBar);
    m_pIdleTimer->start();
    qApp->installEventFilter(this);
    CProjFrameHost::setInstance(this);
}

CMainFrame::~CMainFrame()
{
    if (CProjFrameHost::instance() == this) CProjFrameHost::setInstance(nullptr);
    qApp->removeEventFilter(this);
    SavePlacement();
}

QSize CMainFrame::screenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}

QSize CMainFrame::minimumWindowSize() const { return minimumSizeHint().expandedTo(QSize(0, 0)); }

void CMainFrame::setNormalRect(const app::WinRect& rect) { setGeometry(rect.toQRect()); }

void CMainFrame::showWindow(int showState)
{
    m_nLastShowState = showState;
    if (showState == app::ShowMaximized)
        showMaximized();
    else
        show();
}

void CMainFrame::activateWindow()
{
    if (isMinimized()) showNormal();
    raise();
    QMainWindow::activateWindow();
}

void CMainFrame::reloadBackgroundOption()
{
    // A configuration change reads the option with the default "off".
    ReadBackgroundOption(0);
}

void CMainFrame::ReadBackgroundOption(long defaultValue)
{
    long value = defaultValue;
    if (ini_read_long(m_app.profilePath(), "Optionen", "BMP", value) != 0) value = defaultValue;
    m_bShowPicture = value != 0;
    if (m_mdiArea) m_mdiArea->viewport()->update();
}

int CMainFrame::CreateProjectDialog(QString& group, QString& project, quint32& type)
{
    return qvproj_ProjErzeugen(this, group, project, type);
}

void CMainFrame::SavePlacement()
{
    if (m_bPlacementSaved) return;
    m_bPlacementSaved = true;
    int state = app::ShowNormal;
    if (isMaximized() || isFullScreen())
        state = app::ShowMaximized;
    else if (isMinimized())
        state = app::ShowMinimized;
    m_app.SaveWindowPlacement(app::WinRect::fromQRect(normalGeometry().isValid() ? normalGeometry() : geometry()),
                              state);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The section windows close first: their documents save what changed.
    m_mdiArea->closeAllSubWindows();
    if (!m_mdiArea->subWindowList().isEmpty()) {
        for (QMdiSubWindow* window : m_mdiArea->subWindowList())
            if (window->isVisible()) {
                event->ignore();
                return;
            }
    }
    SavePlacement();
    QMainWindow::closeEvent(event);
}

int CMainFrame::ProjectInfoDialog(QString& group, QString& project, quint32& type)
{
    return qvproj_ProjAendern(this, group, project, type);
}

int CMainFrame::DeleteProjectDialog(QString& group, QString& project, quint32& type)
{
    return qvproj_ProjLoeschen(this, group, project, type);
}

int CMainFrame::CopyProjectDialog(QString& group, QString& project) { return qvproj_ProjCopy(this, group, project); }

void CMainFrame::setStatusPrompt(const QString& text) { statusBar()->showMessage(text); }

// ---- section windows -----------------------------------------------------------------------------

CProjFrame* CMainFrame::CreateFrame(CProjDoc& document, CProjDocTemplate& docTemplate)
{
    auto* window = new CMDIProjWnd(document, docTemplate);
    m_mdiArea->addSubWindow(window);
    return window;
}

QList<CProjFrame*> CMainFrame::FramesInWindowOrder() const
{
    QList<CProjFrame*> frames;
    CMDIProjWnd* active = activeSectionWindow();
    if (active) frames.append(active);
    const QList<QMdiSubWindow*> stacked = m_mdiArea->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacked.crbegin(); it != stacked.crend(); ++it)
        if (auto* window = qobject_cast<CMDIProjWnd*>(*it); window && window != active && window->isVisible())
            frames.append(window);
    return frames;
}

CMDIProjWnd* CMainFrame::activeSectionWindow() const
{
    return qobject_cast<CMDIProjWnd*>(m_mdiArea->activeSubWindow());
}

void CMainFrame::OnCloseAllWindows()
{
    // Close requests for every window; they are handled after this command.
    for (CProjFrame* frame : FramesInWindowOrder()) frame->PostClose();
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window)
{
    auto* section = qobject_cast<CMDIProjWnd*>(window);
    BuildMenuBar(section ? section->resourceId() : kMainMenuResource);
    UpdateToolBar();
}

// ---- commands ------------------------------------------------------------------------------------

CCommandRoute CMainFrame::CommandRoute() const
{
    CCommandRoute route;
    CMDIProjWnd* window = activeSectionWindow();
    CDocView* view = window ? window->GetActiveView() : nullptr;
    CProjDoc* doc = view ? view->GetDocument() : nullptr;
    route.frameDocument = doc;
    route.targets = {view, doc, window, const_cast<CMainFrame*>(this), &m_app};
    return route;
}

bool CMainFrame::OnCommandId(int id)
{
    CCommandRoute route = CommandRoute();
    // The document sees the command before anything decides whether it is enabled.
    bool handled = route.frameDocument && route.frameDocument->OnFrameCommand(id);
    route.frameDocument = nullptr;
    if (!handled && CCommandRouter::Update(route, id).m_bEnabled) handled = CCommandRouter::Execute(route, id);
    UpdateToolBar();
    return handled;
}

void CMainFrame::CreateActions()
{
    QSet<QString> usedKeys;
    for (const CCommandInfo& info : commandTable()) {
        const int id = info.id;
        // The item of menus and tool bar: its state follows the update handlers.
        auto* action = new QAction(commandMenuText(id), this);
        action->setData(id);
        action->setIconText(commandLabel(id).remove('&'));
        action->setToolTip(action->iconText());
        connect(action, &QAction::triggered, this, [this, id] { OnCommandId(id); });
        m_actions.insert(id, action);
        // The key: always live, as an accelerator is, so that the active document sees it even
        // when the item is disabled. One key, one command: the first in the table keeps it.
        const QString key = QString::fromUtf8(info.shortcut);
        if (key.isEmpty() || usedKeys.contains(key)) continue;
        usedKeys.insert(key);
        auto* accelerator = new QAction(this);
        accelerator->setShortcut(QKeySequence(key, QKeySequence::PortableText));
        accelerator->setShortcutContext(Qt::WindowShortcut);
        connect(accelerator, &QAction::triggered, this, [this, id] { OnCommandId(id); });
        addAction(accelerator);
        m_accelerators.insert(id, accelerator);
    }
}

void CMainFrame::BuildMenuBar(int resourceId)
{
    if (resourceId == m_nMenuResource) return;
    m_nMenuResource = resourceId;
    QMenuBar* bar = menuBar();
    bar->clear();
    QList<QMenu*> stack;   // the popup of each level
    for (const CMenuItemDef& item : menuLayout(resourceId)) {
        while (stack.size() > item.level) stack.removeLast();
        QMenu* parent = stack.isEmpty() ? nullptr : stack.last();
        if (item.id == 0 && item.text) {
            QMenu* popup = parent ? parent->addMenu(QString::fromUtf8(item.text)) : bar->addMenu(QString::fromUtf8(item.text));
            connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdateMenu(popup); });
            stack.append(popup);
        } else if (item.id == 0) {
            if (parent) parent->addSeparator();
        } else if (QAction* action = m_actions.value(item.id); action && parent) {
            parent->addAction(action);
        }
    }
}

void CMainFrame::BuildToolBar()
{
    m_pToolBar = addToolBar(QString());
    m_pToolBar->setObjectName("ToolBar");
    for (int id : toolBarLayout()) {
        if (id == 0)
            m_pToolBar->addSeparator();
        else if (QAction* action = m_actions.value(id))
            m_pToolBar->addAction(action);
    }
}

void CMainFrame::ApplyUpdate(QAction* action, int id)
{
    const CCmdUI ui = CCommandRouter::Update(CommandRoute(), id);
    action->setEnabled(ui.m_bEnabled);
    if (ui.m_bCheckChanged) {
        action->setCheckable(true);
        action->setChecked(ui.m_nCheck != 0);
    } else if (action->isCheckable()) {
        action->setChecked(false);
        action->setCheckable(false);
    }
    action->setText(ui.m_bTextChanged ? ui.m_strText : commandMenuText(id));
}

void CMainFrame::UpdateMenu(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->menu()) continue;
        const int id = action->data().toInt();
        if (id) ApplyUpdate(action, id);
    }
    InitMenuItems(menu);
}

void CMainFrame::InitMenuItems(QMenu* menu)
{
    CMDIProjWnd* window = activeSectionWindow();
    CDocView* view = window ? window->GetActiveView() : nullptr;
    if (!view) return;
    CProjDoc* doc = view->GetDocument();
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            InitMenuItems(sub);
            continue;
        }
        const int id = action->isSeparator() ? 0 : action->data().toInt();
        if (!id) continue;
        view->OnMenuItemInit(id, menu);
        if (doc) doc->OnInitMenuItem(menu, id);
    }
}

void CMainFrame::UpdateToolBar()
{
    if (m_pModifiedPane) m_pModifiedPane->setEnabled(CCommandRouter::Update(CommandRoute(), kModifiedPane).m_bEnabled);
    if (!m_pToolBar) return;
    for (QAction* action : m_pToolBar->actions())
        if (const int id = action->data().toInt()) ApplyUpdate(action, id);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Every input to this window goes to the active section document first.
    if (isInputEvent(event->type()) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == this)
            if (CMDIProjWnd* window = activeSectionWindow())
                if (CProjDoc* doc = window->GetActiveDocument(); doc && doc->PreTranslateFrameMessage(watched, event))
                    return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

#include "app/ui/Mainfrm.h"

#include "app/Dossier.h"
#include "app/ui/MDIClientWnd.h"
#include "app/ui/MDIProjWnd.h"
#include "app/ui/ToolBarIcons.h"
#include "PBrowser/ui/OpenProject.h"
#include "platform/MessageService.h"
#include "sections/CommandTable.h"
#include "sections/DocView.h"
#include "sections/Projview.h"
#include "sections/Prdoctmp.h"
#include "sections/Projdoc.h"
#include "suite/IniFile.h"
#include "suite/ui/ProjectDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>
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
constexpr int kRecentMarker = -1;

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
    m_pClient = new CMDIClientWnd(*m_mdiArea);
    m_pClient->SubclassWindow();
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
    // The panes after the message pane: "MOD", "CAP", "NUM", "SCRL".
    for (int id : {kModifiedPane, 59137, 59138, 59139}) {
        auto* pane = new QLabel(platform::messageText(id), this);
        pane->setObjectName(QString::number(id));
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(pane->text()) + 12);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        statusBar()->addPermanentWidget(pane);
        m_panes.append(pane);
        if (id == kModifiedPane) m_pModifiedPane = pane;
        else pane->setEnabled(false);   // the keyboard's lock states are not reported to programs here
    }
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

bool CMainFrame::showsBackgroundPicture() const { return m_pClient && m_pClient->showsPicture(); }

void CMainFrame::reloadBackgroundOption()
{
    // A configuration change reads the option with the default "off".
    ReadBackgroundOption(0);
}

void CMainFrame::ReadBackgroundOption(long defaultValue)
{
    m_pClient->ReloadOption(m_app.profilePath(), defaultValue);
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
    // The open windows are noted for the next start, then the documents close and save silently.
    if (!m_app.docManager().CloseAllDocuments(false)) {
        event->ignore();
        return;
    }
    // Windows without a document of a template (none normally) close as windows.
    m_mdiArea->closeAllSubWindows();
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (window->isVisible()) {
            event->ignore();
            return;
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

QString CMainFrame::GetMessageString(int id) const
{
    CMDIProjWnd* window = activeSectionWindow();
    if (auto* view = qobject_cast<CProjView*>(window ? window->GetActiveView() : nullptr)) {
        QString prompt;
        if (view->GetMenuPrompt(id, prompt)) return prompt;
    }
    // The string of the command's id: the prompt before the tool tip.
    const QString text = platform::messageText(id);
    return text.section('\n', 0, 0);
}

bool CMainFrame::OpenProjectDialog(CSectionAddress& address)
{
    COpenProject dialog(this);
    dialog.m_nSectionType = quint32(address.type);
    dialog.m_szFolder = address.folder;
    dialog.m_szProject = address.project;
    dialog.m_szGroup = address.group;
    if (dialog.exec() != QDialog::Accepted) return false;
    address.type = int(dialog.m_nSectionType);
    address.folder = dialog.m_szFolder;
    address.project = dialog.m_szProject;
    address.group = dialog.m_szGroup;
    return true;
}

int CMainFrame::CreateGroupDialog(QString& name) { return qvproj_GroupCreate(this, name); }
int CMainFrame::DeleteGroupDialog(QString& name) { return qvproj_GroupDelete(this, name); }

void CMainFrame::OpenViewerDialog()
{
    // The suite's viewer: a file is chosen and shown by the desktop's program for its type.
    const QString file = QFileDialog::getOpenFileName(this, QString::fromUtf8("Открыть Viewer"));
    if (file.isEmpty()) return;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        platform::ShowMessage(5, {file}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

void CMainFrame::AboutDialog(const QString& /*helpFile*/, int /*helpContext*/)
{
    QMessageBox::about(this, commandLabel(cmd::About).remove('&').remove("..."),
                       QString::fromUtf8("<b>Менеджер проектов DOSSIER</b><br>Версия %1<br><br>"
                                         "Проекты, группы и разделы проектов пакета программ.")
                           .arg(QCoreApplication::applicationVersion().toHtmlEscaped()));
}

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

void CMainFrame::PostCommand(int id)
{
    QMetaObject::invokeMethod(this, [this, id] { OnCommandId(id); }, Qt::QueuedConnection);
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
        action->setIcon(ToolBarIcon(id));
        action->setIconVisibleInMenu(false);
        connect(action, &QAction::triggered, this, [this, id] { OnCommandId(id); });
        connect(action, &QAction::hovered, this, [this, id] { statusBar()->showMessage(GetMessageString(id)); });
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
    // The popups of the last menu go with it (clearing only takes them off the bar).
    QList<QMenu*> old;
    for (QAction* action : bar->actions())
        if (QMenu* popup = action->menu()) old.append(popup);
    bar->clear();
    for (QMenu* popup : old) popup->deleteLater();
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
        } else if (item.id == cmd::RecentFirst && parent) {
            // The recent entries are put in where the first one stands when the menu opens.
            auto* marker = parent->addSeparator();
            marker->setData(kRecentMarker);
            marker->setVisible(false);
        } else if (QAction* action = m_actions.value(item.id); action && parent && item.text) {
            // The same command under this menu's own text: its own item, the same id and route.
            auto* own = new QAction(QString::fromUtf8(item.text), parent);
            own->setData(item.id);
            own->setProperty("menuText", own->text());
            const int id = item.id;
            connect(own, &QAction::triggered, this, [this, id] { OnCommandId(id); });
            connect(own, &QAction::hovered, this, [this, id] { statusBar()->showMessage(GetMessageString(id)); });
            parent->addAction(own);
        } else if (action && parent) {
            parent->addAction(action);
        }
    }
}

void CMainFrame::BuildToolBar()
{
    m_pToolBar = addToolBar(QString());
    m_pToolBar->setObjectName("ToolBar");
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_pToolBar->setIconSize(QSize(24, 24));
    m_pToolBar->setMovable(false);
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
    const QVariant own = action->property("menuText");
    action->setText(ui.m_bTextChanged ? ui.m_strText : own.isValid() ? own.toString() : commandMenuText(id));
}

void CMainFrame::UpdateRecentItems(QMenu* menu)
{
    QAction* marker = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == kRecentMarker && action->isSeparator()) marker = action;
        if (action->property("recent").isValid()) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    if (!marker) return;
    QStringList items = m_app.recentList().UpdateMenu();
    const bool empty = items.isEmpty();
    if (empty) items.append(QString::fromUtf8("Последние проекты"));
    QList<QAction*> made;
    for (int i = 0; i < items.size(); ++i) {
        auto* action = new QAction(items[i], menu);
        action->setProperty("recent", i);
        action->setData(cmd::RecentFirst + i);
        action->setEnabled(!empty);
        const int id = cmd::RecentFirst + i;
        connect(action, &QAction::triggered, this, [this, id] { OnCommandId(id); });
        made.append(action);
    }
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    separator->setProperty("recent", -1);
    made.append(separator);
    menu->insertActions(marker, made);
}

void CMainFrame::UpdateMenu(QMenu* menu)
{
    UpdateRecentItems(menu);
    for (QAction* action : menu->actions()) {
        if (action->property("recent").isValid() || action->data().toInt() == kRecentMarker) continue;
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

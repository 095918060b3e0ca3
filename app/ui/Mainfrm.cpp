/*
 * Runs the main window: it hosts the section windows in an MDI area and routes commands to them. A
 * menu item, tool button, key or posted command ends in OnCommandId, which offers the id to the
 * active document first and then to the router with the targets CommandRoute collects. The same
 * route supplies the state of menu items, when a popup opens, and of the tool bar, on a timer. A
 * change of the front window refreshes menu bar, title and status text. An application-wide event
 * filter lets the active document take input before the widgets.
 */
#include "app/ui/Mainfrm.h"
#include "suite/ui/ReportDialogs.h"

#include "app/Dossier.h"
#include "app/WindowPlacement.h"
#include "app/ui/MDIClientWnd.h"
#include "app/ui/MDIProjWnd.h"
#include "app/ui/ToolBarIcons.h"
#include "Dialogs/ui/OpenAsDlg.h"
#include "PBrowser/ui/OpenProject.h"
#include "platform/MessageService.h"
#include "sections/CommandTable.h"
#include "sections/DocView.h"
#include "sections/Projview.h"
#include "sections/Prdoctmp.h"
#include "sections/Projdoc.h"
#include "sections/ui/SearchDialog.h"
#include "suite/settings/IniFile.h"
#include "suite/ui/ProjectDialogs.h"

#include <QCoreApplication>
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
#include <QResizeEvent>
#include <QMdiArea>
#include <QResizeEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <QSet>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>

namespace {
// The tool bar follows the command states this often while the program is idle.
constexpr int kIdleUpdateMs = 250;
// Serves twice: as the id of the pane's text and as a command id whose update handler reports
// whether the active document is modified.
constexpr int kModifiedPane = 59142;
constexpr int kIdlePrompt = 57345;
// Data of the hidden separators that mark where the recent entries and the window list go.
// UpdateMenu skips both values before it treats an action's data as a command id.
constexpr int kRecentMarker = -1;
constexpr int kWindowListMarker = -2;
const QString kProgramTitle = QStringLiteral("DOSSIER");

// Mouse moves are not listed, so eventFilter passes them on without asking the document.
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
    setWindowTitle(kProgramTitle);
    // Every window of the program shows it, the section windows too.
    QApplication::setWindowIcon(ProgramIcon());
    setWindowIcon(ProgramIcon());
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName("MDIClient");
    // A window moved or opened beyond the visible part stays reachable.
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    m_pClient = new CMDIClientWnd(*m_mdiArea);
    m_pClient->SubclassWindow();
    // With the default 1 the picture shows at start unless the profile yields 0;
    // reloadBackgroundOption passes 0 instead.
    ReadBackgroundOption(1);
    resize(900, 600);

    OnCommand(cmd::CloseAllWindows, [this](int) { OnCloseAllWindows(); });
    OnCommand(cmd::CascadeWindows, [this](int) { CascadeSectionWindows(); });
    OnCommand(cmd::TileWindows, [this](int) { m_mdiArea->tileSubWindows(); });
    OnCommand(cmd::NextWindow, [this](int) { m_mdiArea->activateNextSubWindow(); });
    OnCommand(cmd::PreviousWindow, [this](int) { m_mdiArea->activatePreviousSubWindow(); });
    OnCommand(cmd::CloseWindow, [this](int) {
        if (CMDIProjWnd* window = currentSectionWindow()) window->close();
    });
    for (int id : {int(cmd::CascadeWindows), int(cmd::TileWindows), int(cmd::NextWindow), int(cmd::PreviousWindow),
                   int(cmd::CloseWindow)})
        OnUpdateCommand(id, [this](CCmdUI& ui) { ui.Enable(!SectionWindows().isEmpty()); });
    // The id's distance from WindowListFirst is the index into SectionWindows: WindowListFirst + 2
    // activates the third window in creation order. value() gives null past the end, so the id of
    // a window that has gone does nothing.
    OnCommandRange(cmd::WindowListFirst, cmd::WindowListLast, [this](int id) {
        if (CMDIProjWnd* window = SectionWindows().value(id - cmd::WindowListFirst)) window->ActivateFrame();
    });
    OnCommand(cmd::AppExit, [this](int) { close(); });
    OnUpdateCommand(kModifiedPane, [this](CCmdUI& ui) {
        CMDIProjWnd* window = activeSectionWindow();
        CProjDoc* doc = window ? window->GetActiveDocument() : nullptr;
        // Without an active window or document the pane is greyed, just as for an unmodified
        // document.
        ui.Enable(doc && doc->IsModified());
    });
    // The order matters: BuildToolBar and BuildMenuBar look their items up in m_actions, which
    // CreateActions fills. The null template selects the main menu, used while no section window
    // is in front.
    CreateActions();
    BuildToolBar();
    BuildMenuBar(nullptr);
    statusBar()->showMessage(platform::messageText(kIdlePrompt));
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
    // Installed on the application, so eventFilter sees the events of every widget in the program
    // and has to pick out those of its own window.
    qApp->installEventFilter(this);
    CProjFrameHost::setInstance(this);
}

CMainFrame::~CMainFrame()
{
    // If another host has registered since, its entry stays; only this window's own one is
    // cleared.
    if (CProjFrameHost::instance() == this) CProjFrameHost::setInstance(nullptr);
    // eventFilter uses m_mdiArea, which Qt deletes after this body has run, so the filter has to
    // be gone by then.
    qApp->removeEventFilter(this);
    SavePlacement();
}

QSize CMainFrame::screenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}

// expandedTo raises an invalid hint of (-1, -1) to (0, 0), so no caller gets a negative size.
QSize CMainFrame::minimumWindowSize() const { return minimumSizeHint().expandedTo(QSize(0, 0)); }

void CMainFrame::setNormalRect(const app::WinRect& rect) { setGeometry(rect.toQRect()); }

void CMainFrame::placeOnAvailableArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    m_availableArea = screen->availableGeometry();
    setGeometry(m_availableArea);
    // The frame that the window manager adds is known once the window is on the screen.
    m_bFitFrameToArea = true;
}

// Corrects the geometry set by placeOnAvailableArea, once, for the frame around the window. While
// there is no native window or its margins are still zero, the flag stays set and the next move,
// resize or activation tries again. An area of 1920 x 1040 at (0, 0) with margins of 4 left, right
// and bottom and 30 on top gives 1912 x 1006 at (4, 30).
void CMainFrame::FitFrameToAvailableArea()
{
    if (!m_bFitFrameToArea || !windowHandle()) return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) return;
    // Cleared before setGeometry, whose own move and resize events come back here.
    m_bFitFrameToArea = false;
    if (!isMaximized() && !isFullScreen()) setGeometry(m_availableArea.marginsRemoved(frame));
}

bool CMainFrame::event(QEvent* event)
{
    // The pointer left a menu item or a button: the window in front has its text back.
    if (event->type() == QEvent::StatusTip && static_cast<QStatusTipEvent*>(event)->tip().isEmpty()) {
        RefreshStatusText();
        // Passed on, the empty tip would make QMainWindow clear the status bar again.
        return true;
    }
    const bool done = QMainWindow::event(event);
    // The window manager tells the frame at the latest when it activates the window.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        FitFrameToAvailableArea();
        break;
    default:
        break;
    }
    return done;
}

void CMainFrame::showWindow(int showState)
{
    m_nLastShowState = showState;
    // Any state but maximised, minimised included, is shown as a plain window.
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
    // closeEvent saves while the window still has its final state, and the destructor calls again
    // for an end without a close event. The flag keeps the first result.
    if (m_bPlacementSaved) return;
    m_bPlacementSaved = true;
    int state = app::ShowNormal;
    // Full screen is stored as maximised. The rectangle saved with the state is still that of the
    // normal window, as normalGeometry() is preferred to the current geometry.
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
    // A window that refused its close event is still visible. The main window then stays open too,
    // and the placement is not saved yet.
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

void CMainFrame::setViewStatusPrompt(const QObject* view, const QString& text)
{
    // Only the view of the window in front speaks in the status bar.
    CMDIProjWnd* window = currentSectionWindow();
    if (window && window->GetActiveView() == view) statusBar()->showMessage(text);
}

void CMainFrame::ShowPrompt(int id)
{
    const QString prompt = GetMessageString(id);
    // An empty prompt would blank the status bar, so the text of the window in front returns
    // instead.
    if (prompt.isEmpty())
        RefreshStatusText();
    else
        statusBar()->showMessage(prompt);
}

void CMainFrame::RefreshStatusText()
{
    // The idle prompt goes in first as the fallback; a project view may then replace it through
    // UpdateStatusText.
    statusBar()->showMessage(platform::messageText(kIdlePrompt));
    CMDIProjWnd* window = currentSectionWindow();
    if (auto* view = qobject_cast<CProjView*>(window ? window->GetActiveView() : nullptr)) view->UpdateStatusText();
}

void CMainFrame::UpdateTitle()
{
    CMDIProjWnd* window = currentSectionWindow();
    const QString section = window ? window->windowTitle() : QString();
    // A section titled "Plan" gives "Plan - DOSSIER"; an untitled or missing one leaves the
    // program title alone.
    setWindowTitle(section.isEmpty() ? kProgramTitle : section + " - " + kProgramTitle);
}

QString CMainFrame::GetMessageString(int id) const
{
    CMDIProjWnd* window = activeSectionWindow();
    if (auto* view = qobject_cast<CProjView*>(window ? window->GetActiveView() : nullptr)) {
        QString prompt;
        // The view's own prompt wins; the general text below is used only when the view returns
        // false or there is no project view.
        if (view->GetMenuPrompt(id, prompt)) return prompt;
    }
    // The string of the command's id: the prompt before the tool tip.
    const QString text = platform::messageText(id);
    // Only the part before the first line break is the prompt: "Saves the project\nSave" gives
    // "Saves the project". A text without a break is returned whole.
    return text.section('\n', 0, 0);
}

// A choice to convert also returns false here, although address has by then taken over the
// dialog's fields.
bool CMainFrame::OpenProjectDialog(CSectionAddress& address) { return BrowseProjectDialog(address) == BrowseOpen; }

int CMainFrame::BrowseProjectDialog(CSectionAddress& address)
{
    COpenProject dialog(this);
    dialog.m_nSectionType = quint32(address.type);
    dialog.m_szFolder = address.folder;
    dialog.m_szProject = address.project;
    dialog.m_szGroup = address.group;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // A dialog that was not accepted may still ask for a conversion, marked by m_bConvert. Only a
    // plain cancel returns here, and it leaves address as the caller passed it.
    if (!accepted && !dialog.m_bConvert) return BrowseCancelled;
    address.type = int(dialog.m_nSectionType);
    address.folder = dialog.m_szFolder;
    address.project = dialog.m_szProject;
    address.group = dialog.m_szGroup;
    return accepted ? BrowseOpen : BrowseConvert;
}

int CMainFrame::OpenAsDialog(int resource, const QString& folder, const QString& project, const QString& group,
                             const QList<OpenAsTemplate>& templates, int& chosen)
{
    COpenAsDlg dialog(folder, group, project, templates, resource, this);
    const int code = dialog.DoModal();
    // The index counts only after OpenAsOk; any other code sets -1, so chosen does not keep a
    // value from before the call.
    chosen = code == OpenAsOk ? dialog.chosenIndex() : -1;
    return code;
}

bool CMainFrame::SearchDialog(sections::SearchHit& chosen)
{
    sections::ui::CSearchDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return false;
    chosen = dialog.chosen();
    return true;
}

int CMainFrame::CreateGroupDialog(QString& name) { return qvproj_GroupCreate(this, name); }
int CMainFrame::DeleteGroupDialog(QString& name) { return qvproj_GroupDelete(this, name); }

void CMainFrame::OpenViewerDialog(const QString& group, const QString& project)
{
    if (project.isEmpty()) return;
    suite::ui::ViewerDialog dialog(group, project, this);
    dialog.exec();
}

void CMainFrame::AboutDialog(const QString& /*helpFile*/, int /*helpContext*/)
{
    QMessageBox::about(this, commandLabel(cmd::About).remove('&').remove("..."),
                       QCoreApplication::translate("Mainfrm", "<b>Менеджер проектов DOSSIER</b><br>Версия %1<br><br>"
                                         "Проекты, группы и разделы проектов пакета программ.")
                           .arg(QCoreApplication::applicationVersion().toHtmlEscaped()));
}

// ---- section windows -----------------------------------------------------------------------------

CProjFrame* CMainFrame::CreateFrame(CProjDoc& document, CProjDocTemplate& docTemplate)
{
    // Made without a parent; addSubWindow hands the window to the area, which owns it from then
    // on.
    auto* window = new CMDIProjWnd(document, docTemplate);
    m_mdiArea->addSubWindow(window);
    // Without a place of its own (the view may restore one) a window fills the work area.
    if (m_mdiArea->isVisible()) window->setGeometry(QRect(QPoint(0, 0), m_mdiArea->viewport()->size()));
    // Only the front window's title is part of the main title, so changes in the windows behind it
    // are passed over.
    connect(window, &QWidget::windowTitleChanged, this, [this, window] {
        if (window == currentSectionWindow()) UpdateTitle();
    });
    // A window that goes behind others leaves the title and status text of the one in front.
    connect(window, &QObject::destroyed, this, [this] {
        // The signal comes while the window is still being taken apart. The zero timer puts off
        // reading title and status text until control is back in the event loop, and with this as
        // its context the call is dropped if the main frame goes first.
        QTimer::singleShot(0, this, [this] {
            UpdateTitle();
            RefreshStatusText();
        });
    });
    return window;
}

void CMainFrame::CascadeSectionWindows()
{
    // The window in front stays in front, at the last step; every window has the same size, as
    // large as the steps leave of the work area.
    QList<CMDIProjWnd*> stacked;
    // StackingOrder lists the bottom window first. Raising the windows in that order below keeps
    // the stack as it was, with the front window last and on top.
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList(QMdiArea::StackingOrder))
        if (auto* window = qobject_cast<CMDIProjWnd*>(sub); window && window->isVisible()) stacked.append(window);
    if (stacked.isEmpty()) return;
    const int step = CascadeStep(*stacked.front());
    const QSize area = m_mdiArea->viewport()->size();
    const int last = int(stacked.size()) - 1;
    // Three windows with a step of 30 in an area of 1000 x 700 have last = 2 and a size of 940 x
    // 640, so their offsets 0, 30 and 60 end exactly at the area's edge. With many windows the
    // size stops shrinking at 12 x 6 steps.
    const QSize size(std::max(area.width() - last * step, 12 * step), std::max(area.height() - last * step, 6 * step));
    for (int i = 0; i <= last; ++i) {
        CMDIProjWnd* window = stacked[i];
        if (window->isMinimized() || window->isMaximized()) window->showNormal();
        // Beyond the room that the minimum size leaves the steps start again at the corner.
        const int room = std::max(std::min(area.width() - size.width(), area.height() - size.height()), 0);
        // Ten windows with a step of 30 in 400 x 300 are 360 x 180 each, which leaves a room of
        // 40: the offsets run 0, 30, 60 % 41 = 19, 90 % 41 = 8. The + 1 lets an offset equal the
        // room and avoids a division by zero when there is none.
        const int offset = (i * step) % (room + 1);
        window->setGeometry(QRect(QPoint(offset, offset), size));
        window->raise();
    }
}

int CMainFrame::CascadeStep(const QWidget& window)
{
    // The floor of 16 keeps the step positive even if a style reports no title bar height; the
    // smallest cascade size is thus 192 x 96.
    return std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 16);
}

// Creation order does not change when another window is activated, so a number in the window list
// keeps its window until one is closed. The list's items and the handler of their ids both index
// this result and must go on using the same order. Hidden windows are left out, among them those
// that DestroyFrame has hidden and not yet deleted.
QList<CMDIProjWnd*> CMainFrame::SectionWindows() const
{
    QList<CMDIProjWnd*> windows;
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* window = qobject_cast<CMDIProjWnd*>(sub); window && window->isVisible()) windows.append(window);
    return windows;
}

void CMainFrame::FollowShrinkingWorkArea(QSize oldArea)
{
    // A window that fitted the work area keeps fitting it when the area shrinks (the window
    // manager's frame, a smaller main window): its last rows and its buttons stay reachable.
    const QSize area = m_mdiArea->viewport()->size();
    // The first resize carries an invalid old size, and an area that shrank in neither direction
    // needs no correction.
    if (!oldArea.isValid() || (area.width() >= oldArea.width() && area.height() >= oldArea.height())) return;
    for (CMDIProjWnd* window : SectionWindows()) {
        if (window->isMaximized() || window->isMinimized()) continue;
        const QRect r = window->geometry();
        // right() is left + width - 1, hence the <. A window of 800 x 600 at (0, 0) has right 799
        // and bottom 599 and fitted an area of 800 x 600; when the area shrinks to 800 x 500,
        // bottom is no longer below the height and the window is placed anew. One that already
        // stuck out of the old area is left where it is.
        const bool fitted = r.left() >= 0 && r.top() >= 0 && r.right() < oldArea.width() && r.bottom() < oldArea.height();
        if (!fitted || (r.right() < area.width() && r.bottom() < area.height())) continue;
        window->setGeometry(app::PlaceInWorkArea(r, area, {}, QPoint(), QSize(1, 1)));
    }
}

QRect CMainFrame::PlaceSectionWindow(const CMDIProjWnd& window, const QRect& wanted) const
{
    // Before the area is on the screen its viewport has no settled size to place windows in, so
    // the wish is returned unchanged.
    if (!m_mdiArea->isVisible()) return wanted;
    QList<QRect> others;
    const CProjFrame* replaced = CProjView::WindowToReplace();
    // Gathers the places already taken. The window itself and the one named by WindowToReplace do
    // not count, nor do minimised and maximised ones, whose geometry is not their normal place.
    for (CMDIProjWnd* other : SectionWindows())
        if (other != &window && other != replaced && !other->isMinimized() && !other->isMaximized())
            others.append(other->geometry());
    const int step = CascadeStep(window);
    return app::PlaceInWorkArea(wanted, m_mdiArea->viewport()->size(), others, QPoint(step, step),
                                QSize(12 * step, 6 * step));
}

QList<CProjFrame*> CMainFrame::FramesInWindowOrder() const
{
    QList<CProjFrame*> frames;
    CMDIProjWnd* active = activeSectionWindow();
    if (active) frames.append(active);
    const QList<QMdiSubWindow*> stacked = m_mdiArea->subWindowList(QMdiArea::StackingOrder);
    // Walked backwards, because StackingOrder ends with the topmost window: the result runs from
    // front to back. The active window was put first and is skipped here, so it appears once.
    for (auto it = stacked.crbegin(); it != stacked.crend(); ++it)
        if (auto* window = qobject_cast<CMDIProjWnd*>(*it); window && window != active && window->isVisible())
            frames.append(window);
    return frames;
}

// Null while the area reports no active window, as when the program loses the focus. Command
// routing and input use this one; title, status text and menu bar use currentSectionWindow, so
// they do not change when the user switches to another program.
CMDIProjWnd* CMainFrame::activeSectionWindow() const
{
    return qobject_cast<CMDIProjWnd*>(m_mdiArea->activeSubWindow());
}

CMDIProjWnd* CMainFrame::currentSectionWindow() const
{
    // The window in front also while another program has the focus.
    return qobject_cast<CMDIProjWnd*>(m_mdiArea->currentSubWindow());
}

void CMainFrame::OnCloseAllWindows()
{
    // Close requests for every window; they are handled after this command.
    for (CProjFrame* frame : FramesInWindowOrder()) frame->PostClose();
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow*)
{
    // The area also reports "none" when the program loses the focus; the window in front stays.
    CMDIProjWnd* section = currentSectionWindow();
    // Returns at once when the template is the one already shown, so switching between windows
    // that share a template keeps the menu bar.
    BuildMenuBar(section ? section->docTemplate() : nullptr);
    UpdateToolBar();
    UpdateTitle();
    RefreshStatusText();
}

// ---- commands ------------------------------------------------------------------------------------

CCommandRoute CMainFrame::CommandRoute() const
{
    CCommandRoute route;
    CMDIProjWnd* window = activeSectionWindow();
    CDocView* view = window ? window->GetActiveView() : nullptr;
    CProjDoc* doc = view ? view->GetDocument() : nullptr;
    route.frameDocument = doc;
    // The targets stand in the order view, document, window, main frame, application, from the
    // most specific to the most general. The first three are null when no section window is
    // active. The cast is needed because this method is const while the targets are not.
    route.targets = {view, doc, window, const_cast<CMainFrame*>(this), &m_app};
    return route;
}

void CMainFrame::PostCommand(int id)
{
    // Runs after the current event has been handled; with this as its context the call is dropped
    // if the main frame is deleted first.
    QMetaObject::invokeMethod(this, [this, id] { OnCommandId(id); }, Qt::QueuedConnection);
}

bool CMainFrame::OnCommandId(int id)
{
    CCommandRoute route = CommandRoute();
    // The document sees the command before anything decides whether it is enabled.
    bool handled = route.frameDocument && route.frameDocument->OnFrameCommand(id);
    // The document has had its turn above, so neither router call gets it as frameDocument again.
    route.frameDocument = nullptr;
    // A command that the update handlers report as disabled is not executed, even when it comes
    // from a key, since the accelerators stay enabled.
    if (!handled && CCommandRouter::Update(route, id).m_bEnabled) handled = CCommandRouter::Execute(route, id);
    // Shows the effect of the command at once instead of at the next timer tick.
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
        connect(action, &QAction::hovered, this, [this, id] { ShowPrompt(id); });
        m_actions.insert(id, action);
        // The key: always live, as an accelerator is, so that the active document sees it even
        // when the item is disabled. One key, one command: the first in the table keeps it.
        const QString key = QString::fromUtf8(info.shortcut);
        // Only the key is skipped; the item made above stays. Keys are compared as they are
        // written in the table, so one key spelt in two ways would count as two.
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

void CMainFrame::BuildMenuBar(const CSectionTemplate* sectionTemplate)
{
    // The flag lets the very first call through: it asks for the null template, which alone could
    // not be told from a main menu already built.
    if (m_bMenuBuilt && sectionTemplate == m_pMenuTemplate) return;
    m_bMenuBuilt = true;
    m_pMenuTemplate = sectionTemplate;
    QMenuBar* bar = menuBar();
    // The popups of the last menu go with it (clearing only takes them off the bar).
    QList<QMenu*> old;
    // Collected before clear(), after which the bar no longer leads to them. deleteLater keeps a
    // popup alive until control is back in the event loop, since the rebuild can be set off by one
    // of its own items, for instance by choosing a window from the window list.
    for (QAction* action : bar->actions())
        if (QMenu* popup = action->menu()) old.append(popup);
    bar->clear();
    for (QMenu* popup : old) popup->deleteLater();
    QList<QMenu*> stack;   // the popup of each level
    const QList<CMenuEntry> layout =
        sectionTemplate ? sectionTemplate->MenuLayout() : menuEntries(kMainMenuResource);
    // An entry of level n belongs to the popup at stack[n - 1]. For a popup at level 0, a popup at
    // level 1, an item at level 2 and an item at level 1, the stack grows to two popups; the last
    // item cuts it back to one and so lands in the outer popup again.
    for (const CMenuEntry& item : layout) {
        while (stack.size() > item.level) stack.removeLast();
        QMenu* parent = stack.isEmpty() ? nullptr : stack.last();
        // Id 0 with a text opens a popup; id 0 with a null text is a separator, and one outside
        // any popup is dropped.
        if (item.id == 0 && !item.text.isNull()) {
            QMenu* popup = parent ? parent->addMenu(item.text) : bar->addMenu(item.text);
            connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdateMenu(popup); });
            connect(popup, &QMenu::aboutToHide, this, &CMainFrame::RefreshStatusText);
            stack.append(popup);
        } else if (item.id == 0) {
            if (parent) parent->addSeparator();
        } else if ((item.id == cmd::RecentFirst || item.id == cmd::WindowListFirst) && parent) {
            // The recent entries and the open windows are put in there when the menu opens.
            auto* marker = parent->addSeparator();
            marker->setData(item.id == cmd::RecentFirst ? kRecentMarker : kWindowListMarker);
            // The marker only fixes the position: the update methods insert their items in front
            // of it.
            marker->setVisible(false);
        } else if (QAction* action = m_actions.value(item.id); action && parent && !item.text.isNull()) {
            // The same command under this menu's own text: its own item, the same id and route.
            auto* own = new QAction(item.text, parent);
            own->setData(item.id);
            own->setProperty("menuText", own->text());
            const int id = item.id;
            connect(own, &QAction::triggered, this, [this, id] { OnCommandId(id); });
            connect(own, &QAction::hovered, this, [this, id] { ShowPrompt(id); });
            parent->addAction(own);
        } else if (action && parent) {
            // The shared item, which the tool bar may show as well: one ApplyUpdate changes both
            // places. The main window owns it, so it outlives the popup.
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
    // Ids without an action in m_actions get no button.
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
    // An item is checkable only while its handler sets a check state. Otherwise it is unchecked
    // first and then made plain, so no mark from an earlier section remains.
    if (ui.m_bCheckChanged) {
        action->setCheckable(true);
        action->setChecked(ui.m_nCheck != 0);
    } else if (action->isCheckable()) {
        action->setChecked(false);
        action->setCheckable(false);
    }
    const QVariant own = action->property("menuText");
    // The handler's text comes first, then the item's own menu text, then the command's general
    // text. The last two also undo a text that an earlier handler had set.
    action->setText(ui.m_bTextChanged ? ui.m_strText : own.isValid() ? own.toString() : commandMenuText(id));
}

void CMainFrame::UpdateRecentItems(QMenu* menu)
{
    QAction* marker = nullptr;
    // actions() returns a copy of the list, so items can be removed during the walk. The "recent"
    // property marks what the last opening added, its separator included; without this step the
    // entries would pile up each time the menu opens.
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
    // An empty list still gets one line, disabled below, so that the place in the menu is not
    // blank.
    if (empty) items.append(QCoreApplication::translate("Mainfrm", "Последние проекты"));
    QList<QAction*> made;
    for (int i = 0; i < items.size(); ++i) {
        auto* action = new QAction(items[i], menu);
        action->setProperty("recent", i);
        // Entry 0 gets RecentFirst, entry 2 gets RecentFirst + 2; the id alone carries the choice
        // to the command's handler.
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

void CMainFrame::UpdateWindowItems(QMenu* menu)
{
    QAction* marker = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == kWindowListMarker && action->isSeparator()) marker = action;
        if (action->property("windowItem").isValid()) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    if (!marker) return;
    const QList<CMDIProjWnd*> windows = SectionWindows();
    // Without windows the leading separator is left out too.
    if (windows.isEmpty()) return;
    CMDIProjWnd* current = currentSectionWindow();
    QList<QAction*> made;
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    separator->setProperty("windowItem", -1);
    made.append(separator);
    // The second condition stops at the end of the id range: windows beyond it get no item, as
    // their ids would belong to other commands.
    for (int i = 0; i < windows.size() && cmd::WindowListFirst + i <= cmd::WindowListLast; ++i) {
        QString title = windows[i]->windowTitle();
        // A single & would be taken as a mnemonic and vanish from the title.
        title.replace('&', "&&");
        const QString number = QString::number(i + 1);
        // The first nine get their digit as mnemonic: "&1 Plan" for the first window, plain "10
        // Plan" for the tenth.
        auto* action = new QAction((i < 9 ? '&' + number : number) + ' ' + title, menu);
        action->setProperty("windowItem", i);
        action->setData(cmd::WindowListFirst + i);
        action->setCheckable(true);
        action->setChecked(windows[i] == current);
        const int id = cmd::WindowListFirst + i;
        connect(action, &QAction::triggered, this, [this, id] { OnCommandId(id); });
        made.append(action);
    }
    menu->insertActions(marker, made);
}

void CMainFrame::UpdateMenu(QMenu* menu)
{
    // The changing items are put in first, so that InitMenuItems at the end meets them as well.
    UpdateRecentItems(menu);
    UpdateWindowItems(menu);
    for (QAction* action : menu->actions()) {
        // These items have just been made with their own texts, which ApplyUpdate would replace by
        // the command's text.
        if (action->property("recent").isValid() || action->property("windowItem").isValid()) continue;
        if (action->data().toInt() == kRecentMarker || action->data().toInt() == kWindowListMarker) continue;
        // Popups further down are not updated here: each has its own aboutToShow connection and is
        // updated when it opens.
        if (action->isSeparator() || action->menu()) continue;
        const int id = action->data().toInt();
        if (id) ApplyUpdate(action, id);
    }
    // Comes after ApplyUpdate, so what the view and the document change in their hooks is not
    // overwritten in this pass.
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
            // The hooks also reach the items of nested popups here, and again when such a popup
            // opens by itself.
            InitMenuItems(sub);
            continue;
        }
        // The markers are separators, so their negative data never reaches the hooks.
        const int id = action->isSeparator() ? 0 : action->data().toInt();
        if (!id) continue;
        view->OnMenuItemInit(id, menu);
        if (doc) doc->OnInitMenuItem(menu, id);
    }
}

// Runs on the idle timer, after each command and when another section window comes to the front.
// It goes through the update handlers of every button each time, so those handlers should be quick
// and free of side effects.
void CMainFrame::UpdateToolBar()
{
    if (m_pModifiedPane) m_pModifiedPane->setEnabled(CCommandRouter::Update(CommandRoute(), kModifiedPane).m_bEnabled);
    if (!m_pToolBar) return;
    for (QAction* action : m_pToolBar->actions())
        if (const int id = action->data().toInt()) {
            ApplyUpdate(action, id);
            // A button whose text the active section sets says so in its tool tip.
            const QString tip = action->text().section('\t', 0, 0).remove('&');
            action->setToolTip(tip.isEmpty() ? action->iconText() : tip);
        }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport already has its new size when this event arrives, so the old one has to come
    // from the event. The event is not consumed and goes on to the area.
    if (event->type() == QEvent::Resize && watched == m_mdiArea->viewport())
        FollowShrinkingWorkArea(static_cast<QResizeEvent*>(event)->oldSize());
    // Every input to this window goes to the active section document first.
    if (isInputEvent(event->type()) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Input to other top-level windows, such as the program's dialogs, is not offered to the
        // document. Within this window, an event that a widget ignores is passed to its parent by
        // Qt and comes through here again, so a document may be asked more than once about one key
        // or click.
        if (widget->window() == this)
            if (CMDIProjWnd* window = activeSectionWindow())
                if (CProjDoc* doc = window->GetActiveDocument(); doc && doc->PreTranslateFrameMessage(watched, event))
                    return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

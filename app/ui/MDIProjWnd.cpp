/*
 * Hosts one document's view as a window of the MDI area and ties the lives of the two together.
 * The constructor has the template create the view, then wraps it in a project page or a view
 * widget. InitialUpdateFrame places the window afterwards and shows it if asked. An ordinary close
 * goes through closeEvent, which asks the document first, while DestroyFrame ends the window
 * without asking. Both ways end in deferred deletion, and m_bDestroying tells them apart.
 */
#include "app/ui/MDIProjWnd.h"

#include "app/ui/Mainfrm.h"
#include "platform/HelpService.h"
#include "sections/DocView.h"
#include "sections/Projview.h"
#include "sections/ui/PosDropTarget.h"
#include "sections/ui/PosList.h"
#include "sections/ui/ProjViewForm.h"
#include "sections/Prdoctmp.h"
#include "sections/Mainprdoc.h"
#include "sections/Projdoc.h"
#include "sections/ui/MainProjPage.h"

#include <QCloseEvent>
#include <QListView>
#include <QMdiArea>
#include <QMenu>

CMDIProjWnd::CMDIProjWnd(CProjDoc& document, CProjDocTemplate& docTemplate, QWidget* parent)
    : QMdiSubWindow(parent), m_nResourceId(docTemplate.resourceId()), m_pTemplate(&docTemplate)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty(kFrameProperty, 1);
    // The keys are the command table's (Ctrl+F4 closes, Ctrl+W is the project's information):
    // the window's own menu keeps its items without keys that would make the table's ambiguous.
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions()) action->setShortcuts({});
    platform::setHelpPage(this, platform::help::pageOfSectionTemplate(m_nResourceId));
    m_pView = docTemplate.CreateView(document);
    if (m_pView) {
        // The view becomes a child of the window, so Qt deletes it along with the window; m_pView
        // is a QPointer and turns null if the view goes earlier.
        m_pView->setParent(this);
        m_pView->SetParentFrame(this);
    }
    // The project page shows the project's information in place of a position list.
    if (auto* page = qobject_cast<CMainProjView*>(m_pView.data())) {
        m_pViewWidget = new CMainProjPage(*page, this);
    } else {
        m_pViewWidget = CProjViewForm::CreateViewWidget(m_pView, this);
    }
    setWidget(m_pViewWidget);
    new CPosDropTarget(this);
}

QListView* CMDIProjWnd::listView() const
{
    if (auto* form = qobject_cast<CProjViewForm*>(m_pViewWidget)) return form->list();
    return qobject_cast<QListView*>(m_pViewWidget);
}

bool CMDIProjWnd::GetFramePlacement(QRect& normal, int& showState) const
{
    normal = m_normalRect.isValid() ? m_normalRect : geometry();
    // SetFramePlacement takes the same codes back: 1 normal, 2 minimised, 3 maximised.
    showState = isMinimized() ? 2 : isMaximized() ? 3 : 1;
    return true;
}

void CMDIProjWnd::SetFramePlacement(const QRect& normal, int showState)
{
    // Back to normal first, so that the rectangle applies to the normal state and not to the
    // maximised or minimised one.
    if (isMaximized() || isMinimized()) showNormal();
    setGeometry(normal);
    m_normalRect = normal;
    if (showState == 3)
        showMaximized();
    else if (showState == 2)
        showMinimized();
}

void CMDIProjWnd::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    // Geometry reported while maximised or minimised would overwrite the place to restore.
    if (!isMaximized() && !isMinimized()) m_normalRect = geometry();
}

void CMDIProjWnd::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    if (!isMaximized() && !isMinimized()) m_normalRect = geometry();
}

CMDIProjWnd::~CMDIProjWnd()
{
    // The list goes with the window; it must not use the view's selection model afterwards.
    if (QListView* list = listView()) list->setModel(nullptr);
    setProperty(kFrameProperty, QVariant());
}

void CMDIProjWnd::InitialUpdateFrame(CProjDoc*, bool makeVisible)
{
    if (m_pView) m_pView->OnInitialUpdate();   // may restore the window's stored place
    auto* frame = mdiArea() ? qobject_cast<CMainFrame*>(mdiArea()->window()) : nullptr;
    // A window that the view has restored as maximised or minimised keeps that state and is not
    // placed.
    if (frame && !isMaximized() && !isMinimized()) setGeometry(frame->PlaceSectionWindow(*this, geometry()));
    if (!makeVisible) return;
    show();
    ActivateFrame();
}

void CMDIProjWnd::ActivateFrame()
{
    if (isMinimized()) showNormal();
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
    else
        setFocus();
}

// Queued, so the window closes only after the caller has returned to the event loop.
void CMDIProjWnd::PostClose() { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }

void CMDIProjWnd::DestroyFrame()
{
    if (m_bDestroying) return;
    // Set before anything else: a second call returns above, and closeEvent no longer consults the
    // document.
    m_bDestroying = true;
    // The view stores its window's place while the window is still there.
    if (auto* view = qobject_cast<CProjView*>(m_pView)) view->OnDestroy();
    if (m_pView) m_pView->SetParentFrame(nullptr);
    hide();
    deleteLater();
}

void CMDIProjWnd::closeEvent(QCloseEvent* event)
{
    if (!m_bDestroying) {
        CProjDoc* doc = GetActiveDocument();
        if (doc && !doc->CanCloseFrame(this)) {
            event->ignore();
            return;
        }
        if (doc) doc->OnCloseDocument();
    }
    QMdiSubWindow::closeEvent(event);
}

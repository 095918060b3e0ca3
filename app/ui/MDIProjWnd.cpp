#include "app/ui/MDIProjWnd.h"

#include "sections/DocView.h"
#include "sections/Prdoctmp.h"
#include "sections/Projdoc.h"

#include <QCloseEvent>
#include <QListView>
#include <QMdiArea>

CMDIProjWnd::CMDIProjWnd(CProjDoc& document, CProjDocTemplate& docTemplate, QWidget* parent)
    : QMdiSubWindow(parent), m_nResourceId(docTemplate.resourceId())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty(kFrameProperty, 1);
    m_pView = docTemplate.CreateView(document);
    m_pList = new QListView(this);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setUniformItemSizes(true);
    if (m_pView) {
        m_pView->setParent(this);
        m_pView->SetParentFrame(this);
        m_pList->setModel(m_pView->model());
        m_pList->setSelectionModel(m_pView->selectionModel());
    }
    setWidget(m_pList);
}

CMDIProjWnd::~CMDIProjWnd()
{
    // The list goes with the window; it must not use the view's selection model afterwards.
    if (m_pList) m_pList->setModel(nullptr);
    setProperty(kFrameProperty, QVariant());
}

void CMDIProjWnd::InitialUpdateFrame(CProjDoc*, bool makeVisible)
{
    if (m_pView) m_pView->OnInitialUpdate();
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

void CMDIProjWnd::PostClose() { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }

void CMDIProjWnd::DestroyFrame()
{
    if (m_bDestroying) return;
    m_bDestroying = true;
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

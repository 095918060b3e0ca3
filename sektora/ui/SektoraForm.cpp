/*
 * Shows a view's list with a picture pane beside it and passes the view's picture calls on to that
 * pane. The constructor hands the form to the view as its preview window, and the destructor
 * withdraws it. Layout splits the space that the base form gave the list, so the base has to lay
 * out first.
 */
#include "sektora/ui/SektoraForm.h"

#include "platform/MessageService.h"
#include "sections/ui/PictureCtrl.h"
#include "sections/ui/PosList.h"

CSektoraForm::CSektoraForm(CSektoraProjView* view, QWidget* parent) : CProjViewForm(view, parent), m_pSektoraView(view)
{
    setObjectName("SektoraForm");
    m_pPicture = new CPictureCtrl(this);
    m_pPicture->setObjectName("SektoraPreview");
    m_pPicture->SetBorder(true);
    m_pPicture->SetWindowText(platform::messageText(CSektoraProjView::kNoPreviewAtAll));
    if (view) view->SetPreviewWnd(this);
}

CSektoraForm::~CSektoraForm()
{
    // The view may be gone already, or may have been given another pane, which must stay set.
    if (m_pSektoraView && m_pSektoraView->PreviewWnd() == this) m_pSektoraView->SetPreviewWnd(nullptr);
}

void CSektoraForm::ResetPicture() { m_pPicture->ResetPicture(); }

void CSektoraForm::SetPicture(const QImage& picture) { m_pPicture->SetPicture(picture); }

void CSektoraForm::SetPictureText(const QString& text) { m_pPicture->SetWindowText(text); }

void CSektoraForm::RepaintPicture() { m_pPicture->update(); }

// Widget sizes are logical; at a ratio of 1.5 a 200 by 200 pane gives 300 by 300.
QSize CSektoraForm::PictureSize() const { return m_pPicture->size() * m_pPicture->devicePixelRatioF(); }

void CSektoraForm::Layout()
{
    CProjViewForm::Layout();
    if (!m_pPicture || !list()) return;
    const sektora::PreviewLayout split = sektora::previewSplit(list()->geometry());
    list()->setGeometry(split.list);
    m_pPicture->setGeometry(split.picture);
    m_pPicture->setVisible(!split.picture.isEmpty());
}

void sektora::ui::installSektoraForm()
{
    CProjViewForm::RegisterForm(CSektoraProjView::staticMetaObject, [](CProjView* view, QWidget* parent) -> CProjViewForm* {
        return new CSektoraForm(qobject_cast<CSektoraProjView*>(view), parent);
    });
}

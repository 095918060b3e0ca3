#pragma once
// The window of a Sektora section: the tab strip and the profile list of every section window,
// and at the right of the list a square picture pane with the focused profile's preview.
#include "sections/ui/ProjViewForm.h"
#include "sektora/SektoraView.h"

class CPictureCtrl;

class CSektoraForm : public CProjViewForm, public CSektoraPreviewWnd {
    Q_OBJECT
public:
    CSektoraForm(CSektoraProjView* view, QWidget* parent);
    ~CSektoraForm() override;

    CPictureCtrl* pictureCtrl() const { return m_pPicture; }

    // CSektoraPreviewWnd
    void ResetPicture() override;
    void SetPicture(const QImage& picture) override;
    void SetPictureText(const QString& text) override;
    void RepaintPicture() override;
    QSize PictureSize() const override;

protected:
    void Layout() override;

private:
    QPointer<CSektoraProjView> m_pSektoraView;
    CPictureCtrl* m_pPicture = nullptr;
};

namespace sektora::ui {
// Section windows of the Sektora section get this form (called once by the program).
void installSektoraForm();
} // namespace sektora::ui

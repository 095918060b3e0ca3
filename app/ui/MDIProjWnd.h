#pragma once
// A section window: one document's view in the main window's MDI area. Other programs and the
// drag code recognise it by its window property.
#include "sections/DocView.h"
#include "sections/ProjFrame.h"

#include <QMdiSubWindow>
#include <QPointer>

class QListView;

class CMDIProjWnd : public QMdiSubWindow, public CProjFrame {
    Q_OBJECT
public:
    static constexpr const char* kFrameProperty = "MDIChild (|Project frame|)~of_de-ZizarudUzuzeza";

    CMDIProjWnd(CProjDoc& document, CProjDocTemplate& docTemplate, QWidget* parent = nullptr);
    ~CMDIProjWnd() override;

    CDocView* GetActiveView() const override { return m_pView; }
    void InitialUpdateFrame(CProjDoc* document, bool makeVisible) override;
    void ActivateFrame() override;
    void PostClose() override;
    void DestroyFrame() override;
    void SetFrameTitle(const QString& title) override { setWindowTitle(title); }

    int resourceId() const { return m_nResourceId; }
    QListView* listView() const { return m_pList; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<CDocView> m_pView;
    QListView* m_pList = nullptr;
    int m_nResourceId = 0;
    bool m_bDestroying = false;
};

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
    bool GetFramePlacement(QRect& normal, int& showState) const override;
    void SetFramePlacement(const QRect& normal, int showState) override;

    int resourceId() const { return m_nResourceId; }
    // The template of the window's section type (its menu bar).
    const CProjDocTemplate* docTemplate() const { return m_pTemplate; }
    // The position list of the window's view.
    QListView* listView() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<CDocView> m_pView;
    QWidget* m_pViewWidget = nullptr;
    QRect m_normalRect;   // the last place while neither minimised nor maximised
    int m_nResourceId = 0;
    const CProjDocTemplate* m_pTemplate = nullptr;
    bool m_bDestroying = false;
};

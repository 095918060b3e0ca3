#pragma once
// The main window: an MDI frame whose client area holds the project windows. It keeps its place
// in "dossier.ini" and is the window that the suite's other programs address.
#include "app/MainFrameHost.h"

#include <QMainWindow>

class CDossierApp;
class QMdiArea;

class CMainFrame : public QMainWindow, public CMainFrameHost {
    Q_OBJECT
public:
    explicit CMainFrame(CDossierApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    QMdiArea* mdiArea() const { return m_mdiArea; }
    bool showsBackgroundPicture() const { return m_bShowPicture; }

    // CMainFrameHost
    QSize screenSize() const override;
    QSize minimumWindowSize() const override;
    void setNormalRect(const app::WinRect& rect) override;
    void showWindow(int showState) override;
    void activateWindow() override;
    void reloadBackgroundOption() override;
    QObject* windowObject() override { return this; }
    int CreateProjectDialog(QString& group, QString& project, quint32& type) override;

    // Stores the normal rectangle and the state; done once, when the window goes.
    void SavePlacement();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ReadBackgroundOption(long defaultValue);

    CDossierApp& m_app;
    QMdiArea* m_mdiArea = nullptr;
    bool m_bShowPicture = true;
    bool m_bPlacementSaved = false;
    int m_nLastShowState = app::ShowNormal;
};

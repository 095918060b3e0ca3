#include "app/ui/Mainfrm.h"

#include "app/Dossier.h"
#include "suite/IniFile.h"
#include "suite/ui/ProjectDialogs.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>

CMainFrame::CMainFrame(CDossierApp& app, QWidget* parent) : QMainWindow(parent), m_app(app)
{
    setObjectName("qv-Programme: de-ZizarudUzuzeza Main Window");
    setWindowTitle("DOSSIER");
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName("MDIClient");
    setCentralWidget(m_mdiArea);
    ReadBackgroundOption(1);
    resize(900, 600);
}

CMainFrame::~CMainFrame() { SavePlacement(); }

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
    SavePlacement();
    QMainWindow::closeEvent(event);
}

#pragma once
// What the application needs of its main window. The widget layer's CMainFrame implements it; the
// start-up logic places, shows and addresses the window only through it.
#include "app/SectionEntry.h"
#include "app/WindowPlacement.h"

#include <QSize>
#include <QString>

class QObject;

class CMainFrameHost {
public:
    virtual ~CMainFrameHost() = default;

    virtual QSize screenSize() const = 0;       // the primary screen, origin 0,0
    virtual QSize minimumWindowSize() const { return QSize(); }   // the system's, if it has one
    virtual void setNormalRect(const app::WinRect& rect) = 0;
    // Without a stored place (the first start): the screen's available area, frame included.
    virtual void placeOnAvailableArea() {}
    virtual void showWindow(int showState) = 0;  // app::ShowState
    virtual void activateWindow() = 0;           // brought forward at another program's request
    virtual void reloadBackgroundOption() = 0;   // "Optionen"/"BMP" read again
    virtual QObject* windowObject() = 0;         // parent of dialogs
    // The suite's new-project dialog over the main window (qvproj_ProjErzeugen); non-zero when a
    // project was made, whose group and name are then in the buffers.
    virtual int CreateProjectDialog(QString& group, QString& project, quint32& type) = 0;
    // The suite's other project dialogs over the main window (qvproj_ProjAendern, qvproj_ProjLoeschen,
    // qvproj_ProjCopy); non-zero when something was changed, deleted or copied.
    virtual int ProjectInfoDialog(QString& /*group*/, QString& /*project*/, quint32& /*type*/) { return 0; }
    virtual int DeleteProjectDialog(QString& /*group*/, QString& /*project*/, quint32& /*type*/) { return 0; }
    virtual int CopyProjectDialog(QString& /*group*/, QString& /*project*/) { return 0; }
    // The open-project browser with address as pre-selection; true with the chosen section on OK.
    virtual bool OpenProjectDialog(CSectionAddress& /*address*/) { return false; }
    // The suite's group dialogs (qvproj_GroupCreate, qvproj_GroupDelete); non-zero when done.
    virtual int CreateGroupDialog(QString& /*name*/) { return 0; }
    virtual int DeleteGroupDialog(QString& /*name*/) { return 0; }
    // The suite's viewer (vwrapi_OpenWithDialog) and about box (qv_about_Dialog).
    virtual void OpenViewerDialog() {}
    virtual void AboutDialog(const QString& /*helpFile*/, int /*helpContext*/) {}
    // The command handled later, as a posted command message to the main window.
    virtual void PostCommand(int /*id*/) {}
    // The message pane of the status bar.
    virtual void setStatusPrompt(const QString& /*text*/) {}
    // The status text of a section view: shown only while its window is the one in front.
    virtual void setViewStatusPrompt(const QObject* /*view*/, const QString& text) { setStatusPrompt(text); }
};

#pragma once
// What the application needs of its main window, beyond what the sections ask of it
// (sections/SectionHost.h). The widget layer's CMainFrame implements it; the start-up logic
// places, shows and addresses the window only through it.
#include "Dialogs/Openas.h"
#include "app/WindowPlacement.h"
#include "sections/SearchIndex.h"
#include "sections/SectionEntry.h"
#include "sections/SectionHost.h"

#include <QSize>
#include <QString>

class CMainFrameHost : public CSectionHostFrame {
public:
    virtual QSize screenSize() const = 0;       // the primary screen, origin 0,0
    virtual QSize minimumWindowSize() const { return QSize(); }   // the system's, if it has one
    virtual void setNormalRect(const app::WinRect& rect) = 0;
    // Without a stored place (the first start): the screen's available area, frame included.
    virtual void placeOnAvailableArea() {}
    virtual void showWindow(int showState) = 0;  // app::ShowState
    virtual void reloadBackgroundOption() = 0;   // "Optionen"/"BMP" read again
    // The open-project browser with address as pre-selection; true with the chosen section on OK.
    virtual bool OpenProjectDialog(CSectionAddress& /*address*/) { return false; }
    // The same browser, telling how it ended: 0 cancelled, 1 a section chosen to open, 2 a folder
    // or project chosen to convert (its button 1027).
    enum { BrowseCancelled = 0, BrowseOpen = 1, BrowseConvert = 2 };
    virtual int BrowseProjectDialog(CSectionAddress& address)
    {
        return OpenProjectDialog(address) ? BrowseOpen : BrowseCancelled;
    }
    // The open-as dialog (resource OpenAsOpen) or the convert dialog (OpenAsConvert) over the
    // folder, offering templates; OpenAsOk with chosen = the index of the template to open with,
    // OpenAsCancel, OpenAsFailed when there was nothing to offer, OpenAsNoDialog without one.
    enum { OpenAsNoDialog = -1 };
    virtual int OpenAsDialog(int /*resource*/, const QString& /*folder*/, const QString& /*project*/,
                             const QString& /*group*/, const QList<OpenAsTemplate>& /*templates*/, int& chosen)
    {
        chosen = -1;
        return OpenAsNoDialog;
    }
    // The search across the groups ("Найти..."); true with the result chosen.
    virtual bool SearchDialog(sections::SearchHit& /*chosen*/) { return false; }
    // The suite's group dialogs (qvproj_GroupCreate, qvproj_GroupDelete); non-zero when done.
    virtual int CreateGroupDialog(QString& /*name*/) { return 0; }
    virtual int DeleteGroupDialog(QString& /*name*/) { return 0; }
    // The suite's viewer (vwrapi_OpenWithDialog) and about box (qv_about_Dialog).
    // The outputs kept in the dossier of a project.
    virtual void OpenViewerDialog(const QString& /*group*/, const QString& /*project*/) {}
    virtual void AboutDialog(const QString& /*helpFile*/, int /*helpContext*/) {}
};

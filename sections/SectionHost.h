#pragma once
// The application as the section layer sees it. Sections (sections/, the section type folders)
// and the archive roads reach the program only through CSectionHost and the main window it
// names, never through the application object: the application (CDossierApp) implements it and
// installs itself when it is made; tests install a small double.
#include <QString>

class CProjDoc;
class QMenu;
class QObject;

// What a section asks of the main window: a parent for its dialogs, the status bar, the suite's
// project dialogs, and commands handled later. The application's main window host
// (CMainFrameHost) extends it with what only the application needs.
class CSectionHostFrame {
public:
    virtual ~CSectionHostFrame() = default;

    virtual QObject* windowObject() = 0;         // parent of dialogs
    virtual void activateWindow() = 0;           // brought forward, e.g. over another program
    // The message pane of the status bar.
    virtual void setStatusPrompt(const QString& /*text*/) {}
    // The status text of a section view: shown only while its window is the one in front.
    virtual void setViewStatusPrompt(const QObject* /*view*/, const QString& text) { setStatusPrompt(text); }
    // The command handled later, as a posted command message to the main window.
    virtual void PostCommand(int /*id*/) {}
    // Enables, checks and re-texts the items of a menu by the command route (a context menu
    // before it opens).
    virtual void UpdateMenu(QMenu* /*menu*/) {}

    // The suite's new-project dialog over the main window (qvproj_ProjErzeugen); non-zero when a
    // project was made, whose group and name are then in the buffers.
    virtual int CreateProjectDialog(QString& group, QString& project, quint32& type) = 0;
    // The suite's other project dialogs over the main window (qvproj_ProjAendern, qvproj_ProjLoeschen,
    // qvproj_ProjCopy); non-zero when something was changed, deleted or copied.
    virtual int ProjectInfoDialog(QString& /*group*/, QString& /*project*/, quint32& /*type*/) { return 0; }
    virtual int DeleteProjectDialog(QString& /*group*/, QString& /*project*/, quint32& /*type*/) { return 0; }
    virtual int CopyProjectDialog(QString& /*group*/, QString& /*project*/) { return 0; }
};

class CSectionHost {
public:
    virtual ~CSectionHost() = default;

    // The main window; null while there is none.
    virtual CSectionHostFrame* mainFrame() const = 0;

    // Opens a section, or activates the window that shows it: the best fitting of the registered
    // templates decides. Null when nothing opened.
    virtual QObject* OpenProjectSection(int type, const QString& folder, const QString& project,
                                        const QString& group) = 0;

    // The recently opened sections (section entry texts, newest first).
    virtual void AddToRecentFileList(const QString& entry) = 0;
    virtual void RemoveRecentEntry(const QString& entry) = 0;

    // "Optionen"/"NewWindow" of the profile: another section tab opens in a window of its own.
    virtual bool NewWindowOption() const = 0;
    // The profile ("dossier.ini"); empty while there is none.
    virtual QString profilePath() const = 0;
    // The group just made by the group command: offered once to the next new project, then gone.
    virtual QString TakeNewGroup() = 0;

    // The archive roads of a section document (commands 32908, 32910): archive/ stands above the
    // section types, so a section reaches it through the application. And the folder that the
    // archive dialogs start in, the one saved into last.
    virtual bool SaveArchive(CProjDoc& document, const QString& fileName) = 0;
    virtual bool SendArchive(CProjDoc& document) = 0;
    virtual bool MailAvailable() const = 0;
    virtual QString backupDir() const = 0;
    virtual void setBackupDir(const QString& folder) = 0;

    // The installed host; null before the application (or a test) installed one.
    static CSectionHost* instance();
    static void setInstance(CSectionHost* host);
    // The installed host's main window; null without either.
    static CSectionHostFrame* frame();
};

#pragma once
// The application object: start-up, the settings of "dossier.ini" that it keeps, the command line,
// the single running instance and the end of the program.
#include "app/MainFrameHost.h"
#include "app/RecentProjectList.h"
#include "platform/IpcChannel.h"
#include "sections/CmdTarget.h"
#include "sections/SectionHost.h"
#include "sections/SectionTemplate.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// The command line: a path, and the switches "n", "regsrv", "unregsrv" after "/" or "-".
class CDossierCmdInfo {
public:
    enum Command { Nothing = 0, Open = 1, NewFromMarker = 2, Register = 3, Unregister = 4 };

    void ParseParam(const QString& param, bool isSwitch, bool isLast);
    // The arguments after the program name. A "-" always starts a switch; a "/" only before one of
    // the switch names, since absolute paths start with it too.
    void ParseCommandLine(const QStringList& arguments);

    QString m_strFileName;
    int m_nShellCommand = Nothing;
};

// One registered document template: its slot's data and, once its section type is built, the
// template itself.
struct CRegisteredTemplate {
    int resourceId = 0;
    int sectionType = 0;
    QString documentString;
    std::unique_ptr<CSectionTemplate> impl;
};

class CDossierDocManager {
public:
    void AddDocTemplate(CRegisteredTemplate entry) { m_templates.push_back(std::move(entry)); }
    const std::vector<CRegisteredTemplate>& templates() const { return m_templates; }
    QStringList documentStrings() const;

    // Stores the open section windows under "Geoeffnete" of the profile (the active one first),
    // then closes every document; false when a document refused to close.
    bool CloseAllDocuments(bool endSession);
    // The long-form entries of the open section windows, the active one first.
    static QStringList OpenWindowEntries();

    // The registry keys and the desktop's files for the registered templates' file types.
    bool RegisterShellFileTypes(bool compat);
    bool UnregisterShellFileTypes();

private:
    std::vector<CRegisteredTemplate> m_templates;
};

// The sections reach it as their CSectionHost: the first application object made installs itself.
class CDossierApp : public QObject, public CCmdTarget, public CSectionHost {

public:
    CDossierApp();
    ~CDossierApp() override;
    static CDossierApp* instance();

    using FrameFactory = std::function<std::unique_ptr<CMainFrameHost>(CDossierApp&)>;
    void setFrameFactory(FrameFactory factory) { m_frameFactory = std::move(factory); }

    enum class Start { Run, Ended, Failed };
    // arguments: the command line after the program's name.
    Start InitInstance(const QStringList& arguments);
    void ExitInstance();
    // Step of the start-up: the main window from the factory; false when none could be made.
    bool CreateMainFrame();

    QObject* OpenDocumentFile(const QString& fileName);   // refused: sections open by OpenProjectSection
    void LocateProfile(bool reread);
    void LoadHelpPath();
    void LoadWindowOption();
    bool ExecuteCommandLine(const CDossierCmdInfo& cmdInfo);

    // The roads that the section framework and the archive restore fill in: the registered
    // templates choose (sections::OpenWithBestTemplate).
    QObject* OpenProjectSection(int type, const QString& folder, const QString& project,
                                const QString& group) override;
    QObject* OpenArchive(const QString& path);
    // The templates as the open-as dialog offers them (those of the section types this build has).
    QList<OpenAsTemplate> OpenAsTemplates() const;
    // The convert dialog (resource 127) over a folder or project chosen in the browser.
    void ConvertFolder(const CSectionAddress& address);
    void OpenLastWindows();

    // The recently opened sections, newest first (10 entries; equal texts ignoring case count once).
    void AddToRecentFileList(const QString& entry) override;
    void RemoveRecentEntry(const QString& entry) override;
    QStringList recentEntries() const { return m_recent.entries(); }
    CRecentProjectList& recentList() { return m_recent; }
    // The section of recent entry 0 (the current project); false when there is none.
    bool CurrentProject(CSectionAddress& address) const;
    // The section of the window in front; false when no section window is open.
    bool FrontSection(CSectionAddress& address) const;

    // The application commands.
    void OnFileNew();
    void OnFileOpen();
    // "Найти...": the search dialog; its result is opened.
    void OnFindItems();
    // Opens the section of a search result (the project page for the project's own fields) and
    // selects the item in it. The document, or null when nothing opened.
    QObject* OpenSearchHit(const sections::SearchHit& hit);
    void OnOpenRecentFile(int index);
    void OnProjectInfo();
    void OnDeleteProject();
    void OnCopyProject();
    void OnGroupCreate();
    void OnGroupDelete();
    void OnVersionAnalysis();

    // The notifications that name a section folder go to the section document that shows it.
    using SectionNotifyHook = std::function<int(const QString& folder, int code, const QString& text)>;
    void setSectionNotifyHook(SectionNotifyHook hook) { m_sectionNotify = std::move(hook); }
    int NotifySectionDocument(const QString& folder, int code, const QString& text);

    // What arrives on the channel: the notification and configuration messages, and activation.
    qint32 OnChannelRequest(const platform::IpcRequest& request);
    int OnDossierNotify(int code, const QString& folder, const QString& text);
    int OnConfigChange(int wparam);

    // Written by the main window when it is destroyed.
    void SaveWindowPlacement(const app::WinRect& normalRect, int showState);

    QString profilePath() const override { return m_strProfile; }
    QString helpPath() const { return m_strHelpPath; }
    QString backupDir() const override { return m_strBackupDir; }
    void setBackupDir(const QString& folder) override { m_strBackupDir = folder; }
    bool NewWindowOption() const override { return m_bNewWindow; }
    QString TakeNewGroup() override;
    // The archive roads (archive/ArchiveRoads) of a section document.
    bool SaveArchive(CProjDoc& document, const QString& fileName) override;
    bool SendArchive(CProjDoc& document) override;
    bool MailAvailable() const override;
    QString programPath() const { return m_strProgramPath; }
    void setProgramPath(const QString& path) { m_strProgramPath = path; }
    CDossierDocManager& docManager() { return m_docManager; }
    CMainFrameHost* mainFrame() const override { return m_mainFrame.get(); }
    // A main window made elsewhere than by InitInstance (tests, tools).
    void attachMainFrame(std::unique_ptr<CMainFrameHost> frame) { m_mainFrame = std::move(frame); }
    platform::IpcServer& channel() { return m_channel; }

    bool m_bNewWindow = false;
    QString m_strNewGroup;
    int m_nCmdShow = app::ShowNormal;

    // The installation root that a program at programPath stands for: the folder above its "bin"
    // folder, when that holds the suite's qv.ini; otherwise empty.
    static QString InstallationRootOf(const QString& programPath);
    // The profile used when "dossier.ini" cannot be found.
    static QString fallbackProfilePath();

private:
    void EnsureRegistryRoot();
    bool ClaimInstance(const CDossierCmdInfo& cmdInfo, Start& result);
    void RegisterTemplates(int from, int to);
    void PlaceMainWindow();
    bool OpenFolder(const QString& path);
    bool NewProjectFromMarker(const QString& markerFile);

    QString m_strProfile;
    QString m_strHelpPath;
    QString m_strBackupDir;
    QString m_strProgramPath;
    CDossierDocManager m_docManager;
    FrameFactory m_frameFactory;
    std::unique_ptr<CMainFrameHost> m_mainFrame;
    SectionNotifyHook m_sectionNotify;
    CRecentProjectList m_recent;
    platform::IpcServer m_channel;
};

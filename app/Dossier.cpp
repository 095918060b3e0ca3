/*
 * Runs the project manager as one application object, from the command line to the last saved
 * setting. InitInstance first offers its request to a running instance; only when none takes it
 * does it register templates, read the profile, make the main window, start listening and carry
 * the request out. Requests of later starts arrive through the channel and end in the same
 * ExecuteCommandLine. Folders, recent entries, search hits and stored windows are opened through
 * OpenProjectSection, where the registered templates decide. Shared state is the profile path, the
 * main frame and the recent list, whose entry 0 counts as the current project.
 */
#include "app/Dossier.h"
#include "Print/Prt_inht.h"
#include "sections/Protokoll.h"

#include "app/SearchSources.h"
#include "app/ShellRegistration.h"
#include "app/TemplateSlots.h"
#include "archive/ArchiveRoads.h"
#include "base/Diagnostics.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/RegistryStore.h"
#include "platform/WaitCursor.h"
#include "sections/CommandTable.h"
#include "sections/DocView.h"
#include "sections/Lnprdoc.h"
#include "sections/Prdoctmp.h"
#include "sections/Projdoc.h"
#include "sections/ProjFrame.h"
#include "sections/SectionEntry.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/DdeApi.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/KonfDialog.h"
#include "suite/runtime/Programs.h"
#include "suite/settings/AtIni.h"
#include "suite/settings/EnvTree.h"
#include "suite/settings/IniFile.h"
#include "suite/settings/PathMapping.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr char kUnit[] = "Dossier";
const QString kProfileName = "dossier.ini";
// CloseAllDocuments writes this section and OpenLastWindows reads it at the next start.
const QString kOpenWindows = "Geoeffnete";
constexpr int kAboutHelpContext = 0x20064;

// The first application object constructed; null before that and after its destructor, so users of
// instance() test it.
CDossierApp* g_app = nullptr;

// At least one character stays, so the root "/" survives: "/a/b//" becomes "/a/b", "//" becomes
// "/".
QString withoutTrailingSeparators(QString path)
{
    while (path.size() > 1 && (path.endsWith('/') || path.endsWith('\\'))) path.chop(1);
    return path;
}

// A folder's group: the registered group of that folder, or the folder itself.
QString groupOfFolder(const QString& folder)
{
    QString group;
    if (qvproj_GetGroupName(folder, group) && !group.isEmpty()) return group;
    return folder;
}

// For the start-up stages before a window exists. The stream writes its buffer out when it is
// destroyed at the end of the function.
void tellUser(const QString& text)
{
    QTextStream err(stderr);
    err << "dossier: " << text << '\n';
}

} // namespace

// ---- command line ------------------------------------------------------------------------------

void CDossierCmdInfo::ParseParam(const QString& param, bool isSwitch, bool isLast)
{
    // A switch never becomes the file name, and an unknown one is ignored without a message.
    if (isSwitch) {
        if (param == "n")
            m_nShellCommand = NewFromMarker;
        else if (param.compare("regsrv", Qt::CaseInsensitive) == 0)
            m_nShellCommand = Register;
        else if (param.compare("unregsrv", Qt::CaseInsensitive) == 0)
            m_nShellCommand = Unregister;
        return;
    }
    // Only the last argument can be the file name: of "a b", just "b" is kept.
    if (!isLast) return;
    m_strFileName = param;
    // An earlier switch keeps its command. With "-n /x/m" the command stays NewFromMarker and /x/m
    // is the marker; with "/x/m" alone it becomes Open.
    if (m_nShellCommand == Nothing) m_nShellCommand = Open;
}

void CDossierCmdInfo::ParseCommandLine(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        const bool isLast = i == arguments.size() - 1;
        const QString rest = arg.mid(1);
        const bool dashSwitch = arg.startsWith('-') && arg.size() > 1;
        // An absolute path starts with a slash too, so only these three words count as switches
        // after one. "/home/u/p" stays a file name. After a dash any text counts as a switch; a
        // lone "-" does not.
        const bool slashSwitch = arg.startsWith('/')
            && (rest.compare("n", Qt::CaseInsensitive) == 0 || rest.compare("regsrv", Qt::CaseInsensitive) == 0
                || rest.compare("unregsrv", Qt::CaseInsensitive) == 0);
        if (dashSwitch || slashSwitch)
            ParseParam(rest, true, isLast);
        else
            ParseParam(arg, false, isLast);
    }
}

// ---- document manager --------------------------------------------------------------------------

QStringList CDossierDocManager::documentStrings() const
{
    // Holds the templates registered so far, including those without an implementation. The file
    // types given to the shell therefore depend on which templates InitInstance has added by then.
    QStringList strings;
    for (const CRegisteredTemplate& t : m_templates) strings.append(t.documentString);
    return strings;
}

// The frame in front comes first, and frames without a document are passed over. The number under
// which an entry is stored is thus its depth in the window order.
QStringList CDossierDocManager::OpenWindowEntries()
{
    QStringList entries;
    CProjFrameHost* host = CProjFrameHost::instance();
    if (!host) return entries;
    for (CProjFrame* frame : host->FramesInWindowOrder()) {
        const CProjDoc* doc = frame ? frame->GetActiveDocument() : nullptr;
        if (!doc) continue;
        const QString entry =
            FormatSectionEntry(doc->GetSectionType(), doc->m_szSectionDir, doc->m_szProject, doc->m_szGroup, true);
        if (!entry.isEmpty()) entries.append(entry);
    }
    return entries;
}

// Works in three steps: store the list of open windows, ask each document about saving, then
// close. The list must be taken first, while the frames still have their documents. A refused save
// returns false with the list already written and every document still open.
bool CDossierDocManager::CloseAllDocuments(bool /*endSession*/)
{
    CDossierApp* app = CDossierApp::instance();
    const QString profile = app ? app->profilePath() : QString();
    if (!profile.isEmpty()) {
        EnvHandle tree = env_open(0);
        const int read = env_read_file(profile, tree);
        // An unreadable profile is not overwritten with the open windows alone.
        if (read == 0 || read == -2) {
            // The old section goes first. Otherwise, after five windows and now two, the entries 3
            // to 5 of the last session would remain and be opened again.
            env_delete(tree, QString(), kOpenWindows, 0);
            const QStringList entries = OpenWindowEntries();
            // Keys count from 1, the front window being 1. The entry is stored in its shared form;
            // OpenLastWindows turns it back with LocalSectionEntry.
            for (int i = 0; i < entries.size(); ++i)
                env_put_string(tree, QString(), kOpenWindows + env_get_delimiter() + QString::number(i + 1), 1,
                               SharedSectionEntry(entries[i]));
            if (env_write_file(profile, tree) != 0)
                qv_message("The list of open windows cannot be written", profile, QString(), kUnit, __LINE__);
        } else {
            qv_message("The list of open windows is not stored: the settings file cannot be read", profile,
                       QString(), kUnit, __LINE__);
        }
        env_close(tree);
    }

    // The documents are gathered into a list of their own, so that closing one cannot disturb a
    // template's list while it is being walked. A template without an implementation, or of
    // another class, yields null in the cast and is skipped.
    QList<CProjDoc*> open;
    for (const CRegisteredTemplate& entry : m_templates)
        if (auto* t = dynamic_cast<CProjDocTemplate*>(entry.impl.get())) open.append(t->documents());
    // Everyone is asked before anyone is closed: a cancel at the last document must not leave the
    // others gone.
    for (CProjDoc* doc : open)
        if (!doc->SaveModified()) return false;
    for (CProjDoc* doc : open) doc->OnCloseDocument();
    return true;
}

// Does the registry part in any case and the per-user desktop files only where no system-wide ones
// serve this program. False means that at least one part failed; the other may still have been
// done.
bool CDossierDocManager::RegisterShellFileTypes(bool compat)
{
    platform::RegistryStore store;
    const QString program = CDossierApp::instance() ? CDossierApp::instance()->programPath()
                                                    : QCoreApplication::applicationFilePath();
    bool ok = app::RegisterShellFileTypes(store, documentStrings(), program, compat);
    // An installed program has its menu entry and file types system-wide: a second, per-user
    // entry would stand beside it in the menus.
    if (app::systemDesktopFilesInstalled(program, app::systemDataDirs())) return ok;
    QString error;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!app::InstallDesktopFiles(dataHome, program, &error)) {
        qv_message("Desktop file registration failed", error, QString(), kUnit, __LINE__);
        ok = false;
    }
    return ok;
}

bool CDossierDocManager::UnregisterShellFileTypes()
{
    platform::RegistryStore store;
    bool ok = app::UnregisterShellFileTypes(store, documentStrings());
    // The call stands before "&& ok" so that the desktop files are removed even when the registry
    // part failed; the other way round it would be skipped.
    ok = app::RemoveDesktopFiles(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) && ok;
    return ok;
}

// ---- application -------------------------------------------------------------------------------

CDossierApp::CDossierApp()
{
    // An object that comes second takes over neither this pointer nor a section host already set,
    // and the destructor gives back only what it holds.
    if (!g_app) g_app = this;
    if (!CSectionHost::instance()) CSectionHost::setInstance(this);
    registerSearchSources();
    // This process is the project manager: its own position changes reach its windows directly.
    suite::setAnnouncementReceiver([](int code, const QString& folder, const QString& text) {
        // Looks the object up at the time of the call instead of capturing it: once the destructor
        // has cleared the pointer, a late announcement goes nowhere.
        if (CDossierApp* app = CDossierApp::instance()) app->OnDossierNotify(code, folder, text);
    });
    OnCommand(cmd::NewProject, [this](int) { OnFileNew(); });
    OnCommand(cmd::OpenProject, [this](int) { OnFileOpen(); });
    OnCommand(cmd::FindItems, [this](int) { OnFindItems(); });
    // The distance from the first id is the index in the recent list: RecentFirst + 2 opens entry
    // 2. The enabling rule below counts the same way.
    OnCommandRange(cmd::RecentFirst, cmd::RecentLast, [this](int id) { OnOpenRecentFile(id - cmd::RecentFirst); });
    OnUpdateCommandRange(cmd::RecentFirst, cmd::RecentLast,
                         [this](CCmdUI& ui) { ui.Enable(!m_recent[ui.m_nID - cmd::RecentFirst].isEmpty()); });
    OnCommand(cmd::ProjectInfo, [this](int) { OnProjectInfo(); });
    OnCommand(cmd::DeleteProject, [this](int) { OnDeleteProject(); });
    OnCommand(cmd::CopyProject, [this](int) { OnCopyProject(); });
    // These three work on the current project, which CurrentProject reads from entry 0, so they
    // are enabled only while that entry is filled.
    for (int id : {int(cmd::ProjectInfo), int(cmd::DeleteProject), int(cmd::CopyProject)})
        OnUpdateCommand(id, [this](CCmdUI& ui) { ui.Enable(!m_recent[0].isEmpty()); });
    OnCommand(cmd::GroupCreate, [this](int) { OnGroupCreate(); });
    OnCommand(cmd::GroupDelete, [this](int) { OnGroupDelete(); });
    // The viewer of the project in front; without a window, of the project chosen in the browser.
    OnCommand(cmd::OpenViewer, [this](int) {
        if (!m_mainFrame) return;
        CSectionAddress address;
        if (!FrontSection(address)) {
            CurrentProject(address);
            if (!m_mainFrame->OpenProjectDialog(address)) return;
        }
        m_mainFrame->OpenViewerDialog(address.group, address.project);
    });
    OnCommand(cmd::Configuration, [this](int) { qv_konf_Dialog(m_mainFrame ? m_mainFrame->windowObject() : nullptr, 0, 0); });
    OnCommand(cmd::About, [this](int) {
        if (m_mainFrame) m_mainFrame->AboutDialog(m_strHelpPath, kAboutHelpContext);
    });
    OnCommand(cmd::VersionAnalysis, [this](int) { OnVersionAnalysis(); });
    // "?": the guide's page of the active window.
    OnCommand(cmd::ContextHelp, [](int) { platform::ShowContextHelp(); });
    OnCommand(cmd::OpenArchive, [this](int) { OpenArchive(QString()); });
    OnCommand(cmd::PrintGroupList, [](int) { PrintGroupList(CProtokoll::FlagDialog); });
}

CDossierApp::~CDossierApp()
{
    // The channel goes first because its handler holds this object. The main frame follows while
    // both instance pointers still stand, so code run during its destruction can still find the
    // application.
    m_channel.close();
    m_mainFrame.reset();
    if (CSectionHost::instance() == this) CSectionHost::setInstance(nullptr);
    if (g_app == this) g_app = nullptr;
}

CDossierApp* CDossierApp::instance() { return g_app; }

QString CDossierApp::fallbackProfilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/dossier/dossi~~.ini";
}

QString CDossierApp::InstallationRootOf(const QString& programPath)
{
    // The added slash lets the search find a program that lies directly in bin: /opt/v/bin/dossier
    // gives "/opt/v/bin/" and the candidate /opt/v. A program in /bin finds the mark at position 0
    // and has no root.
    const QString programFolder = QDir::cleanPath(QFileInfo(programPath).absolutePath()) + '/';
    const int at = programFolder.lastIndexOf("/bin/");
    if (at <= 0) return QString();
    // Only a folder that holds the suite becomes its root: a program in /usr/bin does not make
    // /usr the suite's home; the embedded default serves then.
    const QString candidate = programFolder.left(at);
    return QFileInfo(candidate + "/qv.ini").isFile() ? candidate : QString();
}

// A stored root that is not blank wins and is never replaced here. Only when it is missing does
// the place of the program decide, and then both values receive the same folder.
void CDossierApp::EnsureRegistryRoot()
{
    platform::RegistryStore store;
    QString root;
    if (store.readString(platform::RegistryHive::CurrentUser, "Software\\Vireon", QString(), root)
        && !root.trimmed().isEmpty())
        return;
    const QString candidate = InstallationRootOf(m_strProgramPath);
    if (candidate.isEmpty()) return;
    store.writeString(platform::RegistryHive::CurrentUser, "Software\\Vireon", QString(), candidate);
    store.writeString(platform::RegistryHive::CurrentUser, "Software\\Vireon", "zu2022.ini", candidate);
}

// True means that this process goes on as the project manager; false means that it ends, with
// `result` telling how. Each round first offers the request to a running instance and then tries
// for the lock, since the other process may have finished starting or gone away in between.
bool CDossierApp::ClaimInstance(const CDossierCmdInfo& cmdInfo, Start& result)
{
    // A second start hands its request to the running instance. Two starts at the same moment:
    // one takes the instance lock, the other waits until it listens and hands its request over.
    QDeadlineTimer deadline(20000);
    for (;;) {
        platform::IpcResult offered;
        switch (cmdInfo.m_nShellCommand) {
        case CDossierCmdInfo::Open:
            offered = suite::dsddeapi_SendNotify(DsNtfOpenByDir, cmdInfo.m_strFileName);
            break;
        case CDossierCmdInfo::NewFromMarker:
            offered = suite::dsddeapi_SendNotify(DsNtfNewByTmpFile, cmdInfo.m_strFileName);
            break;
        default:
            offered = suite::dsddeapi_SendActivate();
            break;
        }
        // The answer is the return value of the other side's OnChannelRequest. It is 1 for a
        // request taken, and 0 is read as a refusal.
        if (offered.status == platform::IpcStatus::Answered) {
            if (offered.answer != 0) {
                result = Start::Ended;
                return false;
            }
            tellUser("the running project manager refused the request");
            result = Start::Failed;
            return false;
        }
        // Somebody holds the channel but gives no answer. The start ends here instead of running a
        // second manager beside it.
        if (offered.status == platform::IpcStatus::Failed) {
            tellUser("the running project manager does not answer: " + offered.error);
            result = Start::Failed;
            return false;
        }
        QString error;
        switch (m_channel.claim(&error)) {
        case platform::IpcServer::Claim::Owned:
            return true;
        case platform::IpcServer::Claim::Failed:
            // Without a private channel folder the program still works, alone and unreachable.
            qv_message("The inter-program channel cannot be opened", error, QString(), kUnit, __LINE__);
            return true;
        case platform::IpcServer::Claim::Busy:
            break;
        }
        // Tested after a full round, so even a slow first offer is followed by one try for the
        // lock. With 100 ms between rounds, 20 seconds allow at most about 200 of them.
        if (deadline.hasExpired()) {
            tellUser("another project manager is starting and does not answer");
            result = Start::Failed;
            return false;
        }
        QThread::msleep(100);
    }
}

// Takes the slots from `from` up to but not including `to`, cut off at the table's end.
// InitInstance calls it twice with adjoining ranges, so each slot is visited once and in table
// order.
void CDossierApp::RegisterTemplates(int from, int to)
{
    const auto table = templateSlots();
    for (int i = from; i < to && i < int(table.size()); ++i) {
        const CTemplateSlot& slot = table[i];
        if (slot.needsLibrary) {
            if (!slot.initLibrary) continue;   // the section type's library is not part of this build
            // A library that fails to start costs only its own section type; the remaining slots
            // are still registered.
            if (!slot.initLibrary()) {
                platform::ShowMessage(slot.initFailureMessage);
                continue;
            }
        }
        CRegisteredTemplate entry;
        entry.resourceId = slot.resourceId;
        entry.sectionType = slot.sectionType;
        entry.documentString = QString::fromUtf8(slot.documentString);
        // A slot without a factory is registered all the same, with a null implementation: its
        // document string still counts for the file types. Code that walks the templates must
        // expect the null.
        if (slot.create) entry.impl = slot.create();
        m_docManager.AddDocTemplate(std::move(entry));
    }
}

// The order of the steps matters. The instance is claimed before anything is registered or shown,
// the profile is found before the settings are read from it, and the window stands before the
// channel listens and the command line is carried out. Register and Unregister end on the way,
// before a profile or window is needed.
CDossierApp::Start CDossierApp::InitInstance(const QStringList& arguments)
{
    if (m_strProgramPath.isEmpty()) m_strProgramPath = QCoreApplication::applicationFilePath();
    EnsureRegistryRoot();

    CDossierCmdInfo cmdInfo;
    cmdInfo.ParseCommandLine(arguments);
    // The path is handed on to another process: name it absolutely.
    if (!cmdInfo.m_strFileName.isEmpty())
        cmdInfo.m_strFileName = QDir::cleanPath(QFileInfo(cmdInfo.m_strFileName.trimmed()).absoluteFilePath());

    Start result = Start::Run;
    // Past this point the process either holds the instance lock or runs without a channel.
    if (!ClaimInstance(cmdInfo, result)) return result;

    // No wait cursor before the first window: there is nothing it could show on, and setting it
    // loads the cursor theme, a measurable part of the start-up. The work that the command line
    // asks for once the window is there shows it (ExecuteCommandLine).
    atini_SetType(1);
    RegisterTemplates(0, kTemplatesBeforeShellRegistration);
    // Comes after the first batch of templates because their document strings name the types to
    // remove, and before the registration below, which would put them back.
    if (cmdInfo.m_nShellCommand == CDossierCmdInfo::Unregister) {
        if (!m_docManager.UnregisterShellFileTypes()) tellUser("the file types could not all be unregistered");
        return Start::Ended;
    }
    // Done at every normal start too, so a program that has moved registers its new path. The
    // result is reported only when registering was the request.
    const bool registered = m_docManager.RegisterShellFileTypes(true);
    if (cmdInfo.m_nShellCommand == CDossierCmdInfo::Register) {
        if (!registered) tellUser("the file types could not all be registered");
        return Start::Ended;
    }
    RegisterTemplates(kTemplatesBeforeShellRegistration, int(templateSlots().size()));

    // Everything read below, from the recent list to the window placement, comes from the file
    // found here.
    LocateProfile(false);
    m_recent.ReadList(m_strProfile);
    LoadHelpPath();
    QString backup;
    // When the key cannot be read, the folder keeps its earlier value. ExitInstance writes it back
    // through sharedPath, the counterpart of localPath.
    if (ini_read_string(m_strProfile, "Backup", "backup_dir", backup, 256) == 0)
        m_strBackupDir = app::BackupDirFromSetting(suite::localPath(backup.trimmed()));   // "" for an unmapped Windows path
    LoadWindowOption();

    if (!CreateMainFrame()) return Start::Failed;
    PlaceMainWindow();

    // Set before listening starts, so that the first request already finds its handler, and after
    // the window is made, so that the request has something to work with.
    m_channel.setHandler([this](const platform::IpcRequest& request) { return OnChannelRequest(request); });
    QString error;
    // Until this line a second start finds the lock taken but nobody answering, and waits in
    // ClaimInstance. A channel not owned here is passed over without a message; only a failure to
    // listen is reported.
    if (m_channel.claim(&error) == platform::IpcServer::Claim::Owned && !m_channel.listen(&error))
        qv_message("The inter-program channel cannot be opened", error, QString(), kUnit, __LINE__);

    ExecuteCommandLine(cmdInfo);
    return Start::Run;
}

// An existing frame is kept, so a repeated call makes no second window. Without a factory the
// result is false, and the start fails.
bool CDossierApp::CreateMainFrame()
{
    if (!m_mainFrame && m_frameFactory) m_mainFrame = m_frameFactory(*this);
    return m_mainFrame != nullptr;
}

void CDossierApp::ExitInstance()
{
    // Closed first, so that no request comes in while the settings are being written.
    m_channel.close();
    qv_fio_flush();
    m_recent.WriteList(m_strProfile);
    // An empty folder is not written. A stored Windows path that has no mapping here, and was
    // therefore read as empty, stays in the profile for the machines that can use it.
    if (!m_strBackupDir.isEmpty() && !m_strProfile.isEmpty())
        ini_write_string(m_strProfile, "Backup", "backup_dir", app::BackupDirToSetting(suite::sharedPath(m_strBackupDir)));
}

// Opens nothing: it reports the call and returns null. Paths are opened through OpenFolder, known
// sections through OpenProjectSection.
QObject* CDossierApp::OpenDocumentFile(const QString& fileName)
{
    qv_message("All calls to OpenDocumentFile must be overriden : ", fileName, QString(), kUnit, __LINE__);
    return nullptr;
}

// Tries the search first, then the configuration dialog, then the fallback path. With `reread`, as
// after a change of configuration, the dialog is left out. Either way m_strProfile is set when the
// method returns.
void CDossierApp::LocateProfile(bool reread)
{
    const auto found = [this] {
        QString path;
        // A result of 0 with an empty path also counts as not found. m_strProfile changes only on
        // success.
        if (qv_suche_datei("RadezozAzuvuzi", "start", kProfileName, path) != 0 || path.isEmpty()) return false;
        m_strProfile = path;
        return true;
    };
    if (found()) return;
    platform::ShowMessage(67, {kProfileName}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    // The configuration dialog makes the file when the user names its folder: the session then
    // keeps its settings there, not in the fallback.
    if (!reread) {
        qv_konf_Dialog(nullptr, 0, 3);
        if (found()) return;
    }
    // Never the suite's qv.ini (an empty profile name) and never a file at the root.
    m_strProfile = fallbackProfilePath();
    // Only the folder is made here, so that later writes of settings have a place to go.
    QDir().mkpath(QFileInfo(m_strProfile).absolutePath());
}

void CDossierApp::LoadHelpPath()
{
    QString folder;
    if (ini_read_string(m_strProfile, "Pfade", "Hilfe", folder, 255) != 0) {
        platform::ShowMessage(68, {}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        folder = "./";
        qv_konf_Dialog(m_mainFrame ? m_mainFrame->windowObject() : nullptr, 0, 1);
    }
    folder = folder.trimmed();
    // "/x/help" becomes "/x/help/", giving "/x/help/index.html". An empty setting stays empty
    // instead of turning into the root folder.
    if (!folder.isEmpty() && !folder.endsWith('/') && !folder.endsWith('\\')) folder += '/';
    // The guide's start page in that folder; a folder without the guide stands for the guide
    // shipped with the program (platform/HelpService).
    m_strHelpPath = folder + "index.html";
    platform::setHelpFolder(folder);
}

void CDossierApp::LoadWindowOption()
{
    long value = 0;
    // A key that cannot be read means false, as does a stored 0; any other number means true.
    m_bNewWindow = ini_read_long(m_strProfile, "Optionen", "NewWindow", value) == 0 && value != 0;
}

// Needs the main frame, so it runs only after CreateMainFrame has succeeded. The position is set
// before the window is shown, so that it does not appear elsewhere first.
void CDossierApp::PlaceMainWindow()
{
    int state = m_nCmdShow;
    long stored = 0;
    // The caller's show state stands until a stored one can be read; it is also passed on as the
    // second argument of the conversion.
    if (ini_read_long(m_strProfile, "Fenster", "FensterState", stored) == 0)
        state = app::ShowStateFromSetting(stored, state);
    QList<long> numbers;
    app::WinRect rect;
    // Both the reading and the conversion must succeed, otherwise the frame places itself. A
    // stored rectangle goes through CheckWindowRect first, because the screen may be smaller than
    // when it was saved.
    if (ini_read_longs(m_strProfile, "Fenster", "FensterNormalPosition", numbers) == 0
        && app::WindowRectFromNumbers(numbers, rect))
        m_mainFrame->setNormalRect(
            app::CheckWindowRect(rect, m_mainFrame->screenSize(), m_mainFrame->minimumWindowSize()));
    else
        m_mainFrame->placeOnAvailableArea();
    m_mainFrame->showWindow(state);
}

void CDossierApp::SaveWindowPlacement(const app::WinRect& normalRect, int showState)
{
    // Writes the two keys that PlaceMainWindow reads, each through the reverse of the conversion
    // used there.
    if (m_strProfile.isEmpty()) return;
    ini_write_longs(m_strProfile, "Fenster", "FensterNormalPosition", app::WindowRectToNumbers(normalRect));
    ini_write_long(m_strProfile, "Fenster", "FensterState", app::ShowStateToSetting(showState));
}

// Serves both the own command line and the requests queued by OnDossierNotify. The wait cursor
// lives in the braces of its case, so it covers the whole opening and ends with the return.
bool CDossierApp::ExecuteCommandLine(const CDossierCmdInfo& cmdInfo)
{
    switch (cmdInfo.m_nShellCommand) {
    case CDossierCmdInfo::NewFromMarker: {
        platform::WaitCursor wait;
        return NewProjectFromMarker(cmdInfo.m_strFileName);
    }
    case CDossierCmdInfo::Open: {
        platform::WaitCursor wait;
        return OpenFolder(cmdInfo.m_strFileName);
    }
    case CDossierCmdInfo::Nothing:
        OpenLastWindows();
        return true;
    default:
        return false;
    }
}

// Finds out what a path stands for: an archive by its suffix, a project, a section folder inside a
// project, or else a plain folder. The type and names found this way go to OpenProjectSection.
bool CDossierApp::OpenFolder(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) return false;
    const QString suffix = QFileInfo(trimmed).suffix().toLower();
    if (suffix == "dsp" || suffix == "dsb") return OpenArchive(trimmed) != nullptr;

    const QString folder = QDir::cleanPath(withoutTrailingSeparators(trimmed));
    int type = QvTypeFolder;
    QString projectFolder = folder;
    if (qvproj_IsProject(folder)) {
        type = QvTypeProject;
    } else {
        const QFileInfo info(folder);
        const QString parent = info.absolutePath();
        QvSectionType section;
        // The root is its own parent, hence the first test. For /g/P/sub with project /g/P and a
        // known section folder name, the type becomes that section's and the project folder /g/P,
        // while `folder` keeps the full path.
        if (parent != folder && qvproj_IsProject(parent) && qvproj_BGInfoBySubdir(info.fileName(), section)) {
            type = int(section.type);
            projectFolder = parent;
        }
    }
    const QFileInfo project(projectFolder);
    // The project's name is the last part of its folder, and the group is looked up for the folder
    // above: /g/P gives project "P" and the group of /g.
    return OpenProjectSection(type, folder, project.fileName(), groupOfFolder(project.absolutePath())) != nullptr;
}

bool CDossierApp::NewProjectFromMarker(const QString& markerFile)
{
    if (markerFile.trimmed().isEmpty()) return false;
    const QFileInfo marker(markerFile.trimmed());
    // The shell's "New" menu leaves an empty file; anything else named here is not ours to delete.
    if (marker.isFile() && !marker.isSymLink() && marker.size() == 0) QFile::remove(marker.absoluteFilePath());
    // The folder in which the marker lay decides the group that the dialog offers.
    const QString folder = withoutTrailingSeparators(QDir::cleanPath(marker.absolutePath()));
    QString group = groupOfFolder(folder);
    QString project;
    quint32 typeWord = 0;
    if (!m_mainFrame || !m_mainFrame->CreateProjectDialog(group, project, typeWord)) return false;
    QString projectDir;
    // Asked for only now, because the dialog may have changed both group and project.
    qvproj_GetProjectDir(group, project, QvTypeProject, projectDir);
    return OpenProjectSection(QvTypeProject, projectDir, project, group) != nullptr;
}

// The common road for opening a section. Returns the opened object, or null when nothing was
// opened; callers use the null to drop dead entries from the recent list.
QObject* CDossierApp::OpenProjectSection(int type, const QString& folder, const QString& project,
                                         const QString& group)
{
    std::vector<CSectionTemplate*> registered;
    // Borrowed pointers in the order of registration, nulls included; the document manager keeps
    // the ownership.
    for (const CRegisteredTemplate& entry : m_docManager.templates()) registered.push_back(entry.impl.get());
    // A folder that no template claims: the user chooses in the open-as dialog.
    const auto chooseAs = [this](const QString& unknown, const QString& name, const QString& in,
                                 CSectionTemplate*& chosen) {
        chosen = nullptr;
        if (!m_mainFrame) return false;
        const QList<OpenAsTemplate> offered = OpenAsTemplates();
        int index = -1;
        const int code = m_mainFrame->OpenAsDialog(OpenAsOpen, unknown, name, in, offered, index);
        // False says that there was no dialog to ask with. True with a null `chosen` says that the
        // user was asked and picked nothing.
        if (code == CMainFrameHost::OpenAsNoDialog) return false;
        // The index refers to the list passed to the dialog, which skips templates without an
        // implementation, so it must not be used on the manager's own list.
        if (code == OpenAsOk && index >= 0 && index < offered.size()) chosen = offered[index].impl;
        return true;
    };
    return sections::OpenWithBestTemplate(registered, type, folder, project, group, m_mainFrame.get(), chooseAs);
}

QList<OpenAsTemplate> CDossierApp::OpenAsTemplates() const
{
    QList<OpenAsTemplate> offered;
    for (const CRegisteredTemplate& entry : m_docManager.templates()) {
        if (!entry.impl) continue;   // a section type that this build does not have
        OpenAsTemplate t;
        t.impl = entry.impl.get();
        t.sectionType = entry.sectionType;
        t.text = documentStringField(entry.documentString, 2);
        t.projectPage = entry.sectionType == int(QvTypeProject);
        offered.append(t);
    }
    return offered;
}

void CDossierApp::ConvertFolder(const CSectionAddress& address)
{
    if (!m_mainFrame) return;
    int chosen = -1;
    m_mainFrame->OpenAsDialog(OpenAsConvert, address.folder, address.project, address.group, OpenAsTemplates(),
                              chosen);
}

void CDossierApp::AddToRecentFileList(const QString& entry) { m_recent.Add(entry); }

void CDossierApp::RemoveRecentEntry(const QString& entry) { m_recent.RemoveEntry(entry); }

// Hands the name over and clears it in one step, so a group just made is offered once only.
QString CDossierApp::TakeNewGroup() { return std::exchange(m_strNewGroup, QString()); }

bool CDossierApp::SaveArchive(CProjDoc& document, const QString& fileName)
{
    return archive::SaveArchive(document, fileName);
}

bool CDossierApp::SendArchive(CProjDoc& document) { return archive::SendArchive(document); }

bool CDossierApp::MailAvailable() const { return archive::MailAvailable(); }

// Clears the address first, so with an empty recent list the caller gets a blank one. OnFileOpen
// relies on this, as it ignores the result.
bool CDossierApp::CurrentProject(CSectionAddress& address) const
{
    address = CSectionAddress();
    const QString current = m_recent[0];
    return !current.isEmpty() && ParseSectionEntry(current, address);
}

// ---- application commands ------------------------------------------------------------------------

void CDossierApp::OnFileNew()
{
    if (!m_mainFrame) return;
    QString group;
    QString project;
    quint32 type = 0;
    // A group made a moment ago goes before the current project's group, and then no project name
    // or type is suggested.
    if (!m_strNewGroup.isEmpty()) {
        // A group just made is offered once; then the current project's group again.
        group = TakeNewGroup();
    } else if (CSectionAddress current; CurrentProject(current)) {
        group = current.group;
        project = current.project;
        // Only the bits of section subfolders are kept as a suggestion for the dialog; other bits
        // of the type are masked out.
        type = quint32(current.type) & QvSubfolderTypes;
    }
    if (!m_mainFrame->CreateProjectDialog(group, project, type)) return;
    QString folder;
    qvproj_GetProjectDir(group, project, QvTypeProject, folder);
    OpenProjectSection(QvTypeProject, folder, project, group);
}

bool CDossierApp::FrontSection(CSectionAddress& address) const
{
    address = CSectionAddress();
    CProjFrameHost* host = CProjFrameHost::instance();
    // value(0) gives null for an empty list, so having no window at all ends in false like a frame
    // without a document.
    CProjFrame* front = host ? host->FramesInWindowOrder().value(0) : nullptr;
    const CProjDoc* doc = front ? front->GetActiveDocument() : nullptr;
    if (!doc) return false;
    address = {doc->GetSectionType(), doc->m_szSectionDir, doc->m_szProject, doc->m_szGroup};
    return true;
}

void CDossierApp::OnFileOpen()
{
    if (!m_mainFrame) return;
    // The browser starts at the section in front; without a window, at the current project.
    CSectionAddress address;
    if (!FrontSection(address)) CurrentProject(address);
    // The address goes in as the starting point and comes back as the user's choice, so the cases
    // below work on the changed values.
    switch (m_mainFrame->BrowseProjectDialog(address)) {
    case CMainFrameHost::BrowseOpen:
        OpenProjectSection(address.type, address.folder, address.project, address.group);
        break;
    case CMainFrameHost::BrowseConvert:
        ConvertFolder(address);
        break;
    default:
        break;
    }
}

void CDossierApp::OnFindItems()
{
    sections::SearchHit hit;
    if (!m_mainFrame || !m_mainFrame->SearchDialog(hit)) return;
    OpenSearchHit(hit);
}

QObject* CDossierApp::OpenSearchHit(const sections::SearchHit& hit)
{
    // The project's own fields open its page; an item opens its section with the item selected.
    const bool own = hit.sectionType == QvTypeProject;
    QString folder = hit.folder;
    // For a hit in the project's own fields the project folder is always looked up, even when the
    // hit brings a folder. For an item this happens only when its folder is missing.
    if (own || folder.isEmpty()) qvproj_GetProjectDir(hit.group, hit.project, own ? QvTypeProject : hit.sectionType, folder);
    QObject* opened = OpenProjectSection(int(hit.sectionType), folder, hit.project, hit.group);
    // A failed opening gives null, and the cast of null is null again, so neither that nor a
    // document of another class is asked to select anything.
    if (auto* doc = qobject_cast<CLinProjDoc*>(opened); doc && !own) doc->SelectPosition(hit.item);
    return opened;
}

void CDossierApp::OnOpenRecentFile(int index)
{
    const QString entry = m_recent[index];
    if (entry.isEmpty()) return;
    CSectionAddress address;
    ParseSectionEntry(entry, address);
    // Two conditions remove the entry: it did not open, and its group can be reached. An entry on
    // a drive that is merely offline at the moment therefore stays in the list.
    if (!OpenProjectSection(address.type, address.folder, address.project, address.group)
        && suite::groupUnreachable(address.group).isEmpty())
        RemoveRecentEntry(entry);
}

void CDossierApp::OnProjectInfo()
{
    CSectionAddress current;
    if (!m_mainFrame || !CurrentProject(current)) return;
    quint32 type = quint32(current.type) & QvSubfolderTypes;
    m_mainFrame->ProjectInfoDialog(current.group, current.project, type);
}

void CDossierApp::OnDeleteProject()
{
    CSectionAddress current;
    if (!m_mainFrame || !CurrentProject(current)) return;
    quint32 type = quint32(current.type) & QvSubfolderTypes;
    m_mainFrame->DeleteProjectDialog(current.group, current.project, type);
}

void CDossierApp::OnCopyProject()
{
    CSectionAddress current;
    if (!m_mainFrame || !CurrentProject(current)) return;
    // Copies, because the dialog overwrites them; `current` keeps the source's names for the
    // message below.
    QString group = current.group;
    QString project = current.project;
    // The dialog leaves the copy's group and name in the buffers.
    if (m_mainFrame->CopyProjectDialog(group, project))
        m_mainFrame->setStatusPrompt(QCoreApplication::translate("Dossier", "Проект %1 (%2) скопирован в %3 (%4).")
                                         .arg(current.project, current.group, project, group));
}

void CDossierApp::OnGroupCreate()
{
    if (!m_mainFrame) return;
    QString name;
    // A cancelled dialog or an empty name leaves an earlier group waiting for OnFileNew.
    if (m_mainFrame->CreateGroupDialog(name) && !name.isEmpty()) m_strNewGroup = name;
}

void CDossierApp::OnGroupDelete()
{
    if (!m_mainFrame) return;
    QString name;
    m_mainFrame->DeleteGroupDialog(name);
}

// Both files must be found before the program is started; the first one missing is named in the
// message and ends the command.
void CDossierApp::OnVersionAnalysis()
{
    const QString programName = "qvArkaVer.exe";
    const QString infoName = "versinfo.ini";
    QString program;
    if (qv_suche_datei("RadezozAzuvuzi", "exe", programName, program) != 0 || program.isEmpty()) {
        platform::ShowMessage(74, {programName}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return;
    }
    QString info;
    if (qv_suche_datei("RadezozAzuvuzi", "exe", infoName, info) != 0 || info.isEmpty()) {
        platform::ShowMessage(74, {infoName}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return;
    }
    // Text for the failure message only; it is not what gets started.
    const QString commandLine = program + " \"" + info + '"';
    // The program and the file go as two arguments as they stand: blanks in the program's folder
    // cannot split the program name, a quote in a folder name cannot add arguments.
    if (!suite::startDetached(program, {info}, QString()))
        platform::ShowMessage(5, {commandLine}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

QObject* CDossierApp::OpenArchive(const QString& path) { return archive::OpenArchive(path); }

void CDossierApp::OpenLastWindows()
{
    long openLast = 1;
    // A missing or unreadable option counts as 1, so the windows are reopened unless the profile
    // turns this off.
    if (ini_read_long(m_strProfile, "Optionen", "OpenLast", openLast) != 0) openLast = 1;
    if (openLast == 0 || m_strProfile.isEmpty()) return;
    QStringList entries;
    {
        EnvHandle tree = env_open(0);
        if (env_read_file(m_strProfile, tree) == 0) {
            const int count = env_count_elements(tree, kOpenWindows, QString());
            // Runs backwards over the stored order, in which 1 was the front window: with three
            // entries, 3 is opened first and 1 last, and so 1 ends up in front.
            for (int i = count; i >= 1; --i) {
                QString key;
                QString value;
                if (env_get_pos(tree, kOpenWindows, key, value, i) == EnvPlain && !value.trimmed().isEmpty())
                    entries.append(LocalSectionEntry(value.trimmed()));
            }
        }
        env_close(tree);
    }
    // The last one opened is the one that was active at the end.
    std::optional<platform::WaitCursor> wait;
    // The cursor is made only when there is something to open, and lasts until the method returns.
    if (!entries.isEmpty()) wait.emplace();
    for (const QString& entry : entries) {
        CSectionAddress address;
        ParseSectionEntry(entry, address);
        // An entry that this machine cannot reach stays for the workstations that can.
        if (!OpenProjectSection(address.type, address.folder, address.project, address.group)
            && suite::groupUnreachable(address.group).isEmpty())
            RemoveRecentEntry(entry);
    }
}

// A handler set in m_sectionNotify replaces the normal way; without one the project templates pass
// the notice to their documents.
int CDossierApp::NotifySectionDocument(const QString& folder, int code, const QString& text)
{
    return m_sectionNotify ? m_sectionNotify(folder, code, text)
                           : CProjDocTemplate::DispatchNotification(folder, code, text);
}

// The value returned is the answer the sender receives. An activation is answered with 1 even
// without a window, and an unknown kind with 0.
qint32 CDossierApp::OnChannelRequest(const platform::IpcRequest& request)
{
    switch (request.kind) {
    case platform::IpcKind::Notify:
        // Only the low 16 bits are the code: 0x10005 arrives as 5.
        return OnDossierNotify(request.code & 0xFFFF, request.folder, request.text);
    case platform::IpcKind::ConfigChange:
        return OnConfigChange(request.code);
    case platform::IpcKind::Activate:
        if (m_mainFrame) m_mainFrame->activateWindow();
        return 1;
    }
    return 0;
}

// Reached both from the channel and from this process's own announcements, set up in the
// constructor. Codes not handled here belong to the open documents.
int CDossierApp::OnDossierNotify(int code, const QString& folder, const QString& text)
{
    switch (code) {
    case DsNtfOldVersion:
        qv_error("Some program uses old version of VEDEDE3?.DLL or DSDDEAPI.C", QString(), QString(), "Mainfrm",
                 __LINE__);
        return 1;
    case DsNtfOpenByDir:
    case DsNtfNewByTmpFile: {
        // Copied into the queued call, since this method has returned by the time it runs. Both
        // requests carry their path in `folder`.
        CDossierCmdInfo cmdInfo;
        cmdInfo.m_nShellCommand = code == DsNtfOpenByDir ? CDossierCmdInfo::Open : CDossierCmdInfo::NewFromMarker;
        cmdInfo.m_strFileName = folder;
        // Taken, and carried out after the answer: what it shows (a dialog, a message) is this
        // program's to finish; the sender, a second start, ends at once.
        QMetaObject::invokeMethod(
            this, [this, cmdInfo] { ExecuteCommandLine(cmdInfo); }, Qt::QueuedConnection);
        return 1;
    }
    default:
        return NotifySectionDocument(folder, code, text);
    }
}

// Each code rereads just the settings it concerns, and unknown ones change nothing. The answer is
// 0 in every case.
int CDossierApp::OnConfigChange(int wparam)
{
    switch (wparam) {
    case 101:
    case 200:
        // Must come first, since the two calls after it read from the profile it finds. True keeps
        // the configuration dialog from opening if the file is missing.
        LocateProfile(true);
        LoadHelpPath();
        LoadWindowOption();
        if (m_mainFrame) m_mainFrame->reloadBackgroundOption();
        break;
    case 202:
        if (m_mainFrame) m_mainFrame->reloadBackgroundOption();
        break;
    case 203:
        LoadHelpPath();
        break;
    case 205:
        LoadWindowOption();
        break;
    default:
        break;
    }
    return 0;
}

/*
 * Holds the address, modified state and views of one open project section and carries out its
 * window's project commands. OnOpenDocument stores the address, enters the open mark and reads the
 * positions; SaveModified writes them back if the modified flag is set; OnCloseDocument detaches
 * the views, destroys their windows and gives up the mark. Closing does not save by itself, so
 * SaveModified or CanCloseFrame has to run before it. Reading and writing positions only log a
 * message here and are left to the section types. The helpers in front compare folders and decide
 * which addresses can be opened.
 */
#include "sections/Projdoc.h"
#include "sections/Protokoll.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "sections/CommandTable.h"
#include "sections/DocView.h"
#include "sections/Prdoctmp.h"
#include "sections/ProjFrame.h"
#include "sections/SectionHost.h"
#include "suite/positions/LockView.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/Programs.h"

#include <QDir>
#include <QFileInfo>

namespace {
constexpr char kUnit[] = "Projdoc";
} // namespace

namespace sections {

QString boundedText(const QString& text, int maxChars)
{
    if (text.size() <= maxChars) return text;
    int cut = maxChars;
    // Lengths count UTF-16 units, and some characters take two. If the cut would fall inside such
    // a pair, its first half goes too: with maxChars 5 and a pair at indexes 4 and 5, 4 units
    // remain.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

bool sameFolder(const QString& a, const QString& b)
{
    // An empty path equals nothing, not even another empty one, so a document without a folder is
    // not found by folder.
    if (a.isEmpty() || b.isEmpty()) return false;
    // The cleaned texts are compared: "/a/b/" and "/a/./b" are equal, but letter case counts and
    // links are not resolved.
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

int refusedSectionAddress(const QString& folder, const QString& project, const QString& group)
{
    constexpr int kTooLong = 61810;
    constexpr int kNotExact = 61811;
    // The group can be a plain name or the folder that holds the project. An absolute path is
    // checked as a path, a name by its encoded length.
    const bool groupIsPath = QDir::isAbsolutePath(group.trimmed());
    if (fio_check_path(folder) != FioPathOk || !suite::checkFoundName(project).isEmpty()
        || (groupIsPath ? fio_check_path(group.trimmed()) != FioPathOk : fio_encodeName(group).size() >= kFioPathMax))
        return kTooLong;
    // Qt's file classes, which the sections read with, cannot reach such a folder.
    if (!fio_isExactName(folder) || !fio_isExactName(project) || !fio_isExactName(group)) return kNotExact;
    return 0;
}

void showRefusedSectionAddress(int messageId, const QString& folder)
{
    // The longest path is told as kFioPathMax - 1, in line with the check of the group name, which
    // refuses a size equal to kFioPathMax.
    platform::ShowMessage(messageId, {fio_displayName(folder), QString::number(kFioPathMax - 1), QString::number(kFioNameMax)},
                          platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

} // namespace sections

CProjDoc::CProjDoc()
{
    OnCommand(cmd::NewProject, [this](int) { OnNewProject(); });
    OnCommand(cmd::DeleteProject, [this](int) { OnDeleteProject(); });
    OnCommand(cmd::ProjectInfo, [this](int) { OnProjectInfo(); });
    OnCommand(cmd::CopyProject, [this](int) { OnCopyProject(); });
    OnCommand(cmd::BaseData, [this](int) { OnBaseData(); });
    OnCommand(cmd::SaveArchive, [this](int) { OnFileSaveArchive(); });
    OnCommand(cmd::SendMail, [this](int) { OnFileSendArchive(); });
    OnCommand(cmd::Locks, [this](int) { OnLocks(); });
    // The host is asked at each update, so the entry follows the availability of mail; without a
    // host it is disabled.
    OnUpdateCommand(cmd::SendMail, [](CCmdUI& ui) {
        CSectionHost* host = CSectionHost::instance();
        ui.Enable(host && host->MailAvailable());
    });
    // Opening a project and the viewer are the application's.
    OnCommand(cmd::Contents, [this](int) { sections::PrintSectionContents(*this); });
}

CProjDoc::~CProjDoc()
{
    // A view can outlive its document, and the cleared pointer keeps it from reaching a deleted
    // one. After OnCloseDocument the view list is already empty.
    for (CDocView* view : m_viewList) view->m_pDocument = nullptr;
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

// The type comes from the template, so it becomes 0 once RemoveDocument has cut the link; code
// that depends on it, such as ProjectFolder, has to run before that.
int CProjDoc::GetSectionType() const { return m_pDocTemplate ? m_pDocTemplate->m_nSectionType : 0; }

void CProjDoc::SetTitle(const QString& title)
{
    m_strTitle = title;
    for (CDocView* view : m_viewList)
        if (CProjFrame* frame = view->GetParentFrame()) frame->SetFrameTitle(title);
}

void CProjDoc::AddView(CDocView* view)
{
    // A view is listed once however often it is added; otherwise it would get each update several
    // times.
    if (view && !m_viewList.contains(view)) m_viewList.append(view);
}

void CProjDoc::RemoveView(CDocView* view) { m_viewList.removeAll(view); }

void CProjDoc::UpdateAllViews(CDocView* sender, int hint, CProjPos* position)
{
    // Runs over a copy, so that a view may be added or removed during OnUpdate without upsetting
    // the loop.
    const QList<CDocView*> views = m_viewList;
    for (CDocView* view : views)
        if (view != sender) view->OnUpdate(sender, hint, position);
}

void CProjDoc::PostCloseFrame()
{
    CDocView* view = GetFirstView();
    // The window closes later, not within this call, so code of its own view can ask for it and
    // still finish, as SwitchToSectionTab does.
    if (CProjFrame* frame = view ? view->GetParentFrame() : nullptr) frame->PostClose();
}

// ---- defaults of the section types' operations ---------------------------------------------------

void CProjDoc::GetFilesOfSelectedPos(QStringList& files)
{
    qv_message("Override CProjDoc::GetFilesOfSelectedPos!", QString(), QString(), kUnit, __LINE__);
    files.clear();
}

bool CProjDoc::PrintContents(PROTO_STREAM) { return false; }

// The flag takes the value as given: false clears a change noted earlier. The base makes no use of
// the changed order.
void CProjDoc::OnPositionsChanged(bool modified, bool) { SetModifiedFlag(modified); }

void CProjDoc::RefreshPositions(bool save)
{
    platform::WaitCursor wait;
    // Works in both directions: true writes the positions, false reads them again. The modified
    // flag is left to the callers, as in OnOpenDocument and SaveModified.
    if (save) {
        SavePositions();
    } else {
        m_openMark.renew();   // a restore may have put a new folder under the window
        ReadPositions();
    }
}

void CProjDoc::ReadPositions()
{
    qv_message("Override CprojDoc::ReadPositions", QString(), QString(), kUnit, __LINE__);
}

void CProjDoc::SavePositions()
{
    qv_message("Override CprojDoc::SavePositions", QString(), QString(), kUnit, __LINE__);
}

bool CProjDoc::OnOpenDocument(const QString& folder, const QString& project, const QString& group)
{
    // The template has told the user already; this guards the other callers.
    if (sections::refusedSectionAddress(folder, project, group) != 0) {
        qv_message("OnOpenDocument: folder, project or group cannot be opened", folder, project, kUnit, __LINE__);
        return false;
    }
    // Only logged; the opening goes on and the new address replaces the old one.
    if (IsModified())
        qv_message("Warning: OnOpenDocument replaces an unsaved document", folder, QString(), kUnit, __LINE__);
    m_szSectionDir = folder;
    m_szProject = project;
    m_szGroup = group;
    // Entered before the positions are read, so that the section already counts as open here
    // during the reading.
    m_openMark.enter(folder);
    DeleteContents();
    // IsModified answers true during the read. The flag is cleared afterwards, so a newly opened
    // section starts unmodified whatever the reading did to it.
    SetModifiedFlag(true);
    RefreshPositions(false);
    SetModifiedFlag(false);
    return true;
}

int CProjDoc::OnDossierDDE(int, const QString&)
{
    qv_message("Override CProjDoc::OnDossierDDE to support", m_szSectionDir, QString(), kUnit, __LINE__);
    return 0;
}

int CProjDoc::UpdateProjectTabs()
{
    CDocView* view = GetFirstView();
    return view && view->RebuildSectionTabs() ? 1 : 0;
}

int CProjDoc::OnInitMenuItem(QObject*, int) { return 0; }
int CProjDoc::OnFrameCommand(int) { return 0; }
int CProjDoc::PreTranslateFrameMessage(QObject*, QEvent*) { return 0; }

// ---- the framework's operations ------------------------------------------------------------------

bool CProjDoc::OnNewDocument()
{
    qv_message("OnNewDocument call", QString(), QString(), kUnit, __LINE__);
    return false;
}

bool CProjDoc::OnSaveDocument(const QString& path)
{
    // Success also needs the file to exist: an archive reported as written but not found on disk
    // counts as failed.
    if (m_bSendMode) return SaveArchive(path) && QFileInfo(path).isFile();
    // A section keeps its data in its folder; there is no document file to write.
    qv_message("OnSaveDocument: a section document is not saved to a file", path, QString(), kUnit, __LINE__);
    return false;
}

void CProjDoc::OnCloseDocument()
{
    // The flag is not reset, so a document closes once, even if destroying a window leads back
    // here.
    if (m_bClosing) return;
    m_bClosing = true;
    QList<CProjFrame*> frames;
    const QList<CDocView*> views = m_viewList;
    // Emptied before the loop, which uses the copy, so that RemoveView calls from windows being
    // destroyed find nothing left to change.
    m_viewList.clear();
    for (CDocView* view : views) {
        // The views may outlive this call by a moment (their windows go later): they no longer
        // show any record.
        view->m_pDocument = nullptr;
        view->m_model.SetRecords({});
        // Views can share a window, so each frame is collected once, and none is destroyed before
        // all views have let go of the document.
        if (CProjFrame* frame = view->GetParentFrame(); frame && !frames.contains(frame)) frames.append(frame);
    }
    for (CProjFrame* frame : frames) frame->DestroyFrame();
    m_openMark.leave();
    // The contents go only now that no view's model holds a record any more.
    DeleteContents();
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
    if (CSectionHostFrame* frame = CSectionHost::frame()) frame->setStatusPrompt(platform::messageText(57345));
    // The close may have been started by a command of this same document, so the deletion waits
    // for the event loop.
    if (m_bAutoDelete) deleteLater();
}

bool CProjDoc::SaveModified()
{
    // Section documents never ask: changed positions are written silently.
    if (IsModified()) {
        RefreshPositions(true);
        SetModifiedFlag(false);
    }
    return true;
}

// SaveModified returns true in the base, so a close is refused only where a section type overrides
// one of the two.
bool CProjDoc::CanCloseFrame(CProjFrame*) { return SaveModified(); }

void CProjDoc::DeleteContents() {}

QString CProjDoc::ProjectFolder() const
{
    QString folder = QDir::cleanPath(m_szSectionDir);
    // A section's folder lies directly in the project's, so one level is taken off:
    // "/g/House/Calc" gives "/g/House". The project page's folder is the project folder already.
    if (GetSectionType() != int(QvTypeProject)) folder = QFileInfo(folder).path();
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}

// ---- "Проект" commands ---------------------------------------------------------------------------

void CProjDoc::OnNewProject()
{
    CSectionHost* host = CSectionHost::instance();
    CSectionHostFrame* frame = CSectionHost::frame();
    if (!host || !frame) return;
    QString group = m_szGroup;
    // A group newly made at the host goes before this document's own as the one proposed in the
    // dialog.
    if (const QString made = host->TakeNewGroup(); !made.isEmpty()) group = made;
    QString project = m_szProject;
    // The new project is proposed with this section's type; the mask lets only the subfolder types
    // through.
    quint32 type = quint32(GetSectionType()) & QvSubfolderTypes;
    if (!frame->CreateProjectDialog(group, project, type)) return;
    QString folder;
    qvproj_GetProjectDir(group, project, QvTypeProject, folder);
    host->OpenProjectSection(QvTypeProject, folder, project, group);
}

void CProjDoc::OnDeleteProject()
{
    // The dialog gets copies, here and in the two commands below, so the document keeps the
    // address of the section it shows whatever the dialog does with them.
    QString group = m_szGroup;
    QString project = m_szProject;
    quint32 type = 0;
    if (CSectionHostFrame* frame = CSectionHost::frame()) frame->DeleteProjectDialog(group, project, type);
}

void CProjDoc::OnProjectInfo()
{
    QString group = m_szGroup;
    QString project = m_szProject;
    quint32 type = 0;
    if (CSectionHostFrame* frame = CSectionHost::frame()) frame->ProjectInfoDialog(group, project, type);
}

void CProjDoc::OnCopyProject()
{
    QString group = m_szGroup;
    QString project = m_szProject;
    if (CSectionHostFrame* frame = CSectionHost::frame()) frame->CopyProjectDialog(group, project);
}

void CProjDoc::OnLocks()
{
    CSectionHostFrame* frame = CSectionHost::frame();
    suite::showLockView(frame ? frame->windowObject() : nullptr, m_szGroup, m_szProject);
}

void CProjDoc::OnBaseData()
{
    const QString programName = "VarOruv.exe";
    QString program;
    // The second place is searched only when the first gives nothing; 0 means found. A failure
    // there clears the path, so that no leftover passes for a program.
    if (qv_suche_datei("StandardData", "exe", programName, program) != 0 || program.isEmpty())
        if (qv_suche_datei("RadezozAzuvuzi", "exe", programName, program) != 0) program.clear();
    if (program.isEmpty()) {
        platform::ShowMessage(74, {programName}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return;
    }
    const QString folder = ProjectFolder();
    // Put together for the error message only; the start below takes the program and the folder
    // separately.
    const QString commandLine = '"' + program + "\" \"" + folder + '"';
    // The folder goes to the program as one argument as it stands: a quote in a folder name
    // cannot split it into further arguments.
    if (!suite::startDetached(program, {folder}, QString()))
        platform::ShowMessage(5, {commandLine}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

bool CProjDoc::SaveArchive(const QString& fileName)
{
    CSectionHost* host = CSectionHost::instance();
    // Without a host nothing is written and the answer is false.
    return host && host->SaveArchive(*this, fileName);
}

void CProjDoc::OnFileSaveArchive() { SaveArchive(); }

void CProjDoc::OnFileSendArchive()
{
    if (CSectionHost* host = CSectionHost::instance()) host->SendArchive(*this);
}

#include "sektora/SektoraDoc.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "sections/CommandTable.h"
#include "sections/FolderWatcher.h"
#include "sections/Projview.h"
#include "sections/Protokoll.h"
#include "suite/report/ReportStream.h"
#include "sektora/SektoraView.h"
#include "suite/runtime/Clock.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/Programs.h"

#include <QDir>
#include <QTimer>

namespace {
constexpr char kUnit[] = "SektoraDoc";
constexpr int kProgramMissing = 74;
constexpr int kProgramFailed = 5;
constexpr int kNoPosition = 204;
constexpr int kCannotOpen = 81;
constexpr int kStartedAbove = 31;
} // namespace

// ---- the profile record ----------------------------------------------------------------------------

void CSektoraPos::InvalidateInfo()
{
    CDirProjPos::InvalidateInfo();
    m_szDate.clear();
    m_preview = {};
    m_bPreviewRead = false;
}

const QString& CSektoraPos::DateText() const
{
    if (m_szDate.isEmpty()) m_szDate = clock_date(std::time_t(m_nFileTime), 2);
    return m_szDate;
}

void CSektoraPos::SetPreview(sektora::Preview preview)
{
    m_preview = std::move(preview);
    m_bPreviewRead = true;
}

bool CSektoraPos::PreviewOutdated(const QString& folder, int bound) const
{
    if (!m_bPreviewRead) return true;
    // None was found: a new picture file changes the folder's names, and the list is read again.
    if (m_preview.file.isEmpty()) return false;
    const QFileInfo info(QDir::cleanPath(folder) + '/' + m_preview.file);
    // A program that overwrites its picture in place changes no name: the time tells.
    if (!info.isFile() || info.lastModified() != m_preview.fileTime) return true;
    const QSize source = m_preview.sourceSize;
    return bound > m_preview.bound && (source.width() > m_preview.bound || source.height() > m_preview.bound);
}

// ---- the document ----------------------------------------------------------------------------------

CSektoraProjDoc::CSektoraProjDoc() : CDirProjDoc(QStringLiteral("dsd"))
{
    m_nTypeMask = kSectionType;
    for (int id : {kNewProfile, kNewButton}) {
        OnCommand(id, [this](int) { NewProfile(); });
        OnUpdateCommand(id, [](CCmdUI& ui) { ui.Enable(true); });
    }
    for (int id : {kOpenProfile, kOpenButton}) {
        OnCommand(id, [this](int) { OpenProfile(); });
        OnUpdateCommand(id, [this](CCmdUI& ui) { ui.Enable(GetFocusedPosition() != nullptr); });
    }
    OnCommand(kRefreshCommand, [this](int) { Refresh(); });
    OnCommand(cmd::DeleteProject, [this](int) { OnDeleteProjectStopped(); });
}

CSektoraProjDoc::~CSektoraProjDoc() { StopWatcher(); }

bool CSektoraProjDoc::OnOpenDocument(const QString& folder, const QString& project, const QString& group)
{
    if (!CDirProjDoc::OnOpenDocument(folder, project, group)) return false;
    // The watcher reads the whole folder once to start: after the window shows its list. A
    // profile that changed meanwhile is seen by comparing the profiles with the list.
    QTimer::singleShot(0, this, [this] {
        if (IsFollowingFolder()) return;
        StartWatcher();
        if (IsFollowingFolder() && ProfilesChangedSinceReading()) Refresh();
    });
    return true;
}

void CSektoraProjDoc::OnCloseDocument()
{
    StopWatcher();
    CDirProjDoc::OnCloseDocument();
}

std::unique_ptr<CProjPos> CSektoraProjDoc::CreateNewProjPos(const CProjPos* templatePos)
{
    return InitNewDirPos(std::make_unique<CSektoraPos>(), templatePos);
}

void CSektoraProjDoc::ReadPositions()
{
    m_listing = std::make_shared<sektora::FolderListing>(m_szSectionDir);
    QList<sektora::ProfileFile> files;
    if (!sektora::listProfileFiles(m_szSectionDir, files)) {
        qv_message("Failed fio_listdir:", m_szSectionDir, "*." + m_szExtension, kUnit, __LINE__);
        return;
    }
    for (const sektora::ProfileFile& file : files) {
        const QString name = file.name.section('.', 0, 0);
        // A file whose name starts with a dot names no profile (programs write those first).
        if (name.isEmpty()) continue;
        // A cut name would name other files than this profile's.
        if (name.size() > CProjPos::kNameChars) {
            qv_message("Position name too long:", m_szSectionDir, file.name, kUnit, __LINE__);
            continue;
        }
        auto pos = std::make_unique<CSektoraPos>();
        pos->m_pDoc = this;
        pos->SetName(name);
        pos->m_szFileName = file.name;
        pos->m_nFileTime = file.time;
        AppendPosition(std::move(pos));
    }
}

void CSektoraProjDoc::GetFilesOfSelectedPos(QStringList& files)
{
    for (CProjPos* record : GetSelectedPositions()) {
        const auto* pos = dynamic_cast<const CDirProjPos*>(record);
        if (!pos) continue;
        files.append(pos->m_szFileName);
        // Its pictures and whatever else the program keeps under the name (never a folder); the
        // name is taken literally.
        const QStringList others = sections::positionFiles(m_szSectionDir, pos->m_szName);
        if (others.isEmpty()) {
            qv_message("Failed fio_listdir:", m_szSectionDir, pos->m_szName + ".*", kUnit, __LINE__);
            continue;
        }
        for (const QString& file : others)
            if (file != pos->m_szFileName) files.append(file);
    }
}

bool CSektoraProjDoc::PrintContents(PROTO_STREAM stream)
{
    if (!sections::PrintBookmark(stream, GetSectionType(), m_szGroup, m_szProject)) return false;
    if (!proto_stream_set_format(stream, QStringLiteral("Documente.Inhalt.Header")) ||
        !proto_stream_print_string(stream, QString()))
        return false;
    if (!proto_stream_set_format(stream, QStringLiteral("Documente.Inhalt.Position"))) return false;
    // The documents' row has four cells (name, title, author, date); a profile has no title and
    // no author, so those cells stay empty and the date stands under its own heading.
    for (CProjPos* record = m_pFirstPos; record; record = record->m_pNext)
        if (const auto* pos = dynamic_cast<const CSektoraPos*>(record))
            for (const QString& cell : {pos->m_szName, QString(), QString(), pos->DateText()})
                if (!proto_stream_print_string(stream, cell)) return false;
    return proto_stream_set_format(stream, QStringLiteral("Documente.Inhalt.Footer")) &&
           proto_stream_print_string(stream, QString());
}

QString CSektoraProjDoc::FindProgram()
{
    QString path;
    for (const char* section : kProgramSections)
        for (const char* name : kProgramNames)
            if (qv_suche_datei(QString::fromLatin1(section), QStringLiteral("exe"), QString::fromLatin1(name), path) == 0)
                return path;
    return QString();
}

int CSektoraProjDoc::RunSektora(const QString& argument)
{
    const QString program = FindProgram();
    if (program.isEmpty()) {
        platform::ShowMessage(kProgramMissing, {QString::fromLatin1(kProgramNames[0])}, platform::MsgButtons::Ok,
                              platform::MsgIcon::Stop);
        return 2;
    }
    // One argument, whatever characters the file name holds: nothing is split again.
    const int result = suite::StartProgram({program, argument});
    if (result <= kStartedAbove)
        platform::ShowMessage(kProgramFailed, {'"' + program + "\" \"" + argument + '"'}, platform::MsgButtons::Ok,
                              platform::MsgIcon::Stop);
    return result;
}

int CSektoraProjDoc::NewProfile()
{
    const int result = RunSektora(m_szSectionDir);
    // The program saves later; the watcher shows the new profile then.
    if (!IsFollowingFolder()) StartWatcher();
    return result;
}

int CSektoraProjDoc::OpenProfile()
{
    platform::WaitCursor wait;
    const auto* pos = dynamic_cast<const CDirProjPos*>(GetFocusedPosition());
    if (!pos) {
        platform::ShowMessage(kNoPosition);
        return 0;
    }
    const QString fileName = pos->m_szFileName;
    try {
        const QString path = QDir::cleanPath(m_szSectionDir) + '/' + fileName;
        if (m_szSectionDir.isEmpty() || fileName.isEmpty() || fio_check_path(path) != 0) {
            platform::ShowMessage(kCannotOpen, {fileName});
            return 0;
        }
        return RunSektora(path);
    } catch (...) {
        platform::ShowMessage(kCannotOpen, {fileName});
        return 0;
    }
}

bool CSektoraProjDoc::ProfilesChangedSinceReading() const
{
    QList<sektora::ProfileFile> files;
    if (!sektora::listProfileFiles(m_szSectionDir, files)) return true;
    const CProjPos* record = m_pFirstPos;
    for (const sektora::ProfileFile& file : files) {
        const QString name = file.name.section('.', 0, 0);
        if (name.isEmpty() || name.size() > CProjPos::kNameChars) continue;
        const auto* pos = dynamic_cast<const CDirProjPos*>(record);
        if (!pos || pos->m_szFileName != file.name || pos->m_nFileTime != file.time) return true;
        record = record->m_pNext;
    }
    return record != nullptr;
}

CSektoraProjView* CSektoraProjDoc::SektoraView() const { return qobject_cast<CSektoraProjView*>(GetFirstView()); }

void CSektoraProjDoc::Refresh()
{
    if (views().isEmpty()) return;   // closed: nothing shows the list any more
    if (RecordsHeld()) {
        ScheduleRefresh();
        return;
    }
    CSektoraProjView* view = SektoraView();
    const CSektoraProjView::NamedSelection kept = view ? view->SelectionByName() : CSektoraProjView::NamedSelection{};
    OnRefresh();
    if (view) view->RestoreSelection(kept);
}

void CSektoraProjDoc::RefreshList() { Refresh(); }

bool CSektoraProjDoc::OnDDE_NtfPosAdd(std::unique_ptr<CProjPos>, const QString&)
{
    // The folder is the list: the new profile's file is read with the others.
    Refresh();
    return true;
}

void CSektoraProjDoc::OnDDE_NtfPosChange(const QString& text)
{
    if (text.trimmed().isEmpty())
        Refresh();
    else
        CDirProjDoc::OnDDE_NtfPosChange(text);
}

void CSektoraProjDoc::OnDeleteProjectStopped()
{
    StopWatcher();
    // The dialog may close this section (its project is gone): then nothing more happens here.
    const QPointer<CSektoraProjDoc> self(this);
    OnDeleteProject();
    if (!self || views().isEmpty()) return;
    QTimer::singleShot(0, this, [this] { Refresh(); });
    StartWatcher();
}

// ---- following the folder --------------------------------------------------------------------------

bool CSektoraProjDoc::IsFollowingFolder() const { return m_watcher && m_watcher->isActive(); }

bool CSektoraProjDoc::CountsForWatcher(const QString& fileName)
{
    return !fileName.startsWith('.') && fileName != QLatin1String("#lock.qvs")
           && fileName.compare(QLatin1String(CProjView::kWindowFile), Qt::CaseInsensitive) != 0;
}

void CSektoraProjDoc::StartWatcher()
{
    // Only a section that a window shows follows its folder.
    if (views().isEmpty() || m_szSectionDir.isEmpty() || !fio_ispath(m_szSectionDir)) return;
    if (!m_watcher) m_watcher = std::make_unique<sections::FolderWatcher>();
    // The document is the target: a change noticed while it closes goes nowhere.
    if (!m_watcher->start(m_szSectionDir, this, [this] { Refresh(); }, CountsForWatcher))
        qv_message("Cannot watch the section folder:", m_szSectionDir, QString(), kUnit, __LINE__);
}

void CSektoraProjDoc::StopWatcher()
{
    if (m_watcher) m_watcher->stop();
}

void CSektoraProjDoc::DeletePosition(CProjPos* position)
{
    const sections::FolderWatcher::Pause hold(m_watcher.get());
    CDirProjDoc::DeletePosition(position);
}

int CSektoraProjDoc::CopyPosFiles(const QString& sourceName, const QString& targetName, const QString& sourceFolder)
{
    const sections::FolderWatcher::Pause hold(m_watcher.get());
    return CDirProjDoc::CopyPosFiles(sourceName, targetName, sourceFolder);
}

bool CSektoraProjDoc::RenamePosition(int index, const QString& oldText, CProjPos* position, const QString& newName,
                                     QString& outName, CProjPos*& outPosition)
{
    const sections::FolderWatcher::Pause hold(m_watcher.get());
    return CDirProjDoc::RenamePosition(index, oldText, position, newName, outName, outPosition);
}

// ---- the template ----------------------------------------------------------------------------------

CSektoraDocTemplate::CSektoraDocTemplate()
    : CProjDocTemplate(
          kResourceId, CSektoraProjDoc::kSectionType, [] { return std::unique_ptr<CProjDoc>(new CSektoraProjDoc); },
          [](CProjDoc& doc) -> CDocView* {
              auto* sektora = qobject_cast<CSektoraProjDoc*>(&doc);
              return sektora ? new CSektoraProjView(sektora) : nullptr;
          })
{
}

CSektoraDocTemplate::~CSektoraDocTemplate() = default;

std::unique_ptr<CSectionTemplate> makeSektoraTemplate() { return std::make_unique<CSektoraDocTemplate>(); }

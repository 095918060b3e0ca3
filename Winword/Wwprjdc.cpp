/*
 * Shows the files of a section folder as a list of positions and keeps it in step with the folder.
 * ReadPositions makes one record per listed file without opening it; title and author come later
 * through EnsureSummary, from the file or from m_summaries, which outlives the records.
 * RefreshKeepingPlace drops all records and reads the folder again, so whatever must survive a
 * refresh is held by file name, not by pointer. Taking in files, making a document and deleting
 * the project pause the watcher meanwhile. On a network folder, worker threads read the summaries
 * and the UI thread stores them.
 */
#include "Winword/Wwprjdc.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "sections/CommandTable.h"
#include "sections/DocView.h"
#include "sections/Dsshell.h"
#include "sections/ProjViewWnd.h"
#include "sections/Projview.h"
#include "sections/Protokoll.h"
#include "suite/report/ReportStream.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/Clock.h"
#include "suite/runtime/FileIO.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QItemSelectionModel>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

namespace {
constexpr char kUnit[] = "Wwprjdc";

bool g_backgroundSummariesForTests = false;

// Built on first use, so the wizard can be installed at any point of start-up. Until then the
// function is empty, and NewDocument tests for that before calling it.
CWordProjDoc::NewDocumentWizard& wizard()
{
    static CWordProjDoc::NewDocumentWizard w;
    return w;
}

CWordProjDoc::DocumentTypesSheet& typesSheet()
{
    static CWordProjDoc::DocumentTypesSheet s;
    return s;
}

QString joinPath(const QString& folder, const QString& name) { return QDir::cleanPath(folder) + '/' + name; }

// The part after the last dot: "a.tar.gz" gives "gz". A dot in first place does not count, so
// ".profile" has no extension, and neither has "notes.", where nothing follows the dot.
QString extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot > 0 ? fileName.mid(dot + 1) : QString();
}

} // namespace

// ---- positions -------------------------------------------------------------------------------

void CWordProjPos::EnsureSummary()
{
    if (!m_bSummaryPending) return;
    // Cleared before any reading: the repaint that follows a background result comes through here
    // again and must not queue the file a second time, even when the read failed.
    m_bSummaryPending = false;
    auto* doc = qobject_cast<CWordProjDoc*>(m_pDoc);
    if (!doc) return;
    if (doc->m_bBackgroundSummaries) {
        // Not even a stat on the UI thread: the listing's time tells whether the cache holds.
        const auto it = doc->m_summaries.constFind(m_szFileName);
        // The listing's time is in whole seconds and the cache's in milliseconds, so the cached
        // one is cut down first: 1700000000123 / 1000 matches 1700000000.
        if (it != doc->m_summaries.constEnd() && it->mtimeMs / 1000 == m_nFileTime) {
            m_szTitle = it->summary.title;
            m_szAuthor = it->summary.author;
            m_nSize = it->size;
        } else {
            doc->QueueSummary(this);
        }
        return;
    }
    const QFileInfo info(joinPath(doc->m_szSectionDir, m_szFileName));
    m_nSize = info.size();
    const suite::DocumentSummary& summary =
        doc->SummaryOf(m_szFileName, info.lastModified().toMSecsSinceEpoch(), m_nSize);
    m_szTitle = summary.title;
    m_szAuthor = summary.author;
}

const QString& CWordProjPos::DateText()
{
    if (m_szDate.isEmpty() && m_nFileTime > 0) m_szDate = clock_date(std::time_t(m_nFileTime));
    return m_szDate;
}

// ---- the document ----------------------------------------------------------------------------

CWordProjDoc::CWordProjDoc() : CDirProjDoc(QStringLiteral("doc"))
{
    m_nTypeMask = kSectionType;
    for (int id : {kNewDocument, kNewDocumentButton}) {
        OnCommand(id, [this](int) { NewDocument(); });
        OnUpdateCommand(id, [](CCmdUI& ui) { ui.Enable(hasNewDocumentWizard()); });
    }
    for (int id : {kOpenDocument, kOpenDocumentButton}) {
        OnCommand(id, [this](int) { OpenDocument(); });
        OnUpdateCommand(id, [this](CCmdUI& ui) { ui.Enable(GetFocusedPosition() != nullptr); });
    }
    OnCommand(cmd::DeleteProject, [this](int) { OnDeleteProjectCommand(); });
    OnCommand(kDocumentTypes, [this](int) {
        if (typesSheet()) typesSheet()(*this);
    });
    OnUpdateCommand(kDocumentTypes, [](CCmdUI& ui) { ui.Enable(bool(typesSheet())); });
    OnCommand(cmd::Refresh, [this](int) { RefreshKeepingPlace(); });
}

CWordProjDoc::~CWordProjDoc() { m_watcher.stop(); }

// Also the filter given to the watcher, so both go by one rule. Case is ignored only for the
// window state file and for backups: "A.BAK" is hidden like "a.bak".
bool CWordProjDoc::IsListedFile(const QString& name)
{
    if (name.isEmpty() || name.startsWith('.')) return false;   // lock files, our temporary files
    if (name.compare(QLatin1String("qvanwen.ini"), Qt::CaseInsensitive) == 0) return false;
    if (name.startsWith(QLatin1String("~$"))) return false;
    if (name.endsWith(QLatin1String(".bak"), Qt::CaseInsensitive)) return false;
    if (name == QLatin1String("#lock.qvs")) return false;
    return true;
}

// When the base class fails to open, neither the reading mode nor the watcher is touched. The mode
// is settled here once per opening, and EnsureSummary follows it.
bool CWordProjDoc::OnOpenDocument(const QString& folder, const QString& project, const QString& group)
{
    if (!CDirProjDoc::OnOpenDocument(folder, project, group)) return false;
    m_bBackgroundSummaries = g_backgroundSummariesForTests || sections::FolderWatcher::isNetworkFolder(folder);
    StartWatcher();
    return true;
}

void CWordProjDoc::StartWatcher()
{
    QPointer<CWordProjDoc> self(this);
    m_watcher.start(
        m_szSectionDir, this,
        [self] {
            if (self) self->RefreshKeepingPlace();
        },
        &CWordProjDoc::IsListedFile);
}

void CWordProjDoc::OnCloseDocument()
{
    m_watcher.stop();
    CDirProjDoc::OnCloseDocument();
}

// Fills the list from the directory alone, each record starting with its summary pending. When the
// folder cannot be listed, it returns before the pruning at the end, which would otherwise empty
// the cache.
void CWordProjDoc::ReadPositions()
{
    QList<FioEntry> entries;
    if (fio_listdir(m_szSectionDir, QStringLiteral("*"), FioFile, entries) != 0) {
        qv_message("Failed fio_listdir:", m_szSectionDir, QStringLiteral("*"), kUnit, __LINE__);
        return;
    }
    QSet<QString> listed;
    for (const FioEntry& entry : entries) {
        if (!IsListedFile(entry.name) || entry.name.size() > MaxNameChars()) continue;
        auto pos = std::make_unique<CWordProjPos>();
        pos->m_pDoc = this;
        pos->SetName(entry.name);
        pos->m_szFileName = entry.name;
        pos->m_nFileTime = entry.time.toSecsSinceEpoch();
        listed.insert(entry.name);
        AppendPosition(std::move(pos));
    }
    // Summaries of files that went are not kept.
    for (auto it = m_summaries.begin(); it != m_summaries.end();)
        it = listed.contains(it.key()) ? std::next(it) : m_summaries.erase(it);
}

// Reads one summary off the UI thread. The work is keyed by file name, because a refresh may
// replace the record while the file is being read.
void CWordProjDoc::QueueSummary(CWordProjPos* pos)
{
    const QString name = pos->m_szFileName;
    // A record made by a refresh during the read needs no second job: the running one finds it by
    // name and fills it in.
    if (m_queuedSummaries.contains(name)) return;
    m_queuedSummaries.insert(name);
    struct Result {
        qint64 mtimeMs = 0;
        qint64 size = -1;
        suite::DocumentSummary summary;
    };
    const QString path = joinPath(m_szSectionDir, name);
    // The watcher belongs to this document: a result for a document that went is never delivered.
    auto* watcher = new QFutureWatcher<Result>(this);
    // Connected before setFuture, so that a job that ends at once is not missed. The slot runs on
    // the document's thread, so it may change cache and records without a lock.
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, name] {
        watcher->deleteLater();
        m_queuedSummaries.remove(name);
        const Result result = watcher->result();
        CachedSummary& cached = m_summaries[name];
        cached.mtimeMs = result.mtimeMs;
        cached.size = result.size;
        cached.summary = result.summary;
        auto* listed = dynamic_cast<CWordProjPos*>(FindPosition(name));
        if (!listed) return;
        listed->m_bSummaryPending = false;
        listed->m_szTitle = result.summary.title;
        listed->m_szAuthor = result.summary.author;
        listed->m_nSize = result.size;
        UpdateAllViews(nullptr, CDocView::HintPositionChanged, listed);
    });
    // If stat fails, the result keeps size -1 and time 0 with an empty summary. That time does not
    // match an ordinary listed one, so a record made by a later refresh has the file read again.
    watcher->setFuture(QtConcurrent::run([path] {
        Result result;
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            result.size = st.st_size;
            result.mtimeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
            result.summary = suite::ReadDocumentSummary(path);
        }
        return result;
    }));
}

// Works in three steps: collect the records still without texts, read their files in parallel
// while this thread waits, then fill in cache and records here. Afterwards no record is pending,
// so EnsureSummary returns at once.
void CWordProjDoc::ReadAllSummaries()
{
    struct Job {
        CWordProjPos* pos = nullptr;
        QString path;
        qint64 mtimeMs = 0;
        qint64 size = -1;
        bool cached = false;
        suite::DocumentSummary summary;
    };
    std::vector<Job> jobs;
    for (CProjPos* p = m_pFirstPos; p; p = p->m_pNext) {
        auto* pos = dynamic_cast<CWordProjPos*>(p);
        // A record whose job is still queued is no longer pending but has no texts yet, so it is
        // taken too. The queued job later fills it again.
        if (!pos || (!pos->m_bSummaryPending && !m_queuedSummaries.contains(pos->m_szFileName))) continue;
        Job job;
        job.pos = pos;
        job.path = joinPath(m_szSectionDir, pos->m_szFileName);
        jobs.push_back(std::move(job));
    }
    if (jobs.empty()) return;
    // Reading files touches no document data: the records are filled in afterwards, here.
    QtConcurrent::blockingMap(jobs, [this](Job& job) {
        // Several workers look into the hash at once. That works because constFind neither
        // detaches nor inserts and the waiting thread changes nothing until blockingMap returns;
        // no worker may write to m_summaries or to a record.
        const auto it = m_summaries.constFind(job.pos->m_szFileName);
        if (it != m_summaries.constEnd()) {
            struct stat st {};
            // A file that went keeps size -1 and is not marked cached, so the loop below
            // overwrites its old entry with an empty summary.
            if (::stat(QFile::encodeName(job.path).constData(), &st) != 0) return;
            job.size = st.st_size;
            job.mtimeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
            if (it->size == job.size && it->mtimeMs == job.mtimeMs) {
                job.cached = true;
                return;
            }
        }
        suite::FileStamp stamp;
        job.summary = suite::ReadDocumentSummary(job.path, &stamp);
        job.size = stamp.size;
        job.mtimeMs = stamp.mtimeMs;
    });
    for (Job& job : jobs) {
        CWordProjPos* pos = job.pos;
        pos->m_bSummaryPending = false;
        pos->m_nSize = job.size;
        if (!job.cached) {
            CachedSummary& cached = m_summaries[pos->m_szFileName];
            cached.mtimeMs = job.mtimeMs;
            cached.size = job.size;
            cached.summary = std::move(job.summary);
        }
        const suite::DocumentSummary& summary = m_summaries[pos->m_szFileName].summary;
        pos->m_szTitle = summary.title;
        pos->m_szAuthor = summary.author;
    }
}

// Returns a reference into m_summaries, so callers copy what they need before the hash changes
// again. A name asked for the first time gets an entry with size -1, which cannot pass the
// comparison, as negative sizes are refused too; the file is then read.
const suite::DocumentSummary& CWordProjDoc::SummaryOf(const QString& fileName, qint64 mtimeMs, qint64 size)
{
    CachedSummary& cached = m_summaries[fileName];
    if (cached.size != size || cached.mtimeMs != mtimeMs || size < 0) {
        suite::FileStamp stamp;
        cached.summary = suite::ReadDocumentSummary(joinPath(m_szSectionDir, fileName), &stamp);
        // The time and size of what was read: a change since the listing is read again next time.
        cached.mtimeMs = stamp.mtimeMs;
        cached.size = stamp.size;
    }
    return cached.summary;
}

// Makes a record that the caller still has to append. A template of this section hands on
// everything, including whether its summary is pending. From another kind of record only the name
// is taken, and the summary is read later. Without a template the record is empty.
std::unique_ptr<CProjPos> CWordProjDoc::CreateNewProjPos(const CProjPos* templatePos)
{
    auto pos = std::make_unique<CWordProjPos>();
    pos->m_pDoc = this;
    if (const auto* from = dynamic_cast<const CWordProjPos*>(templatePos)) {
        pos->SetName(from->m_szName);
        pos->m_szFileName = from->m_szFileName;
        pos->m_nFileTime = from->m_nFileTime;
        pos->m_szTitle = from->m_szTitle;
        pos->m_szAuthor = from->m_szAuthor;
        pos->m_szDate = from->m_szDate;
        pos->m_bSummaryPending = from->m_bSummaryPending;
        pos->m_nSize = from->m_nSize;
    } else if (templatePos) {
        pos->SetName(templatePos->m_szName);
        pos->m_szFileName = templatePos->m_szName;
    }
    return pos;
}

bool CWordProjDoc::IsPositionFree(CProjPos* position)
{
    const auto* pos = dynamic_cast<const CDirProjPos*>(position);
    if (!pos || pos->m_szFileName.isEmpty()) return false;
    const QString& file = pos->m_szFileName;
    if (!sections::fileIsFree(joinPath(m_szSectionDir, file))) return false;
    // A word processor's marks that it has the document open: LibreOffice's lock file, and the
    // owner file that Word leaves on a shared folder.
    if (fio_exist(m_szSectionDir, ".~lock." + file + '#')) return false;
    if (fio_exist(m_szSectionDir, "~$" + file)) return false;
    // The owner file may also replace the first two characters of the name instead of standing
    // before it: for "Report.doc" both "~$Report.doc" and "~$port.doc" are looked for.
    if (file.size() > 2 && fio_exist(m_szSectionDir, "~$" + file.mid(2))) return false;
    return true;
}

// Removes the file as well as the record. A record of another document is ignored, since its name
// would be looked up in the wrong folder; one without a file name leaves the disk alone.
void CWordProjDoc::DeletePosition(CProjPos* position)
{
    auto* pos = dynamic_cast<CDirProjPos*>(position);
    if (!pos || position->m_pDoc != this) return;
    platform::WaitCursor wait;
    if (!pos->m_szFileName.isEmpty()) {
        qv_fio_purge(m_szSectionDir, pos->m_szFileName);
        qv_fio_flush();
    }
    CLinProjDoc::DeletePosition(position);
}

QStringList CWordProjDoc::PositionFiles(const QString& folder, const QString& name) const
{
    if (name.isEmpty() || name.contains('/')) return {};
    return QFileInfo(joinPath(folder, name)).isFile() ? QStringList{name} : QStringList{};
}

int CWordProjDoc::CopyPosFiles(const QString& sourceName, const QString& targetName, const QString& sourceFolder)
{
    platform::WaitCursor wait;
    if (sourceName.isEmpty() || targetName.isEmpty()
        || fio_copy(joinPath(sourceFolder, sourceName), joinPath(m_szSectionDir, targetName)) != 0) {
        platform::ShowMessage(41, {sourceName, sourceFolder, m_szSectionDir}, platform::MsgButtons::Ok,
                              platform::MsgIcon::Stop);
        return 0;
    }
    return 1;
}

// Returns true only when the file has its new name and a new record stands for it. The out values
// start as the present name and position, so after a refusal, a No or a failure the caller still
// holds usable ones.
bool CWordProjDoc::RenamePosition(int, const QString&, CProjPos* position, const QString& newName,
                                  QString& outName, CProjPos*& outPosition)
{
    outPosition = position;
    outName = position ? position->m_szName : QString();
    auto* pos = dynamic_cast<CWordProjPos*>(position);
    if (!pos) return false;
    const QString oldFile = pos->m_szFileName;
    const QString oldExtension = extensionOf(oldFile);

    if (!IsPositionFree(position)) {
        platform::ShowMessage(10, {oldFile});
        return false;
    }
    QString newFile = newName;
    const QString newExtension = extensionOf(newName);
    // A name typed without extension keeps the old one: "Report" for "draft.doc" becomes
    // "Report.doc". A different extension needs a Yes, but a change of case, as from "doc" to
    // "DOC", does not.
    if (newExtension.isEmpty()) {
        if (!oldExtension.isEmpty() && !newName.isEmpty()) newFile = newName + '.' + oldExtension;
    } else if (newExtension.compare(oldExtension, Qt::CaseInsensitive) != 0) {
        if (platform::ShowMessage(61217, {oldExtension, newExtension}, platform::MsgButtons::YesNo,
                                  platform::MsgIcon::Question)
            != platform::IdYes)
            return false;
    }
    if (newFile.isEmpty() || newFile.contains('/') || fio_test_filename(newFile) != 0
        || newFile.size() > MaxNameChars()) {
        platform::ShowMessage(7, {newFile});
        return false;
    }
    if (newFile == oldFile) return false;
    if (fio_exist(m_szSectionDir, newFile)) {
        platform::ShowMessage(11, {newFile});
        return false;
    }
    // Never replaces a file that appeared meanwhile.
    if (fio_rename(joinPath(m_szSectionDir, oldFile), joinPath(m_szSectionDir, newFile)) != 0) {
        platform::ShowMessage(41, {oldFile, m_szSectionDir, m_szSectionDir}, platform::MsgButtons::Ok,
                              platform::MsgIcon::Stop);
        return false;
    }
    std::unique_ptr<CProjPos> record = CreateNewProjPos(position);
    record->SetName(newFile);
    auto* renamed = static_cast<CWordProjPos*>(record.get());
    renamed->m_szFileName = newFile;
    // The summary stays with the file; its cache entry moves with it.
    if (m_summaries.contains(oldFile)) m_summaries.insert(newFile, m_summaries.take(oldFile));
    // The CLinProjDoc version is called on purpose: this class's own DeletePosition would also
    // purge a file from the folder. The old record must not be used from here on; outPosition
    // replaces it.
    CLinProjDoc::DeletePosition(position);
    outPosition = AppendPosition(std::move(record));
    outName = outPosition->m_szName;
    return true;
}

// Each file is judged by itself: one that fails is reported and the rest are still copied.
// Folders, and files that already lie in the section folder, are passed over without a message.
void CWordProjDoc::TakeFiles(const QStringList& paths)
{
    QStringList copied;
    {
        platform::WaitCursor wait;
        const sections::FolderWatcher::Pause pause(&m_watcher);
        for (const QString& path : paths) {
            const QFileInfo info(path);
            const QString name = info.fileName();
            if (!info.isFile() || sections::sameFolder(info.absolutePath(), m_szSectionDir)) continue;
            if (!IsListedFile(name) || fio_copy_new(info.absoluteFilePath(), joinPath(m_szSectionDir, name)) != 0) {
                platform::ShowMessage(41, {name, info.absolutePath(), m_szSectionDir}, platform::MsgButtons::Ok,
                                      platform::MsgIcon::Stop);
                continue;
            }
            copied.append(name);
        }
        RefreshKeepingPlace();
    }
    CDocView* view = GetFirstView();
    if (!view || copied.isEmpty()) return;
    view->selectionModel()->clearSelection();
    for (const QString& name : copied)
        if (CProjPos* pos = FindPosition(name)) {
            const int row = view->model()->RowOf(pos);
            if (row >= 0) view->selectionModel()->select(view->model()->index(row), QItemSelectionModel::Select);
        }
}

void CWordProjDoc::GetFilesOfSelectedPos(QStringList& files)
{
    files.clear();
    for (CProjPos* position : GetSelectedPositions())
        if (const auto* pos = dynamic_cast<const CDirProjPos*>(position)) files.append(pos->m_szFileName);
}

// Writes a header, the cells of each position and a footer, setting the format before each part.
// The first stream call that fails ends the work with false. The summaries are read beforehand in
// one parallel run instead of file by file in the loop.
bool CWordProjDoc::PrintContents(PROTO_STREAM stream)
{
    if (!sections::PrintBookmark(stream, GetSectionType(), m_szGroup, m_szProject)) return false;
    if (!proto_stream_set_format(stream, QStringLiteral("Documente.Inhalt.Header")) ||
        !proto_stream_print_string(stream, QString()))
        return false;
    if (!proto_stream_set_format(stream, QStringLiteral("Documente.Inhalt.Position"))) return false;
    // A row of four cells: document, title, author, date.
    ReadAllSummaries();
    for (CProjPos* position = m_pFirstPos; position; position = position->m_pNext) {
        auto* pos = dynamic_cast<CWordProjPos*>(position);
        if (!pos) continue;
        pos->EnsureSummary();
        for (const QString& cell : {pos->m_szFileName, pos->m_szTitle, pos->m_szAuthor, pos->DateText()})
            if (!proto_stream_print_string(stream, cell)) return false;
    }
    return proto_stream_set_format(stream, QStringLiteral("Documente.Inhalt.Footer")) &&
           proto_stream_print_string(stream, QString());
}

int CWordProjDoc::MaxNameChars() const { return kFioNameMax; }

void CWordProjDoc::OpenDocument()
{
    platform::WaitCursor wait;
    auto* pos = dynamic_cast<CDirProjPos*>(GetFocusedPosition());
    if (!pos) {
        platform::ShowMessage(204, {});
        return;
    }
    const QString path = joinPath(m_szSectionDir, pos->m_szFileName);
    if (pos->m_szFileName.isEmpty() || fio_check_path(path) != FioPathOk) {
        platform::ShowMessage(81, {pos->m_szFileName});
        return;
    }
    if (!sections::OpenDocument(path, this)) platform::ShowMessage(81, {path});
}

// The list is read again even when the wizard reports nothing made. The new row is looked up by
// file name afterwards, since the refresh has replaced the records.
void CWordProjDoc::NewDocument()
{
    if (!hasNewDocumentWizard()) return;
    QString fileName;
    bool made = false;
    {
        const sections::FolderWatcher::Pause pause(&m_watcher);
        made = wizard()(*this, fileName);
        RefreshKeepingPlace();
    }
    if (!made) return;
    if (CProjPos* pos = FindPosition(fileName)) UpdateAllViews(nullptr, kHintSelectPosition, pos);
}

void CWordProjDoc::OnDeleteProjectCommand()
{
    // Deleting the project may end with this document destroyed. The guarded pointer then turns
    // null, and the views and the list are not reached through a dead object.
    QPointer<CWordProjDoc> self(this);
    {
        const sections::FolderWatcher::Pause pause(&m_watcher);
        OnDeleteProject();
        if (!self) return;
        // Closing the window may have begun: it stops the watcher itself.
        if (views().isEmpty()) return;
        RefreshKeepingPlace();
    }
}

// Selection, focus and top row are noted as names first, because the records behind the rows are
// about to go. After the reading each name is looked up again, and names that went are dropped.
// List drawing is off in between, so the emptied list is not shown.
void CWordProjDoc::RefreshKeepingPlace()
{
    // Records in use elsewhere must not be deleted under their holder, so the refresh is put off.
    if (RecordsHeld()) {
        ScheduleRefresh();
        return;
    }
    CDocView* view = GetFirstView();
    auto* projView = qobject_cast<CProjView*>(view);
    QStringList selected;
    QString focused;
    if (view)
        for (int row : view->SelectedRows())
            if (const auto* pos = dynamic_cast<const CDirProjPos*>(view->model()->RecordAt(row)))
                selected.append(pos->m_szFileName);
    if (projView)
        if (const auto* pos = dynamic_cast<const CDirProjPos*>(view->model()->RecordAt(projView->FocusedRow())))
            focused = pos->m_szFileName;
    CProjViewWnd* wnd = projView ? projView->ViewWnd() : nullptr;
    QString top;
    if (wnd)
        if (const auto* pos = dynamic_cast<const CDirProjPos*>(view->model()->RecordAt(wnd->TopRow())))
            top = pos->m_szFileName;
    if (wnd) wnd->SetListRedraw(false);
    DeleteContents();
    RefreshPositions(false);
    UpdateAllViews(nullptr, CDocView::HintRebuild);
    if (view) {
        QItemSelectionModel* selection = view->selectionModel();
        selection->clearSelection();
        for (const QString& name : selected)
            if (CProjPos* pos = FindPosition(name)) {
                const int row = view->model()->RowOf(pos);
                if (row >= 0) selection->select(view->model()->index(row), QItemSelectionModel::Select);
            }
        if (projView && !focused.isEmpty())
            if (CProjPos* pos = FindPosition(focused)) {
                const int row = view->model()->RowOf(pos);
                if (row >= 0) {
                    projView->FocusRow(row);
                    // A focused row that was not selected before is deselected again, in case
                    // moving the focus has selected it.
                    if (!selected.contains(focused))
                        selection->select(view->model()->index(row), QItemSelectionModel::Deselect);
                }
            }
    }
    if (wnd) {
        if (CProjPos* pos = top.isEmpty() ? nullptr : FindPosition(top)) wnd->SetTopRow(view->model()->RowOf(pos));
        wnd->SetListRedraw(true);
        wnd->RepaintList();
    }
}

void CWordProjDoc::setBackgroundSummariesForTests(bool on) { g_backgroundSummariesForTests = on; }
void CWordProjDoc::setNewDocumentWizard(NewDocumentWizard w) { wizard() = std::move(w); }
bool CWordProjDoc::hasNewDocumentWizard() { return bool(wizard()); }
void CWordProjDoc::setDocumentTypesSheet(DocumentTypesSheet sheet) { typesSheet() = std::move(sheet); }

/*
 * Keeps the list of finite-element models in step with the descriptor files of the section folder.
 * A record reads its descriptor only when its state or data is first asked for, and drawing and
 * printing then use the stored copy. Copying and deleting need a scope set just before the call;
 * it is used up by one operation. The document pauses its folder watcher while it changes files
 * itself, whereas changes from outside arrive through the watcher or through DDE notifications and
 * end in the same records. Questions to the user pass through one replaceable object, so the
 * document also runs without dialogs.
 */
#include "fem/Femdoc.h"

#include "base/Diagnostics.h"
#include "fem/Femdctmp.h"
#include "fem/Femplace.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "sections/DocView.h"
#include "sections/FolderWatcher.h"
#include "sections/Protokoll.h"
#include "suite/report/ReportStream.h"
#include "suite/runtime/DdeApi.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/Indicator.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {
constexpr char kUnit[] = "Femdoc";

// Holds the one question object. The local static is built at the first call, whatever the start
// order of other static objects, and setInstance never stores null in it, so instance() can
// dereference it unchecked.
std::unique_ptr<CFemUi>& femUi()
{
    static std::unique_ptr<CFemUi> ui = std::make_unique<CFemUi>();
    return ui;
}

// Uses lstat, which does not follow a final symbolic link: a link whose target is gone still
// counts as an existing entry.
bool entryExists(const QString& path)
{
    struct stat st {};
    return ::lstat(fio_encodeName(path).constData(), &st) == 0;
}
} // namespace

// ---- the questions -------------------------------------------------------------------------------

bool CFemUi::AskDuplicateName(const QString&, QString&) { return false; }
// The cancelling answer leaves the reference arguments as the caller set them.
int CFemUi::ChooseCopyTarget(QObject*, quint32, bool, bool, int&, QString&, QString&, QString&, bool&)
{
    return platform::IdCancel;
}
int CFemUi::AskDelete(QObject*, const QString&, const QString&) { return platform::IdCancel; }
void CFemUi::OpenCopyProgress(QObject*, const QString&, qint64) {}
// True means go on: a copy started without a progress window must not count as cancelled.
bool CFemUi::CopyProgress(qint64) { return true; }
void CFemUi::CloseCopyProgress() {}
CFemUi& CFemUi::instance() { return *femUi(); }
// Destroys the previous object, so a reference from instance() must not be kept across this call.
void CFemUi::setInstance(std::unique_ptr<CFemUi> ui) { femUi() = ui ? std::move(ui) : std::make_unique<CFemUi>(); }

// ---- the model record ----------------------------------------------------------------------------

const QString& CFemProjPos::Status()
{
    if (!m_bInfoLoaded) LoadInfo();
    return m_strStatus;
}

const FemModelData& CFemProjPos::Data()
{
    if (!m_bInfoLoaded) LoadInfo();
    return m_data;
}

// Fills the state and data from the descriptor. After a failure both stay empty, and callers get
// empty values rather than an error.
void CFemProjPos::LoadInfo()
{
    // Set before the reading, not after it: a descriptor that cannot be read would otherwise be
    // opened again at each Status() or Data() call, for instance at every repaint.
    m_bInfoLoaded = 1;
    ++m_nLoads;
    m_strStatus.clear();
    m_data = FemModelData();
    if (!m_pDoc) return;
    platform::WaitCursor wait;
    const QString path = m_pDoc->m_szSectionDir + '/' + m_szFileName;
    bool hasStatus = false;
    if (dsfe_ReadDescriptor(path, m_data, &hasStatus) != 0) {
        // Drops whatever the failed reading may have left half filled.
        m_data = FemModelData();
        qv_message("Failed to read: ", path, QString(), kUnit, __LINE__);
        // Only a model that went needs the list read again; an unreadable one stays, shown
        // empty, and is not read again until it is told to have changed.
        if (!entryExists(path)) m_pDoc->ScheduleRefresh();
        return;
    }
    m_strStatus = m_data.status;
    // A descriptor without a state is only logged; its model data is kept and shown.
    if (!hasStatus) qv_message("Menu State not found in:", path, QString(), kUnit, __LINE__);
}

// ---- the document --------------------------------------------------------------------------------

CFemProjDoc::~CFemProjDoc() = default;

// The base class reads the list on each call, the watcher is made only on the first call that has
// a folder. The callback captures this, which holds because the document owns the watcher.
void CFemProjDoc::ReadPositions()
{
    CDirProjDoc::ReadPositions();
    if (m_watcher || m_szSectionDir.isEmpty()) return;
    m_watcher = std::make_unique<sections::FolderWatcher>();
    m_watcher->start(m_szSectionDir, this, [this] { OnFolderChanged(); }, [](const QString& name) {
        // The length test leaves out a file called just ".ds", which has no model name: "a.ds" has
        // four characters and passes.
        return name.size() > 3 && name.endsWith(QLatin1String(".ds"), Qt::CaseInsensitive);
    });
}

// A refresh replaces records, so it must not run while someone holds pointers to them. During a
// hold the change is turned into a notification instead.
void CFemProjDoc::OnFolderChanged()
{
    if (RecordsHeld()) {
        OnDossierDDE(DsNtfPosChanged, QString());   // held back until the hold ends
        return;
    }
    RefreshKeepingNames();
}

// Sets up the list for the extension ds in any letter case and connects Duplicate, which is
// enabled only while the first view has selected rows.
CFemProjDoc::CFemProjDoc() : CDirProjDoc(QStringLiteral("ds"))
{
    m_nTypeMask = kSectionType;
    m_bExtensionAnyCase = true;
    dsfe_SetUseRecycleBin(1);
    OnCommand(kDuplicateCommand, [this](int) { OnDuplicate(); });
    OnUpdateCommand(kDuplicateCommand, [this](CCmdUI& ui) {
        const CDocView* view = GetFirstView();
        ui.Enable(view && !view->SelectedRows().isEmpty());
    });
}

// Reads and clears the scope in one step, turning 1 into 1 (all) and 2 into 0 (input only). After
// SetCopyScope(false) the first call returns 0; a second finds the scope unset, logs it and
// returns 1, so that a copy without a scope leaves nothing out.
int CFemProjDoc::GetCopyScope()
{
    const int scope = m_nCopyScope;
    m_nCopyScope = 0;
    if (scope == 1) return 1;
    if (scope == 2) return 0;
    qv_message("FOR FEM: Copy flag \nmust be set before each copy operation", m_szSectionDir, QString(), kUnit,
               __LINE__);
    return 1;
}

// Works like GetCopyScope, but an unset scope gives 0, results only: a caller that forgot to set
// it does not lose the model itself.
int CFemProjDoc::GetDeleteScope()
{
    const int scope = m_nDeleteScope;
    m_nDeleteScope = 0;
    if (scope == 1) return 1;
    if (scope == 2) return 0;
    qv_message("FOR FEM: Delete flag \nmust be set before each copy operation", m_szSectionDir, QString(), kUnit,
               __LINE__);
    return 0;
}

// Null when the template is of another type, so callers have to test the result.
CFemConfiguration* CFemProjDoc::Configuration() const
{
    auto* docTemplate = dynamic_cast<CFemDocTemplate*>(GetDocTemplate());
    return docTemplate ? &docTemplate->Configuration() : nullptr;
}

// New records are made as CFemProjPos here; the casts in printing and in the notifications rely on
// that type.
std::unique_ptr<CProjPos> CFemProjDoc::CreateNewProjPos(const CProjPos* templatePos)
{
    return InitNewDirPos(std::make_unique<CFemProjPos>(), templatePos);
}

// Copies the files only and adds no record; the caller has to refresh the list. Returns 0 after
// telling the user of a failure.
int CFemProjDoc::CopyPosFiles(const QString& sourceName, const QString& targetName, const QString& sourceFolder)
{
    const sections::FolderWatcher::Pause hold(m_watcher.get());   // this window shows its own changes
    platform::WaitCursor wait;
    // Taken before the copy, so the scope is used up even when the copy fails. Each call needs its
    // own SetCopyScope.
    const int all = GetCopyScope();
    const int done = dsfe_CopyPosition(sourceFolder, sourceName, m_szSectionDir, targetName, all, m_progress);
    if (!done)
        platform::ShowMessage(41, {sourceName, sourceFolder, m_szSectionDir}, platform::MsgButtons::Ok,
                              platform::MsgIcon::Stop);
    return done;
}

// Deletes the files first and touches the list only after that worked, so a failed deletion leaves
// the row in place. A position of another document is turned away before the scope is read.
void CFemProjDoc::DeletePosition(CProjPos* position)
{
    if (!position || position->m_pDoc != this) return;
    const sections::FolderWatcher::Pause hold(m_watcher.get());
    const int whole = GetDeleteScope();
    const QString name = position->m_szName;
    platform::WaitCursor wait;
    if (!dsfe_DeletePosition(m_szSectionDir, name, whole)) {
        platform::ShowMessage(54, {m_szSectionDir, name}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return;
    }
    if (whole) {
        CDirProjDoc::DeletePosition(position);
        return;
    }
    // Only the results went: the model stays listed, and its row must show the descriptor's new
    // content.
    position->InvalidateInfo();
    UpdateAllViews(nullptr, CDocView::HintPositionChanged, position);
}

// Renames the model's files through the library and puts a new record in place of the old one.
// Names are stored trimmed and in upper case.
bool CFemProjDoc::RenamePosition(int, const QString&, CProjPos* position, const QString& newName, QString& outName,
                                 CProjPos*& outPosition)
{
    const sections::FolderWatcher::Pause hold(m_watcher.get());
    // Preset to the old record, so every early return hands the caller a valid position and its
    // current name.
    outPosition = position;
    outName = position ? position->m_szName : QString();
    if (!position) return false;
    const QString oldName = position->m_szName;
    const QString name = newName.trimmed().toUpper();
    const QString fileName = MainFileName(name);
    if (!IsPositionFree(position)) {
        platform::ShowMessage(10, {oldName});
        return false;
    }
    // A dot is refused because the name is the part in front of the extension.
    if (name.isEmpty() || name.contains('.') || fio_test_filename(fileName) != 0) {
        platform::ShowMessage(7, {fileName});
        return false;
    }
    QStringList taken;
    // A name is also taken when the library finds files for it without a descriptor; the renamed
    // model would otherwise mix with those leftovers.
    if (fio_exist(m_szSectionDir, fileName) || dsfe_GetPositionFileList(m_szSectionDir, name, 1, taken) > 0) {
        platform::ShowMessage(11, {fileName});
        return false;
    }
    const auto* dir = dynamic_cast<const CDirProjPos*>(position);
    // Keeps the extension as it is written on disk: "BEAM.DS" with the name BEAM gives ".DS", and
    // renaming to FRAME lists "FRAME.DS".
    const QString extension = dir ? dir->m_szFileName.mid(oldName.size()) : '.' + m_szExtension;
    if (!dsfe_RenamePosition(m_szSectionDir, oldName, name)) {
        platform::ShowMessage(41, {oldName, m_szSectionDir, m_szSectionDir}, platform::MsgButtons::Ok,
                              platform::MsgIcon::Stop);
        return true;
    }
    // Made before the old record goes, because that record serves as the template.
    std::unique_ptr<CProjPos> record = CreateNewProjPos(position);
    record->SetName(name);
    if (auto* made = dynamic_cast<CDirProjPos*>(record.get())) made->m_szFileName = name + extension;
    // The qualified call drops only the list entry. This class's own DeletePosition would use a
    // delete scope and ask the library to delete files. From here on callers must use outPosition,
    // not position.
    CLinProjDoc::DeletePosition(position);
    outPosition = AppendPosition(std::move(record));
    outName = outPosition->m_szName;
    return true;
}

// Asks a new name for each selected model and copies its input. A refused or cancelled name skips
// that model only.
void CFemProjDoc::OnDuplicate()
{
    CDocView* view = GetFirstView();
    if (!view) return;
    // The dialogs below can let folder changes come in; the hold keeps the records from being
    // replaced meanwhile.
    const CRecordHold hold(this);
    // Names are collected first, so the loop with its dialogs depends on neither the selection nor
    // record pointers.
    QStringList names;
    for (int row : view->SelectedRows())
        if (CProjPos* pos = view->model()->RecordAt(row)) names.append(pos->m_szName);
    for (const QString& name : names) {
        QString newName;
        if (!CFemUi::instance().AskDuplicateName(name, newName)) continue;
        const QString target = newName.trimmed().toUpper();
        const QString fileName = MainFileName(target);
        QStringList taken;
        if (fio_exist(m_szSectionDir, fileName) || dsfe_GetPositionFileList(m_szSectionDir, target, 1, taken) > 0) {
            platform::ShowMessage(11, {fileName});
        } else if (target.isEmpty() || target.contains('.') || fio_test_filename(fileName) != 0) {
            platform::ShowMessage(7, {fileName});
        } else {
            SetCopyScope(false);
            CopyPosFiles(name, target, m_szSectionDir);
        }
        // Leaves no scope behind for a later operation.
        m_nCopyScope = m_nDeleteScope = 0;
    }
    // Lists all the copies at once, since CopyPosFiles adds no records.
    OnRefresh();
}

// Appends to files without clearing it. The progress counts models, not files.
void CFemProjDoc::GetFilesOfSelectedPos(QStringList& files)
{
    CDocView* view = GetFirstView();
    if (!view) return;
    QStringList names;
    for (int row : view->SelectedRows())
        if (CProjPos* pos = view->model()->RecordAt(row)) names.append(pos->m_szName);
    const IndicatorHandle progress =
        indicator_OpenProgress(view, int(names.size()), platform::messageText(61249));
    for (const QString& name : names) {
        QStringList list;
        if (dsfe_GetPositionFileList(m_szSectionDir, name, 1, list) > 0) files.append(list);
        indicator_Inc1(progress);
    }
    indicator_Close(progress);
}

// A table written with the report library's markup: one column per text column of the
// section's line, sized as the line sizes it; pictures stay out.
bool CFemProjDoc::PrintContents(PROTO_STREAM stream)
{
    // Each failed write ends the printing with false, leaving the table unfinished in the stream.
    if (!sections::PrintBookmark(stream, GetSectionType(), m_szGroup, m_szProject)) return false;
    if (dsfe_GetViewLineElemCount() <= 0) return false;
    QList<FemColumn> columns;
    dsfe_InitViewLine(columns);
    QString layout;
    int width = 0;
    // Builds the column layout from running offsets, not single widths. Text columns of 10, 20 and
    // 15 give " PL<> 10 PL<> 30 PL<> " and a table width of 45.
    for (const FemColumn& column : columns) {
        if (column.kind == 1) continue;
        if (column.kind != 0) {
            qv_message("Bad fem elem type (draw)", m_szSectionDir, QString::number(column.kind), kUnit, __LINE__);
            return false;
        }
        if (width > 0) layout += QString::number(width);
        layout += QStringLiteral(" PL<> ");
        width += column.width;
    }
    // Clears the column layout before writing markup, which is why the layout is set again before
    // the header and before each row.
    const auto markup = [&](const QString& text) {
        return proto_stream_set_format(stream, QString()) && proto_stream_print_string(stream, text);
    };
    if (!markup(QStringLiteral("@tbl_begin ProjInhalt_Table, %1,%2@\n").arg(8).arg(width))) return false;
    if (!markup(QStringLiteral("@tbl_format ProjInhalt_HeaderLine@\n"))) return false;
    if (!proto_stream_set_format(stream, QString(), layout)) return false;
    for (const FemColumn& column : columns)
        if (column.kind == 0 && !proto_stream_print_string(stream, column.title)) return false;
    if (!markup(QStringLiteral("@tbl_line@\n@tbl_body@\n@tbl_format ProjInhalt_Cell@\n"))) return false;
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext) {
        auto* model = dynamic_cast<CFemProjPos*>(pos);
        if (!model) continue;
        QList<FemCell> cells;
        // Data() may read the descriptor here, so printing a list not yet shown costs one file
        // reading per model.
        dsfe_GetViewLine(model->m_szName, &model->Data(), cells);
        if (!proto_stream_set_format(stream, QString(), layout)) return false;
        // Skips the same kinds as the layout did, so that texts and columns stay aligned.
        for (const FemCell& cell : cells)
            if (cell.kind == 0 && !proto_stream_print_string(stream, cell.text)) return false;
        proto_stream_linefeed(stream);
    }
    return markup(QStringLiteral("@tbl_end@"));
}

// True means that there was a source view and the placer ran, not that the models arrived.
bool CFemProjDoc::TransferPositions(CDocView* source, CDocView* target, bool move)
{
    if (!source) return false;
    CFemPlacer placer(source, target);
    if (move)
        placer.MoveSelected();
    else
        placer.CopySelected();
    return true;
}

// The exact match goes first because names differing only in case can exist side by side.
CProjPos* CFemProjDoc::FindModel(const QString& name) const
{
    if (CProjPos* pos = FindPosition(name)) return pos;
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext)
        if (pos->m_szName.compare(name, Qt::CaseInsensitive) == 0) return pos;
    return nullptr;
}

// Another program has deleted the model, so only the record is removed and no file is touched. An
// unknown name is logged, and the views are rebuilt in either case.
void CFemProjDoc::OnDDE_NtfPosDel(const QString& text)
{
    const QString name = sections::boundedText(text, kDeletedNameChars).trimmed();
    if (CProjPos* pos = FindModel(name))
        CLinProjDoc::DeletePosition(pos);
    else
        qv_message("Position to delete not found : ", name, m_szSectionDir, kUnit, __LINE__);
    OnPositionsChanged(true, false);
    UpdateAllViews(nullptr, CDocView::HintRebuild);
}

// Takes over the record only when it returns true; on false the record is destroyed with the
// argument.
bool CFemProjDoc::OnDDE_NtfPosAdd(std::unique_ptr<CProjPos> position, const QString& rest)
{
    auto* model = dynamic_cast<CFemProjPos*>(position.get());
    if (!model) return false;
    // The file comes from another program: a plain name in this folder, a descriptor, there.
    const QString fileName = rest.trimmed().isEmpty() ? MainFileName(model->m_szName) : rest.trimmed();
    // Refusing a slash keeps the path inside the section folder. Refusing a leading dot also rules
    // out ".ds", so the name cut off below is never empty.
    const bool plain = !fileName.contains('/') && fileName != QLatin1String(".") && fileName != QLatin1String("..")
                       && !fileName.startsWith('.');
    const bool descriptor = fileName.endsWith(QLatin1String(".ds"), Qt::CaseInsensitive);
    if (!plain || !descriptor || !QFileInfo(m_szSectionDir + '/' + fileName).isFile()) {
        qv_message("Added model refused:", fileName, m_szSectionDir, kUnit, __LINE__);
        return false;
    }
    // Cuts the three characters of the extension: "Beam.ds" gives "Beam". The file name decides,
    // not the name sent along.
    const QString name = fileName.left(fileName.size() - 3);
    // Listed already (saved again, or told twice): that row shows the model anew.
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext) {
        auto* listed = dynamic_cast<CFemProjPos*>(pos);
        if (listed && listed->m_szFileName.compare(fileName, Qt::CaseInsensitive) == 0) {
            listed->InvalidateInfo();
            UpdateAllViews(nullptr, CDocView::HintPositionChanged, listed);
            return false;
        }
    }
    model->SetName(name);
    model->m_szFileName = fileName;
    model->m_nFileTime = QFileInfo(m_szSectionDir + '/' + fileName).lastModified().toSecsSinceEpoch();
    model->InvalidateInfo();
    CProjPos* added = AppendPosition(std::move(position));
    UpdateAllViews(nullptr, CDocView::HintRebuild);
    if (CDocView* view = GetFirstView()) {
        // Looked up after the rebuild, when the view's rows include the new record.
        const int row = view->model()->RowOf(added);
        if (row >= 0) {
            const QModelIndex index = view->model()->index(row, 0);
            view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        }
    }
    return true;
}

// A known name refreshes just its row. An empty or unknown one goes to the base class with the
// original text, neither shortened nor trimmed.
void CFemProjDoc::OnDDE_NtfPosChange(const QString& text)
{
    const QString name = sections::boundedText(text, kNotificationChars).trimmed();
    if (!name.isEmpty())
        if (CProjPos* pos = FindModel(name)) {
            pos->InvalidateInfo();
            UpdateAllViews(nullptr, CDocView::HintPositionChanged, pos);
            return;
        }
    CDirProjDoc::OnDDE_NtfPosChange(text);
}

/*
 * Qt dialogs for saving and restoring project archives, handed to the rest of the program by
 * installArchiveDialogs through CArchiveUi and the pack runner. The choice dialogs keep their
 * result in members, which QtArchiveUi or RunUnpackToDlg copies out once the modal loop ends.
 * Packing opens the archive on the thread of the window, runs RunPackWorker in a second thread and
 * brings progress and result back as queued calls, so widgets are touched only on their own
 * thread. The archive handle may be closed only after that worker has ended, and a pack counts as
 * successful only when the close succeeds too.
 */
#include "archive/ui/ArchiveDialogs.h"

#include "PBrowser/ui/QvprojBrowser.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/ui/HelpKey.h"
#include "platform/WaitCursor.h"
#include "sections/SectionHost.h"
#include "suite/projects/ProjectServices.h"

#include <QCoreApplication>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

namespace archive::ui {

namespace {
// Parent for the dialogs. Without a frame, or when its window object is not a QWidget, this gives
// null and the dialogs open without a parent.
QWidget* mainWindow()
{
    CSectionHostFrame* frame = CSectionHost::frame();
    return frame ? qobject_cast<QWidget*>(frame->windowObject()) : nullptr;
}

// The group box with the three scope radio buttons, set up by the scope rules.
QGroupBox* makeScopePanel(QWidget* parent, const QStringList& texts, const ScopeButtons& rules,
                          QButtonGroup*& group, QHash<int, QWidget*>& controls)
{
    auto* box = new QGroupBox(QCoreApplication::translate("ArchiveDialogs", "Архивировать..."), parent);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    // The control ids, the texts and the ArchiveScope values share one order: whole project,
    // section, selected. Changing the order of one means changing all three.
    const int ids[] = {IdScopeWhole, IdScopeSection, IdScopeSelected};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(texts[i], box);
        layout->addWidget(radio);
        // The button id is the loop index, which equals the ArchiveScope value, so checkedId() can
        // later be taken as the scope without a translation.
        group->addButton(radio, i);
        controls.insert(ids[i], radio);
    }
    // The caller's text for the section button stays unless the rules bring their own.
    if (!rules.sectionText.isEmpty()) group->button(ScopeCurrentSection)->setText(rules.sectionText);
    group->button(ScopeCurrentSection)->setEnabled(rules.sectionEnabled);
    group->button(ScopeSelectedPositions)->setEnabled(rules.selectedEnabled);
    // rules.scope has to be one of the three ids, because button() returns null for any other.
    // Checking one button unchecks the rest, as the group is exclusive.
    group->button(rules.scope)->setChecked(true);
    return box;
}
} // namespace

// ---- CBackupDlg ------------------------------------------------------------------------------

CBackupDlg::CBackupDlg(const BackupRequest& request, QWidget* parent)
    : QFileDialog(parent), m_nSectionType(request.sectionType), m_nSelectedCount(request.selectedCount)
{
    // Qt's own dialog: the desktop's native one cannot take the scope panel.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDefaultSuffix("dsp");
    setNameFilters(FileDialogFilters(platform::messageText(61218)));
    setWindowTitle(platform::messageText(57683));
    platform::setHelpPage(this, platform::help::kArchiveSave);
    // A start folder that no longer exists is passed over, and the dialog keeps its default
    // directory.
    if (!request.initialFolder.isEmpty() && QFileInfo(request.initialFolder).isDir())
        setDirectory(request.initialFolder);
    selectFile(request.projectName);

    const ScopeButtons rules = ScopeButtonsFor(request, true);
    m_nScope = rules.scope;
    QGroupBox* panel = makeScopePanel(this, {QCoreApplication::translate("ArchiveDialogs", "весь проект"), QCoreApplication::translate("ArchiveDialogs", "текущий раздел"), QCoreApplication::translate("ArchiveDialogs", "выделенные позиции/файлы")}, rules,
                                      m_scope, m_controls);
    // The panel goes above the standard controls: every cell of the dialog's grid moves one row down.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // QGridLayout cannot insert a row, so the items are all taken out with their positions and
        // put back one row lower. Taking them all out first keeps moved items from mixing with
        // those still waiting to move.
        struct Cell { QLayoutItem* item; int row, column, rowSpan, columnSpan; };
        QList<Cell> cells;
        while (grid->count() > 0) {
            Cell cell{};
            // The position has to be read before takeAt, which removes the item and its place from
            // the grid. takeAt(0) shifts the remaining items down, so index 0 is right on every
            // pass, and the item itself is not deleted: it belongs to this code until addItem
            // hands it back.
            grid->getItemPosition(0, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
            cell.item = grid->takeAt(0);
            cells.append(cell);
        }
        for (const Cell& cell : cells)
            grid->addItem(cell.item, cell.row + 1, cell.column, cell.rowSpan, cell.columnSpan);
        // Row 0 is free now: an item from row 0 sits in row 1, one from row 2 in row 3. The panel
        // spans the full width of the grid.
        grid->addWidget(panel, 0, 0, 1, qMax(1, grid->columnCount()));
    }
}

// Accepting and rejecting both end here, so the scope is stored before the dialog finishes and can
// be read after exec(). checkedId() is -1 when no button is checked, which becomes 0, the whole
// project.
void CBackupDlg::done(int result)
{
    m_nScope = m_scope->checkedId() < 0 ? 0 : m_scope->checkedId();
    QFileDialog::done(result);
}

// ---- CWhatBackupDlg --------------------------------------------------------------------------

CWhatBackupDlg::CWhatBackupDlg(const BackupRequest& request, QWidget* parent)
    : QDialog(parent), m_strSectionName(request.sectionName), m_nSectionType(request.sectionType),
      m_nSelectedCount(request.selectedCount)
{
    setWindowTitle(QCoreApplication::translate("ArchiveDialogs", "Объем архива"));
    platform::setHelpPage(this, platform::help::kArchiveSave);
    const ScopeButtons rules = ScopeButtonsFor(request, false);
    m_nScope = rules.scope;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeScopePanel(this, {QCoreApplication::translate("ArchiveDialogs", "целый проект"), QCoreApplication::translate("ArchiveDialogs", "текущий раздел"), QCoreApplication::translate("ArchiveDialogs", "выбранные позиции/модели")}, rules,
                                     m_scope, m_controls));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QCoreApplication::translate("ArchiveDialogs", "Отмена"));
    m_controls.insert(IdOk, buttons->button(QDialogButtonBox::Ok));
    m_controls.insert(IdCancel, buttons->button(QDialogButtonBox::Cancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Stores the scope for the caller in the same way as CBackupDlg::done, with the whole project as
// the fallback.
void CWhatBackupDlg::done(int result)
{
    m_nScope = m_scope->checkedId() < 0 ? 0 : m_scope->checkedId();
    QDialog::done(result);
}

// ---- CUnpackToDlg ----------------------------------------------------------------------------

CUnpackToDlg::CUnpackToDlg(qint32 kind, quint8 wholeFolder, QWidget* parent) : QDialog(parent), m_browser(qvproj_Browser)
{
    // m_target holds the group, the project and the rules for them; the widgets only show its
    // state and pass edits to it. The kind is set before the first list or OK state is asked of
    // it.
    m_target.m_nArchiveKind = kind;
    m_target.m_bWholeFolder = wholeFolder;
    setWindowTitle(QCoreApplication::translate("ArchiveDialogs", "Распаковать архив"));
    auto* grid = new QGridLayout(this);
    m_project = new QComboBox(this);
    m_project->setEditable(true);
    // Pressing Enter in the edit field must not add the typed text to the list, which comes from
    // m_target.ProjectList() alone.
    m_project->setInsertPolicy(QComboBox::NoInsert);
    m_project->setMinimumWidth(260);
    m_group = new QLineEdit(this);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setFixedWidth(32);
    grid->addWidget(new QLabel(QCoreApplication::translate("ArchiveDialogs", "Проект"), this), 0, 0);
    grid->addWidget(m_project, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QCoreApplication::translate("ArchiveDialogs", "Группа"), this), 1, 0);
    grid->addWidget(m_group, 1, 1);
    grid->addWidget(browse, 1, 2);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QCoreApplication::translate("ArchiveDialogs", "Отмена"), this);
    auto* help = new QPushButton(QCoreApplication::translate("ArchiveDialogs", "Справка"), this);
    platform::setHelpPage(this, platform::help::kArchiveRestore);
    platform::ui::connectHelpButton(help, this);
    auto* side = new QVBoxLayout;
    side->addWidget(m_ok);
    side->addWidget(cancel);
    side->addWidget(help);
    side->addStretch();
    grid->addLayout(side, 0, 3, 3, 1);

    m_controls = {{IdProject, m_project}, {IdGroup, m_group}, {IdBrowse, browse},
                  {IdOk, m_ok},           {IdCancel, cancel}, {IdHelp, help}};
    connect(m_ok, &QPushButton::clicked, this, &CUnpackToDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &CUnpackToDlg::OnBrowse);
    // textEdited reports only the user's typing, not setText, so the places that write the group
    // back into the field do not start this handler again. A changed group can hold other
    // projects, hence the new list.
    connect(m_group, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_target.m_strGroup = text;
        FillProjectList();
    });
    connect(m_project->lineEdit(), &QLineEdit::textEdited, this, &CUnpackToDlg::OnProjectEdited);
    connect(m_project, &QComboBox::activated, this, [this](int index) {
        m_target.m_strProject = m_project->itemText(index);
        // The chosen item becomes the text that OnProjectEdited goes back to when the next typed
        // character is refused.
        m_lastProjectText = m_target.m_strProject;
        UpdateOk();
    });
}

// project and group are both input and output: they come in as the proposal and leave as the
// confirmed target. On cancel both are emptied, so the caller cannot go on with the proposal by
// mistake.
bool CUnpackToDlg::RunUnpackToDlg(QString& project, QString& group)
{
    m_target.Propose(project, group);
    OnInitDialog();
    if (exec() != QDialog::Accepted) {
        project.clear();
        group.clear();
        return false;
    }
    project = m_target.m_strProject;
    group = m_target.m_strGroup;
    return true;
}

void CUnpackToDlg::OnInitDialog()
{
    m_group->setText(m_target.m_strGroup);
    FillProjectList();
}

void CUnpackToDlg::FillProjectList()
{
    // Clearing and filling the combo box changes its current index; its signals are held back
    // until the list and the text are consistent again.
    const QSignalBlocker block(m_project);
    m_project->clear();
    m_project->addItems(m_target.ProjectList());
    // A combo box selects the first item added to an empty list. The selection is removed first
    // and the text set afterwards, because removing it also clears the edit field; in the other
    // order the project name would be lost.
    m_project->setCurrentIndex(-1);
    m_project->setEditText(m_target.m_strProject);
    m_lastProjectText = m_target.m_strProject;
    UpdateOk();
}

void CUnpackToDlg::UpdateOk() { m_ok->setEnabled(m_target.OkEnabled()); }

// Checks each edit against m_target.TypeProject. An accepted text is written back from m_target,
// which may hold it in another form, and a refused one is replaced by m_lastProjectText, the last
// text that was accepted or set.
void CUnpackToDlg::OnProjectEdited(const QString& text)
{
    QLineEdit* edit = m_project->lineEdit();
    const int cursor = edit->cursorPosition();
    if (m_target.TypeProject(text)) {
        edit->setText(m_target.m_strProject);
        // setText moves the caret to the end, so the position is restored for edits in the middle
        // of the name.
        edit->setCursorPosition(cursor);
        m_lastProjectText = m_target.m_strProject;
    } else {
        // The refused character goes; the caret stays where it was before it.
        const int back = qMax(0, cursor - int(text.size() - m_lastProjectText.size()));
        // Example: with "ABC" as the last text, a refused "?" typed after the A gives "A?BC" with
        // the caret at 2. The text grew by 4 - 3 = 1, so the caret returns to 1. The limits keep
        // it inside the restored text when the edit replaced a selection or made the text shorter.
        edit->setText(m_lastProjectText);
        edit->setCursorPosition(qMin(back, int(m_lastProjectText.size())));
    }
    UpdateOk();
}

void CUnpackToDlg::OnBrowse()
{
    // group, name and kind are passed to the browser as the starting point and carry its choice
    // back.
    QString group = m_group->text();
    QString name;
    quint32 kind = QvTypeGroup | QvTypeFolder;
    if (m_browser && m_browser(this, ~quint32(QvSubfolderTypes), QvTypeProject | QvTypeGroup | QvTypeFolder,
                               platform::messageText(61233), group, name, kind)) {
        m_target.TakeBrowserChoice(group, name, kind);
        m_group->setText(m_target.m_strGroup);
    } else {
        // Without a browser, or after a cancelled one, the group typed in the field stays in
        // force.
        m_target.m_strGroup = m_group->text();
    }
    FillProjectList();
}

// Takes both fields once more, the project in capitals, and lets m_target.Accept() decide. If it
// refuses, the dialog stays open for a correction; the group is written back in either case, since
// Accept() may have changed it.
void CUnpackToDlg::accept()
{
    m_target.m_strGroup = m_group->text();
    m_target.m_strProject = m_project->currentText().toUpper();
    const bool prepared = m_target.Accept();
    m_group->setText(m_target.m_strGroup);
    if (prepared) QDialog::accept();
}

// ---- progress dialogs ------------------------------------------------------------------------

CCompressionProgressDlg::CCompressionProgressDlg(const PackJob& job, QWidget* parent) : QDialog(parent), m_job(job)
{
    setWindowTitle(QCoreApplication::translate("ArchiveDialogs", "Сжать файлы ..."));
    platform::setHelpPage(this, platform::help::kArchive);
    // The window has no close button: the way out is to ask for an abort and wait for the worker.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(new QLabel(QCoreApplication::translate("ArchiveDialogs", "Идет архивация.\nЭтот процесс можно остановить, нажав кнопку \nОтменить."), this), 1);
    layout->addLayout(top);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_cancel = new QPushButton(QCoreApplication::translate("ArchiveDialogs", "Отменить"), this);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cancel);
    row->addStretch();
    layout->addLayout(row);
    m_controls = {{IdProgress, m_progress}, {IdCancel, m_cancel}};
    connect(m_cancel, &QPushButton::clicked, this, &CCompressionProgressDlg::reject);
}

// The worker uses the archive handle and posts calls to this object, so its end is awaited before
// anything is released. After a normal run RunPackDialog has already closed the archive, and
// CloseArchive finds no handle and does nothing.
CCompressionProgressDlg::~CCompressionProgressDlg()
{
    if (m_pThread) m_pThread->wait();
    CloseArchive();
    delete m_pThread;
}

// Refuses while the worker is running, because it is still writing through the handle. The handle
// is zeroed after the close, so it cannot be closed twice; a second call returns false, which
// means only that there was nothing to close.
bool CCompressionProgressDlg::CloseArchive()
{
    if (!m_hHandle || m_bRunning) return false;
    const bool whole = fciapi_Close(m_hHandle) != 0;
    m_hHandle = 0;
    return whole;
}

int CCompressionProgressDlg::ProgressPosition(qint64 bytes, double total)
{
    // An empty total counts as finished and avoids a division by zero. Otherwise 50 of 200 bytes
    // gives 25, and 250 of 200, possible when files grow after being measured, is held at 100.
    if (total <= 0) return 100;
    return qBound(0, int(double(bytes) * 100.0 / total), 100);
}

// Returns -1 when the archive cannot be opened, before any thread or window exists; otherwise the
// result that OnArchiveDone passes to done(), 1 or 0.
int CCompressionProgressDlg::exec()
{
    m_dTotal = GetTotalSize();
    auto notify = [this](qint64 bytes) {
        // The count is stored before the flag is tested, so an update that is already queued shows
        // the newest value when it runs.
        m_nBytes.store(bytes);
        // One queued update at a time, however often the library reports.
        if (!m_bProgressQueued.exchange(true))
            QMetaObject::invokeMethod(this, &CCompressionProgressDlg::OnArchiveProgress, Qt::QueuedConnection);
    };
    // Reserves ArchiveRecordSize (6170) bytes in the cabinet for the archive record.
    m_hHandle = fciapi_Open(notify, QString(), m_job.archivePath, 0, quint16(ArchiveRecordSize), 0, 0);
    if (!m_hHandle) return -1;
    // The worker gets its own copies of the handle and the job, so it does not read dialog members
    // that the window's thread may change.
    const FciHandle handle = m_hHandle;
    const PackJob job = m_job;
    // Set before the thread starts, so cancelling and closing see a running job from the first
    // moment.
    m_bRunning = true;
    m_pThread = QThread::create([this, handle, job] {
        const int result = RunPackWorker(handle, job) ? 1 : 0;
        // Queued to the dialog's thread: even a worker that ends at once is handled only by the
        // event loop that QDialog::exec starts below.
        QMetaObject::invokeMethod(this, [this, result] { OnArchiveDone(result); }, Qt::QueuedConnection);
    });
    m_pThread->start(QThread::NormalPriority);
    return QDialog::exec();
}

void CCompressionProgressDlg::OnArchiveProgress()
{
    // The flag is cleared before the count is read. A report arriving in between queues another
    // update; in the reverse order its value could stay unshown.
    m_bProgressQueued.store(false);
    m_progress->setValue(ProgressPosition(m_nBytes.load(), m_dTotal));
}

void CCompressionProgressDlg::OnArchiveDone(int result)
{
    // The worker posts its result as its last step, so this wait is short. Only after it may
    // m_bRunning be cleared, which allows CloseArchive to close the handle.
    if (m_pThread) m_pThread->wait();
    m_bRunning = false;
    done(result);
}

// Reached from the cancel button and the Esc key. It only requests the abort and leaves the window
// open; OnArchiveDone closes it once the worker has stopped.
void CCompressionProgressDlg::reject()
{
    if (!m_bRunning) return;
    m_cancel->setEnabled(false);
    fciapi_SetUserAbort(m_hHandle);
}

void CCompressionProgressDlg::closeEvent(QCloseEvent* event)
{
    // Only the worker's end closes the dialog.
    if (m_bRunning) event->ignore();
}

// The two subclasses differ only in how the total is measured. exec() asks for it, not the base
// constructor, where the subclass's version would not be in effect yet.
double CCompressDirProgressDlg::GetTotalSize() const { return GetFolderSize(m_job.folder); }

double CCompressSelectedFilesProgressDlg::GetTotalSize() const { return GetFilesSize(m_job.folder, m_job.names); }

// The pack runner with a window: -1 when the archive did not open, 1 when packed, 0 when failed or
// aborted.
int RunPackDialog(const PackJob& job)
{
    std::unique_ptr<CCompressionProgressDlg> dialog;
    if (job.selectedFiles)
        dialog = std::make_unique<CCompressSelectedFilesProgressDlg>(job, mainWindow());
    else
        dialog = std::make_unique<CCompressDirProgressDlg>(job, mainWindow());
    const int result = dialog->exec();
    if (result == -1) return -1;
    // The archive is packed only when it was also completed.
    const bool whole = dialog->CloseArchive();
    // The archive is closed after a failed run as well. A worker result of 1 with a failed close
    // still gives 0.
    return result == 1 && whole ? 1 : 0;
}

// ---- installation ----------------------------------------------------------------------------

namespace {
// Each call builds its dialog on the stack and runs it modally. On cancel the path and scope
// arguments keep their values, while UnpackToDialog empties project and group.
class QtArchiveUi : public CArchiveUi {
public:
    bool BackupFileDialog(const BackupRequest& request, QString& path, int& scope) override
    {
        CBackupDlg dialog(request, mainWindow());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        path = dialog.selectedFiles().first();
        scope = dialog.m_nScope;
        return true;
    }
    bool WhatBackupDialog(const BackupRequest& request, int& scope) override
    {
        CWhatBackupDlg dialog(request, mainWindow());
        if (dialog.exec() != QDialog::Accepted) return false;
        scope = dialog.m_nScope;
        return true;
    }
    bool OpenArchiveDialog(const QString& initialFolder, QString& path) override
    {
        QFileDialog dialog(mainWindow());
        platform::setHelpPage(&dialog, platform::help::kArchiveRestore);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix("dsp");
        dialog.setNameFilters(FileDialogFilters(platform::messageText(61244)));
        if (!initialFolder.isEmpty() && QFileInfo(initialFolder).isDir()) dialog.setDirectory(initialFolder);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        path = dialog.selectedFiles().first();
        return true;
    }
    bool UnpackToDialog(QString& project, QString& group, qint32 kind, quint8 wholeFolder) override
    {
        CUnpackToDlg dialog(kind, wholeFolder, mainWindow());
        return dialog.RunUnpackToDlg(project, group);
    }
};
} // namespace

// From here on RunPackJob shows the progress window instead of using the headless runner, so a Qt
// application with widgets has to exist before a job is run.
void installArchiveDialogs()
{
    CArchiveUi::setInstance(std::make_unique<QtArchiveUi>());
    SetPackRunner(RunPackDialog);
}

} // namespace archive::ui

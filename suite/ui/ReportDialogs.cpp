/*
 * Supplies the widgets for report output: the dialog for output settings, the list of stored
 * outputs, progress display and printer access. installReportWidgets() hands three backends to the
 * report code, which reaches the widgets through their interfaces. OutputDialog starts from an
 * OutputDialogState and changes it only in apply(), so a cancelled dialog leaves the state alone.
 * ViewerDialog pairs its list rows with m_entries by position, and refresh() rebuilds both
 * together. ProgressUi runs the work in a thread and shares only counters and a cancel flag with
 * the window while it runs.
 */
#include "suite/ui/ReportDialogs.h"

#include "platform/MessageService.h"
#include "suite/report/ReportStream.h"

#include <QCoreApplication>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>

namespace suite::ui {
using namespace suite::report;

namespace {
const char* const kImportance[] = {QT_TRANSLATE_NOOP("ReportDialogs", "обычная"), QT_TRANSLATE_NOOP("ReportDialogs", "важная"), QT_TRANSLATE_NOOP("ReportDialogs", "очень важная")};

// Clamped because the number comes from entries and is used as an array index: 7 reads as 2, -1 as
// 0.
QString importanceText(int i) { return QCoreApplication::translate("ReportDialogs", kImportance[std::clamp(i, 0, 2)]); }
} // namespace

// Fills the widgets from state and replaces values that are out of range or not on offer by usable
// ones. Nothing is written back before apply().
OutputDialog::OutputDialog(OutputDialogState& state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setWindowTitle(QCoreApplication::translate("ReportDialogs", "Вывод: ") + state.documentName);
    auto* layout = new QVBoxLayout(this);
    auto* names = new QFormLayout;
    m_document = new QLineEdit(state.documentName);
    m_shortName = new QLineEdit(state.shortName);
    names->addRow(QCoreApplication::translate("ReportDialogs", "&Документ:"), m_document);
    names->addRow(QCoreApplication::translate("ReportDialogs", "&Краткое имя:"), m_shortName);
    if (!state.project.isEmpty())
        names->addRow(QCoreApplication::translate("ReportDialogs", "Проект:"), new QLabel(QStringLiteral("%1 (%2)").arg(state.project, state.group)));
    layout->addLayout(names);

    auto* deviceBox = new QGroupBox(QCoreApplication::translate("ReportDialogs", "Устройство"));
    auto* deviceLayout = new QVBoxLayout(deviceBox);
    m_devices = new QButtonGroup(this);
    // Entry 0 is a filler, so that the array index, the button id and the device number in the
    // record are the same value, 1 to 3. The texts are only marked for translation here and
    // translated when the button is made.
    const char* deviceTexts[] = {"", QT_TRANSLATE_NOOP("ReportDialogs", "&Принтер"), QT_TRANSLATE_NOOP("ReportDialogs", "Про&смотр (PDF)"), QT_TRANSLATE_NOOP("ReportDialogs", "Документ (.do&cx)")};
    for (int d = 1; d <= 3; ++d) {
        auto* b = new QRadioButton(QCoreApplication::translate("ReportDialogs", deviceTexts[d]));
        b->setEnabled(state.devices[d]);
        m_devices->addButton(b, d);
        if (d == 1) {
            auto* row = new QHBoxLayout;
            row->addWidget(b);
            m_printer = new QComboBox;
            m_printer->addItems(QPrinterInfo::availablePrinterNames());
            // This entry carries an empty string as data, which is still a valid QVariant, whereas
            // the entries from addItems() have none. apply() tells the two apart by that and
            // stores no printer name for this entry.
            if (m_printer->count() == 0) m_printer->addItem(QCoreApplication::translate("ReportDialogs", "(нет принтера: отчёт сохраняется в PDF)"), QString());
            // The printer of the state is preferred, then the system's default. If neither is in
            // the list, the first entry stays selected.
            const int at = m_printer->findText(state.printer);
            if (at >= 0) m_printer->setCurrentIndex(at);
            else if (!QPrinterInfo::defaultPrinterName().isEmpty())
                m_printer->setCurrentText(QPrinterInfo::defaultPrinterName());
            row->addWidget(m_printer, 1);
            deviceLayout->addLayout(row);
        } else {
            deviceLayout->addWidget(b);
        }
    }
    int device = state.record.device;
    // The range is tested first because device is also the index into state.devices. Example: a
    // stored 3 with devices[3] off becomes 2 if the PDF view is enabled, otherwise 1.
    if (device < 1 || device > 3 || !state.devices[device]) device = state.devices[2] ? 2 : 1;
    m_devices->button(device)->setChecked(true);
    layout->addWidget(deviceBox);

    auto* fields = new QFormLayout;
    m_copies = new QSpinBox;
    m_copies->setRange(1, 99);
    // A stored count of 0 becomes 1, and the range of the spin box cuts anything above 99.
    m_copies->setValue(std::max(1, state.record.copies));
    m_copies->setEnabled(state.copiesEnabled);
    fields->addRow(QCoreApplication::translate("ReportDialogs", "К&опий:"), m_copies);
    m_importance = new QComboBox;
    for (int i = 0; i < 3; ++i) m_importance->addItem(importanceText(i));
    m_importance->setCurrentIndex(std::clamp(state.record.importance, 0, 2));
    m_importance->setEnabled(state.importanceEnabled);
    fields->addRow(QCoreApplication::translate("ReportDialogs", "&Важность:"), m_importance);
    m_firstPage = new QLineEdit(state.record.firstPage);
    m_firstPage->setEnabled(state.pageNumberEnabled);
    fields->addRow(QCoreApplication::translate("ReportDialogs", "Пе&рвая страница:"), m_firstPage);
    auto* dateRow = new QHBoxLayout;
    m_currentDate = new QCheckBox(QCoreApplication::translate("ReportDialogs", "&Текущая дата"));
    m_currentDate->setChecked(state.record.currentDate != 0);
    m_date = new QLineEdit(state.record.date);
    // The date can be typed only if the state allows it and the current date is not chosen. The
    // toggled handler below repeats both conditions, so unchecking the box cannot open a field
    // that the state has locked.
    m_date->setEnabled(state.dateEnabled && !m_currentDate->isChecked());
    m_currentDate->setEnabled(state.dateEnabled);
    connect(m_currentDate, &QCheckBox::toggled, m_date, [this](bool on) { m_date->setEnabled(!on && m_state.dateEnabled); });
    dateRow->addWidget(m_currentDate);
    dateRow->addWidget(m_date, 1);
    fields->addRow(QCoreApplication::translate("ReportDialogs", "Дата:"), dateRow);
    m_spacing = new QComboBox;
    m_spacing->addItems({"1", "1,5", "2"});
    // The record holds the index, not the factor: 0, 1 and 2 mean 1, 1.5 and 2 lines.
    m_spacing->setCurrentIndex(std::clamp(state.record.spacing, 0, 2));
    fields->addRow(QCoreApplication::translate("ReportDialogs", "&Интервал строк:"), m_spacing);
    m_paper = new QComboBox;
    for (const PaperEntry& p : state.papers) m_paper->addItem(p.text, p.number);
    // The paper is found by its number, not by its text. An unknown number leaves the first entry
    // selected, and apply() then stores that entry's number.
    const int paperAt = m_paper->findData(state.record.paper);
    if (paperAt >= 0) m_paper->setCurrentIndex(paperAt);
    m_paper->setEnabled(state.paperEnabled && m_paper->count() > 0);
    fields->addRow(QCoreApplication::translate("ReportDialogs", "&Бумага:"), m_paper);
    layout->addLayout(fields);

    auto* collectBox = new QGroupBox(QCoreApplication::translate("ReportDialogs", "Сохранение"));
    auto* collectLayout = new QVBoxLayout(collectBox);
    m_collections = new QButtonGroup(this);
    const char* collectTexts[] = {"", QT_TRANSLATE_NOOP("ReportDialogs", "Отдельный &документ"), QT_TRANSLATE_NOOP("ReportDialogs", "В под&борку"), QT_TRANSLATE_NOOP("ReportDialogs", "В &досье проекта")};
    for (int c = 1; c <= 3; ++c) {
        auto* b = new QRadioButton(QCoreApplication::translate("ReportDialogs", collectTexts[c]));
        b->setEnabled(state.collections[c]);
        m_collections->addButton(b, c);
        collectLayout->addWidget(b);
    }
    int collection = state.record.collection;
    // As with the device, the range test guards the array access; a collection that is not on
    // offer falls back to 1, the separate document.
    if (collection < 1 || collection > 3 || !state.collections[collection]) collection = 1;
    m_collections->button(collection)->setChecked(true);
    // Locking the box does not clear the choice, so apply() still reads the checked id.
    collectBox->setEnabled(state.collectionResolution);
    layout->addWidget(collectBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(QCoreApplication::translate("ReportDialogs", "Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Writes the widgets back to the state and is to be called after the dialog was accepted. Blank
// input is handled per field: the first page becomes "1", the document name keeps its former
// value, and the short name may become empty.
void OutputDialog::apply()
{
    OutputRecord& r = m_state.record;
    r.device = m_devices->checkedId();
    r.copies = m_copies->value();
    r.importance = m_importance->currentIndex();
    r.firstPage = m_firstPage->text().trimmed().isEmpty() ? QStringLiteral("1") : m_firstPage->text().trimmed();
    r.currentDate = m_currentDate->isChecked() ? 1 : 0;
    r.date = m_date->text().trimmed();
    r.spacing = m_spacing->currentIndex();
    r.collection = m_collections->checkedId();
    // Without entries currentData() would convert to 0 and overwrite the stored paper number.
    if (m_paper->count() > 0) r.paper = m_paper->currentData().toInt();
    r.inOneDocument = 1;
    m_state.documentName = m_document->text().trimmed().isEmpty() ? m_state.documentName : m_document->text().trimmed();
    m_state.shortName = m_shortName->text().trimmed();
    // Valid data marks the entry shown when there is no printer, so the name is left empty instead
    // of storing that notice as a printer.
    m_state.printer = m_printer->currentData().isValid() ? QString() : m_printer->currentText();
}

// ---- viewer dialog ------------------------------------------------------------------------------

ViewerDialog::ViewerDialog(const QString& group, const QString& project, QWidget* parent)
    : QDialog(parent), m_group(group), m_project(project)
{
    setWindowTitle(QString::fromUtf8("Viewer: %1 (%2)").arg(project, group));
    resize(760, 380);
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget;
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QCoreApplication::translate("ReportDialogs", "Раздел"), QCoreApplication::translate("ReportDialogs", "Документ / позиция"), QCoreApplication::translate("ReportDialogs", "Вывод"),
                             QCoreApplication::translate("ReportDialogs", "Важность"), QCoreApplication::translate("ReportDialogs", "Дата")});
    // The document column takes the spare width; refresh() fits the others to their contents.
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { openSelected(); });
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(QCoreApplication::translate("ReportDialogs", "&Открыть"));
    auto* remove = new QPushButton(QCoreApplication::translate("ReportDialogs", "&Удалить"));
    auto* folder = new QPushButton(QCoreApplication::translate("ReportDialogs", "&Папка"));
    auto* close = new QPushButton(QCoreApplication::translate("ReportDialogs", "&Закрыть"));
    connect(open, &QPushButton::clicked, this, [this] { openSelected(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(folder, &QPushButton::clicked, this, [this] {
        const QString store = viewerStoreFolder(m_group, m_project);
        // No folder is opened when the store has no path.
        if (!store.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(store));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Enter opens the selected output.
    open->setDefault(true);
    for (QPushButton* b : {open, remove, folder}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Must come after the list is built, since refresh() works on m_list.
    refresh();
}

// Reads the entries anew and adds one row for each, in the same order. openSelected() and
// deleteSelected() use the row number as the index into m_entries, so sorting or filtering the
// list would need another link between the two.
void ViewerDialog::refresh()
{
    m_list->clear();
    vwrapi_GetList(m_group, m_project, QString(), 0, 0, m_entries);
    for (const ViewerEntry& e : m_entries) {
        auto* item = new QTreeWidgetItem({e.section, e.position, e.output, importanceText(e.importance),
                                          QDateTime::fromString(e.time, Qt::ISODate).toString("dd.MM.yyyy HH:mm")});
        m_list->addTopLevelItem(item);
    }
    // Column 1 is left out because it stretches.
    for (int c = 0; c < 5; ++c)
        if (c != 1) m_list->resizeColumnToContents(c);
    // A row is made current so that the buttons have something to act on right after opening or
    // deleting.
    if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
}

void ViewerDialog::openSelected()
{
    // With no current item the index is -1, so an empty list ends here without a message.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || row >= m_entries.size()) return;
    QString why;
    if (!openWithDesktop(m_entries[row].path, why))
        platform::ShowMessage(61831, {why, m_entries[row].path}, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

// Removes the output by its file entry, while openSelected() uses the full path. The list is read
// again even after a failure, so it shows what the store then holds.
void ViewerDialog::deleteSelected()
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || row >= m_entries.size()) return;
    QString error;
    if (!vwrapi_RemoveOutput(m_group, m_project, m_entries[row].file, error))
        platform::ShowMessageText(5, error, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    refresh();
}

// ---- installed backends -----------------------------------------------------------------------

namespace {

class DialogBackend : public OutputDialogBackend {
public:
    // Runs the dialog modally over the active window. The result is false on Cancel, and state
    // then keeps its values because apply() is skipped.
    bool exec(OutputDialogState& state) override
    {
        OutputDialog dialog(state, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) return false;
        dialog.apply();
        return true;
    }
};

// The work in a thread of its own; the window waits in its event loop behind a progress dialog
// (shown after 300 ms) whose Cancel stops the work at its next step.
class ProgressUi : public ReportUi {
public:
    // Blocks the caller until the work has ended, but keeps the window alive through a local event
    // loop. The work and its callback run in the thread; the window, the timer and the cancel
    // handler stay with the calling thread, which has to be the GUI thread.
    bool run(const QString& title, const std::function<bool(const Progress&)>& work) override
    {
        // Both threads use these values at the same time, hence the atomics. ok is a plain bool,
        // because it is read only after wait(). The thread captures all of them by reference, so
        // run() must not return before it has ended.
        std::atomic<int> done{0}, total{0};
        std::atomic<bool> cancelled{false};
        bool ok = false;
        QThread* thread = QThread::create([&] {
            // The callback only records the numbers and never touches a widget. Its answer false
            // asks the work to stop, so a Cancel takes effect at the next progress report, not in
            // the middle of a step.
            ok = work([&](int d, int t) {
                done = d;
                total = t;
                return !cancelled.load();
            });
        });
        QProgressDialog progress(QCoreApplication::translate("ReportDialogs", "Создание протокола: ") + title, QCoreApplication::translate("ReportDialogs", "Отмена"), 0, 100,
                                 QApplication::activeWindow());
        // Blocks input to the parent window while the nested event loop runs, so the user cannot
        // start something else there.
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        // Otherwise the dialog would reset and hide itself on reaching 100, although the work may
        // still be finishing.
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        QEventLoop loop;
        // Connected before the thread starts. finished comes from the other thread and is queued,
        // so even very short work ends the loop once it runs.
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&] { cancelled = true; });
        QTimer timer;
        // The timer fetches the counters every 50 ms, so frequent reports from the work do not
        // flood the window with updates.
        QObject::connect(&timer, &QTimer::timeout, &progress, [&] {
            // total stays 0 until the first report, and the test avoids a division by zero. 3 of 8
            // steps give 37 percent; the qint64 keeps the product from overflowing int with large
            // counts, such as 30000000 * 100.
            if (total > 0) progress.setValue(int(qint64(done) * 100 / total));
        });
        timer.start(50);
        thread->start();
        loop.exec();
        // finished is emitted shortly before the thread has really ended, and a QThread must not
        // be deleted while it runs. After wait() the value of ok is also final.
        thread->wait();
        delete thread;
        // A Cancel after the last step came too late: the report is whole.
        return ok;
    }
};

class QtPrinterSink : public PrinterSink {
public:
    bool available(const QString& name) const override
    {
        const QStringList names = QPrinterInfo::availablePrinterNames();
        // An empty name means no particular printer, so it is enough that one is installed.
        return name.isEmpty() ? !names.isEmpty() : names.contains(name);
    }
    std::unique_ptr<QPagedPaintDevice> open(const QString& name, const QString& jobName, int copies, const QPageLayout& layout,
                                            QString& error) override
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Without a name the printer that QPrinter chose itself is kept.
        if (!name.isEmpty()) printer->setPrinterName(name);
        // Tested before the job is set up; a null result goes with a text in error. On success the
        // caller owns the device.
        if (!printer->isValid()) {
            error = QStringLiteral("printer %1 is not valid").arg(name);
            return nullptr;
        }
        printer->setDocName(jobName);
        // A count of 0 or less would not be a usable number of copies, so at least one is set.
        printer->setCopyCount(std::max(1, copies));
        printer->setPageLayout(layout);
        return printer;
    }
};

} // namespace

// Each install() receives ownership of its backend through the unique_ptr.
void installReportWidgets()
{
    OutputDialogBackend::install(std::make_unique<DialogBackend>());
    ReportUi::install(std::make_unique<ProgressUi>());
    PrinterSink::install(std::make_unique<QtPrinterSink>());
}

} // namespace suite::ui

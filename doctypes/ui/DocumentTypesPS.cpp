/*
 * Shows the two row lists on a tabbed sheet and edits single rows in modal dialogs. The sheet owns
 * the model: a command reads the selected index, runs a dialog on a copy of the row, changes the
 * model and then calls Fill to redraw the page. Tree items stand in the order of the model's rows,
 * so one index serves both. Row dialogs leave their checks to the Accept functions and hand back
 * the result through Row(). Nothing reaches Document.cfg until the sheet itself is accepted.
 */
#include "doctypes/ui/DocumentTypesPS.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "platform/ui/FileDialogFilters.h"
#include "sections/Dsshell.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace doctypes::ui {
namespace {

// The id becomes the object name, which is how a control can be found again with findChild.
QLineEdit* edit(QWidget* parent, int id, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::number(id));
    return e;
}

QPushButton* button(QWidget* parent, int id, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    return b;
}

// Hands the OK button out through the reference so that a dialog can enable and disable it.
// QDialog::accept is virtual, so the connection runs the override of the dialog passed in.
QDialogButtonBox* okCancel(QDialog* dialog, QPushButton*& ok)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    ok = box->button(QDialogButtonBox::Ok);
    ok->setObjectName("1");
    box->button(QDialogButtonBox::Cancel)->setObjectName("2");
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// Refuses keystrokes that would make a text Document.cfg cannot store.
void guard(QLineEdit* e, bool (*storable)(const QString&))
{
    // textEdited reports the user's edits but not setText, so restoring the text below does not
    // call this again. The lambda keeps the last good text between calls, which is why it is
    // mutable, and the connection ends with the edit field.
    QObject::connect(e, &QLineEdit::textEdited, e, [e, storable, last = QString(e->text())](const QString& text) mutable {
        if (!storable(text)) {
            // The cursor already stands behind the refused character. Typing "=" inside "ab" gives
            // "a=b" with the cursor at 2, so "ab" comes back with the cursor at 1. qMin keeps the
            // position inside the restored text.
            const int at = qMax(0, e->cursorPosition() - 1);
            e->setText(last);
            e->setCursorPosition(qMin(at, int(last.size())));
            return;
        }
        last = text;
    });
}

// Tests the text in the cleaned form that AcceptOpenType will test, so a space or dot at the start
// does not block typing.
bool storableExtension(const QString& text) { return IsStorableExtension(CleanExtension(text)); }

// One translation context serves all the dialogs here, where tr() would use each class's own name.
QString trText(const char* text) { return QCoreApplication::translate("DocTypesDlg", text); }

} // namespace

// ---- one template type -----------------------------------------------------------------------

CDocTypesNewDlg::CDocTypesNewDlg(const NewRow& row, QList<NewRow> others, QWidget* parent)
    : QDialog(parent), m_others(std::move(others)), m_row(row)
{
    setWindowTitle(trText("Определить новый тип документа"));
    m_pName = edit(this, IdName, row.name);
    m_pTemplate = edit(this, IdTemplate, row.templateFile);
    // Must follow the creation of the field, because the guard takes its present text as the first
    // good one.
    guard(m_pName, &IsStorableName);
    auto* search = button(this, IdSearch, trText("&Обзор..."));
    auto* form = new QFormLayout;
    form->addRow(trText("&Тип документа:"), m_pName);
    auto* templateRow = new QHBoxLayout;
    templateRow->addWidget(m_pTemplate, 1);
    templateRow->addWidget(search);
    form->addRow(trText("&Файл шаблона:"), templateRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this, m_pOk));
    connect(search, &QPushButton::clicked, this, &CDocTypesNewDlg::Search);
    // The height hint is asked for after the layout is filled, so it covers all the rows.
    resize(460, sizeHint().height());
}

void CDocTypesNewDlg::Search()
{
    const QString start = StartFolder();
    QString folder = QFileInfo(m_pTemplate->text().trimmed()).absolutePath();
    // A bare name would resolve against the process's current directory, so the start folder is
    // used instead, as it is when the folder in the field does not exist.
    if (!m_pTemplate->text().contains('/') || !QFileInfo(folder).isDir()) folder = start;
    if (folder.isEmpty()) {
        qv_message("Path not found", "RadezozAzuvuzi", "start", "DocTypes", __LINE__);
        return;
    }
    QFileDialog dialog(this, trText("Файл шаблона"), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(platform::ui::FileDialogFilters(platform::messageText(61293)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QFileInfo chosen(dialog.selectedFiles().first());
    // The start folder can still be unknown here, when the field already named an existing folder
    // elsewhere. Without the isEmpty test that case would depend on the comparison alone.
    const bool inStart = !start.isEmpty() && QDir::cleanPath(chosen.absolutePath()) == start;
    // The form of the text tells AcceptNewType what to do: with start folder /a/t, choosing
    // /a/t/x.dot enters "x.dot", while /b/x.dot stays a full path and is copied in on OK.
    m_pTemplate->setText(inStart ? chosen.fileName() : chosen.absoluteFilePath());
}

void CDocTypesNewDlg::accept()
{
    // The checks work on copies, so after a refusal the fields still show what the user typed.
    QString name = m_pName->text(), templateFile = m_pTemplate->text();
    bool focusTemplate = false;
    if (AcceptNewType(name, templateFile, m_others, &focusTemplate) != 0) {
        (focusTemplate ? m_pTemplate : m_pName)->setFocus();
        return;
    }
    // Stores the corrected values, trimmed and with the bare file name, not the raw text of the
    // fields.
    m_row = {name, templateFile};
    QDialog::accept();
}

// ---- one open definition ---------------------------------------------------------------------

CDocTypesOpenDlg::CDocTypesOpenDlg(const OpenRow& row, QList<OpenRow> others, QWidget* parent)
    : QDialog(parent), m_others(std::move(others)), m_row(row)
{
    setWindowTitle(trText("Определение для 'Открыть документ с...'"));
    // A new row has no command line yet and skips the split, which leaves both parts empty.
    if (!row.commandLine.isEmpty()) {
        sections::SplitCommandLine(row.commandLine, m_szProgram, m_szArguments);
        if (m_szProgram.isEmpty()) {
            platform::ShowMessageText(0, QStringLiteral("Invalid Command Line"));
            // With no program found, the arguments are dropped too and both fields start empty.
            // The old command line remains in m_row until the dialog is accepted.
            m_szArguments.clear();
        }
    }
    m_pExtension = edit(this, IdExtension, row.extension);
    m_pProgram = edit(this, IdProgram, m_szProgram);
    m_pArguments = edit(this, IdArguments, m_szArguments);
    m_pDescription = edit(this, IdDescription, row.description);
    guard(m_pExtension, &storableExtension);
    auto* search = button(this, IdSearch, trText("&Обзор..."));
    auto* form = new QFormLayout;
    form->addRow(trText("&Расширение:"), m_pExtension);
    auto* programRow = new QHBoxLayout;
    programRow->addWidget(m_pProgram, 1);
    programRow->addWidget(search);
    form->addRow(trText("&Программа:"), programRow);
    form->addRow(trText("&Аргументы:"), m_pArguments);
    form->addRow(trText("&Описание:"), m_pDescription);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this, m_pOk));
    connect(search, &QPushButton::clicked, this, &CDocTypesOpenDlg::Search);
    connect(m_pExtension, &QLineEdit::textChanged, this, &CDocTypesOpenDlg::UpdateOk);
    connect(m_pProgram, &QLineEdit::textChanged, this, &CDocTypesOpenDlg::UpdateOk);
    // The fields got their text before textChanged was connected, so the first state of OK has to
    // be set by hand.
    UpdateOk();
    resize(460, sizeHint().height());
}

void CDocTypesOpenDlg::UpdateOk()
{
    const QString extension = CleanExtension(m_pExtension->text());
    // The same conditions as in AcceptOpenType except for the duplicate extension, which is looked
    // up only on OK.
    m_pOk->setEnabled(!extension.isEmpty() && IsStorableExtension(extension) && !m_pProgram->text().trimmed().isEmpty());
}

void CDocTypesOpenDlg::Search()
{
    const QString program = m_pProgram->text().trimmed();
    // A program given without a path, or in a folder that does not exist, starts the search in
    // /usr/bin.
    const QString folder = program.contains('/') && QFileInfo(QFileInfo(program).absolutePath()).isDir()
        ? QFileInfo(program).absolutePath()
        : QStringLiteral("/usr/bin");
    QFileDialog dialog(this, trText("Программа"), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = platform::ui::FileDialogFilters(platform::messageText(61286));
    dialog.setNameFilters(filters);
    // Programs have no extension here: every file is shown first.
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.last());
    // Preselects the present program, provided it was given with a path.
    if (program.contains('/')) dialog.selectFile(program);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // setText emits textChanged, so OK is updated without a further call.
    m_pProgram->setText(dialog.selectedFiles().first());
}

void CDocTypesOpenDlg::accept()
{
    QString extension = m_pExtension->text();
    if (AcceptOpenType(extension, m_pProgram->text(), m_pDescription->text(), m_others) != 0) {
        // The button is enabled only when the fields are complete, so a refusal after clicking it
        // comes from an extension another row already has.
        m_pExtension->setFocus();
        return;
    }
    // Starts from the stored command line, so changing just the extension or description keeps it
    // character for character.
    OpenRow row{extension, m_pDescription->text().trimmed(), m_row.commandLine};
    // The line is joined anew only when the program or arguments differ from the parts split in
    // the constructor, or when there was none. Splitting and joining need not reproduce the
    // original quoting, so an untouched line must not pass through them.
    if (m_pProgram->text().trimmed() != m_szProgram || m_pArguments->text().trimmed() != m_szArguments.trimmed()
        || row.commandLine.isEmpty())
        row.commandLine = sections::JoinCommandLine(m_pProgram->text().trimmed(), m_pArguments->text());
    m_row = row;
    QDialog::accept();
}

// ---- the sheet -------------------------------------------------------------------------------

CDocumentTypesPS::CDocumentTypesPS(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(platform::messageText(61291));
    // Must come before the Fill calls below, which read the model's rows.
    m_model.Load();
    m_pTabs = new QTabWidget(this);
    m_pTabs->addTab(MakePage(true), trText("Шаблон для нового документа"));
    m_pTabs->addTab(MakePage(false), trText("Открыть документ с ..."));
    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs, 1);
    // The note appears only when the desktop's sources add at least one type; those types are not
    // listed on the pages.
    if (const int others = m_model.OtherSourceCount(); others > 0) {
        auto* note = new QLabel(trText("и %1 типов из шаблонов рабочего стола").arg(others), this);
        note->setObjectName("note");
        layout->addWidget(note);
    }
    layout->addWidget(okCancel(this, ok));
    // MakePage has to run first, as it stores the list and page pointers that Fill uses. Row 0 is
    // selected if there is one.
    Fill(true, 0);
    Fill(false, 0);
    resize(620, 420);
}

// Builds either page, and true means the templates. The flag is captured by value in each
// connection, so both pages share the same command methods.
QWidget* CDocumentTypesPS::MakePage(bool newPage)
{
    auto* page = new QWidget(m_pTabs);
    page->setObjectName(newPage ? "144" : "217");
    auto* list = new QTreeWidget(page);
    list->setObjectName(QString::number(IdList));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    if (newPage) {
        list->setHeaderLabels({platform::messageText(61307), platform::messageText(61303)});
        list->setColumnWidth(0, 280);
    } else {
        list->setHeaderLabels({platform::messageText(61308), platform::messageText(61305), platform::messageText(61306)});
        list->setColumnWidth(0, 90);
        list->setColumnWidth(1, 220);
    }
    auto* buttons = new QHBoxLayout;
    auto* add = button(page, IdNew, trText("&Новый"));
    auto* change = button(page, IdEdit, trText("&Обработать"));
    buttons->addWidget(add);
    buttons->addWidget(change);
    if (newPage) {
        // Only the template page has this button; UpdateButtons copes with its absence on the
        // other page.
        auto* open = button(page, IdOpenTemplate, trText("О&ткрыть шаблон"));
        buttons->addWidget(open);
        connect(open, &QPushButton::clicked, this, &CDocumentTypesPS::OpenTemplateCommand);
    }
    auto* remove = button(page, IdDelete, trText("&Удалить"));
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this, newPage] { NewRowCommand(newPage); });
    connect(change, &QPushButton::clicked, this, [this, newPage] { EditRowCommand(newPage); });
    connect(remove, &QPushButton::clicked, this, [this, newPage] { DeleteRowCommand(newPage); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this, newPage] { EditRowCommand(newPage); });
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this, newPage] { UpdateButtons(newPage); });
    // Slot 0 is the template page and slot 1 the open definitions. Every method taking newPage
    // picks its slot the same way.
    m_pLists[newPage ? 0 : 1] = list;
    m_pPages[newPage ? 0 : 1] = page;
    return page;
}

void CDocumentTypesPS::Fill(bool newPage, int select)
{
    QTreeWidget* list = m_pLists[newPage ? 0 : 1];
    // Deletes the old items, so no item pointer may be kept across a Fill.
    list->clear();
    if (newPage)
        for (const NewRow& row : m_model.newRows) new QTreeWidgetItem(list, {row.name, row.templateFile});
    else
        for (const OpenRow& row : m_model.openRows) new QTreeWidgetItem(list, {row.extension, row.description, row.commandLine});
    // An index of -1, as returned after removing the last remaining row, leaves nothing selected.
    if (select >= 0 && select < list->topLevelItemCount()) list->setCurrentItem(list->topLevelItem(select));
    // Called directly as well, because an empty list may cause no selection change that would
    // trigger it.
    UpdateButtons(newPage);
}

int CDocumentTypesPS::Selected(bool newPage) const
{
    QTreeWidget* list = m_pLists[newPage ? 0 : 1];
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    // Single selection is set in MakePage, so the first entry is the whole selection; -1 means
    // none.
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

void CDocumentTypesPS::UpdateButtons(bool newPage)
{
    const bool any = Selected(newPage) >= 0;
    QWidget* page = m_pPages[newPage ? 0 : 1];
    // The New button is left out because adding a row needs no selection.
    for (int id : {int(IdEdit), int(IdDelete), int(IdOpenTemplate)})
        if (auto* b = page->findChild<QPushButton*>(QString::number(id))) b->setEnabled(any);
}

void CDocumentTypesPS::NewRowCommand(bool newPage)
{
    // Read before the dialog opens; the new row goes in front of this one, or at the end when it
    // is -1.
    const int selected = Selected(newPage);
    if (newPage) {
        // All existing rows count as the others here, since the new one is not among them yet.
        CDocTypesNewDlg dialog({}, m_model.newRows, this);
        if (dialog.exec() != QDialog::Accepted) return;
        Fill(true, m_model.InsertNew(selected, dialog.Row()));
    } else {
        CDocTypesOpenDlg dialog({}, m_model.openRows, this);
        if (dialog.exec() != QDialog::Accepted) return;
        Fill(false, m_model.InsertOpen(selected, dialog.Row()));
    }
}

void CDocumentTypesPS::EditRowCommand(bool newPage)
{
    const int selected = Selected(newPage);
    // No selection means there is no row to index below.
    if (selected < 0) return;
    if (newPage) {
        QList<NewRow> others = m_model.newRows;
        // The edited row must leave the comparison list, or keeping its own name would be refused
        // as a duplicate.
        others.removeAt(selected);
        CDocTypesNewDlg dialog(m_model.newRows[selected], others, this);
        if (dialog.exec() != QDialog::Accepted) return;
        const NewRow row = dialog.Row();
        // OK without a real change leaves the flag unset, so it alone does not cause Document.cfg
        // to be written.
        if (row.name == m_model.newRows[selected].name && row.templateFile == m_model.newRows[selected].templateFile) return;
        m_model.newRows[selected] = row;
        m_model.newChanged = true;
    } else {
        QList<OpenRow> others = m_model.openRows;
        others.removeAt(selected);
        CDocTypesOpenDlg dialog(m_model.openRows[selected], others, this);
        if (dialog.exec() != QDialog::Accepted) return;
        const OpenRow row = dialog.Row();
        // A reference into the list, so the comparison has to finish before the row is overwritten
        // below.
        const OpenRow& old = m_model.openRows[selected];
        if (row.extension == old.extension && row.description == old.description && row.commandLine == old.commandLine)
            return;
        m_model.openRows[selected] = row;
        m_model.openChanged = true;
    }
    Fill(newPage, selected);
}

void CDocumentTypesPS::DeleteRowCommand(bool newPage)
{
    const int selected = Selected(newPage);
    if (selected < 0) return;
    const int id = newPage ? 61309 : 61310;
    // The question names the row by what identifies it: the type name of a template, the extension
    // of an open definition.
    const QString what = newPage ? m_model.newRows[selected].name : m_model.openRows[selected].extension;
    if (platform::ShowMessage(id, {what}, platform::MsgButtons::OkCancel, platform::MsgIcon::Question) != platform::IdOk)
        return;
    // The removal runs first, as an argument, and returns the index to select; Fill then draws the
    // shortened list.
    Fill(newPage, newPage ? m_model.RemoveNew(selected) : m_model.RemoveOpen(selected));
}

void CDocumentTypesPS::OpenTemplateCommand()
{
    const int selected = Selected(true);
    // The button is disabled without a selection, but the index is checked again before it is
    // used.
    if (selected < 0) {
        platform::ShowMessage(61311, {}, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return;
    }
    const QString start = StartFolder();
    if (start.isEmpty()) {
        platform::ShowMessage(61312);
        return;
    }
    // Rows hold bare file names, so the start folder has to be put in front.
    const QString path = start + '/' + m_model.newRows[selected].templateFile;
    // The file can be gone although the row exists, and a folder of that name does not count
    // either.
    if (!QFileInfo(path).isFile()) {
        platform::ShowMessage(61313, {path});
        return;
    }
    if (!sections::OpenDocument(path, this)) platform::ShowMessage(61314, {path});
}

// Cancel goes to reject instead, and the edits vanish with the sheet's own model.
void CDocumentTypesPS::accept()
{
    // A save that failed keeps the sheet and every edit.
    if (!m_model.Save()) return;
    QDialog::accept();
}

void ShowDocumentTypesSheet(QWidget* parent)
{
    // Without a parent the active window takes its place, so the modal sheet belongs to the window
    // in use.
    CDocumentTypesPS sheet(parent ? parent : QApplication::activeWindow());
    sheet.exec();
}

} // namespace doctypes::ui

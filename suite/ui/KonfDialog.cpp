/*
 * Shows the suite's shared configuration on four tabs and stores it on OK. The constructor fills
 * the widgets from the stored values; accept() reads them back, checks the path mappings, then
 * stores mappings, program entries and folders in that order, and keeps the dialog open with a
 * message when a step fails. Groups are the exception: their buttons act at once, so Cancel does
 * not take those changes back. installQtKonfDialog registers this dialog as the backend that the
 * rest of the suite opens.
 */
#include "suite/ui/KonfDialog.h"

#include "platform/HelpService.h"
#include "suite/projects/ProjectServices.h"
#include "suite/ui/ProjectDialogs.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace suite::ui {
namespace {

// "Добавить" and "Удалить" under a table: a new empty row to edit, the current row removed.
void addRowButtons(QTableWidget* table, QWidget* page, QVBoxLayout* layout)
{
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QCoreApplication::translate("KonfDialog", "Добавить"), page);
    auto* remove = new QPushButton(QCoreApplication::translate("KonfDialog", "Удалить"), page);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    // The table is the context object of the connection, so the handler goes away together with
    // the table it captures.
    QObject::connect(add, &QPushButton::clicked, table, [table] {
        const int row = table->rowCount();
        table->insertRow(row);
        // insertRow creates no items, and item() returns null for such a cell. The items must
        // exist before editItem can open the first one for typing.
        for (int c = 0; c < table->columnCount(); ++c) table->setItem(row, c, new QTableWidgetItem);
        table->editItem(table->item(row, 0));
    });
    QObject::connect(remove, &QPushButton::clicked, table, [table] {
        // currentRow() is -1 when no cell is current; the click then does nothing.
        if (table->currentRow() >= 0) table->removeRow(table->currentRow());
    });
}

// Adding the edit to the row's layout makes the row its parent, so it is destroyed with the row.
// The dialog's pointers to its edits stay usable as long as the pages exist.
QWidget* folderRow(QLineEdit* edit, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* browse = new QToolButton(row);
    browse->setText("...");
    layout->addWidget(edit, 1);
    layout->addWidget(browse);
    QObject::connect(browse, &QToolButton::clicked, row, [edit, row] {
        const QString chosen = QFileDialog::getExistingDirectory(row, QCoreApplication::translate("KonfDialog", "Выбор папки"), edit->text());
        // A cancelled folder dialog returns an empty text, and the edit keeps what it had.
        if (!chosen.isEmpty()) edit->setText(chosen);
    });
    return row;
}

} // namespace

KonfDialog::KonfDialog(int mode, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("KonfDialog", "Общая конфигурация"));
    platform::setHelpPage(this, platform::help::kConfiguration);
    const KonfValues current = readKonfValues();
    // Remembered so that values() can pass the flag back unchanged; the user has no widget for it.
    m_rootFixed = current.rootFixed;
    auto* layout = new QVBoxLayout(this);
    // Modes 3 and 1 say why the dialog was opened, namely which file was not found. Any other mode
    // opens it without this line.
    if (mode == 3 || mode == 1) {
        auto* reason = new QLabel(mode == 3 ? QCoreApplication::translate("KonfDialog", "Файл dossier.ini не найден.")
                                            : QCoreApplication::translate("KonfDialog", "Папка с DOSSIER.HLP не найдена."),
                                  this);
        reason->setObjectName("reason");
        layout->addWidget(reason);
    }
    auto* form = new QFormLayout;
    m_root = new QLineEdit(current.root, this);
    m_root->setReadOnly(m_rootFixed);
    m_program = new QLineEdit(current.programFolder, this);
    m_help = new QLineEdit(current.helpFolder, this);
    form->addRow(QCoreApplication::translate("KonfDialog", "Папка установки:"), folderRow(m_root, this));
    form->addRow(QCoreApplication::translate("KonfDialog", "Папка настроек (dossier.ini):"), folderRow(m_program, this));
    form->addRow(QCoreApplication::translate("KonfDialog", "Папка справки:"), folderRow(m_help, this));
    auto* pages = new QTabWidget(this);
    auto* paths = new QWidget(pages);
    // The form was filled before it belonged to a widget; setLayout now moves its rows from the
    // dialog to this page.
    paths->setLayout(form);
    pages->addTab(paths, QCoreApplication::translate("KonfDialog", "Папки"));
    // The page functions also set m_programs, m_groups and m_pathMap, which accept() and
    // FillGroups() use without a null check, so all three must have run before the dialog is
    // shown.
    pages->addTab(ProgramsPage(), QCoreApplication::translate("KonfDialog", "Программы"));
    pages->addTab(GroupsPage(), QCoreApplication::translate("KonfDialog", "Группы"));
    pages->addTab(PathMapPage(), QCoreApplication::translate("KonfDialog", "Пути"));
    layout->addWidget(pages);
    m_error = new QLabel(this);
    m_error->setObjectName("error");
    m_error->setWordWrap(true);
    // Takes no room until accept() has a message to show.
    m_error->hide();
    layout->addWidget(m_error);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QCoreApplication::translate("KonfDialog", "Отмена"));
    // Connected to this class's accept(), not straight to QDialog's, so that OK checks and stores
    // before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &KonfDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &KonfDialog::reject);
    layout->addWidget(buttons);
    resize(640, 420);
}

// The initialiser is positional: root, fixed flag, program folder and help folder must stay in the
// order of KonfValues.
KonfValues KonfDialog::values() const { return {m_root->text(), m_rootFixed, m_program->text(), m_help->text()}; }

QWidget* KonfDialog::ProgramsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    m_programs = new QTableWidget(0, 3, page);
    m_programs->setObjectName("programs");
    m_programs->setHorizontalHeaderLabels(
        {QCoreApplication::translate("KonfDialog", "Раздел"), QCoreApplication::translate("KonfDialog", "Ключ"), QCoreApplication::translate("KonfDialog", "Значение")});
    m_programs->horizontalHeader()->setStretchLastSection(true);
    m_programs->verticalHeader()->hide();
    for (const KonfProgramEntry& e : readKonfProgramEntries()) {
        // The settings folder is edited on the first page.
        if (e.section.compare("RadezozAzuvuzi", Qt::CaseInsensitive) == 0 && e.key.compare("start", Qt::CaseInsensitive) == 0) {
            // Set aside rather than dropped: accept() appends m_hidden to the rows of the table,
            // so the list it passes on still has this entry. applyKonfValues runs afterwards with
            // the folder from the first page.
            m_hidden.append(e);
            continue;
        }
        const int row = m_programs->rowCount();
        m_programs->insertRow(row);
        m_programs->setItem(row, 0, new QTableWidgetItem(e.section));
        m_programs->setItem(row, 1, new QTableWidgetItem(e.key));
        m_programs->setItem(row, 2, new QTableWidgetItem(e.value));
    }
    layout->addWidget(m_programs);
    addRowButtons(m_programs, page, layout);
    return page;
}

QWidget* KonfDialog::GroupsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    m_groups = new QListWidget(page);
    m_groups->setObjectName("groups");
    layout->addWidget(m_groups);
    auto* buttons = new QHBoxLayout;
    auto* create = new QPushButton(QCoreApplication::translate("KonfDialog", "Создать..."), page);
    auto* remove = new QPushButton(QCoreApplication::translate("KonfDialog", "Удалить..."), page);
    buttons->addWidget(create);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Groups change at once through the suite's group dialogs, as from the group menu.
    connect(create, &QPushButton::clicked, this, [this] {
        QString name;
        if (qvproj_GroupCreate(this, name)) FillGroups();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // The name comes from the item's data, because the visible text also holds the folder and
        // perhaps a reason. Without a current item the name is empty.
        QString name = m_groups->currentItem() ? m_groups->currentItem()->data(Qt::UserRole).toString() : QString();
        if (qvproj_GroupDelete(this, name)) FillGroups();
    });
    // Needs m_groups, so it comes after the list has been created.
    FillGroups();
    return page;
}

void KonfDialog::FillGroups()
{
    // Rebuilds the list from the start, which also drops the current selection.
    m_groups->clear();
    QList<QvGroupEntry> groups;
    qvproj_GetGroupList(groups);
    for (const QvGroupEntry& g : groups) {
        // A group reads as "Mosty: [/mnt/projekte/Mosty]", followed by a dash and the reason when
        // its folder cannot be reached.
        QString text = g.name + ": [" + g.folder + "]";
        if (!g.unreachable.isEmpty()) text += QStringLiteral(" — ") + g.unreachable;
        // Passing the list as parent already appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(text, m_groups);
        item->setData(Qt::UserRole, g.name);
    }
}

QWidget* KonfDialog::PathMapPage()
{
    auto* page = new QWidget(this);
    // This tab has a help page of its own, apart from the one set for the whole dialog.
    platform::setHelpPage(page, platform::help::kPathMap);
    auto* layout = new QVBoxLayout(page);
    auto* note = new QLabel(QCoreApplication::translate("KonfDialog", "Где папки, которые общие файлы называют путями Windows, находятся на этом компьютере "
                                              "(например, P:\\Projekte → /mnt/projekte)."),
                            page);
    note->setWordWrap(true);
    layout->addWidget(note);
    m_pathMap = new QTableWidget(0, 2, page);
    m_pathMap->setObjectName("pathMap");
    m_pathMap->setHorizontalHeaderLabels({QCoreApplication::translate("KonfDialog", "Путь Windows"), QCoreApplication::translate("KonfDialog", "Папка на этом компьютере")});
    m_pathMap->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_pathMap->verticalHeader()->hide();
    // The rows follow the order of pathMappings(). An untouched table therefore gives back an
    // equal list, and accept() can skip storing it.
    for (const PathMapEntry& e : pathMappings()) {
        const int row = m_pathMap->rowCount();
        m_pathMap->insertRow(row);
        m_pathMap->setItem(row, 0, new QTableWidgetItem(e.windowsPrefix));
        m_pathMap->setItem(row, 1, new QTableWidgetItem(e.linuxPrefix));
    }
    layout->addWidget(m_pathMap);
    addRowButtons(m_pathMap, page, layout);
    return page;
}

QList<PathMapEntry> KonfDialog::pathMapEntries() const
{
    QList<PathMapEntry> entries;
    for (int row = 0; row < m_pathMap->rowCount(); ++row) {
        const auto text = [&](int column) {
            const QTableWidgetItem* item = m_pathMap->item(row, column);
            return item ? item->text().trimmed() : QString();
        };
        if (text(0).isEmpty() && text(1).isEmpty()) continue;   // an empty new row
        // A row with one filled cell is kept here; pathMapProblem() is what reports it to the
        // user.
        entries.append({text(0), text(1)});
    }
    return entries;
}

QList<KonfProgramEntry> KonfDialog::programEntries() const
{
    QList<KonfProgramEntry> entries;
    for (int row = 0; row < m_programs->rowCount(); ++row) {
        const auto text = [&](int column) {
            const QTableWidgetItem* item = m_programs->item(row, column);
            return item ? item->text().trimmed() : QString();
        };
        if (text(0).isEmpty() && text(1).isEmpty() && text(2).isEmpty()) continue;   // an empty new row
        // A partly filled row is passed on with empty texts for its blank cells.
        entries.append({text(0), text(1), text(2)});
    }
    return entries;
}

// Returns the first problem as a message for the user, or an empty text. setPathMappings checks
// the entries again, but its message cannot say which row is meant.
QString KonfDialog::pathMapProblem() const
{
    for (int row = 0; row < m_pathMap->rowCount(); ++row) {
        const auto text = [&](int column) {
            const QTableWidgetItem* item = m_pathMap->item(row, column);
            return item ? item->text().trimmed() : QString();
        };
        // Skips the same rows as pathMapEntries(). They still count in the row number, so "строка
        // 3" is the third row on the screen.
        if (text(0).isEmpty() && text(1).isEmpty()) continue;
        // In the message the row number is filled in first and the typed text last, so a "%1"
        // typed by the user is not taken for a placeholder.
        if (!isWindowsPath(text(0)))
            return QCoreApplication::translate("KonfDialog", "Пути, строка %1: «%2» — не путь Windows (P:\\папка или \\\\сервер\\ресурс).")
                .arg(row + 1)
                .arg(text(0));
        if (!QDir::isAbsolutePath(text(1)))
            return QCoreApplication::translate("KonfDialog", "Пути, строка %1: папку на этом компьютере для %2 задайте полным путём.").arg(row + 1).arg(text(0));
    }
    return {};
}

void KonfDialog::accept()
{
    // Runs before anything is stored, so a bad mapping row leaves the program entries and folders
    // untouched as well.
    QString error = pathMapProblem();
    if (!error.isEmpty()) {
        m_error->setText(error);
        m_error->show();
        return;
    }
    // The path mapping first (it is checked whole before anything of it is stored), then the
    // program entries: the folders of the first page are written over them.
    if ((pathMapEntries() != pathMappings() && !setPathMappings(pathMapEntries(), &error))
        || !applyKonfProgramEntries(programEntries() + m_hidden, &error) || !applyKonfValues(values(), &error)) {
        // The conditions are evaluated from left to right and stop at the first failure: later
        // steps have not run, while earlier ones stay stored. The failing step has put its reason
        // into error.
        m_error->setText(error);
        m_error->show();
        return;
    }
    // Reached when everything is stored; it closes the dialog with the result Accepted, which the
    // backend below turns into 1.
    QDialog::accept();
}

void installQtKonfDialog()
{
    setKonfDialogBackend([](QObject* parent, int, int mode) {
        // A parent that is no widget becomes null in the cast, and the dialog then opens without a
        // parent. exec() blocks until it is closed, so the dialog can live on the stack;
        // cancelling returns 0.
        KonfDialog dialog(mode, qobject_cast<QWidget*>(parent));
        return dialog.exec() == QDialog::Accepted ? 1 : 0;
    });
}

} // namespace suite::ui

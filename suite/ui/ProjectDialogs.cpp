/*
 * Provides the modal dialogs that create, change, copy and delete projects and that create groups
 * or take them off the list. The functions return 1 when the action was carried out and 0 when the
 * user cancelled or it failed. Work on the data is left to the project services; here the input is
 * collected, destructive steps are confirmed and errors are shown. Copying and group creation keep
 * their dialog object in a loop, so a failed attempt brings it back with the entries intact.
 * Copying, deleting and the group functions change the caller's arguments only after success.
 */
#include "suite/ui/ProjectDialogs.h"

#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "suite/projects/ProjectServices.h"
#include "suite/projects/SectionTypes.h"
#include "suite/settings/SuiteHome.h"
#include "suite/ui/ProjectInfoDialog.h"

#include <QCoreApplication>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;

void showError(const QString& text) { platform::ShowMessageText(0, text, MsgButtons::Ok, MsgIcon::Stop); }

// Closing the box in any way other than with Yes counts as a refusal.
bool ask(const QString& text)
{
    return platform::ShowMessageText(0, text, MsgButtons::YesNo, MsgIcon::Question) == platform::IdYes;
}

// A type that is not registered is shown by its number, so the messages never have a gap where the
// name belongs.
QString sectionName(quint32 type)
{
    QvSectionType info;
    return qvproj_BGInfoByType(type, info) ? suite::SectionTypes::shownName(info.displayName) : QString::number(type);
}

QDialogButtonBox* okCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The field is editable, so a group outside the list can be typed as well. If the group list
// cannot be read, the current name still stands in the field.
QComboBox* groupCombo(QWidget* parent, const QString& current)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName("group");
    combo->setEditable(true);
    QList<QvGroupEntry> groups;
    qvproj_GetGroupListSort(groups);
    for (const QvGroupEntry& g : groups) combo->addItem(g.name, g.folder);
    // Has to follow the filling: the first item added to an empty combo box becomes the current
    // one and would overwrite the text.
    combo->setEditText(current);
    return combo;
}

// The folder in which a new group's folder is proposed: beside the first registered group's.
QString groupParentFolder()
{
    QList<QvGroupEntry> groups;
    // The path is that of the containing folder: for a first group in /data/groups/A the result is
    // /data/groups. Without a registered group the suite's root folder serves instead.
    if (qvproj_GetGroupListSort(groups) && !groups.isEmpty()) return QFileInfo(groups.first().folder).absolutePath();
    return suite::suiteRoot();
}

} // namespace

// On entry, type may name a section the caller would like to have; on success it names what the
// caller can work with, either that section or the project as a whole.
int qvproj_ProjErzeugen(QWidget* parent, QString& group, QString& project, quint32& type, const QString& caption)
{
    suite::ui::ProjectInfoDialog dialog(suite::ui::ProjectInfoDialog::Create, group, project, type, parent, caption);
    if (dialog.exec() != QDialog::Accepted) return 0;
    // Only the section bits are kept, and they are read before type is overwritten below.
    const quint32 wanted = type & QvSubfolderTypes;
    group = dialog.group();
    project = dialog.project();
    // The section is reported only if it exists in the project now named by group and project,
    // which may differ from the names passed in. Otherwise the caller gets the plain project type.
    type = wanted && qvproj_ExistProject(group, project, wanted) ? wanted : quint32(QvTypeProject);
    return 1;
}

int qvproj_ProjAendern(QWidget* parent, QString& group, QString& project, quint32& type)
{
    suite::ui::ProjectInfoDialog dialog(suite::ui::ProjectInfoDialog::Change, group, project, type, parent);
    // The project's data is read when the dialog is constructed, so a missing project is reported
    // here before an empty form can appear.
    if (!dialog.loaded()) {
        showError(QCoreApplication::translate("ProjectDialogs", "Проект %1 в группе %2 не найден.").arg(project, group));
        return 0;
    }
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int qvproj_ProjCopy(QWidget* parent, QString& group, QString& project)
{
    // Checked before the dialog opens, so that the user does not fill in a form for a project that
    // is no longer there.
    if (!qvproj_ExistProject(group, project, QvTypeProject)) {
        showError(QCoreApplication::translate("ProjectDialogs", "Проект %1 в группе %2 не найден.").arg(project, group));
        return 0;
    }
    QDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("ProjectDialogs", "Копировать проект %1").arg(project));
    platform::setHelpPage(&dialog, platform::help::kProjects);
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    QComboBox* target = groupCombo(&dialog, group);
    form->addRow(QCoreApplication::translate("ProjectDialogs", "В &группу:"), target);
    auto* name = new QLineEdit(&dialog);
    name->setObjectName("name");
    name->setMaxLength(qvsize::ProjectName - 1);
    name->setText(project);
    form->addRow(QCoreApplication::translate("ProjectDialogs", "&Имя копии:"), name);
    layout->addWidget(okCancel(&dialog));

    // Only cancelling the form or a successful copy leaves the loop. After an error the same
    // dialog runs again, and the user can correct the group or name just entered.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) return 0;
        const QString targetGroup = target->currentText().trimmed();
        const QString targetName = name->text();
        // The range 0 to 1 is a placeholder until the first callback supplies the real total. A
        // quick copy shows no progress window, because of the minimum duration set below.
        QProgressDialog progress(QCoreApplication::translate("ProjectDialogs", "Копирую проект %1 ...").arg(project), QCoreApplication::translate("ProjectDialogs", "Прервать"), 0, 1,
                                 parent);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        QString error;
        const bool copied = suite::copyProject(group, project, targetGroup, targetName, error, [&](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            // The copy keeps this function busy, so events are handled between its steps; without
            // that the window would not repaint and a click on the cancel button would not be
            // noticed. The callback returns false once the user has cancelled.
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
        // Closes the progress window before an error message can appear on top of it.
        progress.reset();
        if (copied) {
            group = targetGroup;
            project = targetName;
            return 1;
        }
        showError(QCoreApplication::translate("ProjectDialogs", "Проект %1 не скопирован.\n%2").arg(project, error));
    }
}

// Deletes either the whole project or one section of it. The value passed in type only offers the
// section as a choice; on success type says which of the two was deleted.
int qvproj_ProjLoeschen(QWidget* parent, QString& group, QString& project, quint32& type)
{
    if (!qvproj_ExistProject(group, project, QvTypeProject)) {
        showError(QCoreApplication::translate("ProjectDialogs", "Проект %1 в группе %2 не найден.").arg(project, group));
        return 0;
    }
    quint32 what = QvTypeProject;
    const quint32 section = type & QvSubfolderTypes;
    // A section the project does not contain is not offered, and the question then concerns the
    // whole project.
    if (section && qvproj_ExistProject(group, project, section)) {
        // a section window asks which of the two is meant
        QDialog choose(parent);
        choose.setWindowTitle(QCoreApplication::translate("ProjectDialogs", "Удалить"));
        platform::setHelpPage(&choose, platform::help::kProjects);
        auto* layout = new QVBoxLayout(&choose);
        auto* whole = new QRadioButton(QCoreApplication::translate("ProjectDialogs", "Весь &проект %1").arg(project), &choose);
        whole->setObjectName("whole");
        auto* one = new QRadioButton(QCoreApplication::translate("ProjectDialogs", "Только &раздел «%1»").arg(sectionName(section)), &choose);
        one->setObjectName("section");
        // The smaller deletion is preselected, so confirming without a change leaves the other
        // sections alone.
        one->setChecked(true);
        layout->addWidget(whole);
        layout->addWidget(one);
        layout->addWidget(okCancel(&choose));
        if (choose.exec() != QDialog::Accepted) return 0;
        if (one->isChecked()) what = section;
    }
    const QString question =
        what == QvTypeProject
            ? QCoreApplication::translate("ProjectDialogs", "Удалить проект %1 группы %2 со всеми его разделами?\nДанные будут удалены безвозвратно.")
                  .arg(project, group)
            : QCoreApplication::translate("ProjectDialogs", "Удалить раздел «%1» проекта %2 группы %3?\nДанные раздела будут удалены безвозвратно.")
                  .arg(sectionName(what), project, group);
    // Asked in both cases, even after the choice above, since the deletion cannot be undone.
    if (!ask(question)) return 0;
    if (!qvproj_DeleteProject(group, project, what)) {
        showError(QCoreApplication::translate("ProjectDialogs", "Не удалось удалить %1. Возможно, с ним сейчас работает другая программа.")
                      .arg(what == QvTypeProject ? QCoreApplication::translate("ProjectDialogs", "проект ") + project : sectionName(what)));
        return 0;
    }
    // Set only after the deletion, so a caller that gets 0 still has its own type.
    type = what;
    return 1;
}

int qvproj_GroupCreate(QWidget* parent, QString& name)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("ProjectDialogs", "Новая группа проектов"));
    platform::setHelpPage(&dialog, platform::help::kProjects);
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto* nameEdit = new QLineEdit(&dialog);
    nameEdit->setObjectName("name");
    nameEdit->setMaxLength(qvsize::GroupName - 1);
    nameEdit->setText(name);
    form->addRow(QCoreApplication::translate("ProjectDialogs", "&Имя группы:"), nameEdit);
    auto* folderRow = new QHBoxLayout;
    auto* folder = new QLineEdit(&dialog);
    folder->setObjectName("folder");
    folder->setMaxLength(qvsize::GroupPath - 1);
    auto* browse = new QPushButton(QStringLiteral("..."), &dialog);
    folderRow->addWidget(folder);
    folderRow->addWidget(browse);
    // A row of a layout gets no buddy from the form: the label names the edit itself.
    auto* folderLabel = new QLabel(QCoreApplication::translate("ProjectDialogs", "&Папка:"), &dialog);
    // The buddy makes the label's Alt shortcut move the focus to the folder field.
    folderLabel->setBuddy(folder);
    form->addRow(folderLabel, folderRow);
    auto* note = new QLineEdit(&dialog);
    note->setObjectName("note");
    note->setMaxLength(qvsize::GroupNote - 1);
    form->addRow(QCoreApplication::translate("ProjectDialogs", "&Описание:"), note);
    layout->addWidget(okCancel(&dialog));

    // the folder follows the name until the user sets it
    const QString parentFolder = groupParentFolder();
    bool folderTouched = false;
    // With /data/groups as parent folder, the name "Neu" proposes /data/groups/Neu, and an empty
    // name empties the field. The connection below copies this function, but the copy refers to
    // the same folderTouched and so notices when the user takes over.
    auto propose = [&] {
        if (!folderTouched) folder->setText(nameEdit->text().isEmpty() ? QString() : parentFolder + '/' + nameEdit->text());
    };
    propose();
    QObject::connect(nameEdit, &QLineEdit::textEdited, &dialog, propose);
    // textEdited is emitted for typing only, not for setText(), so the proposal itself does not
    // count as a change by the user. Emptying the field by hand does count.
    QObject::connect(folder, &QLineEdit::textEdited, &dialog, [&] { folderTouched = true; });
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getExistingDirectory(&dialog, QCoreApplication::translate("ProjectDialogs", "Папка группы"), parentFolder);
        if (chosen.isEmpty()) return;
        folder->setText(QDir::cleanPath(chosen));
        // Must be set by hand, because setText() emits no textEdited; otherwise the next letter
        // typed in the name would replace the chosen folder.
        folderTouched = true;
        QString fileName, fileNote;
        if (suite::readGroupFile(chosen, fileName, fileNote)) {   // a group's folder brings its name
            nameEdit->setText(fileName);
            note->setText(fileNote.trimmed());
        }
    });

    // As with copying, a failure leads back to the same dialog with name, folder and description
    // as entered.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) return 0;
        QString error;
        if (suite::createGroup(folder->text(), nameEdit->text(), note->text(), error)) {
            name = nameEdit->text();
            return 1;
        }
        showError(QCoreApplication::translate("ProjectDialogs", "Группа не создана.\n%1").arg(error));
    }
}

int qvproj_GroupDelete(QWidget* parent, QString& name)
{
    QList<QvGroupEntry> groups;
    // An empty list ends here, so the dialog below has at least one row to select.
    if (!qvproj_GetGroupListSort(groups) || groups.isEmpty()) {
        showError(QCoreApplication::translate("ProjectDialogs", "Нет зарегистрированных групп."));
        return 0;
    }
    QDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("ProjectDialogs", "Удалить группу из списка"));
    platform::setHelpPage(&dialog, platform::help::kProjects);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QCoreApplication::translate("ProjectDialogs", "Группа удаляется только из списка; её папка и проекты остаются."), &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName("groups");
    for (const QvGroupEntry& g : groups) {
        auto* item = new QListWidgetItem(g.name, list);
        item->setToolTip(g.folder);
        // Preselects the group the caller named, regardless of case. If it is not registered, the
        // first row is chosen below.
        if (g.name.compare(name, Qt::CaseInsensitive) == 0) list->setCurrentItem(item);
    }
    if (!list->currentItem()) list->setCurrentRow(0);
    layout->addWidget(list);
    layout->addWidget(okCancel(&dialog));
    // A double click acts like OK; the question after the dialog still protects against an
    // accidental one.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted || !list->currentItem()) return 0;
    const QString chosen = list->currentItem()->text();
    if (!ask(QCoreApplication::translate("ProjectDialogs", "Удалить группу %1 из списка групп?").arg(chosen))) return 0;
    QString error;
    if (!suite::unregisterGroup(chosen, error)) {
        showError(error);
        return 0;
    }
    // The caller receives the name as it is spelled in the list, which can differ in case from the
    // one passed in.
    name = chosen;
    return 1;
}

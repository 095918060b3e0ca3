/*
 * Builds one form that either creates a project or edits the information of an existing one, and
 * hands the input to the project services. The constructor lays out the shared fields and then
 * branches: Create proposes a free name, the user, the date and sections, while Change reads the
 * stored project and locks what may not change here. The checkboxes in m_sectionBoxes carry the
 * section type bits, and sections() folds them back into a mask. Ok runs accept(), which calls
 * apply(); that collects the input through group() and info(), and accept() closes the dialog only
 * on success.
 */
#include "suite/ui/ProjectInfoDialog.h"

#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "suite/runtime/Clock.h"
#include "suite/projects/SectionTypes.h"
#include "suite/runtime/FileIO.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace suite::ui {
namespace {

// size counts one place more than the text may fill, so the field takes size - 1 characters. The
// constructor cuts the user name and the proposed project name to the same limit.
QLineEdit* lineEdit(const char* objectName, int size, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setMaxLength(size - 1);
    return edit;
}

QStringList blockLines(const QPlainTextEdit* edit)
{
    // Newlines at the end are dropped, blank lines inside the text stay: a, blank, b and two
    // trailing newlines give three lines. The empty text needs its own case, because split() would
    // answer one empty line instead of none.
    QString text = edit->toPlainText();
    while (text.endsWith('\n')) text.chop(1);
    return text.isEmpty() ? QStringList() : text.split('\n');
}

} // namespace

ProjectInfoDialog::ProjectInfoDialog(Mode mode, const QString& group, const QString& project, quint32 sections,
                                     QWidget* parent, const QString& caption)
    : QDialog(parent), m_mode(mode)
{
    setWindowTitle(!caption.isEmpty() ? caption : mode == Create ? QCoreApplication::translate("ProjectInfoDialog", "Новый проект")
                                                                  : QCoreApplication::translate("ProjectInfoDialog", "Информация о проекте"));
    platform::setHelpPage(this, mode == Create ? platform::help::kProjectCreate : platform::help::kProjectInfo);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    m_group = new QComboBox(this);
    m_group->setObjectName("group");
    m_group->setEditable(true);
    QList<QvGroupEntry> groups;
    qvproj_GetGroupListSort(groups);
    for (const QvGroupEntry& g : groups) m_group->addItem(g.name, g.folder);
    // With no group given, the first of the sorted list is proposed. setEditText changes the text
    // but not the current index, so group() has to go by the text.
    m_group->setEditText(group.isEmpty() && !groups.isEmpty() ? groups.first().name : group);
    form->addRow(QCoreApplication::translate("ProjectInfoDialog", "&Группа:"), m_group);

    if (mode == Create) {
        // A new project may start as a copy of a template project: its sections, files and
        // descriptive blocks.
        m_template = new QComboBox(this);
        m_template->setObjectName("template");
        // Entry 0 stands for no template, so m_templates[i] is entry i + 1 of the box.
        // chosenTemplate() undoes this shift, so the templates must be added in list order.
        m_template->addItem(QCoreApplication::translate("ProjectInfoDialog", "нет"));
        m_templates = listProjectTemplates();
        for (const ProjectTemplate& t : m_templates) {
            const QString where = t.group == templatesFolder() ? QCoreApplication::translate("ProjectInfoDialog", "Шаблоны") : t.group;
            m_template->addItem(t.title.isEmpty() ? QStringLiteral("%1 (%2)").arg(fio_displayName(t.project), where)
                                                  : QStringLiteral("%1 (%2) - %3").arg(fio_displayName(t.project), where, t.title));
        }
        // activated is emitted for a choice by the user, not for changes made by code, so filling
        // the box does not run templateChosen().
        connect(m_template, &QComboBox::activated, this, &ProjectInfoDialog::templateChosen);
        form->addRow(QCoreApplication::translate("ProjectInfoDialog", "&Шаблон:"), m_template);
    }

    m_name = lineEdit("name", qvsize::ProjectName, this);
    m_name->setText(project);
    // setText does not emit textEdited, so the fallback text of nameEdited() must be set by hand
    // wherever the code itself changes the name.
    m_lastName = project;
    connect(m_name, &QLineEdit::textEdited, this, &ProjectInfoDialog::nameEdited);
    form->addRow(QCoreApplication::translate("ProjectInfoDialog", "&Имя проекта:"), m_name);
    m_title = lineEdit("title", qvsize::Title, this);
    form->addRow(QCoreApplication::translate("ProjectInfoDialog", "&Название:"), m_title);
    m_code1 = lineEdit("code1", qvsize::Code, this);
    form->addRow(QCoreApplication::translate("ProjectInfoDialog", "Код &1:"), m_code1);
    m_code2 = lineEdit("code2", qvsize::Code, this);
    form->addRow(QCoreApplication::translate("ProjectInfoDialog", "Код &2:"), m_code2);
    m_author = lineEdit("author", qvsize::Author, this);
    form->addRow(QCoreApplication::translate("ProjectInfoDialog", "&Исполнитель:"), m_author);
    m_date = lineEdit("date", qvsize::Date, this);
    form->addRow(QCoreApplication::translate("ProjectInfoDialog", "&Дата:"), m_date);
    m_footer = lineEdit("footer", qvsize::Footer, this);
    form->addRow(QCoreApplication::translate("ProjectInfoDialog", "&Сноска в документах:"), m_footer);

    auto* sectionBox = new QGroupBox(QCoreApplication::translate("ProjectInfoDialog", "Разделы"), this);
    auto* sectionLayout = new QVBoxLayout(sectionBox);
    for (const QvSectionType& t : SectionTypes::all()) {
        auto* box = new QCheckBox(suite::SectionTypes::shownName(t.displayName), sectionBox);
        box->setObjectName(QStringLiteral("section%1").arg(t.type));
        sectionLayout->addWidget(box);
        m_sectionBoxes.append({t.type, box});
    }
    // the two calculation formats share one folder: one of them at most
    for (const auto& [type, box] : m_sectionBoxes) {
        if (type != QvTypeCalc && type != QvTypeCalcOld) continue;
        const quint32 other = type == QvTypeCalc ? QvTypeCalcOld : QvTypeCalc;
        // Unchecking the other box emits toggled(false) there, and its handler returns at once, so
        // the two handlers do not call each other in a circle.
        connect(box, &QCheckBox::toggled, this, [this, other](bool on) {
            if (!on) return;
            for (const auto& [t, b] : m_sectionBoxes)
                if (t == other) b->setChecked(false);
        });
    }
    layout->addWidget(sectionBox);

    // The blocks keep their names in the file; the tabs say what the project page says.
    const QStringList captions{QCoreApplication::translate("ProjectInfoDialog", "Описание проекта"), QCoreApplication::translate("ProjectInfoDialog", "Архитектор"),
                               QCoreApplication::translate("ProjectInfoDialog", "Застройщик")};
    auto* tabs = new QTabWidget(this);
    tabs->setUsesScrollButtons(false);   // the dialog is as wide as the three tabs
    const QStringList blocks = qvInfoBlockNames();
    // m_blocks keeps the order of qvInfoBlockNames(); the texts are filled in and collected by
    // this same index. A block beyond the three captions would show its own name on the tab.
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        auto* edit = new QPlainTextEdit(tabs);
        edit->setObjectName(blocks[i]);
        tabs->addTab(edit, captions.value(i, blocks[i]));
        m_blocks.append(edit);
    }
    layout->addWidget(tabs);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ProjectInfoDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProjectInfoDialog::reject);
    layout->addWidget(buttons);

    if (mode == Create) {
        // the proposal is often the current project: offer a free name beside it
        if (!project.isEmpty() && qvproj_ExistProject(group, project, 0)) {
            // A taken name "Haus" is offered as "Haus-2", then "Haus-3", up to "-999". The base is
            // shortened by the length of the suffix first, so the field limit cannot cut the
            // number off: for "-10" the base gives up three places. If no candidate is free, the
            // proposal stays as it was given.
            for (int n = 2; n < 1000; ++n) {
                const QString suffix = QStringLiteral("-%1").arg(n);
                const QString candidate = project.left(qvsize::ProjectName - 1 - suffix.size()) + suffix;
                if (!qvproj_ExistProject(group, candidate, 0) && qvproj_CheckProjectName(candidate)) {
                    m_name->setText(candidate);
                    m_lastName = candidate;
                    break;
                }
            }
        }
        QString user;
        qvproj_GetUser(user);
        m_author->setText(user.left(qvsize::Author - 1));
        m_date->setText(clock_date(0));
        // Bits that are not section folders are masked out before the test for zero, so a type
        // word holding only such bits also gets the usual sections.
        quint32 wanted = sections & QvSubfolderTypes;
        if (wanted == 0) wanted = QvTypeCalc | QvTypeFem | QvTypeWord | QvTypeSektora;
        // When both calculation formats are wanted, the old one stays unchecked. Without this the
        // toggled handler would let whichever box comes later in the list win.
        for (const auto& [type, box] : m_sectionBoxes) box->setChecked(wanted & type && !(type == QvTypeCalcOld && (wanted & QvTypeCalc)));
        return;
    }

    // Group and name are the key by which apply() finds the stored project, so neither may be
    // edited in Change.
    m_group->setEnabled(false);
    m_name->setReadOnly(true);
    ProjectInfo info;
    // A failed read does not stop the construction; the caller learns of it through loaded(), and
    // the fields show whatever info holds.
    m_loaded = readProjectInfo(group, project, info);
    m_title->setText(info.record.title);
    m_code1->setText(info.record.code1);
    m_code2->setText(info.record.code2);
    m_author->setText(info.record.author);
    m_date->setText(info.record.date);
    m_footer->setText(info.footer);
    for (int b = 0; b < m_blocks.size(); ++b) m_blocks[b]->setPlainText(info.blocks.value(b).join('\n'));
    // Example: a project with a QvTypeCalc section shows that box checked and locked and
    // QvTypeCalcOld unchecked and locked, while a section it lacks can still be checked.
    for (const auto& [type, box] : m_sectionBoxes) {
        const bool has = info.record.sectionMask & type;
        box->setChecked(has);
        // sections are removed through the delete command, and the calculation format is the folder's
        box->setEnabled(!has && !((type == QvTypeCalc || type == QvTypeCalcOld)
                                  && (info.record.sectionMask & (QvTypeCalc | QvTypeCalcOld))));
    }
}

// Returning to the entry without a template unlocks the checkboxes but leaves their checks and the
// copied texts in place. Choosing a template replaces the blocks and the footer, and only adds
// checks, so sections already checked stay so unless the other calculation format displaces them.
void ProjectInfoDialog::templateChosen(int /*index*/)
{
    ProjectTemplate chosen;
    if (!chosenTemplate(chosen)) {
        for (const auto& [type, box] : m_sectionBoxes) box->setEnabled(true);
        return;
    }
    // The template's blocks and footer are the defaults; its sections come along with the copy.
    ProjectInfo info;
    // The project is addressed by its group folder and name, so the group is the parent path of
    // the template's folder: "T/Haus" gives "T". If the read fails, fields and checkboxes stay as
    // they were.
    if (!readProjectInfo(QFileInfo(chosen.folder).path(), chosen.project, info)) return;
    for (int b = 0; b < m_blocks.size(); ++b) m_blocks[b]->setPlainText(info.blocks.value(b).join('\n'));
    m_footer->setText(info.footer);
    const bool calc = info.record.sectionMask & (QvTypeCalc | QvTypeCalcOld);
    for (const auto& [type, box] : m_sectionBoxes) {
        const bool has = info.record.sectionMask & type;
        // setChecked also works on a locked box and runs the toggled handler, so the template's
        // calculation format displaces the other one here too.
        if (has) box->setChecked(true);
        // the calculation format is the template's folder's
        box->setEnabled(!has && !(calc && (type == QvTypeCalc || type == QvTypeCalcOld)));
    }
}

bool ProjectInfoDialog::chosenTemplate(ProjectTemplate& chosen) const
{
    // Box index 0 gives -1 and so no template, index 3 gives m_templates[2]. In Change there is no
    // template box, which also ends in -1.
    const int index = m_template ? m_template->currentIndex() - 1 : -1;
    if (index < 0 || index >= m_templates.size()) return false;
    chosen = m_templates[index];
    return true;
}

// Runs after each edit by the user and restores the last accepted text if the new one is refused,
// so a paste with one bad character is dropped whole. A space or dot at the end is let through
// because more may follow: "Haus 2" has to pass through "Haus ". The setText inside does not emit
// textEdited, so the method does not call itself.
void ProjectInfoDialog::nameEdited(const QString& text)
{
    // a character that no project name may hold is not taken
    if (!text.isEmpty() && !qvproj_CheckProjectName(text) && !(text.endsWith(' ') || text.endsWith('.'))) {
        m_name->setText(m_lastName);
        return;
    }
    m_lastName = text;
}

// Answers the trimmed text, whether it names a listed group or one typed in.
QString ProjectInfoDialog::group() const
{
    const int index = m_group->findText(m_group->currentText().trimmed());
    return index >= 0 ? m_group->itemText(index) : m_group->currentText().trimmed();
}

QString ProjectInfoDialog::project() const { return m_name->text(); }

quint32 ProjectInfoDialog::sections() const
{
    quint32 mask = 0;
    for (const auto& [type, box] : m_sectionBoxes)
        if (box->isChecked()) mask |= type;
    return mask;
}

ProjectInfo ProjectInfoDialog::info() const
{
    ProjectInfo info;
    // The values are assigned by position, so their order must match the members of the record.
    info.record = {project(), m_title->text(), m_code1->text(), m_code2->text(), m_author->text(), m_date->text(),
                   sections()};
    info.footer = m_footer->text();
    for (const QPlainTextEdit* edit : m_blocks) info.blocks.append(blockLines(edit));
    return info;
}

// Sends the input to one of three services: creation from a template, plain creation, or storing
// the changed information. Each reports failure through error, which is shown once at the end.
bool ProjectInfoDialog::apply()
{
    QString error;
    bool ok = false;
    if (ProjectTemplate from; m_mode == Create && chosenTemplate(from)) {
        ok = createProjectFromTemplate(group(), info(), from, error);
    } else if (m_mode == Create) {
        ok = createProject(group(), info(), error);
    } else {
        ok = writeProjectInfo(group(), info(), error);
        QvProjectRecord now;
        // Only sections missing from the stored mask call for an edit, and the union is passed so
        // that existing ones are kept: stored 0x1 and checked 0x5 leave 0x4 as new, and 0x5 is
        // passed on.
        if (ok && qvproj_GetProjInfo(group(), project(), now) && (sections() & ~now.sectionMask))
            ok = qvproj_EditProject(group(), project(), sections() | now.sectionMask, 0, error);
    }
    if (!ok) platform::ShowMessageText(0, error, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    return ok;
}

// The base accept() would close the dialog, so it runs only after apply() has succeeded; after a
// failure the input stays for correction.
void ProjectInfoDialog::accept()
{
    if (apply()) QDialog::accept();
}

} // namespace suite::ui

#pragma once
// The suite's project information dialog: creates a project (group, name, title, codes, author,
// date, sections, the three info blocks, the footer) or changes the information of one.
#include "suite/projects/ProjectServices.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace suite::ui {

class ProjectInfoDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { Create, Change };

    // Create: group and project are proposals, sections the type word (bits of 0x7AF are checked;
    // none: the usual sections). Change: the project must exist.
    ProjectInfoDialog(Mode mode, const QString& group, const QString& project, quint32 sections,
                      QWidget* parent = nullptr, const QString& caption = QString());

    QString group() const;
    QString project() const;
    quint32 sections() const;        // the checked section types
    // Create: the template chosen under "Шаблон:" (false for "нет").
    bool chosenTemplate(ProjectTemplate& chosen) const;
    ProjectInfo info() const;        // what the fields hold now
    bool loaded() const { return m_loaded; }   // Change: the project was read

    // Creates / stores; on failure shows why and answers false (the dialog stays open).
    bool apply();

public Q_SLOTS:
    void accept() override;

private:
    void nameEdited(const QString& text);
    void templateChosen(int index);

    Mode m_mode;
    bool m_loaded = true;
    QString m_lastName;
    QComboBox* m_group = nullptr;
    QComboBox* m_template = nullptr;   // Create only: "нет" and the templates
    QList<ProjectTemplate> m_templates;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_code1 = nullptr;
    QLineEdit* m_code2 = nullptr;
    QLineEdit* m_author = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_footer = nullptr;
    QList<QPlainTextEdit*> m_blocks;
    QList<QPair<quint32, QCheckBox*>> m_sectionBoxes;
};

} // namespace suite::ui

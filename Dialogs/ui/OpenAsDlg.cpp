/*
 * Shows the open and convert variants of one dialog and leaves the decisions to the logic object.
 * The constructor builds the widgets in any case, but DoModal shows them only when the plan has
 * rows and no direct choice, so callers should use it instead of exec. The button handlers pass
 * the selected row to the logic and turn its outcome into accept, reject or a window that stays
 * open.
 */
#include "Dialogs/ui/OpenAsDlg.h"

#include "Common/Convert.h"
#include "Common/ui/QtConvertUi.h"
#include "base/Diagnostics.h"
#include "platform/HelpService.h"
#include "platform/ui/HelpKey.h"
#include "suite/runtime/FileIO.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr char kUnit[] = "Openas";
}

COpenAsDlg::COpenAsDlg(const QString& folder, const QString& group, const QString& project,
                       QList<OpenAsTemplate> templates, int resource, QWidget* parent, convert::CConvertUi* ui)
    : QDialog(parent), m_logic(folder, group, project, std::move(templates), resource), m_ui(ui)
{
    // Any resource other than OpenAsOpen gives the convert variant, which has no OK button.
    const bool open = resource == OpenAsOpen;
    setWindowTitle(open ? QCoreApplication::translate("OpenAsDlg", "Открыть как") : QCoreApplication::translate("OpenAsDlg", "Конвертировать"));
    platform::setHelpPage(this, open ? platform::help::kOpenAs : platform::help::kConvert);

    auto* text = new QLabel(open ? QCoreApplication::translate("OpenAsDlg", "Менеджер проектов не может однозначно определить тип проекта. "
                                                  "Выберите, пожалуйста, подходящий раздел.")
                                 : QCoreApplication::translate("OpenAsDlg", "Какой проект в папке"),
                            this);
    text->setWordWrap(true);
    auto* folderEdit = new QLineEdit(fio_displayName(folder), this);
    folderEdit->setReadOnly(true);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    const OpenAsPlan& plan = m_logic.plan();
    // List rows and plan.rows share their numbering. Sorting or filtering the list would make
    // suggestedRow and selectedRow point at the wrong template.
    for (int r = 0; r < plan.rows.size(); ++r) {
        auto* item = new QListWidgetItem(m_logic.rowText(r), m_list);
        item->setData(Qt::UserRole, plan.rows[r]);   // the template
    }
    if (plan.suggestedRow >= 0) m_list->setCurrentRow(plan.suggestedRow);
    else m_list->setCurrentRow(-1);

    auto* ok = open ? new QPushButton(QStringLiteral("OK"), this) : nullptr;
    auto* convert = new QPushButton(QCoreApplication::translate("OpenAsDlg", "&Конвертировать"), this);
    auto* cancel = new QPushButton(QCoreApplication::translate("OpenAsDlg", "Отмена"), this);
    auto* help = new QPushButton(QCoreApplication::translate("OpenAsDlg", "Справка"), this);
    platform::ui::connectHelpButton(help, this);
    if (ok) {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &COpenAsDlg::OnOK);
        connect(m_list, &QListWidget::itemDoubleClicked, this, &COpenAsDlg::OnOK);
    } else {
        convert->setDefault(true);
        connect(m_list, &QListWidget::itemDoubleClicked, this, &COpenAsDlg::OnConvert);
    }
    // Push buttons in a dialog are auto-default, so a focused convert button would take Enter away
    // from OK. This stays on only when there is no OK.
    convert->setAutoDefault(!ok);
    connect(convert, &QPushButton::clicked, this, &COpenAsDlg::OnConvert);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(text);
    left->addWidget(m_list, 1);
    left->addWidget(folderEdit);
    auto* side = new QVBoxLayout;
    if (ok) side->addWidget(ok);
    side->addWidget(convert);
    side->addWidget(cancel);
    side->addWidget(help);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(side);
    resize(460, 300);
    m_list->setFocus();

    // Ids of controls that were not made are left out, so control(IdOk) returns null in the
    // convert variant.
    m_controls.insert(IdText, text);
    m_controls.insert(IdList, m_list);
    m_controls.insert(IdFolder, folderEdit);
    if (ok) m_controls.insert(IdOk, ok);
    m_controls.insert(IdConvert, convert);
    m_controls.insert(IdCancel, cancel);
    m_controls.insert(IdHelp, help);
}

COpenAsDlg::~COpenAsDlg() = default;

int COpenAsDlg::DoModal()
{
    const OpenAsPlan& plan = m_logic.plan();
    // The logic's constructor has already chosen the template, so OK is reported without a window.
    if (plan.choice >= 0) return OpenAsOk;
    if (plan.rows.isEmpty()) {
        qv_message("Error: no document templates to select from!\n", m_logic.folder(), QString(), kUnit, __LINE__);
        return OpenAsFailed;
    }
    return exec() == QDialog::Accepted ? OpenAsOk : OpenAsCancel;
}

int COpenAsDlg::selectedRow() const
{
    // Reads the selection and not the current row, since a list can have a current item that is
    // not selected. -1 makes the logic show its nothing-selected message.
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->row(selected.first());
}

void COpenAsDlg::OnOK()
{
    if (m_logic.OnOK(selectedRow()) == COpenAs::Outcome::Ok) accept();
}

void COpenAsDlg::OnConvert()
{
    // Stands over the dialog's parent because the dialog itself is hidden before the conversion
    // runs. It is used only when no ui was passed in.
    Common::ui::CQtConvertUi own(parentWidget());
    convert::CConvertUi& ui = m_ui ? *m_ui : static_cast<convert::CConvertUi&>(own);
    // After a conversion DoModal thus returns OpenAsCancel. A missing row or a refused question
    // gives Stay, and then hide was not called.
    if (m_logic.OnConvert(selectedRow(), ui, [this] { hide(); }) == COpenAs::Outcome::Cancel) reject();
}

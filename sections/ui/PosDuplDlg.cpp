/*
 * Asks for the name of a copy, starting from the old name. Each edit runs the name rule again and
 * sets the OK button, and accept relies on that button's state, so the rule is evaluated in one
 * place only.
 */
#include "sections/ui/PosDuplDlg.h"

#include "platform/HelpService.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPosDuplDlg::CPosDuplDlg(const QString& oldName, sections::PositionNameCheck check, QWidget* parent)
    : QDialog(parent), m_strOldName(oldName), m_strNewName(oldName), m_check(check),
      m_pOld(new QLineEdit(oldName, this)), m_pNew(new QLineEdit(oldName, this))
{
    setWindowTitle(QCoreApplication::translate("PosDuplDlg", "Создать копию"));
    platform::setHelpPage(this, platform::help::kCalcDuplicate);
    m_pOld->setReadOnly(true);
    auto* form = new QFormLayout;
    form->addRow(QCoreApplication::translate("PosDuplDlg", "Копию для"), m_pOld);
    form->addRow(QCoreApplication::translate("PosDuplDlg", "Новое обозначение"), m_pNew);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(QCoreApplication::translate("PosDuplDlg", "Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // UpdateOk uses m_pOk, so the button must be fetched before this connection can fire.
    connect(m_pNew, &QLineEdit::textChanged, this, &CPosDuplDlg::UpdateOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // With the old name selected, typing replaces it at once.
    m_pNew->selectAll();
    m_pNew->setFocus();
    UpdateOk();
}

// Null for an id that is neither of the two fields.
QLineEdit* CPosDuplDlg::field(int id) const { return id == IdOldName ? m_pOld : id == IdNewName ? m_pNew : nullptr; }

void CPosDuplDlg::UpdateOk() { m_pOk->setEnabled(sections::NewNameAcceptable(m_strOldName, m_pNew->text(), m_check)); }

void CPosDuplDlg::accept()
{
    // accept can also be called without a click on the button, so its state is checked here. After
    // Cancel m_strNewName still holds the old name.
    if (!m_pOk->isEnabled()) return;
    m_strNewName = m_pNew->text();
    QDialog::accept();
}

/*
 * Edits one name and keeps OK enabled only while the trimmed text passes NewNameAcceptable against
 * the old name and the section's check. Every change of the text runs UpdateOk, and accept() asks
 * the same question again.
 */
#include "sections/ui/RenameDlg.h"

#include "platform/HelpService.h"
#include "sections/Lnprdoc.h"
#include "sections/NameRule.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CRenameDlg::CRenameDlg(const QString& oldName, CProjViewWnd::NameCheck check, int maxChars, QWidget* parent)
    : QDialog(parent), m_strOldName(oldName), m_check(check)
{
    setWindowTitle(QCoreApplication::translate("RenameDlg", "Переименовать"));
    platform::setHelpPage(this, platform::help::kCalcRename);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QCoreApplication::translate("RenameDlg", "Новое имя:"), this));
    m_pEdit = new QLineEdit(oldName, this);
    // A limit of zero or less means the general name length. Text already in the field beyond the
    // limit is cut by QLineEdit.
    m_pEdit->setMaxLength(maxChars > 0 ? maxChars : CProjPos::kNameChars);
    m_pEdit->selectAll();
    layout->addWidget(m_pEdit);
    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_pButtons);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &CRenameDlg::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &CRenameDlg::reject);
    connect(m_pEdit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    // The initial text was set before textChanged was connected, so the first state of OK needs
    // this call.
    UpdateOk();
}

QString CRenameDlg::name() const { return m_pEdit->text(); }

bool CRenameDlg::IsAcceptable() const
{
    return sections::NewNameAcceptable(m_strOldName, m_pEdit->text().trimmed(), m_check);
}

void CRenameDlg::UpdateOk() { m_pButtons->button(QDialogButtonBox::Ok)->setEnabled(IsAcceptable()); }

void CRenameDlg::accept()
{
    // Covers calls that do not come from the button; a refused name leaves the dialog open.
    if (!IsAcceptable()) return;
    QDialog::accept();
}

/*
 * Lets the user change the name, start page and title of one position. The rules live in m_state:
 * each typed change passes through Edited to a check that returns the text to display, and
 * accept() hands all three texts to OnOK. A position that is not reserved is shown read-only with
 * an explanatory line.
 */
#include "Vt_8/ui/PosProp8Dlg.h"

#include "platform/HelpService.h"
#include "Vt_8/Vt8prjdc.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

CVT8PosPropDlg::CVT8PosPropDlg(CVT8ProjDoc& document, CVT8ProjPos& position, QWidget* parent)
    : QDialog(parent), m_state(document, position), m_pName(new QLineEdit(m_state.m_strName, this)),
      m_pPage(new QLineEdit(m_state.m_strPage, this)), m_pTitle(new QLineEdit(m_state.m_strTitle, this)),
      m_pInUse(new QLabel(m_state.InUseText(), this))
{
    setWindowTitle(m_state.Caption());
    platform::setHelpPage(this, platform::help::kCalcProperties);
    auto* form = new QFormLayout;
    form->addRow(QCoreApplication::translate("PosProp8Dlg", "Новое обозначение позиции"), m_pName);
    form->addRow(QCoreApplication::translate("PosProp8Dlg", "Нач. стр."), m_pPage);
    form->addRow(QCoreApplication::translate("PosProp8Dlg", "Название позиции"), m_pTitle);
    m_pInUse->setAlignment(Qt::AlignCenter);
    m_pInUse->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    m_pOk->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QCoreApplication::translate("PosProp8Dlg", "О&тменить"));
    buttons->button(QDialogButtonBox::Help)->setText(QCoreApplication::translate("PosProp8Dlg", "&Помощь"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { platform::ShowHelpFor(this); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pInUse);
    layout->addWidget(buttons);

    // Without the reservation the fields and OK are disabled and the in-use text appears; Cancel
    // and Help still work.
    const bool reserved = m_state.IsReserved();
    for (QLineEdit* edit : {m_pName, m_pPage, m_pTitle}) edit->setEnabled(reserved);
    m_pOk->setEnabled(reserved);
    m_pInUse->setVisible(!reserved);
    // textEdited reports only the user's input, so text set by the program does not run the
    // checks.
    connect(m_pName, &QLineEdit::textEdited, this, [this] { Edited(m_pName, &CVT8PosProp::NameEdited); });
    connect(m_pPage, &QLineEdit::textEdited, this, [this] { Edited(m_pPage, &CVT8PosProp::PageEdited); });
    connect(m_pTitle, &QLineEdit::textEdited, this, [this] { Edited(m_pTitle, &CVT8PosProp::TitleEdited); });
}

// Maps the ids of CVT8PosProp to the fields; an unknown id gives null.
QLineEdit* CVT8PosPropDlg::field(int id) const
{
    switch (id) {
    case CVT8PosProp::IdName: return m_pName;
    case CVT8PosProp::IdPage: return m_pPage;
    case CVT8PosProp::IdTitle: return m_pTitle;
    default: return nullptr;
    }
}

// Shared by the three fields; check is the CVT8PosProp method for the one that changed.
void CVT8PosPropDlg::Edited(QLineEdit* edit, QString (CVT8PosProp::*check)(const QString&))
{
    const QString text = (m_state.*check)(edit->text());
    // The text is written back only if the check altered it, because setText moves the cursor to
    // the end and would disturb typing in the middle.
    if (text != edit->text()) {
        const QSignalBlocker block(edit);
        edit->setText(text);
    }
    // Asked again after each edit, since one field's text can decide whether OK is allowed.
    m_pOk->setEnabled(m_state.IsReserved() && m_state.OkEnabled());
}

// If OnOK refuses, the dialog stays open with the texts as typed.
void CVT8PosPropDlg::accept()
{
    if (m_state.OnOK(m_pName->text(), m_pPage->text(), m_pTitle->text())) QDialog::accept();
}

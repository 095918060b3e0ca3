/*
 * Shows the section title and position name in two read-only fields and ends with the answer code
 * of the pressed button as the dialog's result. Buttons, Escape and the close box all leave
 * through done(), so the caller can read the result of exec() directly as an answer.
 */
#include "sections/ui/PosOverriteDlg.h"

#include "platform/HelpService.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPosOverriteDlg::CPosOverriteDlg(const QString& targetTitle, const QString& name, QWidget* parent)
    : QDialog(parent), m_strTargetTitle(targetTitle), m_strName(name), m_pTitle(new QLineEdit(targetTitle, this)),
      m_pName(new QLineEdit(name, this))
{
    setWindowTitle(QCoreApplication::translate("PosOverriteDlg", "Позиция уже существует"));
    platform::setHelpPage(this, platform::help::kTransferOverwrite);
    m_pTitle->setReadOnly(true);
    m_pName->setReadOnly(true);
    auto* form = new QFormLayout;
    form->addRow(QCoreApplication::translate("PosOverriteDlg", "Проект:"), m_pTitle);
    form->addRow(QCoreApplication::translate("PosOverriteDlg", "Позиция:"), m_pName);
    auto* buttons = new QDialogButtonBox(this);
    // ActionRole keeps the button box from emitting accepted or rejected for these buttons, so the
    // click handler alone closes the dialog.
    auto add = [&](const QString& text, int answer, bool isDefault) {
        QPushButton* button = buttons->addButton(text, QDialogButtonBox::ActionRole);
        button->setObjectName(QStringLiteral("answer%1").arg(answer));
        button->setDefault(isDefault);
        connect(button, &QPushButton::clicked, this, [this, answer] {
            // Set before done(), so the flag already matches the answer when exec() returns.
            m_bAll = answer == platform::IdOk;
            done(answer);
        });
    };
    add(QCoreApplication::translate("PosOverriteDlg", "&Да"), platform::IdYes, true);
    add(QCoreApplication::translate("PosOverriteDlg", "&Все"), platform::IdOk, false);
    add(QCoreApplication::translate("PosOverriteDlg", "&Нет"), platform::IdNo, false);
    add(QCoreApplication::translate("PosOverriteDlg", "&Отменить"), platform::IdCancel, false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QLineEdit* CPosOverriteDlg::field(int id) const
{
    return id == IdTargetTitle ? m_pTitle : id == IdPositionName ? m_pName : nullptr;
}

// The base version would end with QDialog::Rejected instead of the answer code that callers
// compare with.
void CPosOverriteDlg::reject() { done(platform::IdCancel); }

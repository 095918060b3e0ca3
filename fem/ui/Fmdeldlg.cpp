/*
 * Asks whether only the results or the whole models are to be deleted and answers with the code
 * that exec() returns. The constructor builds the window with the results choice checked. OK leads
 * to accept(), which turns the checked button into m_nDelType and that into a result code; Cancel
 * ends in the ordinary rejection.
 */
#include "fem/ui/Fmdeldlg.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CFemDelDialod::CFemDelDialod(const QString& title, const QString& info, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(info, this);
    label->setObjectName(QStringLiteral("info"));
    layout->addWidget(label);
    auto* box = new QGroupBox(QCoreApplication::translate("Fmdeldlg", "Удалить"), this);
    // Both buttons have the box as parent, which is what makes Qt keep them exclusive.
    m_results = new QRadioButton(QCoreApplication::translate("Fmdeldlg", "Только &результаты"), box);
    m_whole = new QRadioButton(QCoreApplication::translate("Fmdeldlg", "&Все"), box);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_results);
    boxLayout->addWidget(m_whole);
    layout->addWidget(box);
    m_results->setChecked(true);
    // Wide enough for the title: a title of 300 pixels gives 420, one of 200 gives the minimum of
    // 380.
    setMinimumWidth(qMax(380, fontMetrics().horizontalAdvance(title) + 120));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QCoreApplication::translate("Fmdeldlg", "Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CFemDelDialod::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFemDelDialod::reject);
    layout->addWidget(buttons);
}

void CFemDelDialod::accept()
{
    m_nDelType = m_whole->isChecked() ? 1 : 0;
    // done() is called with separate codes because QDialog's own Accepted could not tell the two
    // choices apart.
    switch (m_nDelType) {
    case 0: done(ResultResultsOnly); return;
    case 1: done(ResultWhole); return;
    default:
        qv_message("Bad m_nDelType value", QString::number(m_nDelType), QString(), "Dialogs\\Fmdeldlg", __LINE__);
        done(platform::IdCancel);
    }
}

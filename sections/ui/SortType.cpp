/*
 * Builds a dialog with two sets of radio buttons, one for the sort key and one for the direction,
 * and turns the checked buttons into plain values on OK. A button's index in m_pKeys is also the
 * key number that the caller gets. The constructor makes the widgets, and accept() copies their
 * state into the public fields, so these count only after exec() has returned Accepted.
 */
#include "sections/ui/SortType.h"

#include "platform/HelpService.h"

#include <QCoreApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CSortType::CSortType(bool pageNumberAllowed, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("SortType", "Сортировать"));
    platform::setHelpPage(this, platform::help::kCalcSort);
    auto* keys = new QGroupBox(QCoreApplication::translate("SortType", "Сортировать по"), this);
    auto* keyLayout = new QVBoxLayout(keys);
    const QString texts[4] = {
        QCoreApplication::translate("SortType", "обозначению, алфавитно-&цифровая \n(например: 'A2' , 'A10' , 'B1')"),
        QCoreApplication::translate("SortType", "обозначению, по &алфавиту\n(например: 'A10' , 'A2' , 'B1')"),
        QCoreApplication::translate("SortType", "&номеру страницы"),
        QCoreApplication::translate("SortType", "&дате"),
    };
    // The ids follow the order of texts, so reordering the texts would change what a key number
    // means to the callers.
    auto* keyGroup = new QButtonGroup(this);
    for (int key = 0; key < 4; ++key) {
        m_pKeys[key] = new QRadioButton(texts[key], keys);
        keyGroup->addButton(m_pKeys[key], key);
        keyLayout->addWidget(m_pKeys[key]);
    }
    m_pKeys[0]->setChecked(true);
    // The button stays visible but greyed when the key is not allowed; key 0 is checked
    // beforehand, so there is a valid choice either way.
    m_pKeys[2]->setEnabled(pageNumberAllowed);

    auto* direction = new QGroupBox(QCoreApplication::translate("SortType", "Порядок"), this);
    auto* directionLayout = new QVBoxLayout(direction);
    m_pAscending = new QRadioButton(QCoreApplication::translate("SortType", "&прямой (по увеличению)"), direction);
    m_pDescending = new QRadioButton(QCoreApplication::translate("SortType", "&обратный (по уменьшению)"), direction);
    directionLayout->addWidget(m_pAscending);
    directionLayout->addWidget(m_pDescending);
    m_pAscending->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QCoreApplication::translate("SortType", "Отмена"));
    // accept() is virtual, so OK runs the override below; Cancel goes to reject() and leaves both
    // result fields untouched.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(keys);
    layout->addWidget(direction);
    layout->addWidget(buttons);
}

void CSortType::accept()
{
    m_nKey = 0;
    for (int key = 0; key < 4; ++key)
        if (m_pKeys[key]->isChecked()) {
            m_nKey = key;
            break;
        }
    // Both results must be stored before the base call, because that one ends exec() and the
    // caller reads them next.
    m_bDescending = m_pDescending->isChecked();
    QDialog::accept();
}

/*
 * Adds two scope buttons to the copy dialog and carries the choice in m_nScope. The caller presets
 * it before the dialog is shown; OnInitDialog turns it into a checked button and OnOK reads it
 * back.
 */
#include "PBrowser/ui/CopyFemPosDlg.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

CCopyFemPosDlg::CCopyFemPosDlg(quint32 typeMask, bool browsing, QWidget* sourceView)
    : CCopyPosDlg(typeMask, sourceView, browsing ? 120 : 125)
{
    // OnInitDialog and OnOK of the base class branch on this flag, so it must be set before the
    // first show.
    m_bBrowse = browsing;
    setWindowTitle(QCoreApplication::translate("CopyFemPosDlg", "Копировать модели"));
    auto* box = new QGroupBox(browsing ? QCoreApplication::translate("CopyFemPosDlg", "Объем:") : QCoreApplication::translate("CopyFemPosDlg", "Вид"), this);
    m_all = new QRadioButton(QCoreApplication::translate("CopyFemPosDlg", "В&се"), box);
    m_input = new QRadioButton(QCoreApplication::translate("CopyFemPosDlg", "&Ввод"), box);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(m_all);
    layout->addWidget(m_input);
    sideLayout()->addSpacing(12);
    sideLayout()->addWidget(box);
    addControl(IdAll, m_all);
    addControl(IdInput, m_input);
}

void CCopyFemPosDlg::OnInitDialog()
{
    CCopyPosDlg::OnInitDialog();
    (m_nScope == ScopeInput ? m_input : m_all)->setChecked(true);
}

void CCopyFemPosDlg::OnOK()
{
    // Stored before the base call, because that call may already accept the dialog and let the
    // caller read the scope.
    m_nScope = m_input->isChecked() ? ScopeInput : ScopeAll;
    CCopyPosDlg::OnOK();
}

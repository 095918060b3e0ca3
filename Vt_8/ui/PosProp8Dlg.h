/*
 * Declares a thin window over CVT8PosProp: the line edits hold the text, m_state holds the rules.
 */
#pragma once
// The properties dialog of a calculation position (resource 208).
#include "Vt_8/PosProp8.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class CVT8PosPropDlg : public QDialog {
    Q_OBJECT
public:
    CVT8PosPropDlg(CVT8ProjDoc& document, CVT8ProjPos& position, QWidget* parent = nullptr);

    QLineEdit* field(int id) const;
    QPushButton* okButton() const { return m_pOk; }
    QLabel* inUseLabel() const { return m_pInUse; }
    CVT8PosProp& state() { return m_state; }
    void accept() override;

private:
    void Edited(QLineEdit* edit, QString (CVT8PosProp::*check)(const QString&));

    // Must stay ahead of the widgets: members are initialised in declaration order, and the fields
    // take their first texts from it.
    CVT8PosProp m_state;
    QLineEdit* m_pName;
    QLineEdit* m_pPage;
    QLineEdit* m_pTitle;
    QLabel* m_pInUse;
    QPushButton* m_pOk = nullptr;
};

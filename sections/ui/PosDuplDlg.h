#pragma once
// "Создать копию": the new name of a copy of a position. OK is enabled only for a name that
// differs from the old one and that the section's check accepts; the rule is applied when the
// dialog opens, so OK starts disabled.
#include "sections/NameRule.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class CPosDuplDlg : public QDialog {
    Q_OBJECT
public:
    enum { IdOldName = 1011, IdNewName = 1010 };

    CPosDuplDlg(const QString& oldName, sections::PositionNameCheck check, QWidget* parent = nullptr);

    QString m_strOldName;
    QString m_strNewName;   // after OK: the name as entered

    QLineEdit* field(int id) const;
    QPushButton* okButton() const { return m_pOk; }
    void accept() override;

private:
    void UpdateOk();

    sections::PositionNameCheck m_check;
    QLineEdit* m_pOld;
    QLineEdit* m_pNew;
    QPushButton* m_pOk = nullptr;
};

#pragma once
// The rename dialog: one name field; OK is taken only for a name that the section accepts (any
// non-empty name when it names no check).
#include "sections/ProjViewWnd.h"

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

class CRenameDlg : public QDialog {
    Q_OBJECT
public:
    CRenameDlg(const QString& oldName, CProjViewWnd::NameCheck check, int maxChars = 0, QWidget* parent = nullptr);

    QString name() const;
    QLineEdit* nameEdit() const { return m_pEdit; }
    // Whether OK would be taken for the text now in the field.
    bool IsAcceptable() const;

    void accept() override;

private:
    void UpdateOk();

    QString m_strOldName;
    CProjViewWnd::NameCheck m_check;
    QLineEdit* m_pEdit = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
};

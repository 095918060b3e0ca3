#pragma once
// The question before a position of the target section is overwritten: "&Да", "&Все", "&Нет" or
// "&Отменить". exec() answers IdYes, IdOk ("&Все"), IdNo or IdCancel of platform::MsgAnswer.
#include <QDialog>

class QLineEdit;

class CPosOverriteDlg : public QDialog {
    Q_OBJECT
public:
    enum { IdTargetTitle = 1006, IdPositionName = 1005 };

    CPosOverriteDlg(const QString& targetTitle, const QString& name, QWidget* parent = nullptr);

    QString m_strTargetTitle;
    QString m_strName;
    bool m_bAll = false;   // the answer was "&Все"

    QLineEdit* field(int id) const;
    void reject() override;   // Escape and the close button: "&Отменить"

private:
    QLineEdit* m_pTitle;
    QLineEdit* m_pName;
};

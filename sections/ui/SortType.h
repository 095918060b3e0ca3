#pragma once
// "Сортировать": the key by which the stored order of a file section is sorted and the direction.
#include <QDialog>

class QRadioButton;

class CSortType : public QDialog {
    Q_OBJECT
public:
    // pageNumberAllowed: the page-number key is offered (the calculation view's dialog).
    explicit CSortType(bool pageNumberAllowed, QWidget* parent = nullptr);

    int m_nKey = 0;              // 0 to 3, after OK
    bool m_bDescending = false;  // after OK

    QRadioButton* keyButton(int key) const { return m_pKeys[key]; }
    QRadioButton* descendingButton() const { return m_pDescending; }
    void accept() override;

private:
    QRadioButton* m_pKeys[4];
    QRadioButton* m_pAscending;
    QRadioButton* m_pDescending;
};

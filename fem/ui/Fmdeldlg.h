#pragma once
// "Удалить": what of the chosen models goes, the results only (the default, the less destructive
// choice) or the whole models. exec() answers 24 (results), 23 (whole) or 2 (Cancel).
#include <QDialog>

class QLabel;
class QRadioButton;

class CFemDelDialod : public QDialog {
    Q_OBJECT
public:
    enum { IdResults = 1020, IdInfo = 1031 };
    enum { ResultResultsOnly = 24, ResultWhole = 23 };

    // title: string 51 or 52; info: the title of the view's document.
    CFemDelDialod(const QString& title, const QString& info, QWidget* parent = nullptr);

    int m_nDelType = 0;   // 0 results only, 1 everything

    QRadioButton* resultsButton() const { return m_results; }
    QRadioButton* wholeButton() const { return m_whole; }
    void accept() override;

private:
    QRadioButton* m_results;
    QRadioButton* m_whole;
};

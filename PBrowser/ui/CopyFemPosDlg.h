#pragma once
// Chooses the target of copying finite-element models, with the scope of what is copied. Without
// browsing the dialog only asks for the scope and keeps the caller's preset target.
#include "PBrowser/ui/CopyPosDlg.h"

class QRadioButton;

class CCopyFemPosDlg : public CCopyPosDlg {
    Q_OBJECT
public:
    enum { IdAll = 1014, IdInput = 1015 };
    enum Scope { ScopeAll = 0, ScopeInput = 1 };

    CCopyFemPosDlg(quint32 typeMask, bool browsing, QWidget* sourceView);

    int m_nScope = ScopeAll;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QRadioButton* m_all;
    QRadioButton* m_input;
};

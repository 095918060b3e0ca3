#pragma once
// Chooses the target section for copying or moving positions: the project tree with the sections
// of the given types; only those can be chosen.
#include "PBrowser/ui/ProjectBrowser.h"

class CCopyPosDlg : public CProjectBrowser {
    Q_OBJECT
public:
    // sourceView: the view whose positions go; its frame's title names the source in the title.
    // resource 0 = 116.
    CCopyPosDlg(quint32 typeMask, QWidget* sourceView, int resource = 0);

    bool m_bMove = false;   // false: copy, true: move

    // The title of the frame window that holds the view (empty when there is none).
    static QString frameTitle(const QWidget* view);

protected:
    void OnInitDialog() override;

private:
    QWidget* m_pSourceView;
};

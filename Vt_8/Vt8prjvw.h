#pragma once
// The calculation section's view: seven columns per position, the properties dialog on F2 and
// the open command as the default action.
#include "sections/Flprjvw.h"

class CVT8ProjDoc;

class CVT8ProjView : public CFileProjView {
    Q_OBJECT
public:
    enum Command { CmdProperties = 32869, CmdContents = 32954, CmdContentsOld = 32950 };

    explicit CVT8ProjView(CVT8ProjDoc* document);

    CVT8ProjDoc* GetCalcDocument() const;
    ListParams GetListParams() const override;
    QList<CDrawElemDesc> PrepareDrawLineInitElems() override;
    void PrepareDrawLine(int controlId, const CProjPos* record, CLineCells& cells) override;
    void OnDefaultAction(int index, CProjPos* record) override;
    bool SortByPageAllowed() const override { return true; }

    void OnProperties();
    // The contents editor; after "Вывод" the list shows the new pages and the contents print.
    void OnContents();
};

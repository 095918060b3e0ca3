#pragma once
// The view of the documents section: four columns (document, title, author, date); a double
// click or Enter opens the document.
#include "sections/Dirprjvw.h"

class CWordProjDoc;

class CWordProjView : public CDirProjView {
    Q_OBJECT
public:
    explicit CWordProjView(CWordProjDoc* document);

    CWordProjDoc* GetWordDocument() const;

    ListParams GetListParams() const override;
    QList<CDrawElemDesc> PrepareDrawLineInitElems() override;
    void PrepareDrawLine(int controlId, const CProjPos* record, CLineCells& cells) override;
    void OnDefaultAction(int index, CProjPos* record) override;
    // CWordProjDoc::kHintSelectPosition with a position: its row becomes the only selected one.
    void OnUpdate(CDocView* sender, int hint, CProjPos* position) override;
};

#pragma once
// The view of a file section: rows may be reordered by dragging and dragged onto another window
// of the section type; the header sorts nothing, the sort command sorts the stored order.
#include "sections/Lnprview.h"

#include <memory>

class CFileProjDoc;

// The sort dialog as the view asks for it; the widget layer installs it. Without it nothing is
// sorted.
class CSortTypeUi {
public:
    virtual ~CSortTypeUi() = default;
    // key (0 to 3) and direction, preset and changed on OK; true on OK.
    virtual bool AskSortType(CProjView* parent, bool pageNumberAllowed, int& key, bool& descending);

    static CSortTypeUi& instance();
    static void setInstance(std::unique_ptr<CSortTypeUi> ui);   // null: the one that sorts nothing
};

class CFileProjView : public CLinProjView {
    Q_OBJECT
public:
    static constexpr int kSortCommand = 60938;

    explicit CFileProjView(CFileProjDoc* document);

    CFileProjDoc* GetFileDocument() const;
    ListParams GetListParams() const override;
    // The document's list takes the order of the rows.
    void ApplyListOrder() override;
    // The sort dialog, then the stored order sorted.
    void OnSort();
    // Whether the sort dialog offers the page number (the calculation view's).
    virtual bool SortByPageAllowed() const { return false; }
};

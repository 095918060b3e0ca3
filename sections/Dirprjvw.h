#pragma once
// The view of a directory section: rows may be dragged onto another window of the section type
// (not reordered); the list keeps itself sorted by name.
#include "sections/Lnprview.h"

class CDirProjDoc;

class CDirProjView : public CLinProjView {
    Q_OBJECT
public:
    explicit CDirProjView(CDirProjDoc* document);
    ListParams GetListParams() const override;
};

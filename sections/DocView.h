#pragma once
// A section document's view, the part without widgets: the position list's rows and their
// selection. The section window shows it; the document takes its selection and focus from here.
#include "sections/CmdTarget.h"
#include "sections/PosListModel.h"

#include <QItemSelectionModel>
#include <QObject>

class CProjDoc;
class CProjFrame;
class CProjPos;

class CDocView : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    // The kinds of update that a document sends to its views.
    enum Hint { HintRebuild = 0, HintPositionChanged = 1 };

    explicit CDocView(CProjDoc* document);
    ~CDocView() override;

    CProjDoc* GetDocument() const { return m_pDocument; }
    CProjFrame* GetParentFrame() const { return m_pFrame; }
    void SetParentFrame(CProjFrame* frame) { m_pFrame = frame; }
    CPosListModel* model() { return &m_model; }
    const CPosListModel* model() const { return &m_model; }
    QItemSelectionModel* selectionModel() { return &m_selection; }
    const QItemSelectionModel* selectionModel() const { return &m_selection; }

    virtual void OnInitialUpdate();
    // HintRebuild: the rows are made again from the document's positions (selection cleared);
    // HintPositionChanged: only the row of position is shown again.
    virtual void OnUpdate(CDocView* sender, int hint, CProjPos* position);
    // A view with a section tab strip rebuilds it and answers true.
    virtual bool RebuildSectionTabs() { return false; }
    // Each item of a main-window menu that opens, before the document sees it.
    virtual void OnMenuItemInit(int id, QObject* menu);

    // The rows that are selected, in list order, and the current row when it is selected (-1).
    QList<int> SelectedRows() const;
    int FocusedSelectedRow() const;

private:
    friend class CProjDoc;
    CProjDoc* m_pDocument;
    CProjFrame* m_pFrame = nullptr;
    CPosListModel m_model;
    QItemSelectionModel m_selection;
};

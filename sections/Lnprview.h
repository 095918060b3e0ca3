#pragma once
// The view of a position list section: the short form (names only, with the focused position's
// line on a status line under the list) and the detailed form (one drawn line per position), and
// the commands that act on the selected positions.
#include "sections/Projview.h"

class CLinProjDoc;

class CLinProjView : public CProjView {
    Q_OBJECT
public:
    explicit CLinProjView(CLinProjDoc* document);

    CLinProjDoc* GetLinDocument() const;
    bool IsStatusButtonVisible() const { return !m_bDetailed; }

    void OnInitialUpdate() override;
    void OnDestroy() override;
    void UpdateStatusText() override;
    void OnDefaultAction(int index, CProjPos* record) override;
    int OnDragOverForeign(int keyState, QObject* target) override;
    bool OnDropForeign(int keyState, QObject* target, int x, int y) override;
    bool RenamePosition(int index, const QString& oldText, CProjPos* record, const QString& newName, QString& outName,
                        CProjPos*& outRecord) override;
    QString GetPosName(const CProjPos* record) const override;

    // The text of the status bar's first pane: 61236 with the title and the item counts.
    QString StatusText() const;
    void OnSelectAll();
};

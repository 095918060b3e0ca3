#pragma once
// The copy, move and delete engine for finite-element models: what a copy takes (all data or the
// input only) and what a deletion removes (the whole model or its results only).
#include "sections/Placer.h"

class CFemPlacer : public CPlacer {
public:
    using CPlacer::CPlacer;

    int ChooseTarget(quint32 typeMask, bool move, bool haveTargetView, int& type, QString& group,
                     QString& project, QString& folder) override;
    bool ConfirmDelete(bool all) override;
    bool TransferPos(CLinProjDoc* source, CLinProjDoc* target, CProjPos* position) override;
    void DeleteOnePos(CLinProjDoc* document, CProjPos* position) override;

    // 1: all data (copy with results, delete whole), 0: input only (copy) or results only (delete).
    int m_bAllData = 0;

private:
    // A move deletes each copied source model whole, whatever the copy took.
    bool m_bMoving = false;
    // The user cancelled a copy: the models after it are not copied either.
    bool m_bCancelled = false;
};

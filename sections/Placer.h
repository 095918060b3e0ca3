#pragma once
// The copy, move and delete engine of the list sections. A placer lives for one command: it
// collects the positions of the source view, finds or asks for the target section, asks before
// overwriting and deleting, copies one position at a time with a progress indicator and deletes
// in the source what a move has copied.
//
// A position that exists in the target is replaced only when its copy succeeded: the copy is made
// under a temporary name first, so a failed copy leaves the target's position as it was.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class CDocView;
class CLinProjDoc;
class CProjPos;

// What the placer asks the user beyond message boxes. The widget layer installs the dialogs;
// without them (dossier-cli, tests that do not script it) nothing is chosen and every overwrite
// is cancelled.
class CPlacerUi {
public:
    virtual ~CPlacerUi() = default;
    // The copy-target browser with mask, the move flag and the four values as proposal (changed
    // to the choice). Answers IdOk or IdCancel.
    virtual int ChooseTarget(CDocView* sourceView, quint32 typeMask, bool move, int& type, QString& group,
                             QString& project, QString& folder);
    // The overwrite question for one position: IdYes ("&Да"), IdOk ("&Все"), IdNo ("&Нет") or
    // IdCancel ("&Отменить").
    virtual int AskOverwrite(CDocView* sourceView, const QString& targetTitle, const QString& name);

    static CPlacerUi& instance();
    // Takes ownership; null restores the one that chooses nothing.
    static void setInstance(std::unique_ptr<CPlacerUi> ui);
};

// The overwrite question of one transfer: once answered "&Все" it answers so itself.
class COverwriteQuestion {
public:
    COverwriteQuestion(CDocView* sourceView, const QString& targetTitle)
        : m_pSourceView(sourceView), m_strTargetTitle(targetTitle)
    {
    }
    int Ask(const QString& name);
    bool m_bAll = false;

private:
    CDocView* m_pSourceView;
    QString m_strTargetTitle;
};

class CPlacer {
public:
    // targetView: the view of the window that positions were dropped onto; null for menu commands.
    explicit CPlacer(CDocView* sourceView, CDocView* targetView = nullptr);
    virtual ~CPlacer();
    CPlacer(const CPlacer&) = delete;
    CPlacer& operator=(const CPlacer&) = delete;

    // ---- operations that a section type's placer replaces ------------------------------------
    virtual int ChooseTarget(quint32 typeMask, bool move, bool haveTargetView, int& type, QString& group,
                             QString& project, QString& folder);
    virtual bool ConfirmDelete(bool all);
    virtual bool TransferPos(CLinProjDoc* source, CLinProjDoc* target, CProjPos* position);
    virtual void DeleteOnePos(CLinProjDoc* document, CProjPos* position);

    // ---- the commands ------------------------------------------------------------------------
    void CopySelected() { Copy(false, false); }
    void CopyAll() { Copy(true, false); }
    void MoveSelected() { Copy(false, true); }
    void MoveAll() { Copy(true, true); }
    void DeleteSelected() { Delete(false); }
    void DeleteAll() { Delete(true); }

    // The section that copied positions go to, opened or activated; null when there is none.
    CLinProjDoc* FindTargetDocument(bool move);
    // Copies the source's positions of these names into target after the overwrite check;
    // answers the names of those copied. Records are looked up by name at each step: a dialog's
    // event loop may have rebuilt a list meanwhile.
    QStringList TransferList(CLinProjDoc* target, QStringList names);
    // Deletes the source's positions of these names (each one only when it is free).
    void DeleteList(const QStringList& names);

    CDocView* SourceView() const { return m_pSourceView; }
    CDocView* TargetView() const { return m_pTargetView; }
    CLinProjDoc* SourceDocument() const;

    // Command ids of the engine.
    enum Command { CopyCmd = 57634, CopyAllCmd = 60937, MoveCmd = 32783, MoveAllCmd = 60939, DeleteCmd = 57632,
                   DeleteAllCmd = 57633 };
    static constexpr int kCommands[] = {CopyCmd, CopyAllCmd, MoveCmd, MoveAllCmd, DeleteCmd, DeleteAllCmd};
    // Runs one of those commands; false for another id.
    bool RunCommand(int id);
    // The all variants are always enabled, the others when a row of view is selected.
    static bool IsCommandEnabled(int id, const CDocView& view);

private:
    void Copy(bool all, bool move);
    void Delete(bool all);
    // The names of the selected (or all) rows of the source list, in list order.
    QStringList Positions(bool all) const;
    // Drops the names that must not be copied; false when the user cancelled or a document went.
    bool OverwriteCheck(CLinProjDoc* target, QStringList& names);

    CDocView* m_pSourceView;
    CDocView* m_pTargetView;
};

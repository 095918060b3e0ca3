#pragma once
// The position list document and the position records. A section's positions are records in a
// doubly linked list that the document owns; the framework finds them by name (exact comparison).
#include "sections/Projdoc.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

class CLinProjDoc;

class CProjPos {
public:
    CProjPos() = default;
    CProjPos(const CProjPos&) = delete;
    CProjPos& operator=(const CProjPos&) = delete;
    virtual ~CProjPos() = default;

    virtual void InvalidateInfo() { m_bInfoLoaded = 0; }
    virtual void LoadInfo() { m_bInfoLoaded = 1; }

    // The document of a record in its list hears of the new name (its index by name).
    void SetName(const QString& name);

    static constexpr int kNameChars = 79;   // the limit of most sections (CLinProjDoc::MaxNameChars)
    CProjPos* m_pPrev = nullptr;
    CProjPos* m_pNext = nullptr;
    QString m_szName;   // at most its document's MaxNameChars() characters (79 without one)
    CLinProjDoc* m_pDoc = nullptr;
    int m_bInfoLoaded = 0;
};

class CLinProjPos : public CProjPos {};

// Base of the calculation position.
class CFileProjPos : public CLinProjPos {};

// A position that is a file or folder in the section folder.
class CDirProjPos : public CLinProjPos {
public:
    QString m_szFileName;
    qint64 m_nFileTime = 0;
};

class CLinProjDoc : public CProjDoc {
    Q_OBJECT
public:
    CLinProjDoc() = default;
    ~CLinProjDoc() override;

    CProjPos* m_pFirstPos = nullptr;
    CProjPos* m_pLastPos = nullptr;
    int m_nTypeMask = 0;   // section types whose windows accept positions dragged from here

    // ---- operations that the section types replace -----------------------------------------
    // A new unlinked record of the section's own class, named like the template when one is given.
    virtual std::unique_ptr<CProjPos> CreateNewProjPos(const CProjPos* templatePos);
    virtual bool IsPositionFree(CProjPos* position);
    virtual void DeletePosition(CProjPos* position);
    // Dragging this section's rows over another window (keyState: the keyboard modifiers). The
    // window under the cursor or one of its parents must be a section window of a type in
    // m_nTypeMask other than this one's; it is activated. Answers the drop effect.
    enum DropEffect { DropEffectNone = 0, DropEffectCopy = 1, DropEffectMove = 2 };
    virtual int OnDragOverForeign(int keyState, QObject* windowUnderCursor);
    // The rows dropped there: copied, or moved with Shift. False when the window takes none.
    virtual bool OnDropForeign(int keyState, QObject* windowUnderCursor);
    virtual bool RenamePosition(int index, const QString& oldText, CProjPos* position, const QString& newName,
                                QString& outName, CProjPos*& outPosition);
    virtual bool TransferPositions(CDocView* source, CDocView* target, bool move);
    // Files dropped from the file manager (local paths): whether the section takes any, and
    // taking them (copied in). The base takes none.
    virtual bool CanTakeFiles() const { return false; }
    virtual void TakeFiles(const QStringList& paths) { Q_UNUSED(paths); }
    virtual void OnDDE_NtfClose();
    virtual void OnDDE_NtfPosDel(const QString& text);
    // Takes the record over (true) or lets it go (false: it is deleted with the pointer).
    virtual bool OnDDE_NtfPosAdd(std::unique_ptr<CProjPos> position, const QString& rest);
    virtual void OnDDE_NtfPosChange(const QString& text);

    // The longest position name of the section, in characters: 79, or more where a position's
    // name is a file's whole name.
    virtual int MaxNameChars() const { return CProjPos::kNameChars; }

    // ---- the list ----------------------------------------------------------------------------
    // The first record of that name in the list (through an index by name, made again after a
    // change of the chain that it does not follow). Names change through CProjPos::SetName.
    CProjPos* FindPosition(const QString& name) const;
    // The section window that a drag over windowUnderCursor would drop into; null when none.
    CProjFrame* FindDropFrame(QObject* windowUnderCursor) const;
    bool IsPositionFreeByName(const QString& name);
    void DeletePositionByName(const QString& name);
    CProjPos* AppendPosition(std::unique_ptr<CProjPos> position);
    // The chain that starts at first becomes the list (after the records were put in a new order).
    void SetPositionChain(CProjPos* first);
    QList<CProjPos*> GetSelectedPositions() const;
    CProjPos* GetFocusedPosition() const;
    // Makes the position of that name the only selected one and the current one in every view
    // (what opening a search result shows); false when the list holds no such position.
    bool SelectPosition(const QString& name);
    int GetPositionCount() const;

    void DeleteContents() override;
    // While records are held (CRecordHold), notifications about positions wait and run, in order,
    // from the event loop once the last hold ended.
    int OnDossierDDE(int code, const QString& text) override;
    // Reads the positions again; the selection and the focus stay on the positions of the same
    // names (a change made elsewhere may have added or removed rows anywhere).
    void RefreshKeepingNames();
    bool PrintContents(PROTO_STREAM stream) override;

    // ---- records that a caller up the stack holds --------------------------------------------
    bool RecordsHeld() const { return m_nRecordHolds > 0; }
    // Reads the list again from the event loop, once no record is held (several requests: once).
    void ScheduleRefresh();

    // The longest texts that a notification carries: a deleted position's name, an added
    // position's name and rest, a changed position's name.
    static constexpr int kDeletedNameChars = 79;
    static constexpr int kNotificationChars = 255;

protected:
    // The reading that ScheduleRefresh asks for: the base does what notification 50 without a
    // name does.
    virtual void RefreshList();

private:
    friend class CProjPos;
    friend class CRecordHold;
    void PostDeferredWork();
    void RunDeferredWork();

    int m_nRecordHolds = 0;
    bool m_bRefreshPending = false;
    bool m_bDeferredWorkPosted = false;
    QList<std::pair<int, QString>> m_deferredNotifications;

    bool IsInList(const CProjPos* position) const { return position->m_pPrev || m_pFirstPos == position; }
    void PositionRenamed(CProjPos* position, const QString& oldName);
    void RebuildNameIndex() const;

    // Records by name, the first of the list for a name listed twice. Kept by appends, deletes
    // and renames; SetPositionChain and a rename or delete among names listed twice make it
    // again at the next look-up.
    mutable QHash<QString, CProjPos*> m_byName;
    mutable bool m_bNameIndexValid = false;
    mutable bool m_bNamesRepeated = false;
};

// Held by whoever keeps record pointers of a document across something that may run the event
// loop (a dialog, a message box, a transfer): no notification and no refresh frees a record of
// that document before the hold ends.
class CRecordHold {
public:
    explicit CRecordHold(CLinProjDoc* document);
    explicit CRecordHold(CProjDoc* document) : CRecordHold(qobject_cast<CLinProjDoc*>(document)) {}
    ~CRecordHold();
    CRecordHold(const CRecordHold&) = delete;
    CRecordHold& operator=(const CRecordHold&) = delete;

private:
    QPointer<CLinProjDoc> m_pDoc;
};

#pragma once
// The position list document and the position records. A section's positions are records in a
// doubly linked list that the document owns; the framework finds them by name (exact comparison).
#include "sections/Projdoc.h"

#include <QList>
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

    void SetName(const QString& name) { m_szName = sections::boundedText(name, kNameChars); }

    static constexpr int kNameChars = 79;
    CProjPos* m_pPrev = nullptr;
    CProjPos* m_pNext = nullptr;
    QString m_szName;   // at most 79 characters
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
    virtual int OnDragOverForeign(int keyState, QObject* windowUnderCursor);   // the drop effect, 0 none
    virtual bool OnDropForeign(int keyState, QObject* windowUnderCursor);
    virtual bool RenamePosition(int index, const QString& oldText, CProjPos* position, const QString& newName,
                                QString& outName, CProjPos*& outPosition);
    virtual bool TransferPositions(CDocView* source, CDocView* target, bool move);
    virtual void OnDDE_NtfClose();
    virtual void OnDDE_NtfPosDel(const QString& text);
    // Takes the record over (true) or lets it go (false: it is deleted with the pointer).
    virtual bool OnDDE_NtfPosAdd(std::unique_ptr<CProjPos> position, const QString& rest);
    virtual void OnDDE_NtfPosChange(const QString& text);

    // ---- the list ----------------------------------------------------------------------------
    CProjPos* FindPosition(const QString& name) const;
    bool IsPositionFreeByName(const QString& name);
    void DeletePositionByName(const QString& name);
    CProjPos* AppendPosition(std::unique_ptr<CProjPos> position);
    // The chain that starts at first becomes the list (after the records were put in a new order).
    void SetPositionChain(CProjPos* first);
    QList<CProjPos*> GetSelectedPositions() const;
    CProjPos* GetFocusedPosition() const;
    int GetPositionCount() const;

    void DeleteContents() override;
    int OnDossierDDE(int code, const QString& text) override;
    int PrintContents(CContentsReport& report) override;

    // The longest texts that a notification carries: a deleted position's name, an added
    // position's name and rest, a changed position's name.
    static constexpr int kDeletedNameChars = 79;
    static constexpr int kNotificationChars = 255;
};

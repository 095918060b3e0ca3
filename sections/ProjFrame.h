#pragma once
// What the section framework asks of a section window and of the window that holds them. The
// widget layer implements both (CMDIProjWnd in the main window's MDI area); tests use windowless
// ones. The framework never constructs widgets itself.
#include "sections/CmdTarget.h"

#include <QList>
#include <QRect>
#include <QString>

class CDocView;
class CProjDoc;
class CProjDocTemplate;

class CProjFrame : public CCmdTarget {
public:
    ~CProjFrame() override = default;

    virtual CDocView* GetActiveView() const = 0;
    CProjDoc* GetActiveDocument() const;
    // The views get their initial update; the window is shown and becomes the active one.
    virtual void InitialUpdateFrame(CProjDoc* document, bool makeVisible) = 0;
    virtual void ActivateFrame() = 0;        // restored first when minimised
    virtual void PostClose() = 0;            // a close request handled later, as a posted message
    virtual void DestroyFrame() = 0;         // the window and its views go now
    virtual void SetFrameTitle(const QString& title) = 0;
    // The window's normal rectangle (in its parent's coordinates) and show state (1 normal,
    // 2 minimised, 3 maximised); false when the window has no place to tell.
    virtual bool GetFramePlacement(QRect& /*normal*/, int& /*showState*/) const { return false; }
    virtual void SetFramePlacement(const QRect& /*normal*/, int /*showState*/) {}
};

class CProjFrameHost {
public:
    virtual ~CProjFrameHost() = default;

    // A new section window for document with the template's view; null when it cannot be made.
    virtual CProjFrame* CreateFrame(CProjDoc& document, CProjDocTemplate& docTemplate) = 0;
    // The open section windows, the active one first, then in window order.
    virtual QList<CProjFrame*> FramesInWindowOrder() const = 0;
    virtual void ActivateMainWindow() = 0;

    // The host that the templates use (the main window, or a test's).
    static CProjFrameHost* instance();
    static void setInstance(CProjFrameHost* host);
};

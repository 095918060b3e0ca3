#pragma once
// The way a command travels: the main window offers it first to the active section window's
// document (OnFrameCommand), then the targets in order (view, document, section window, main
// window, application). Enabling walks the same targets: the first with an update handler decides;
// without one an item is enabled exactly when some target handles the command.
#include "sections/CmdTarget.h"

#include <QList>

class CProjDoc;

struct CCommandRoute {
    CProjDoc* frameDocument = nullptr;   // the active section window's document, when one is open
    QList<CCmdTarget*> targets;          // null entries are skipped
};

class CCommandRouter {
public:
    // True when someone handled the command.
    static bool Execute(const CCommandRoute& route, int id);
    static CCmdUI Update(const CCommandRoute& route, int id);
};

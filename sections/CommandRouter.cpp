/*
 * Offers a command id to the targets of a route in order until one answers, to run the command or
 * to find its state.
 */
#include "sections/CommandRouter.h"

#include "sections/Projdoc.h"

bool CCommandRouter::Execute(const CCommandRoute& route, int id)
{
    if (route.frameDocument && route.frameDocument->OnFrameCommand(id)) return true;
    for (CCmdTarget* target : route.targets)
        if (target && target->OnCmdMsg(id, nullptr)) return true;
    return false;
}

CCmdUI CCommandRouter::Update(const CCommandRoute& route, int id)
{
    CCmdUI ui(id);
    for (CCmdTarget* target : route.targets)
        if (target && target->OnCmdMsg(id, &ui)) return ui;
    bool handled = false;
    for (CCmdTarget* target : route.targets)
        if (target && target->HasCommandHandler(id)) {
            handled = true;
            break;
        }
    ui.Enable(handled);
    return ui;
}

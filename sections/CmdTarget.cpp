/*
 * Keeps command and update handlers in one list, where each entry fills just one of the two, and
 * searches it from the back so that later bindings win.
 */
#include "sections/CmdTarget.h"

void CCmdTarget::OnCommandRange(int first, int last, Handler handler)
{
    m_map.push_back(Entry{first, last, std::move(handler), {}});
}

void CCmdTarget::OnUpdateCommandRange(int first, int last, UpdateHandler handler)
{
    m_map.push_back(Entry{first, last, {}, std::move(handler)});
}

const CCmdTarget::Entry* CCmdTarget::find(int id, bool update) const
{
    for (auto it = m_map.rbegin(); it != m_map.rend(); ++it) {
        if (id < it->first || id > it->last) continue;
        // A later entry with only an update handler does not hide an earlier command handler.
        if (update ? bool(it->update) : bool(it->command)) return &*it;
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(int id, CCmdUI* ui)
{
    const Entry* entry = find(id, ui != nullptr);
    if (!entry) return false;
    if (ui)
        entry->update(*ui);
    else
        entry->command(id);
    return true;
}

bool CCmdTarget::HasCommandHandler(int id) const { return find(id, false) != nullptr; }

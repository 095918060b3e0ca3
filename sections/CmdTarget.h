#pragma once
// Command handling as the framework's message maps do it: a target binds command ids to a handler
// and, optionally, to an update handler that sets the menu item's or button's state. Entries made
// later (by a derived class's constructor) take precedence over earlier ones for the same id.
#include <QString>
#include <functional>
#include <vector>

// The state that an update handler sets for one menu item or tool-bar button.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_nID(id) {}

    void Enable(bool on = true)
    {
        m_bEnabled = on;
        m_bEnableChanged = true;
    }
    void SetCheck(int check = 1)   // 0 off, 1 on
    {
        m_nCheck = check;
        m_bCheckChanged = true;
    }
    void SetRadio(bool on = true)
    {
        SetCheck(on ? 1 : 0);
        m_bRadio = true;
    }
    void SetText(const QString& text)
    {
        m_strText = text;
        m_bTextChanged = true;
    }

    int m_nID;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;
    int m_nCheck = 0;
    bool m_bCheckChanged = false;
    bool m_bRadio = false;
    QString m_strText;
    bool m_bTextChanged = false;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // ui null: runs the command handler of id. Otherwise runs its update handler. True when this
    // target has the handler asked for; the routing then stops here.
    virtual bool OnCmdMsg(int id, CCmdUI* ui);
    // Whether a command handler for id exists (the framework's auto-enabling asks this).
    virtual bool HasCommandHandler(int id) const;

protected:
    using Handler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(CCmdUI& ui)>;

    void OnCommand(int id, Handler handler) { OnCommandRange(id, id, std::move(handler)); }
    void OnCommandRange(int first, int last, Handler handler);
    void OnUpdateCommand(int id, UpdateHandler handler) { OnUpdateCommandRange(id, id, std::move(handler)); }
    void OnUpdateCommandRange(int first, int last, UpdateHandler handler);

private:
    struct Entry {
        int first;
        int last;
        Handler command;
        UpdateHandler update;
    };
    const Entry* find(int id, bool update) const;
    std::vector<Entry> m_map;
};

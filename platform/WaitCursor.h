#pragma once
// Shows the wait cursor for the lifetime of the guard (when a GUI application runs).
namespace platform {
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void restore();   // early, before the guard ends
private:
    bool m_active = false;
};
} // namespace platform

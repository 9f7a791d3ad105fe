#pragma once

namespace ui {

// Marks a handler of the main thread as running for as long as the guard lives, so that the same
// handler reached again meanwhile (from a box's nested event loop, or from a signal the handler
// itself causes) sees it and stays out. The flag belongs to the owner of the handler; only the
// guard that set it clears it, also when the handler throws.
//
// Use:   const ui::HandlerGuard once(m_busy);
//        if (!once) return;   // already running
class HandlerGuard
{
public:
    explicit HandlerGuard(bool &ARunning) noexcept : m_running(ARunning), m_entered(!ARunning)
    {
        m_running = true;
    }
    ~HandlerGuard()
    {
        if (m_entered)
            m_running = false;
    }
    HandlerGuard(const HandlerGuard &) = delete;
    HandlerGuard &operator=(const HandlerGuard &) = delete;

    // False when the handler was running already: this run must not go on.
    explicit operator bool() const noexcept { return m_entered; }

private:
    bool &m_running;
    const bool m_entered;
};

} // namespace ui

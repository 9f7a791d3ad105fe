#pragma once

namespace ui {

// Held on the main thread around a synchronous state-changing request (and the reload that
// follows it): user input that arrives meanwhile (mouse buttons, keys, wheel, touch) is swallowed,
// and before the outermost guard lets go, the input that queued up while the thread was blocked
// is delivered and swallowed too, so a click made during the request never starts another one.
// Nothing else is swallowed: posted events and worker deliveries arrive in that pass, due timers
// in the caller's loop. A modal window opened while a guard is held (a question asked inside the
// send) gets its input as usual.
//
// Use:   { ui::SendGuard guard; module.Send(...); Reload(); }   // then show the outcome
// Take it after any question to the trader, and let it go before a box shows the result.
class SendGuard
{
public:
    SendGuard();
    ~SendGuard();
    SendGuard(const SendGuard &) = delete;
    SendGuard &operator=(const SendGuard &) = delete;

    // Whether a guard is held now.
    static bool held();

private:
    bool m_counted = false;
};

} // namespace ui

/*
 * Wraps a QTimer whose timeouts run the handler through guarded().
 */
#include "platform/ui/Timer.h"

#include "platform/ui/MessageBox.h"

namespace ui {

Timer::Timer(QObject *parent, int intervalMs) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { fire(); });
}

void Timer::setInterval(int ms)
{
    if (m_timer.isActive())
        m_timer.start(ms); // restarts, as the old timers did
    else
        m_timer.setInterval(ms);
}

void Timer::setEnabled(bool on)
{
    // Calling QTimer::start() on an active timer would begin its countdown again, so repeated
    // enabling could put off the timeout for ever.
    if (on && !m_timer.isActive())
        m_timer.start();
    else if (!on)
        m_timer.stop();
}

void Timer::fire()
{
    if (m_onTimer)
        guarded(m_onTimer);
}

} // namespace ui

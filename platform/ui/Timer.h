#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace ui {

// A timer with the semantics the screens rely on: switching on a running timer does nothing,
// setting the interval of a running timer restarts it, the handler's exceptions go to the
// default error box. Precise timing; fires inside modal loops like any other event.
class Timer : public QObject
{
public:
    explicit Timer(QObject *parent = nullptr, int intervalMs = 1000);

    void setHandler(std::function<void()> onTimer) { m_onTimer = std::move(onTimer); }

    void setInterval(int ms);
    int interval() const { return m_timer.interval(); }
    void setEnabled(bool on);
    bool enabled() const { return m_timer.isActive(); }
    int remainingTime() const { return m_timer.remainingTime(); } // -1 when off
    void ensureRunning() { setEnabled(true); }
    void stop() { setEnabled(false); }

    // For tests: what the next firing would do now.
    void fire();

private:
    QTimer m_timer;
    std::function<void()> m_onTimer;
};

} // namespace ui

#pragma once

#include <QEvent>
#include <QObject>
#include <QtGlobal>

namespace ui {

// Window messages as events: a message number with two parameters. Posted messages are queued
// and delivered later; sent messages are delivered at once, before the sender goes on.
constexpr int WM_USER = 1024;

class WindowMessageEvent : public QEvent
{
public:
    WindowMessageEvent(int msg, qintptr wParam, qintptr lParam)
        : QEvent(eventType()), message(msg), wParam(wParam), lParam(lParam)
    {}
    static QEvent::Type eventType();

    const int message;
    const qintptr wParam;
    const qintptr lParam;
};

// Queues the message for `target`. A null target is ignored.
void postMessage(QObject *target, int msg, qintptr wParam = 0, qintptr lParam = 0);
// Delivers the message to `target` now and returns whether it was handled.
bool sendMessage(QObject *target, int msg, qintptr wParam = 0, qintptr lParam = 0);

// For receivers: the message carried by `e`, or nullptr when `e` is something else.
inline const WindowMessageEvent *asWindowMessage(const QEvent *e)
{
    return e->type() == WindowMessageEvent::eventType() ? static_cast<const WindowMessageEvent *>(e)
                                                        : nullptr;
}

} // namespace ui

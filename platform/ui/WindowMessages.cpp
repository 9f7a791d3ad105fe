/*
 * Carries numbered messages as Qt events of one type, registered on first use.
 */
#include "platform/ui/WindowMessages.h"

#include <QCoreApplication>

namespace ui {

QEvent::Type WindowMessageEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void postMessage(QObject *target, int msg, qintptr wParam, qintptr lParam)
{
    // The event queue owns a posted event and deletes it, hence the heap; sendMessage() can use
    // the stack.
    if (target)
        QCoreApplication::postEvent(target, new WindowMessageEvent(msg, wParam, lParam));
}

bool sendMessage(QObject *target, int msg, qintptr wParam, qintptr lParam)
{
    if (!target)
        return false;
    WindowMessageEvent e(msg, wParam, lParam);
    return QCoreApplication::sendEvent(target, &e);
}

} // namespace ui

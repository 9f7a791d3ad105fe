#pragma once

#include "platform/ui/WindowMessages.h"

#include <QEvent>
#include <QObject>

namespace zdtest {

// Counts the window messages `msg` that reach `target`.
class MessageCounter : public QObject
{
public:
    MessageCounter(QObject *target, int msg) : m_msg(msg) { target->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (const auto *m = ui::asWindowMessage(e); m && m->message == m_msg)
            ++count;
        return false;
    }
    int count = 0;

private:
    int m_msg;
};

} // namespace zdtest

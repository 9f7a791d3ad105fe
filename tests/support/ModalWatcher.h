#pragma once

#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace zdtest {

// Follows the modal windows that come up while it lives. `onShow` runs as a window is shown
// (also one that closes again before its loop ever idles); `handler` runs once the window is the
// active modal one and its loop runs, where it may click, wait and close.
class ModalWatcher : public QObject
{
public:
    explicit ModalWatcher(std::function<void(QWidget *)> handler, std::function<void(QWidget *)> onShow = {})
        : m_handler(std::move(handler)), m_onShow(std::move(onShow))
    {
        qApp->installEventFilter(this);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w == m_last)
                return;
            m_last = w;
            m_handler(w);
        });
        m_timer.start(5);
    }
    ~ModalWatcher() override { qApp->removeEventFilter(this); }

    // objectName of every modal window shown, in order.
    QStringList seen;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (w->isWindow() && w->isModal()) {
                seen.append(w->objectName());
                if (m_onShow)
                    m_onShow(w);
            }
        }
        return false;
    }

private:
    std::function<void(QWidget *)> m_handler;
    std::function<void(QWidget *)> m_onShow;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

// Runs `act` on the dialog of type T once it is the active modal window (from `delayMs` on);
// a failure when none comes up within `timeoutMs`.
template<typename T> void whenModal(std::function<void(T *)> act, int delayMs = 0, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs + timeoutMs);
    struct Poll
    {
        static void at(int ms, std::function<void(T *)> act, std::chrono::steady_clock::time_point deadline)
        {
            QTimer::singleShot(ms, [act = std::move(act), deadline] {
                if (auto *w = dynamic_cast<T *>(QApplication::activeModalWidget())) {
                    act(w);
                    return;
                }
                if (std::chrono::steady_clock::now() > deadline) {
                    ADD_FAILURE() << "the expected modal window did not come up";
                    return;
                }
                at(5, act, deadline); // not up yet
            });
        }
    };
    Poll::at(delayMs, std::move(act), deadline);
}

} // namespace zdtest

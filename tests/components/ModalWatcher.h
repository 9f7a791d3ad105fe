#pragma once

#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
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

} // namespace zdtest

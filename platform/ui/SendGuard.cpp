#include "platform/ui/SendGuard.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

bool isUserInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

class InputSwallower : public QObject
{
public:
    explicit InputSwallower(QWidget *modalAtStart) : m_modalAtStart(modalAtStart) {}

protected:
    bool eventFilter(QObject *receiver, QEvent *e) override
    {
        if (!isUserInput(e->type()) || inNewModalWindow(receiver))
            return false;
        // Taken as overridden, a key never reaches the shortcut map; it then comes as a key
        // press and is swallowed as one.
        if (e->type() == QEvent::ShortcutOverride)
            e->accept();
        return true;
    }

private:
    // A box that the send itself asks must still be answerable.
    bool inNewModalWindow(QObject *receiver) const
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_modalAtStart)
            return false;
        if (receiver->isWidgetType())
            return static_cast<QWidget *>(receiver)->window() == modal;
        if (receiver->isWindowType())
            return receiver == modal->windowHandle();
        return false;
    }

    QPointer<QWidget> m_modalAtStart;
};

int g_depth = 0;
InputSwallower *g_swallower = nullptr;

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

SendGuard::SendGuard()
{
    // Input exists only on the main thread; elsewhere the guard is inert.
    if (!onMainThread())
        return;
    m_counted = true;
    if (g_depth++ == 0) {
        g_swallower = new InputSwallower(QApplication::activeModalWidget());
        QCoreApplication::instance()->installEventFilter(g_swallower);
    }
}

SendGuard::~SendGuard()
{
    if (!m_counted)
        return;
    if (g_depth == 1) {
        try {
            // What queued up while the thread was blocked arrives now, into the filter. Due
            // timers are left to the caller's loop, so no polling runs inside the send.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers);
        } catch (...) {
            // Handlers never throw through Qt; nothing may escape a destructor either.
        }
    }
    if (--g_depth == 0) {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(g_swallower);
        delete g_swallower;
        g_swallower = nullptr;
    }
}

bool SendGuard::held()
{
    return g_depth > 0;
}

} // namespace ui

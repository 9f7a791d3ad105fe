#include "platform/thread/MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace zd {

namespace {

struct Call
{
    std::function<void()> f;
    std::function<bool()> skip;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool ran = false;
    std::exception_ptr error;

    void finish(bool hasRun, std::exception_ptr e = {})
    {
        {
            std::lock_guard lock(mutex);
            done = true;
            ran = hasRun;
            error = std::move(e);
        }
        cv.notify_one();
    }
};

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Carries one call to the main thread. An event that is destroyed undelivered (the loop has
// gone) still releases the waiting worker.
class CallEvent : public QEvent
{
public:
    explicit CallEvent(std::shared_ptr<Call> call) : QEvent(kCallEvent), m_call(std::move(call)) {}
    ~CallEvent() override
    {
        if (m_call)
            m_call->finish(false);
    }

    void run()
    {
        std::shared_ptr<Call> call = std::move(m_call);
        if (call->skip && call->skip()) {
            call->finish(false);
            return;
        }
        try {
            call->f();
            call->finish(true);
        } catch (...) {
            call->finish(true, std::current_exception());
        }
    }

private:
    std::shared_ptr<Call> m_call;
};

class Invoker : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() != kCallEvent)
            return QObject::event(e);
        static_cast<CallEvent *>(e)->run();
        return true;
    }
};

Invoker *g_invoker = nullptr;
QThread *g_mainThread = nullptr;

} // namespace

void initMainThread()
{
    if (g_invoker)
        return;
    g_mainThread = QThread::currentThread();
    g_invoker = new Invoker; // lives for the whole process: workers may still post to it at exit
}

bool isMainThread()
{
    return g_mainThread ? QThread::currentThread() == g_mainThread
                        : QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool runOnMainThread(const std::function<void()> &f, const std::function<bool()> &skip)
{
    if (isMainThread()) {
        if (skip && skip())
            return false;
        f();
        return true;
    }
    auto call = std::make_shared<Call>();
    call->f = f;
    call->skip = skip;
    QCoreApplication::postEvent(g_invoker, new CallEvent(call));
    std::unique_lock lock(call->mutex);
    call->cv.wait(lock, [&] { return call->done; });
    if (call->error)
        std::rethrow_exception(call->error);
    return call->ran;
}

} // namespace zd

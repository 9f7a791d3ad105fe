#include "platform/thread/Worker.h"

#include "platform/thread/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <thread>

namespace zd {

namespace {

std::atomic<int> g_live{0};
std::mutex g_hookMutex;
std::function<std::chrono::milliseconds(std::chrono::milliseconds)> g_sleepHook;

} // namespace

WorkerHandle &WorkerHandle::operator=(WorkerHandle &&other) noexcept
{
    if (this != &other) {
        terminate();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void WorkerHandle::terminate() const
{
    if (!m_state)
        return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->terminated = true;
    }
    m_state->cv.notify_all();
    // A worker waiting for its event wakes up, finds itself terminated and ends.
    if (m_state->event)
        m_state->event->set();
}

void WorkerHandle::wake() const
{
    if (m_state && m_state->event)
        m_state->event->set();
}

Worker::Worker(std::shared_ptr<AutoResetEvent> event) : m_state(std::make_shared<WorkerHandle::State>())
{
    m_state->event = event ? std::move(event) : std::make_shared<AutoResetEvent>();
}

Worker::~Worker() = default;

WorkerHandle startWorker(std::unique_ptr<Worker> worker)
{
    WorkerHandle handle(worker->m_state);
    ++g_live;
    std::thread(&Worker::run, worker.release()).detach();
    return handle;
}

void Worker::run(Worker *w)
{
    try {
        w->execute();
    } catch (...) {
        // execute() reports its own failures; nothing may escape a thread.
    }
    delete w;
    --g_live;
}

int Worker::liveCount()
{
    return g_live.load();
}

bool Worker::waitForAll(std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (g_live.load() > 0) {
        if (timer.elapsed() > timeout.count())
            return false;
        if (isMainThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void Worker::handleThreadException(const std::exception_ptr &e) noexcept
{
    try {
        try {
            std::rethrow_exception(e);
        } catch (const WorkerAborted &) {
        } catch (const std::exception &ex) {
            synchronize([this, &ex] { reportError(ex); });
        }
    } catch (...) {
        // terminated meanwhile, or the owner's callback failed: nobody is left to tell
    }
}

void OneShotWorker::execute()
{
    try {
        run();
    } catch (...) {
        handleThreadException(std::current_exception());
    }
}

void Worker::synchronize(const std::function<void()> &f)
{
    const auto state = m_state;
    if (!runOnMainThread(f, [state] { return state->terminated.load(); }))
        throw WorkerAborted();
}

void Worker::sleep(std::chrono::milliseconds ms)
{
    {
        std::lock_guard lock(g_hookMutex);
        if (g_sleepHook)
            ms = g_sleepHook(ms);
    }
    std::unique_lock lock(m_state->mutex);
    m_state->cv.wait_for(lock, ms, [this] { return m_state->terminated.load(); });
}

void Worker::setSleepHook(std::function<std::chrono::milliseconds(std::chrono::milliseconds)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_sleepHook = std::move(hook);
}

} // namespace zd

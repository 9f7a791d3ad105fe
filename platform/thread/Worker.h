#pragma once

#include "platform/thread/AutoResetEvent.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace zd {

// Raised inside a worker when it finds itself terminated; it ends the worker's run quietly and
// is never reported to anyone.
class WorkerAborted : public std::exception
{
public:
    const char *what() const noexcept override { return "worker terminated"; }
};

class Worker;

// The owner's hold on a worker: it can wake it and terminate it, also after the worker has freed
// itself. Move-only. Destroying or replacing a handle terminates its worker, so an owner that
// goes away never receives a late callback and never leaves its worker waiting on its event.
// Used on the main thread.
class WorkerHandle
{
public:
    struct State
    {
        std::atomic<bool> terminated{false};
        std::mutex mutex;
        std::condition_variable cv; // wakes sleeps on termination
        std::shared_ptr<AutoResetEvent> event;
    };

    WorkerHandle() = default;
    explicit WorkerHandle(std::shared_ptr<State> s) : m_state(std::move(s)) {}
    ~WorkerHandle() { terminate(); }
    WorkerHandle(WorkerHandle &&other) noexcept : m_state(std::move(other.m_state)) {}
    WorkerHandle &operator=(WorkerHandle &&other) noexcept;
    WorkerHandle(const WorkerHandle &) = delete;
    WorkerHandle &operator=(const WorkerHandle &) = delete;

    bool valid() const { return m_state != nullptr; }
    // Ends the worker at its next check and sets its event, so a worker waiting for it wakes up
    // to end; never waits. None of the worker's callbacks runs any more.
    void terminate() const;
    // Sets the worker's event (one more request).
    void wake() const;
    bool terminated() const { return m_state && m_state->terminated.load(); }

private:
    std::shared_ptr<State> m_state;
};

// Starts `worker` on a thread of its own. The worker frees itself when it ends: the caller keeps
// only the handle (never a pointer to the worker).
[[nodiscard]] WorkerHandle startWorker(std::unique_ptr<Worker> worker);

// Creates a worker of type T from `args` and starts it; it frees itself when it ends.
template<class T, class... A> [[nodiscard]] WorkerHandle startWorker(A &&...args)
{
    return startWorker(std::make_unique<T>(std::forward<A>(args)...));
}

// Base of every worker thread. Created, then started by startWorker(), which runs execute() on a
// thread of its own; the worker frees itself when execute() ends. Owners never join and never
// delete a worker.
class Worker
{
public:
    explicit Worker(std::shared_ptr<AutoResetEvent> event = {});
    virtual ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Workers alive in the process (started and not yet freed).
    static int liveCount();
    // Waits, while processing the main thread's events, until no worker is alive or the time is
    // up. For tests and for an orderly exit; never needed for correctness.
    static bool waitForAll(std::chrono::milliseconds timeout);

    // For tests: every worker sleep goes through this when set (the argument is the nominal time).
    static void setSleepHook(std::function<std::chrono::milliseconds(std::chrono::milliseconds)> hook);

protected:
    virtual void execute() = 0;

    // Main thread: a failure for the owner; the exception lives for the call only.
    virtual void reportError(const std::exception &) {}
    // The one way a failure leaves a worker: an abort is dropped, any other failure goes to
    // reportError() on the main thread, unless the worker was terminated meanwhile. Never throws.
    void handleThreadException(const std::exception_ptr &e) noexcept;

    bool terminated() const { return m_state->terminated.load(); }
    AutoResetEvent &event() { return *m_state->event; }
    // Runs `f` on the main thread and waits for it; exceptions come back with their kind. The
    // terminated check runs on the main thread right before `f`: a terminated worker's `f` never
    // runs, and WorkerAborted is thrown here instead.
    void synchronize(const std::function<void()> &f);
    // Sleeps `ms` (scaled by the test hook), cut short by termination.
    void sleep(std::chrono::milliseconds ms);

private:
    friend WorkerHandle startWorker(std::unique_ptr<Worker> worker);
    static void run(Worker *w);

    std::shared_ptr<WorkerHandle::State> m_state;
};

// A worker that serves one request and ends (discovery, login, reference data...): run() once;
// a failure goes through handleThreadException().
class OneShotWorker : public Worker
{
protected:
    OneShotWorker() = default;

    // The request: inputs, calls, result (each main-thread step through synchronize()).
    virtual void run() = 0;

private:
    void execute() final;
};

} // namespace zd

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

// What an owner keeps of a worker: it can terminate it and wake it, also after the worker has
// freed itself. Terminating is done on the main thread.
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

    bool valid() const { return m_state != nullptr; }
    // Ends the worker at its next check; never waits. The worker's callbacks are not run any more.
    void terminate() const;
    // Sets the worker's event (one more request).
    void wake() const;
    bool terminated() const { return m_state && m_state->terminated.load(); }

private:
    std::shared_ptr<State> m_state;
};

// Base of every worker thread. Created suspended; start() runs execute() on a thread of its own;
// the worker frees itself when execute() ends. Owners never join and never delete a worker.
class Worker
{
public:
    explicit Worker(std::shared_ptr<AutoResetEvent> event = {});
    virtual ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Starts the thread; the returned handle is the owner's only way to reach the worker.
    WorkerHandle start();

    // Workers alive in the process (started and not yet freed).
    static int liveCount();
    // Waits, while processing the main thread's events, until no worker is alive or the time is
    // up. For tests and for an orderly exit; never needed for correctness.
    static bool waitForAll(std::chrono::milliseconds timeout);

    // Injectable pause, used for the retry delays; tests make it short.
    using SleepFunction = std::function<void(std::chrono::milliseconds)>;

protected:
    virtual void execute() = 0;

    bool terminated() const { return m_state->terminated.load(); }
    AutoResetEvent &event() { return *m_state->event; }
    // Runs `f` on the main thread and waits for it; exceptions come back with their kind. The
    // terminated check runs on the main thread right before `f`: a terminated worker's `f` never
    // runs, and WorkerAborted is thrown here instead.
    void synchronize(const std::function<void()> &f);
    // Sleeps `ms` (scaled by the test hook), cut short by termination.
    void sleep(std::chrono::milliseconds ms);

public:
    // For tests: every worker sleep goes through this when set (the argument is the nominal time).
    static void setSleepHook(std::function<std::chrono::milliseconds(std::chrono::milliseconds)> hook);

private:
    static void run(Worker *w);

    std::shared_ptr<WorkerHandle::State> m_state;
};

} // namespace zd

#pragma once

#include "platform/thread/Worker.h"

#include <optional>

namespace zd {

// A worker that serves one request each time its event is set, until it is terminated: the
// running count is reported around every cycle, HTTP-level failures may be retried, every other
// failure goes to the owner's error callback. All callbacks run on the main thread.
class EventWorker : public Worker
{
public:
    enum class Retry { HttpFiveTimes, Never };

    static constexpr std::chrono::milliseconds kHttpRetryDelay{5000};
    static constexpr int kHttpRetries = 5;

protected:
    EventWorker(std::shared_ptr<AutoResetEvent> event, Retry retry);

    // One request: the copy steps, the calls and the delivery (each main-thread step through
    // synchronize()).
    virtual void runCycle() = 0;
    // Main thread: the requests in flight (0 or 1).
    virtual void reportRunning(int count) = 0;
    // Main thread: a failure for the owner; the exception lives for the call only.
    virtual void reportError(const std::exception &e) = 0;
    // A failure the worker treats itself: the pause before it tries again, without limit.
    virtual std::optional<std::chrono::milliseconds> retryWithoutLimit(const std::exception_ptr &) { return {}; }

    // Reports a failure unless it is an abort.
    void handleThreadException(const std::exception_ptr &e);

    int errorCount() const { return m_errorCount; }

private:
    void execute() override;

    const Retry m_retry;
    int m_running = 0;
    int m_errorCount = 0;
};

} // namespace zd

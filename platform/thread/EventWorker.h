#pragma once

#include "platform/thread/Worker.h"

#include <optional>

namespace zd {

// A worker that serves one request each time its event is set, until it is terminated: the
// running count is reported around every cycle, failures that the retry predicate names are
// retried, every other failure goes to the owner's error callback. All callbacks run on the main
// thread.
class EventWorker : public Worker
{
public:
    // Which failures are tried again after kRetryDelay, up to kRetries times in a row (the
    // HTTP-level ones, for the workers that retry); an empty predicate retries nothing.
    using RetryPredicate = std::function<bool(const std::exception_ptr &)>;

    static constexpr std::chrono::milliseconds kRetryDelay{5000};
    static constexpr int kRetries = 5;

protected:
    EventWorker(std::shared_ptr<AutoResetEvent> event, RetryPredicate retryable);

    // One request: the copy steps, the calls and the delivery (each main-thread step through
    // synchronize()).
    virtual void runCycle() = 0;
    // Main thread: the requests in flight (0 or 1).
    virtual void reportRunning(int count) = 0;
    // A failure the worker treats itself: the pause before it tries again, without limit.
    virtual std::optional<std::chrono::milliseconds> retryWithoutLimit(const std::exception_ptr &)
    {
        return {};
    }

    int errorCount() const { return m_errorCount; }

private:
    void execute() override;

    const RetryPredicate m_retryable;
    int m_running = 0;
    int m_errorCount = 0;
};

} // namespace zd

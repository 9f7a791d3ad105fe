#include "platform/thread/EventWorker.h"

namespace zd {

EventWorker::EventWorker(std::shared_ptr<AutoResetEvent> event, RetryPredicate retryable)
    : Worker(std::move(event)), m_retryable(std::move(retryable))
{}

void EventWorker::execute()
{
    const auto report = [this] {
        const int count = m_running;
        synchronize([this, count] { reportRunning(count); });
    };
    while (!terminated()) {
        event().wait();
        if (terminated())
            break;
        ++m_running;
        std::exception_ptr failure;
        try {
            if (terminated())
                throw WorkerAborted();
            report();
            runCycle();
            m_errorCount = 0;
        } catch (...) {
            failure = std::current_exception();
        }
        --m_running;
        try {
            report();
        } catch (const WorkerAborted &) {
            break;
        } catch (...) {
            // a failing count callback must not stop the worker
        }
        if (!failure)
            continue;
        if (terminated())
            break;

        if (const auto pause = retryWithoutLimit(failure)) {
            sleep(*pause);
            event().set();
            continue;
        }
        if (m_retryable && m_retryable(failure)) {
            ++m_errorCount;
            if (m_errorCount <= kRetries) {
                sleep(kRetryDelay);
                event().set();
                continue;
            }
        }
        handleThreadException(failure);
    }
}

} // namespace zd

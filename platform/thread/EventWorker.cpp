#include "platform/thread/EventWorker.h"

#include "platform/soap/SoapErrors.h"

namespace zd {

EventWorker::EventWorker(std::shared_ptr<AutoResetEvent> event, Retry retry) : Worker(std::move(event)), m_retry(retry)
{
}

void EventWorker::handleThreadException(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const WorkerAborted &) {
    } catch (const std::exception &ex) {
        try {
            synchronize([this, &ex] { reportError(ex); });
        } catch (...) {
            // terminated meanwhile, or the callback failed: nothing more to tell anyone
        }
    } catch (...) {
    }
}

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
        bool http = false;
        try {
            std::rethrow_exception(failure);
        } catch (const soap::HttpError &) {
            http = true;
        } catch (...) {
        }
        if (http && m_retry == Retry::HttpFiveTimes) {
            ++m_errorCount;
            if (m_errorCount <= kHttpRetries) {
                sleep(kHttpRetryDelay);
                event().set();
                continue;
            }
        }
        handleThreadException(failure);
    }
}

} // namespace zd

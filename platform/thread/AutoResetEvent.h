#pragma once

#include <condition_variable>
#include <mutex>

namespace zd {

// A binary auto-reset event: set() while nobody waits keeps one wake-up pending (two sets
// before a wake count once); a wait consumes it.
class AutoResetEvent
{
public:
    void set()
    {
        {
            std::lock_guard lock(m_mutex);
            m_signalled = true;
        }
        m_cv.notify_one();
    }

    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_signalled; });
        m_signalled = false;
    }

    // For tests: whether a wake-up is pending.
    bool isSet() const
    {
        std::lock_guard lock(m_mutex);
        return m_signalled;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};

} // namespace zd

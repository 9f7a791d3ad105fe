/*
 * Hands out time and random numbers through two process-wide pointers that can be swapped at run
 * time. A null pointer stands for the system implementation, so instance() then returns a static
 * object kept here. A fake stores its own address on construction and null on destruction, so its
 * end brings back the system source, not whatever was installed before it. The pointers are
 * atomic, and each fake guards its own state with a mutex.
 */
#include "platform/sys/Clock.h"

#include <QRandomGenerator>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>

namespace zd {

namespace {

class SystemClock : public Clock
{
public:
    QDateTime currentUtc() const override { return QDateTime::currentDateTimeUtc(); }
    QDateTime currentLocal() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

class SystemRandom : public Random
{
public:
    int random(int n) override
    {
        // The bound is exclusive, so n = 6 gives 0 to 5; it must be positive, hence the guard.
        return n > 0 ? static_cast<int>(QRandomGenerator::global()->bounded(n)) : 0;
    }
};

SystemClock g_systemClock;
SystemRandom g_systemRandom;
std::atomic<Clock *> g_clock{nullptr};
std::atomic<Random *> g_random{nullptr};

} // namespace

Clock &Clock::instance()
{
    Clock *c = g_clock.load(std::memory_order_acquire);
    return c ? *c : g_systemClock;
}

void Clock::setInstance(Clock *clock)
{
    // Pairs with the acquire load in instance(): a thread that sees the pointer also sees the
    // object's finished set-up.
    g_clock.store(clock, std::memory_order_release);
}

FakeClock::FakeClock(const QDateTime &utc) : m_utc(utc.toUTC())
{
    setInstance(this);
}

FakeClock::~FakeClock()
{
    setInstance(nullptr);
}

QDateTime FakeClock::currentUtc() const
{
    std::lock_guard lock(m_mutex);
    return m_utc;
}

QDateTime FakeClock::currentLocal() const
{
    std::lock_guard lock(m_mutex);
    return m_utc.toOffsetFromUtc(m_localOffset);
}

qint64 FakeClock::monotonicMs() const
{
    std::lock_guard lock(m_mutex);
    return m_monotonic;
}

void FakeClock::setUtc(const QDateTime &utc)
{
    std::lock_guard lock(m_mutex);
    m_utc = utc.toUTC();
}

void FakeClock::setLocalOffsetSeconds(int seconds)
{
    std::lock_guard lock(m_mutex);
    m_localOffset = seconds;
}

void FakeClock::advanceMs(qint64 ms)
{
    std::lock_guard lock(m_mutex);
    m_utc = m_utc.addMSecs(ms);
    m_monotonic += ms;
}

Random &Random::instance()
{
    Random *r = g_random.load(std::memory_order_acquire);
    return r ? *r : g_systemRandom;
}

void Random::setInstance(Random *source)
{
    g_random.store(source, std::memory_order_release);
}

FakeRandom::FakeRandom()
{
    setInstance(this);
}

FakeRandom::~FakeRandom()
{
    setInstance(nullptr);
}

int FakeRandom::random(int n)
{
    std::lock_guard lock(m_mutex);
    // Recorded before the early return and the throw, so bounds() lists those calls too.
    m_bounds.push_back(n);
    // A call with n <= 0 leaves the script untouched for the next one.
    if (n <= 0 || m_script.empty())
        return 0;
    const int value = m_script.front();
    // Removed before the range check, so a rejected value is used up: after push(6), random(6)
    // throws and the next call moves on.
    m_script.pop_front();
    if (value < 0 || value >= n)
        throw std::out_of_range("scripted random value " + std::to_string(value) + " is outside [0, " +
                                std::to_string(n) + ")");
    return value;
}

void FakeRandom::push(int value)
{
    std::lock_guard lock(m_mutex);
    m_script.push_back(value);
}

std::vector<int> FakeRandom::bounds() const
{
    std::lock_guard lock(m_mutex);
    return m_bounds;
}

} // namespace zd

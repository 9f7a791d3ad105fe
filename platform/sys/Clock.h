#pragma once

#include <QDateTime>
#include <deque>
#include <mutex>
#include <vector>

namespace zd {

// Where the code reads the time. The installed clock is the system's unless a test installs a
// fake; every call may come from any thread.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime currentUtc() const = 0;   // Qt::UTC
    virtual QDateTime currentLocal() const = 0; // the wall clock of the computer
    virtual qint64 monotonicMs() const = 0;     // never goes back; only differences mean anything

    static Clock &instance();
    // Installs `clock` (not owned); nullptr restores the system clock.
    static void setInstance(Clock *clock);
};

// A clock that stands still until told otherwise. It installs itself for its lifetime.
class FakeClock : public Clock
{
public:
    explicit FakeClock(const QDateTime &utc = QDateTime(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC));
    ~FakeClock() override;
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    QDateTime currentUtc() const override;
    QDateTime currentLocal() const override;
    qint64 monotonicMs() const override;

    void setUtc(const QDateTime &utc);       // the monotonic time stays
    void setLocalOffsetSeconds(int seconds); // local = UTC + offset (0 at first)
    void advanceMs(qint64 ms);               // wall and monotonic time move together

private:
    mutable std::mutex m_mutex;
    QDateTime m_utc;
    int m_localOffset = 0;
    qint64 m_monotonic = 0;
};

// Where the code draws random numbers; the installed source is the system's unless a test
// installs a fake. Callable from any thread.
class Random
{
public:
    virtual ~Random() = default;
    // An integer in [0, n); 0 when n <= 0.
    virtual int random(int n) = 0;

    static Random &instance();
    // Installs `source` (not owned); nullptr restores the system source.
    static void setInstance(Random *source);
};

// Answers from a script and records every bound asked for. It installs itself for its lifetime.
// An empty script answers 0; a scripted value outside [0, n) throws std::out_of_range, since the
// real source could never give it.
class FakeRandom : public Random
{
public:
    FakeRandom();
    ~FakeRandom() override;
    FakeRandom(const FakeRandom &) = delete;
    FakeRandom &operator=(const FakeRandom &) = delete;

    int random(int n) override;

    void push(int value);
    std::vector<int> bounds() const; // the n of every call so far

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_script;
    std::vector<int> m_bounds;
};

} // namespace zd

/*
 * Tests the clock and the random source that code reaches through instance(). A fake puts itself
 * in place when constructed, and the clock test also checks that the end of its scope brings
 * another clock back. The fakes are therefore locals, and their order of creation matters.
 */
#include "platform/sys/Clock.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace zd;

TEST(Clock, FakeClockIsInstalledForItsLifetimeAndMovesOnlyWhenTold)
{
    const QDateTime start(QDate(2024, 3, 12), QTime(23, 30), Qt::UTC);
    // Kept only to compare addresses once the fake is gone; it must not be dereferenced then.
    const Clock *installed = nullptr;
    {
        FakeClock fake(start);
        installed = &fake;
        EXPECT_EQ(&Clock::instance(), &fake);
        EXPECT_EQ(Clock::instance().currentUtc(), start);
        EXPECT_EQ(Clock::instance().monotonicMs(), 0);

        fake.setLocalOffsetSeconds(3 * 3600);
        // 23:30 UTC plus three hours is 02:30 on the next day, so the date has to move too.
        const QDateTime local = Clock::instance().currentLocal();
        EXPECT_EQ(local.date(), QDate(2024, 3, 13)); // the wall clock's own fields
        EXPECT_EQ(local.time(), QTime(2, 30));

        fake.advanceMs(90'000);
        EXPECT_EQ(Clock::instance().currentUtc(), start.addSecs(90));
        EXPECT_EQ(Clock::instance().monotonicMs(), 90'000);

        fake.setUtc(start.addDays(-1)); // the wall clock may go back, the monotonic one not
        EXPECT_EQ(Clock::instance().currentUtc(), start.addDays(-1));
        EXPECT_EQ(Clock::instance().monotonicMs(), 90'000);
    }
    EXPECT_NE(&Clock::instance(), installed); // the system clock again
    EXPECT_EQ(Clock::instance().currentUtc().timeSpec(), Qt::UTC);
    const qint64 a = Clock::instance().monotonicMs();
    // Two readings may fall in the same millisecond, so equal is allowed.
    EXPECT_GE(Clock::instance().monotonicMs(), a);
}

TEST(Random, SystemSourceStaysInRange)
{
    for (int i = 0; i < 200; ++i) {
        const int v = Random::instance().random(7);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 7);
    }
    // A bound of zero or less leaves no range to draw from and gives 0.
    EXPECT_EQ(Random::instance().random(0), 0);
    EXPECT_EQ(Random::instance().random(-5), 0);
}

TEST(Random, FakeAnswersFromItsScriptAndRecordsTheBounds)
{
    FakeRandom fake;
    EXPECT_EQ(&Random::instance(), &fake);
    fake.push(14999);
    fake.push(3);
    EXPECT_EQ(Random::instance().random(15000), 14999);
    EXPECT_EQ(Random::instance().random(1500), 3);
    EXPECT_EQ(Random::instance().random(10), 0); // script used up
    EXPECT_EQ(fake.bounds(), (std::vector<int>{15000, 1500, 10}));
    // The bound is exclusive: 10 is no possible answer to random(10).
    fake.push(10);
    EXPECT_THROW(Random::instance().random(10), std::out_of_range);
}

/*
 * Tests the conversion between calendar dates with times and a day count kept in a double, where
 * 1899-12-30 is day 0 and the fraction is the part of the day gone by. The count splits towards
 * zero and the size of its fraction gives the time, so time runs forward on negative days too. The
 * date, time and combined readers must agree when rounding carries into the next day, or date and
 * time would come from different days.
 */
#include "platform/sys/DayCount.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace zd;

namespace {

constexpr double kMsPerDay = 86'400'000.0;

TEST(DayCountKnownValues, Epoch)
{
    EXPECT_EQ(dayCountFromDate(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(dateOfDayCount(0.0), QDate(1899, 12, 30));
    EXPECT_EQ(timeOfDayCount(0.0), QTime(0, 0));
    EXPECT_EQ(dateTimeOfDayCount(0.0), QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));
}

TEST(DayCountKnownValues, WellKnownDates)
{
    EXPECT_EQ(dayCountFromDate(QDate(1899, 12, 31)), 1.0);
    // 1900-01-01 is 2, not 1, because day 1 is already 1899-12-31.
    EXPECT_EQ(dayCountFromDate(QDate(1900, 1, 1)), 2.0);
    EXPECT_EQ(dayCountFromDate(QDate(2000, 1, 1)), 36526.0);
    EXPECT_EQ(dayCountFromDate(QDate(9999, 12, 31)), 2958465.0);
    EXPECT_EQ(dayCountFromDate(QDate(1, 1, 1)), -693593.0);
    EXPECT_EQ(dateOfDayCount(36526.0), QDate(2000, 1, 1));
    EXPECT_EQ(dateOfDayCount(-693593.0), QDate(1, 1, 1));
    EXPECT_EQ(kOneSecond * 86400.0, 1.0);
}

TEST(DayCountRoundTrip, AfternoonWithMilliseconds)
{
    const QDate date(2026, 12, 12);
    const QTime time(14, 30, 15, 250);
    const double count = dayCountFromDateTime(date, time);
    EXPECT_DOUBLE_EQ(count, 46368.0 + (14 * 3600 + 30 * 60 + 15.25) / 86400.0);
    EXPECT_NEAR(count, 46368.6043431713, 1e-9);
    EXPECT_EQ(dateOfDayCount(count), date);
    EXPECT_EQ(timeOfDayCount(count), time);
    const QDateTime dt = dateTimeOfDayCount(count);
    EXPECT_EQ(dt.timeSpec(), Qt::UTC);
    EXPECT_EQ(dt.date(), date);
    EXPECT_EQ(dt.time(), time);
    EXPECT_EQ(dayCountFromDateTime(dt), count);
}

TEST(DayCountRoundTrip, BeforeTheEpochTheFractionCountsForward)
{
    // 1899-12-29 06:00 is -1.25: one day back, then a quarter of a day forward.
    EXPECT_EQ(dayCountFromDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
    EXPECT_EQ(dateOfDayCount(-1.25), QDate(1899, 12, 29));
    EXPECT_EQ(timeOfDayCount(-1.25), QTime(6, 0));
    EXPECT_EQ(dateTimeOfDayCount(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC));

    EXPECT_EQ(dayCountFromDateTime(QDate(1899, 12, 28), QTime(18, 0)), -2.75);
    // Truncation gives day -2, and 0.75 gives 18:00. Rounding down would give day -3 and 0.25, so
    // 1899-12-27 06:00.
    EXPECT_EQ(dateOfDayCount(-2.75), QDate(1899, 12, 28));
    EXPECT_EQ(timeOfDayCount(-2.75), QTime(18, 0));

    EXPECT_EQ(dayCountFromDate(QDate(1899, 12, 29)), -1.0);
    EXPECT_EQ(timeOfDayCount(-1.0), QTime(0, 0));

    // Between -1 and 0 the whole part is day 0: -0.5 reads as 1899-12-30 12:00, like +0.5.
    EXPECT_EQ(dateOfDayCount(-0.5), QDate(1899, 12, 30));
    EXPECT_EQ(timeOfDayCount(-0.5), QTime(12, 0));
    EXPECT_EQ(dayCountFromDateTime(QDate(1899, 12, 30), QTime(12, 0)), 0.5);
}

TEST(DayCountRounding, ToTheNearestMillisecond)
{
    const double day = 46368.0;
    // Near 46368 neighbouring doubles lie about 0.0006 ms apart, so the 0.4 and 0.6 of a
    // millisecond survive the addition and decide the rounding.
    EXPECT_EQ(timeOfDayCount(day + 1234.4 / kMsPerDay), QTime::fromMSecsSinceStartOfDay(1234));
    EXPECT_EQ(timeOfDayCount(day + 1234.6 / kMsPerDay), QTime::fromMSecsSinceStartOfDay(1235));
    EXPECT_EQ(timeOfDayCount(day + 999.0 / kMsPerDay), QTime(0, 0, 0, 999));
}

TEST(DayCountRounding, JustBelowMidnightBecomesNextMidnight)
{
    // 2026-12-12 23:59:59.9996 rounds to 24:00, which is 2026-12-13 00:00.
    const double count = 46368.0 + (kMsPerDay - 0.4) / kMsPerDay;
    // 0.4 ms is about 4.6e-9 of a day, which a double can still show here. Had the sum rounded up
    // to 46369, the checks below would pass without any carry.
    ASSERT_LT(count, 46369.0);
    EXPECT_EQ(timeOfDayCount(count), QTime(0, 0));
    EXPECT_EQ(dateOfDayCount(count), QDate(2026, 12, 13));
    EXPECT_EQ(dateTimeOfDayCount(count), QDateTime(QDate(2026, 12, 13), QTime(0, 0), Qt::UTC));

    // The largest double below the next day as well.
    const double below = std::nextafter(46369.0, 0.0);
    EXPECT_EQ(dateTimeOfDayCount(below), QDateTime(QDate(2026, 12, 13), QTime(0, 0), Qt::UTC));

    // 23:59:59.999 itself stays on its day.
    const double lastMs = dayCountFromDateTime(QDate(2026, 12, 12), QTime(23, 59, 59, 999));
    EXPECT_EQ(dateTimeOfDayCount(lastMs), QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59, 999), Qt::UTC));

    // Before the epoch: 1899-12-29 23:59:59.9996 (-1.9999999954) becomes 1899-12-30 00:00.
    const double negative = -1.0 - (kMsPerDay - 0.4) / kMsPerDay;
    // The carry goes towards later dates: day -1 plus one is day 0. Adding it to the magnitude
    // instead would land on -2, which is 1899-12-28.
    EXPECT_EQ(dateOfDayCount(negative), QDate(1899, 12, 30));
    EXPECT_EQ(timeOfDayCount(negative), QTime(0, 0));
    EXPECT_EQ(dateTimeOfDayCount(std::nextafter(-2.0, 0.0)),
              QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));
}

TEST(DayCountRoundTrip, EveryMillisecondOfTheEdgesOfADay)
{
    for (const QDate date : {QDate(2026, 12, 12), QDate(1899, 12, 30), QDate(1899, 12, 29), QDate(1, 1, 1),
                             QDate(9999, 12, 31), QDate(1970, 1, 1)}) {
        // The first and last five seconds go by single milliseconds, the rest in steps of 997,
        // which keeps the milliseconds part changing. From 5000 the long steps reach 86395050,
        // then single steps run to 86399999.
        for (int ms = 0; ms < 86'400'000; ms += (ms < 5'000 || ms > 86'395'000) ? 1 : 997) {
            const QTime time = QTime::fromMSecsSinceStartOfDay(ms);
            const double count = dayCountFromDateTime(date, time);
            const QDateTime back = dateTimeOfDayCount(count);
            if (back.date() != date || back.time() != time) {
                ADD_FAILURE() << date.toString(Qt::ISODate).toStdString() << " " << ms << " ms came back as "
                              << back.toString(Qt::ISODateWithMs).toStdString();
                return;
            }
        }
    }
}

TEST(DayCountRoundTrip, ManyDays)
{
    // The range starts before year 1 (-693593) and ends after year 9999 (2958465), so dates
    // outside the four-digit years are covered too.
    for (qint64 day = -700'000; day <= 3'000'000; day += 7) {
        const QDate date = QDate(1899, 12, 30).addDays(day);
        // Derives a varying time from the day number. In C++ a remainder takes the sign of the
        // dividend, hence the added day: -7 gives -55433, then 86344567. The product can exceed 32
        // bits, so it is formed in qint64 and reduced before the cast.
        const int ms = int((day * 7919) % 86'400'000 + 86'400'000) % 86'400'000;
        const QTime time = QTime::fromMSecsSinceStartOfDay(ms);
        const double count = dayCountFromDateTime(date, time);
        if (std::trunc(count) != double(day) || dateOfDayCount(count) != date ||
            timeOfDayCount(count) != time) {
            ADD_FAILURE() << "day " << day << " ms " << ms;
            return;
        }
    }
}

TEST(DayCountFields, NoTimeZoneConversion)
{
    const QDate date(2026, 7, 15); // no daylight-saving gap at 02:30 anywhere that day
    const QTime time(2, 30);
    const double expected = dayCountFromDateTime(date, time);
    // Read as a moment, 02:30 at +3 hours would be 23:30 UTC on the day before; the expected count
    // keeps the fields as written.
    EXPECT_EQ(dayCountFromDateTime(QDateTime(date, time, Qt::OffsetFromUTC, 3 * 3600)), expected);
    EXPECT_EQ(dayCountFromDateTime(QDateTime(date, time, Qt::UTC)), expected);
    EXPECT_EQ(dayCountFromDateTime(QDateTime(date, time, Qt::LocalTime)), expected);
}

TEST(DayCountFields, InvalidInputs)
{
    // An invalid date reads as day 0, an invalid time as midnight.
    EXPECT_EQ(dayCountFromDate(QDate()), 0.0);
    EXPECT_EQ(dayCountFromDateTime(QDate(2000, 1, 1), QTime()), 36526.0);
    // A count that is not a number, or beyond any date, has no date or time.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        // 1e300 is finite, so a test for NaN and infinity alone would let it through, and
        // converting such a double to an integer type is undefined in C++.
        EXPECT_FALSE(dateOfDayCount(bad).isValid());
        EXPECT_FALSE(timeOfDayCount(bad).isValid());
        EXPECT_FALSE(dateTimeOfDayCount(bad).isValid());
    }
}

} // namespace

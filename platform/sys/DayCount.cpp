#include "platform/sys/DayCount.h"

#include <cmath>

namespace zd {

namespace {

constexpr qint64 kMsPerDay = 86'400'000;
// Julian day number of 1899-12-30, day count 0.
constexpr qint64 kEpochJulianDay = 2'415'019;
// QDate's own range of Julian days (about +-2 billion years); beyond it there is no date.
constexpr long double kMaxWholeDays = 784'000'000'000.0L;

// A day count taken apart: the whole day (days since the epoch) and the milliseconds since its
// midnight, rounded to the nearest millisecond; a rounding that reaches 24:00 moves on to 00:00
// of the next day, so that the date and the time of one count always agree.
struct Parts
{
    qint64 day = 0;
    int ms = 0;
    bool valid = false;
};

Parts split(double dayCount)
{
    Parts parts;
    if (!std::isfinite(dayCount))
        return parts;
    const long double value = dayCount;
    const long double whole = std::trunc(value); // toward zero: -1.25 -> day -1
    if (std::fabs(whole) > kMaxWholeDays)
        return parts;
    // The fraction counts forward from midnight whatever the sign. value - whole is exact.
    const long double fraction = std::fabs(value - whole);
    qint64 ms = std::llroundl(fraction * static_cast<long double>(kMsPerDay));
    qint64 day = static_cast<qint64>(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
    parts.day = day;
    parts.ms = static_cast<int>(ms);
    parts.valid = true;
    return parts;
}

double compose(qint64 day, qint64 ms)
{
    const long double fraction = static_cast<long double>(ms) / static_cast<long double>(kMsPerDay);
    const long double whole = static_cast<long double>(day);
    // Before the epoch the whole part counts back and the fraction still forward: 1899-12-29
    // 06:00 is -1.25.
    return static_cast<double>(day < 0 ? whole - fraction : whole + fraction);
}

qint64 dayOfDate(const QDate &date)
{
    // An invalid date reads as day 0 (1899-12-30), the original platform's empty date.
    return date.isValid() ? date.toJulianDay() - kEpochJulianDay : 0;
}

} // namespace

double dayCountFromDate(const QDate &date)
{
    return compose(dayOfDate(date), 0);
}

double dayCountFromDateTime(const QDate &date, const QTime &time)
{
    // An invalid time reads as midnight.
    return compose(dayOfDate(date), time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

double dayCountFromDateTime(const QDateTime &dateTime)
{
    return dayCountFromDateTime(dateTime.date(), dateTime.time());
}

QDate dateOfDayCount(double dayCount)
{
    const Parts parts = split(dayCount);
    return parts.valid ? QDate::fromJulianDay(parts.day + kEpochJulianDay) : QDate();
}

QTime timeOfDayCount(double dayCount)
{
    const Parts parts = split(dayCount);
    return parts.valid ? QTime::fromMSecsSinceStartOfDay(parts.ms) : QTime();
}

QDateTime dateTimeOfDayCount(double dayCount)
{
    const Parts parts = split(dayCount);
    if (!parts.valid)
        return QDateTime();
    return QDateTime(QDate::fromJulianDay(parts.day + kEpochJulianDay),
                     QTime::fromMSecsSinceStartOfDay(parts.ms), Qt::UTC);
}

} // namespace zd

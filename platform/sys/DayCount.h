#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zd {

// Points in time travel as day counts: whole days since 1899-12-30, the time of day as the
// fraction (for negative values the fraction still counts forward from midnight). No time-zone
// conversion is ever applied.
constexpr double kOneSecond = 1.0 / 86400.0;

double dayCountFromDate(const QDate &date);
double dayCountFromDateTime(const QDate &date, const QTime &time);
double dayCountFromDateTime(const QDateTime &dateTime); // its date and time fields as they are
QDate dateOfDayCount(double dayCount);
QTime timeOfDayCount(double dayCount);         // rounded to the millisecond
QDateTime dateTimeOfDayCount(double dayCount); // a Qt::UTC date-time holding the same fields

} // namespace zd

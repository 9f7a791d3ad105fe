#pragma once

#include "platform/sys/DayCount.h"

#include <QDate>
#include <QTime>

namespace testsupport {

// A moment as the system's day count, for writing expected times in tests.
inline double at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return zd::dayCountFromDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

} // namespace testsupport

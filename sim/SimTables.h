#pragma once

#include "platform/sys/DayCount.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace sim {

// One row of a list-shaped answer: the fields joined by tabulators.
inline QString tableRow(const std::vector<QString> &fields)
{
    return QStringList(fields.begin(), fields.end()).join(u'\t');
}

// The exchange's clock (UTC+2) as a day count.
inline double exchangeNow()
{
    return zd::dayCountFromDateTime(QDateTime::currentDateTimeUtc().addSecs(2 * 3600));
}

} // namespace sim

/*
 * Turns day counts into the protocol's time texts and reads such texts back, without keeping any
 * state. Both writers go through timeText and differ in the separator and in their answer to a
 * count that has no usable date. The reader only reshapes the text and leaves the parsing to
 * zd::StrToDateTime.
 */
#include "components/login/services/ctcTimeManager.h"

#include "platform/sys/DayCount.h"
#include "platform/sys/Formats.h"

#include <QDateTime>

namespace {

QString timeText(const QDateTime &t, QChar timeSeparator)
{
    const QDate d = t.date();
    const QTime c = t.time();
    return QString::number(d.year()) + u'-' + QString::number(d.month()) + u'-' + QString::number(d.day()) +
           u'T' + QString::number(c.hour()) + timeSeparator + QString::number(c.minute()) + timeSeparator +
           QString::number(c.second()) + u'Z';
}

} // namespace

QString TTimeManager::FormattedTimeForCS(double dataTime) const
{
    static const QString kEarliest = QStringLiteral("2000-1-1T0:0:0Z");
    static const QString kLatest = QStringLiteral("2127-12-31T23:59:59Z");
    const QDateTime t = zd::dateTimeOfDayCount(dataTime);
    // A NaN or a negative count without a valid date fails the "> 0" test and gets the earlier
    // end.
    if (!t.isValid())
        return dataTime > 0 ? kLatest : kEarliest; // +inf or beyond any date: the later end
    if (t.date().year() < 2000)
        return kEarliest;
    if (t.date().year() >= 2128)
        return kLatest;
    return timeText(t, u':');
}

double TTimeManager::ConvertDateTimeStringToTDateTime(const QString &strDateTime,
                                                      const QString &ADateFormat) const
{
    if (strDateTime.isEmpty())
        return 0;
    QString text = strDateTime;
    const qsizetype t = text.indexOf(u'T');
    if (t >= 0)
        text[t] = u' ';
    if (text.endsWith(u'Z'))
        text.chop(1);
    // The regional formats are only the base: the separators and both patterns are set below, so
    // local settings do not decide how "2024-03-05 09:07:02" is split.
    zd::Formats formats = zd::regionalFormats();
    formats.dateSeparator = u'-';
    formats.timeSeparator = u':';
    // Only the first letter counts: anything but a "d", an empty format included, means year
    // first.
    formats.shortDateFormat = ADateFormat.startsWith(u'd', Qt::CaseInsensitive)
                                  ? QStringLiteral("dd-MM-yyyy")
                                  : QStringLiteral("yyyy-MM-dd");
    formats.longTimeFormat = QStringLiteral("HH:mm:ss");
    return zd::StrToDateTime(text, formats);
}

QString TTimeManager::ConvertWithoutColon(double dataTime) const
{
    const QDateTime t = zd::dateTimeOfDayCount(dataTime);
    return t.isValid() ? timeText(t, u'_') : QString();
}

#pragma once

#include <QString>

// Time texts of the CryptoService protocol. Date-times are day counts (days since 1899-12-30);
// no time-zone conversion is ever made.
class TTimeManager
{
public:
    // "year-month-dayThour:minute:secondZ", every number without leading zeros, milliseconds
    // dropped (2024-3-5T9:7:2Z). Times before 2000 are sent as 2000-1-1T0:0:0Z, times from 2128
    // on as 2127-12-31T23:59:59Z.
    QString FormattedTimeForCS(double dataTime) const;

    // Reads a date or date-time text of the service: an empty text is 0; otherwise the first "T"
    // becomes a blank, one trailing "Z" goes, and the rest is read with "-" between the date's
    // numbers, ":" between the time's, in the order of `ADateFormat` ("yyyy-mm-dd" or
    // "dd-mm-yyyy"). A text that does not fit throws zd::Exception.
    double ConvertDateTimeStringToTDateTime(const QString &strDateTime, const QString &ADateFormat) const;

    // As FormattedTimeForCS with "_" in place of ":" and without the range limit.
    QString ConvertWithoutColon(double dataTime) const;
};

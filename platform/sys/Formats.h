#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

class QLocale;

namespace zd {

// Number and date formats. Two kinds are in use: the user's regional formats (from the system
// locale, see regionalFormats()) and fixed formats built by the code that reads server answers.
//
// Date and time patterns use Qt's letters: d dd M MM yy yyyy for the date, h hh (12-hour with
// AP, else 24-hour) H HH m mm s ss zzz AP for the time; text in single quotes is literal. Other
// characters are written as they are. Reading a date or time uses the separators below and, for
// the date, the order of day, month and year in the short date pattern.
struct Formats
{
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(','); // a null QChar writes no group separator
    QChar dateSeparator = QLatin1Char('-');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("yyyy-MM-dd");
    QString longTimeFormat = QStringLiteral("HH:mm:ss"); // never with a time zone
    QString shortTimeFormat = QStringLiteral("HH:mm");

    // The formats of a locale; the C locale (which names its months in dates) gives the defaults
    // above.
    static Formats fromLocale(const QLocale &locale);
};

// The user's regional formats: those of QLocale::system() unless pinned by setRegionalFormats().
// Safe to call from any thread.
Formats regionalFormats();
// Pins the regional formats (tests, or a user's override); returns the previous ones.
Formats setRegionalFormats(const Formats &formats);

// Floats as text: up to 15 significant digits, halves rounded away from zero on the decimal
// form of the value, no trailing zeros; the exponent form ("1,5E-5", "1E15") only below 0.0001 or
// from 10^15 on. NaN and infinities read "NAN", "INF", "-INF".
QString FloatToStr(double value, const Formats &formats);

// Writes `value` through a mask: '0' a digit that is always written, '#' a digit written only
// when the number has it, the first '.' the decimal separator, ',' anywhere before it turns on
// group separators every three digits; text in single or double quotes and every other character
// (blanks included) are written as they are. Digits that the integer placeholders cannot hold are
// written at the first one, and the minus sign goes right before the first digit. The number is
// taken as FloatToStr shows it and rounded half away from zero to the decimal placeholders; a
// value that rounds to zero has no sign. Literal blanks before the first digit stay: callers trim.
// "### ### ##0.00" of 1234567.5 with the decimal separator ',' is "1 234 567,50".
QString FormatFloat(const QString &mask, double value, const Formats &formats);

// Decimal numbers: optional blanks around, a sign, digits with at most one decimal separator of
// `formats` (no group separators), an optional exponent ("E-5"). The strict form throws
// zd::Exception ("\"abc\" не является числом с плавающей точкой").
bool TryStrToFloat(const QString &text, double &value, const Formats &formats);
double StrToFloat(const QString &text, const Formats &formats);
double StrToFloatDef(const QString &text, double def, const Formats &formats);

// 32-bit integers: leading blanks, a sign, decimal digits or "$"/"0x" hexadecimal. The strict
// form throws zd::Exception ("\"abc\" не является целым числом").
bool TryStrToInt(QStringView text, int &value);
int StrToInt(const QString &text);
int StrToIntDef(const QString &text, int def);

// Day counts (see DayCount.h) as text: the short date; the long time; the short date followed by
// a blank and the long time, the time left out when it is exactly midnight to the second.
QString DateToStr(double dayCount, const Formats &formats);
QString TimeToStr(double dayCount, const Formats &formats);
QString DateTimeToStr(double dayCount, const Formats &formats);

// Day counts from text: numbers separated by the date separator in the order of the short date
// pattern (day and month alone take the current year; a year of one or two digits falls within
// 50 years of now), for a date-time optionally followed by hours, minutes and seconds separated
// by the time separator and an optional AM/PM; a time alone reads as a time on day 0. Blanks may
// surround the text. The strict forms throw zd::Exception ("\"abc\" не является датой",
// "\"abc\" не является датой и временем").
bool TryStrToDate(const QString &text, double &dayCount, const Formats &formats);
double StrToDate(const QString &text, const Formats &formats);
double StrToDateDef(const QString &text, double def, const Formats &formats);
bool TryStrToDateTime(const QString &text, double &dayCount, const Formats &formats);
double StrToDateTime(const QString &text, const Formats &formats);
double StrToDateTimeDef(const QString &text, double def, const Formats &formats);

} // namespace zd

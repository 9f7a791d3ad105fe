/*
 * Checks that numbers, dates and times become the expected text under given regional formats, and
 * that such text is read back or refused. Two helpers supply a Russian and an American set of
 * formats, and a third builds day counts from calendar parts, so most tests are tables of inputs
 * and results run through one loop. Most calls get their formats as an argument; the test that
 * pins the process-wide formats puts the previous ones back. Tests that read dates first fix the
 * current date with a fake clock, because missing and two-digit years are completed from it.
 */
#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace zd;

namespace {

// Russian regional formats as the traders have them.
Formats russian()
{
    // Written out by hand, so the expected Russian texts do not depend on the locale data of the
    // Qt in use. The single H gives hours without a leading zero: 9:05:03, not 09:05:03.
    Formats f;
    f.decimalSeparator = QLatin1Char(',');
    f.thousandSeparator = QChar(0x00A0);
    f.dateSeparator = QLatin1Char('.');
    f.timeSeparator = QLatin1Char(':');
    f.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    f.longTimeFormat = QStringLiteral("H:mm:ss");
    f.shortTimeFormat = QStringLiteral("H:mm");
    return f;
}

Formats american()
{
    return Formats::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Day zero is 30 December 1899 and the time is the fraction of the day, so day(1899, 12, 30, 10,
// 30) is 0.4375.
double day(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return dayCountFromDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

TEST(Formats, FromLocaleTakesSeparatorsAndPatternsWithoutTimeZone)
{
    const Formats ru = Formats::fromLocale(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(ru.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(ru.thousandSeparator, QChar(0x00A0));
    EXPECT_EQ(ru.dateSeparator, QLatin1Char('.'));
    EXPECT_EQ(ru.timeSeparator, QLatin1Char(':'));
    EXPECT_EQ(ru.shortDateFormat, QStringLiteral("dd.MM.yyyy"));
    // In a Qt time pattern t stands for the time zone, which a day count does not carry; left in,
    // it would add a zone to every time written.
    EXPECT_FALSE(ru.longTimeFormat.contains(QLatin1Char('t')));
    EXPECT_EQ(TimeToStr(day(2024, 3, 5, 9, 5, 3), ru), QStringLiteral("09:05:03"));

    const Formats us = american();
    EXPECT_EQ(us.decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(us.dateSeparator, QLatin1Char('/'));
    EXPECT_EQ(DateTimeToStr(day(2024, 3, 5, 13, 5, 3), us), QStringLiteral("3/5/24 1:05:03 PM"));

    // The C locale would name months in dates; it gets numeric defaults.
    const Formats c = Formats::fromLocale(QLocale::c());
    EXPECT_EQ(DateToStr(day(2024, 3, 5), c), QStringLiteral("2024-03-05"));
    EXPECT_EQ(c.decimalSeparator, QLatin1Char('.'));
}

TEST(Formats, RegionalFormatsCanBePinned)
{
    // The setter returns the formats it replaces. They are put back at the end because later tests
    // in the process share this state; the checks between are EXPECT, which lets the test reach
    // that last line after a failure.
    const Formats previous = setRegionalFormats(russian());
    EXPECT_EQ(regionalFormats().decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(regionalFormats().longTimeFormat, QStringLiteral("H:mm:ss"));
    setRegionalFormats(american());
    EXPECT_EQ(regionalFormats().decimalSeparator, QLatin1Char('.'));
    setRegionalFormats(previous);
}

TEST(Formats, FloatToStrWritesFifteenSignificantDigits)
{
    const Formats f = russian();
    // Worked cases: 0.1 + 0.2 is 0.30000000000000004, which at fifteen digits is 0.300000000000000
    // and loses its trailing zeros. 1000000000000005 has sixteen digits, so its final 5 is rounded
    // away and lifts the fifteenth digit from 0 to 1.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.5, "1,5"},
        {-2.25, "-2,25"},
        {100.0, "100"},
        {0.1 + 0.2, "0,3"}, // binary noise beyond 15 digits is not shown
        {2.0 / 3.0, "0,666666666666667"},
        {0.9999999999999999, "1"},
        {1234567.891, "1234567,891"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"}, // exponent form from 10^15
        {123456789012345678.0, "1,23456789012346E17"},
        {1000000000000005.0, "1,00000000000001E15"}, // an exact half goes away from zero
        {0.0001, "0,0001"},
        {0.00001, "1E-5"}, // and below 0.0001
        {-1.5e-5, "-1,5E-5"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStr(c.value, f), QString::fromUtf8(c.text)) << c.value;
    EXPECT_EQ(FloatToStr(1.5, american()), QStringLiteral("1.5"));
}

TEST(Formats, FormatFloatWritesMaskBlanksAsLiterals)
{
    const Formats f = russian();
    const QString nbsp(QChar(0x00A0));
    // A blank in a mask is a literal, while a comma in a mask asks for the formats' thousand
    // separator, here a no-break space. The mask for 2469.12 has five blanks: four end up in front
    // of the 2 and the fifth between 2 and 469. Halves are judged on the decimal value: 1.005 is
    // stored slightly below itself, yet must give 1,01.
    const struct
    {
        const char *mask;
        double value;
        QString text;
    } cases[] = {
        {"### ### ##0.00", 1234567.5, QStringLiteral("1 234 567,50")},
        // Blanks before the first digit are written too: callers trim.
        {"### ### ### ### ### ##0.00", 2469.12, QStringLiteral("    2 469,12")},
        {"### ### ### ### ### ##0", 0.0, QStringLiteral("     0")},
        {"### ##0", 999.5, QStringLiteral("1 000")},
        {"### ##0.00", -1234.5, QStringLiteral("-1 234,50")},
        {"### ##0.00", -5.0, QStringLiteral(" -5,00")}, // the sign sits at the first digit
        {"0.00", 1.005, QStringLiteral("1,01")},        // halves of the decimal value go up
        {"0.00", 2.675, QStringLiteral("2,68")},
        {"0.00", -0.125, QStringLiteral("-0,13")},
        {"0.00", -0.001, QStringLiteral("0,00")}, // no "-0,00"
        {"0", 2.5, QStringLiteral("3")},
        {"0", 123456789.0, QStringLiteral("123456789")}, // more digits than placeholders
        {"0.00", 1e20, QStringLiteral("100000000000000000000,00")},
        {"00000", 42.0, QStringLiteral("00042")},
        {"0.##", 1.5, QStringLiteral("1,5")},
        {"0.##", 2.0, QStringLiteral("2")},
        {"#.00", 0.5, QStringLiteral(",50")},
        {"#,##0.00", 1234567.891,
         QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567,89")},
        {"'Итого: '0.00", 3.0, QStringLiteral("Итого: 3,00")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value, f), c.text) << c.mask << " " << c.value;
    EXPECT_EQ(FormatFloat(QStringLiteral("### ##0.00"), 1234.5, american()), QStringLiteral("1 234.50"));
}

TEST(Formats, StrToFloatAcceptsOnlyTheFormatsDecimalSeparator)
{
    const Formats f = russian();
    const struct
    {
        const char *text;
        double value;
    } good[] = {
        {"1,5", 1.5},    {" -2,25 ", -2.25}, {"+3", 3.0},       {",5", 0.5},  {"5,", 5.0},
        {"1E3", 1000.0}, {"1e+3", 1000.0},   {"1,5e-2", 0.015}, {"0,1", 0.1}, {"1e-400", 0.0},
    };
    for (const auto &c : good) {
        // No row expects -1, so a call that returned true without writing the result would be
        // noticed.
        double v = -1.0;
        EXPECT_TRUE(TryStrToFloat(QString::fromUtf8(c.text), v, f)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // Too large a number is refused, while 1e-400 above is too small and reads as zero. The blank
    // in "1 000" is refused although blanks around a number are accepted.
    for (const char *bad :
         {"", " ", "1.5", "1 000", "abc", "1,5,6", "1e", "e5", "-", ",", "1e400", "1,5x", "١", "1e+-3"}) {
        double v = 7.0;
        EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(bad), v, f)) << bad;
        // A failed read must leave the caller's variable as it was.
        EXPECT_EQ(v, 7.0) << bad;
        EXPECT_EQ(StrToFloatDef(QString::fromUtf8(bad), -1.0, f), -1.0) << bad;
    }
    EXPECT_EQ(StrToFloat(QStringLiteral("1.5"), american()), 1.5);
    // Caught by hand, not with EXPECT_THROW, because the message the user sees is checked too.
    try {
        StrToFloat(QStringLiteral("abc"), f);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("\"abc\" не является числом с плавающей точкой"));
    }
}

TEST(Formats, StrToIntIsStrictAboutRangeAndTrailingText)
{
    // The smallest int is written as a subtraction because 2147483648 on its own does not fit an
    // int. Both hexadecimal prefixes are read: $1F is 31 and 0x10 is 16.
    const struct
    {
        const char *text;
        int value;
    } good[] = {{"42", 42},
                {"  -7", -7},
                {"$1F", 31},
                {"0x10", 16},
                {"2147483647", 2147483647},
                {"-2147483648", -2147483647 - 1}};
    for (const auto &c : good)
        EXPECT_EQ(StrToInt(QString::fromUtf8(c.text)), c.value) << c.text;
    // Unlike the float reader, this one takes blanks in front of a number but not behind it: "
    // -7" is read, "12 " is not.
    for (const char *bad : {"", "2147483648", "-2147483649", "1,0", "12 ", "abc", "-"}) {
        EXPECT_THROW(StrToInt(QString::fromUtf8(bad)), Exception) << bad;
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(bad), -5), -5) << bad;
    }
    try {
        StrToInt(QStringLiteral("abc"));
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("\"abc\" не является целым числом"));
    }
}

TEST(Formats, DatesAndTimesAsText)
{
    Formats f = russian();
    f.longTimeFormat = QStringLiteral("h:mm:ss");
    EXPECT_EQ(DateToStr(day(2024, 3, 5, 9, 5, 3), f), QStringLiteral("05.03.2024"));
    EXPECT_EQ(TimeToStr(day(2024, 3, 5, 9, 5, 3), f), QStringLiteral("9:05:03"));
    EXPECT_EQ(DateTimeToStr(day(2024, 3, 5, 9, 5, 3), f), QStringLiteral("05.03.2024 9:05:03"));
    EXPECT_EQ(DateTimeToStr(day(2024, 3, 5), f), QStringLiteral("05.03.2024")); // midnight: no time
    // For a negative count the fraction still runs forward from midnight: -1.25 is day -1, 29
    // December, plus a quarter of a day, 6:00.
    EXPECT_EQ(DateTimeToStr(-1.25, f), QStringLiteral("29.12.1899 6:00:00"));
    EXPECT_EQ(DateToStr(std::numeric_limits<double>::quiet_NaN(), f), QString());
}

// Times are written from the pattern taken apart once; the text must be what Qt's formatter
// writes, for the patterns taken apart and for those left to Qt, also when a thread switches
// between patterns from one call to the next.
TEST(Formats, TimeToStrWritesWhatQtWrites)
{
    const char *const patterns[] = {"H:mm:ss", "HH:mm:ss",   "h:mm:ss",     "hh:mm:ss AP", "h:mm:ss ap",
                                    "h:mm A",  "a h.mm.ss",  "H.mm",        "m:ss",        "s",
                                    "HH'h'mm", "h:mm:ss Ap", "H:mm:ss.zzz", "hhh:mm",      "H:mm:ss \u0447",
                                    "AA h",    "aP h"};
    const QTime times[] = {QTime(0, 0, 0),  QTime(0, 5, 7),    QTime(9, 8, 9),  QTime(11, 59, 59),
                           QTime(12, 0, 0), QTime(12, 34, 56), QTime(13, 5, 0), QTime(23, 59, 59, 500)};
    // The patterns form the inner loop, so each call brings another pattern than the call before
    // it. With the loops swapped, one pattern would be used eight times running and the switch
    // hardly tested.
    for (const QTime &t : times) {
        const double v = dayCountFromDateTime(QDate(1899, 12, 30), t);
        for (const char *p : patterns) {
            Formats f = russian();
            f.longTimeFormat = QString::fromUtf8(p);
            // The expected text is built from the time read back out of the day count, not from t,
            // so rounding in the conversion cannot make the two sides differ.
            EXPECT_EQ(TimeToStr(v, f), QLocale::c().toString(timeOfDayCount(v), f.longTimeFormat))
                << p << " " << t.toString().toStdString();
        }
    }
}

TEST(Formats, StrToDateFollowsTheShortDateOrder)
{
    // Fixes the current date for this scope. With 2024 as the current year, 80 means 1980, as 2080
    // would be 56 years ahead, and 73 means 2073, as 1973 would be 51 years back.
    FakeClock clock(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));
    const Formats ru = russian();
    const struct
    {
        const char *text;
        double value;
    } good[] = {
        {"05.03.2024", day(2024, 3, 5)}, {" 5.3.2024 ", day(2024, 3, 5)},
        {"05.03", day(2024, 3, 5)},                                     // the current year
        {"05.03.24", day(2024, 3, 5)},   {"05.03.80", day(1980, 3, 5)}, // two digits: within 50 years of now
        {"05.03.73", day(2073, 3, 5)},   {"01.01.0100", day(100, 1, 1)},
    };
    for (const auto &c : good)
        EXPECT_EQ(StrToDate(QString::fromUtf8(c.text), ru), c.value) << c.text;
    for (const char *bad :
         {"", "abc", "31.02.2024", "05/03/2024", "05.03.2024 10:00", "05.13.2024", "5", "05..2024"}) {
        EXPECT_THROW(StrToDate(QString::fromUtf8(bad), ru), Exception) << bad;
        EXPECT_EQ(StrToDateDef(QString::fromUtf8(bad), -1.0, ru), -1.0) << bad;
    }
    EXPECT_EQ(StrToDate(QStringLiteral("3/5/2024"), american()), day(2024, 3, 5));
    // Formats built with no values read year, month, day with hyphens.
    EXPECT_EQ(StrToDate(QStringLiteral("2024-03-05"), Formats{}), day(2024, 3, 5));
    try {
        StrToDate(QStringLiteral("abc"), ru);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("\"abc\" не является датой"));
    }
}

TEST(Formats, StrToDateTimeReadsAnOptionalTime)
{
    FakeClock clock(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));
    const Formats ru = russian();
    const Formats us = american();
    const struct
    {
        const char *text;
        // Points at one of the two formats above, so one table covers the 24-hour and the AM/PM
        // notation.
        const Formats *formats;
        double value;
    } good[] = {
        {"05.03.2024 10:30:15", &ru, day(2024, 3, 5, 10, 30, 15)},
        {"05.03.2024 10:30", &ru, day(2024, 3, 5, 10, 30)},
        {"05.03.2024", &ru, day(2024, 3, 5)},
        {"10:30", &ru, day(1899, 12, 30, 10, 30)},
        {"3/5/2024 1:30:00 PM", &us, day(2024, 3, 5, 13, 30)},
        {"3/5/2024 12:00 am", &us, day(2024, 3, 5)},
    };
    for (const auto &c : good)
        EXPECT_EQ(StrToDateTime(QString::fromUtf8(c.text), *c.formats), c.value) << c.text;
    // An hour without minutes is no time, and an hour of 13 cannot carry PM.
    for (const char *bad : {"05.03.2024 25:00", "05.03.2024 10", "05.03.2024 x", "13:00 PM", "10:60", ""})
        EXPECT_EQ(StrToDateTimeDef(QString::fromUtf8(bad), -1.0, ru), -1.0) << bad;
    EXPECT_THROW(StrToDateTime(QStringLiteral("x"), ru), Exception);

    // What DateTimeToStr writes reads back, in either formats.
    for (const Formats *f : {&ru, &us}) {
        // Whole seconds, since neither pattern writes fractions. The American text has the year as
        // 31, which comes back as 2031 only because the clock stands at 2024.
        const double v = day(2031, 11, 30, 17, 4, 9);
        EXPECT_EQ(StrToDateTime(DateTimeToStr(v, *f), *f), v);
    }
}

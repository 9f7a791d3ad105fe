#include "platform/sys/Formats.h"

#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Decimal.h"
#include "platform/sys/Exception.h"

#include <QLocale>
#include <QTime>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zd {

namespace {

// Calls `f(ch)` for every pattern character outside single-quoted literal text.
template<typename F> void forEachUnquoted(const QString &pattern, F f)
{
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted)
            f(c);
    }
}

QChar firstSeparator(const QString &pattern, QChar fallback)
{
    std::optional<QChar> found;
    forEachUnquoted(pattern, [&](QChar c) {
        if (!found && !c.isLetter() && !c.isSpace())
            found = c;
    });
    return found.value_or(fallback);
}

// Qt's long time patterns end in a time zone ("HH:mm:ss t"); the formats never show one.
QString withoutTimeZone(const QString &pattern)
{
    QString out;
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out.append(c);
    }
    return out.trimmed();
}

std::mutex g_regionalMutex;
std::optional<Formats> g_regional;

// A text shown inside an error message: long garbage is cut.
QString shownText(const QString &text)
{
    constexpr qsizetype kShown = 64;
    return text.size() > kShown ? text.first(kShown) + QChar(0x2026) : text;
}

QString signedText(bool negative, const QString &text)
{
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace

Formats Formats::fromLocale(const QLocale &locale)
{
    Formats f;
    if (locale.language() == QLocale::C)
        return f;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (!decimal.isEmpty())
        f.decimalSeparator = decimal.at(0);
    f.thousandSeparator = group.isEmpty() ? QChar() : group.at(0);
    f.shortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    f.longTimeFormat = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    f.shortTimeFormat = withoutTimeZone(locale.timeFormat(QLocale::ShortFormat));
    f.dateSeparator = firstSeparator(f.shortDateFormat, QLatin1Char('/'));
    f.timeSeparator = firstSeparator(f.longTimeFormat, QLatin1Char(':'));
    return f;
}

Formats regionalFormats()
{
    std::lock_guard lock(g_regionalMutex);
    if (!g_regional)
        g_regional = Formats::fromLocale(QLocale::system());
    return *g_regional;
}

Formats setRegionalFormats(const Formats &formats)
{
    std::lock_guard lock(g_regionalMutex);
    Formats previous = g_regional ? *g_regional : Formats::fromLocale(QLocale::system());
    g_regional = formats;
    return previous;
}

// ---- floats as text ----

QString FloatToStr(double value, const Formats &formats)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    DecimalNumber d = DecimalNumber::shortest(value);
    d.roundToSignificant(15, RoundHalf::AwayFromZero);
    if (d.isZero())
        return QStringLiteral("0");

    const QString digits = QString::fromLatin1(d.digits.data(), static_cast<qsizetype>(d.digits.size()));
    const auto count = digits.size();
    QString out;
    if (d.point > 15 || d.point < -3) {
        out = digits.left(1);
        if (count > 1)
            out += formats.decimalSeparator + digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.point - 1);
    } else if (d.point <= 0) {
        out = QLatin1Char('0') + QString(formats.decimalSeparator) + QString(-d.point, QLatin1Char('0')) +
              digits;
    } else if (d.point >= count) {
        out = digits + QString(d.point - count, QLatin1Char('0'));
    } else {
        out = digits.left(d.point) + formats.decimalSeparator + digits.mid(d.point);
    }
    return signedText(d.negative, out);
}

QString FormatFloat(const QString &mask, double value, const Formats &formats)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    // What the mask asks for.
    int intPlaces = 0;
    int firstZero = -1;
    int fracPlaces = 0;
    int minFrac = 0;
    bool grouping = false;
    {
        bool afterPoint = false;
        QChar quote;
        for (const QChar c : mask) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                if (afterPoint) {
                    ++fracPlaces;
                    if (c == QLatin1Char('0'))
                        minFrac = fracPlaces;
                } else {
                    if (c == QLatin1Char('0') && firstZero < 0)
                        firstZero = intPlaces;
                    ++intPlaces;
                }
            } else if (c == QLatin1Char('.')) {
                afterPoint = true;
            } else if (c == QLatin1Char(',') && !afterPoint) {
                grouping = true;
            }
        }
    }
    const int minInt = firstZero < 0 ? 0 : intPlaces - firstZero;

    // The number as FloatToStr shows it, rounded to the decimal placeholders.
    DecimalNumber d = DecimalNumber::shortest(value);
    d.roundToSignificant(15, RoundHalf::AwayFromZero);
    d.roundToDecimals(fracPlaces, RoundHalf::AwayFromZero);
    const bool negative = d.negative && !d.isZero();
    const auto digitAt = [&](long long i) {
        return i >= 0 && i < static_cast<long long>(d.digits.size()) ? QLatin1Char(d.digits[std::size_t(i)])
                                                                     : QLatin1Char('0');
    };
    QString intDigits;
    for (long long i = 0; i < d.point; ++i)
        intDigits += digitAt(i);
    if (intDigits.size() < minInt)
        intDigits.prepend(QString(minInt - intDigits.size(), QLatin1Char('0')));
    QString fracDigits;
    for (int i = 0; i < fracPlaces; ++i)
        fracDigits += digitAt(static_cast<long long>(d.point) + i);
    while (fracDigits.size() > minFrac && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);

    // Walk the mask again, writing.
    QString out;
    bool signWritten = !negative;
    const auto writeSign = [&] {
        if (!signWritten) {
            out += QLatin1Char('-');
            signWritten = true;
        }
    };
    qsizetype intWritten = 0;
    const auto writeIntDigit = [&] {
        writeSign();
        out += intDigits.at(intWritten++);
        const qsizetype left = intDigits.size() - intWritten;
        if (grouping && left > 0 && left % 3 == 0 && !formats.thousandSeparator.isNull())
            out += formats.thousandSeparator;
    };
    const auto writeRemainingInt = [&] {
        while (intWritten < intDigits.size())
            writeIntDigit();
    };
    qsizetype delta = intDigits.size() - intPlaces;
    qsizetype fracWritten = 0;
    bool afterPoint = false;
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                if (fracWritten < fracDigits.size())
                    out += fracDigits.at(fracWritten++);
            } else if (delta < 0) {
                ++delta; // a placeholder the number does not reach
            } else {
                // The first placeholder reached also takes the digits the mask has no room for.
                for (; delta > 0; --delta)
                    writeIntDigit();
                writeIntDigit();
            }
        } else if (c == QLatin1Char('.')) {
            if (!afterPoint) {
                afterPoint = true;
                writeRemainingInt();
                if (!fracDigits.isEmpty()) {
                    writeSign();
                    out += formats.decimalSeparator;
                }
            }
        } else if (c == QLatin1Char(',') && !afterPoint) {
            // grouping only, written with the digits
        } else {
            out += c;
        }
    }
    writeRemainingInt();
    return out;
}

// ---- text to numbers ----

bool TryStrToFloat(const QString &text, double &value, const Formats &formats)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;

    std::string ascii;
    qsizetype i = begin;
    const auto isDigit = [&](qsizetype at) {
        return at < end && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9');
    };
    if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        if (text.at(i) == QLatin1Char('-'))
            ascii.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    int intDigits = 0;
    for (; isDigit(i); ++i, ++mantissaDigits, ++intDigits)
        ascii.push_back(char(text.at(i).unicode()));
    if (i < end && text.at(i) == formats.decimalSeparator) {
        ascii.push_back('.');
        ++i;
        for (; isDigit(i); ++i, ++mantissaDigits)
            ascii.push_back(char(text.at(i).unicode()));
    }
    if (mantissaDigits == 0)
        return false;
    if (i < end && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ascii.push_back('e');
        ++i;
        if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            ascii.push_back(char(text.at(i++).unicode()));
        if (!isDigit(i))
            return false;
        for (; isDigit(i); ++i)
            ascii.push_back(char(text.at(i).unicode()));
    }
    if (i != end)
        return false;

    double parsed = 0.0;
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
    if (r.ec == std::errc::result_out_of_range) {
        // Out of range either way: a magnitude below one is too small to hold and reads as zero,
        // anything else is too large and not a number.
        const auto expAt = ascii.find('e');
        const std::string mantissa = ascii.substr(0, expAt);
        long long exponent = 0;
        if (expAt != std::string::npos) {
            const char *e = ascii.c_str() + expAt + 1;
            const bool minus = *e == '-';
            if (*e == '-' || *e == '+')
                ++e;
            for (; *e && exponent < 1'000'000; ++e)
                exponent = exponent * 10 + (*e - '0'); // saturates: only the sign of the sum matters
            if (minus)
                exponent = -exponent;
        }
        int place = 0; // decimal place of the first significant digit, 1 = units
        int position = intDigits;
        for (const char c : mantissa) {
            if (c == '-' || c == '.')
                continue;
            if (c != '0') {
                place = position;
                break;
            }
            --position;
        }
        if (place + exponent > 0)
            return false;
        parsed = ascii.front() == '-' ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size()) {
        return false;
    }
    value = parsed;
    return true;
}

double StrToFloat(const QString &text, const Formats &formats)
{
    double value = 0.0;
    if (!TryStrToFloat(text, value, formats))
        throw Exception(QStringLiteral("\"%1\" не является числом с плавающей точкой").arg(shownText(text)));
    return value;
}

double StrToFloatDef(const QString &text, double def, const Formats &formats)
{
    double value = 0.0;
    return TryStrToFloat(text, value, formats) ? value : def;
}

bool TryStrToInt(QStringView text, int &value)
{
    const QChar *p = text.data();
    const QChar *const end = p + text.size();
    while (p != end && *p == QLatin1Char(' '))
        ++p;
    bool negative = false;
    if (p != end && (*p == QLatin1Char('+') || *p == QLatin1Char('-'))) {
        negative = *p == QLatin1Char('-');
        ++p;
    }
    unsigned base = 10;
    if (p != end && *p == QLatin1Char('$')) {
        base = 16;
        ++p;
    } else if (end - p >= 2 && p[0] == QLatin1Char('0') &&
               (p[1] == QLatin1Char('x') || p[1] == QLatin1Char('X'))) {
        base = 16;
        p += 2;
    }
    if (p == end)
        return false;
    const std::uint64_t limit = negative ? std::uint64_t(INT32_MAX) + 1 : std::uint64_t(INT32_MAX);
    std::uint64_t magnitude = 0;
    for (; p != end; ++p) {
        const char16_t c = p->unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = unsigned(c - u'0');
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = unsigned(c - u'a') + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = unsigned(c - u'A') + 10;
        else
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return false;
    }
    value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

int StrToInt(const QString &text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw Exception(QStringLiteral("\"%1\" не является целым числом").arg(shownText(text)));
    return value;
}

int StrToIntDef(const QString &text, int def)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : def;
}

// ---- dates ----

QString DateToStr(double dayCount, const Formats &formats)
{
    const QDate date = dateOfDayCount(dayCount);
    return date.isValid() ? QLocale::c().toString(date, formats.shortDateFormat) : QString();
}

namespace {

// A time pattern taken apart once, so that a list of times is written without Qt's general date
// formatter (its calendar and pattern walk on every call). Patterns of hours, minutes, seconds,
// AM/PM and separators are taken apart; any other (quoted text, milliseconds, other letters) is
// left to Qt, so the text is the same either way.
class TimePattern
{
public:
    explicit TimePattern(const QString &pattern) : m_pattern(pattern) { m_compiled = compile(); }

    const QString &pattern() const { return m_pattern; }

    QString format(const QTime &time) const
    {
        if (!m_compiled)
            return QLocale::c().toString(time, m_pattern);
        QString out;
        out.reserve(m_pattern.size() + 2);
        for (const Part &p : m_parts) {
            switch (p.kind) {
            case Kind::Literal:
                out.append(p.literal);
                break;
            case Kind::Hour: // "h" counts to twelve beside an AM/PM
                number(out, m_hasAmPm ? twelveHour(time.hour()) : time.hour(), p.twoDigits);
                break;
            case Kind::Hour24:
                number(out, time.hour(), p.twoDigits);
                break;
            case Kind::Minute:
                number(out, time.minute(), p.twoDigits);
                break;
            case Kind::Second:
                number(out, time.second(), p.twoDigits);
                break;
            case Kind::AmPm:
                out.append(time.hour() < 12 ? p.am : p.pm);
                break;
            }
        }
        return out;
    }

private:
    enum class Kind
    {
        Literal,
        Hour,
        Hour24,
        Minute,
        Second,
        AmPm
    };
    struct Part
    {
        Kind kind;
        bool twoDigits = false;
        QChar literal;
        QLatin1String am;
        QLatin1String pm;
    };

    static int twelveHour(int hour) { return hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour); }

    static void number(QString &out, int value, bool twoDigits)
    {
        if (twoDigits || value >= 10)
            out.append(QChar(u'0' + value / 10));
        out.append(QChar(u'0' + value % 10));
    }

    bool compile()
    {
        const qsizetype n = m_pattern.size();
        for (qsizetype i = 0; i < n;) {
            const char16_t c = m_pattern.at(i).unicode();
            qsizetype run = 1;
            while (i + run < n && m_pattern.at(i + run).unicode() == c)
                ++run;
            if (c == u'h' || c == u'H' || c == u'm' || c == u's') {
                if (run > 2)
                    return false;
                const Kind kind = c == u'h'   ? Kind::Hour
                                  : c == u'H' ? Kind::Hour24
                                  : c == u'm' ? Kind::Minute
                                              : Kind::Second;
                m_parts.push_back({kind, run == 2, {}, {}, {}});
                i += run;
            } else if (c == u'A' || c == u'a') {
                // "AP" or "A" upper case, "ap" or "a" lower case; mixed cases ("Ap") are Qt's.
                const bool upper = c == u'A';
                const char16_t next = i + 1 < n ? m_pattern.at(i + 1).unicode() : 0;
                if (run > 1 || next == (upper ? u'p' : u'P'))
                    return false;
                m_parts.push_back({Kind::AmPm,
                                   false,
                                   {},
                                   upper ? QLatin1String("AM") : QLatin1String("am"),
                                   upper ? QLatin1String("PM") : QLatin1String("pm")});
                m_hasAmPm = true;
                i += next == (upper ? u'P' : u'p') ? 2 : 1;
            } else if (QChar::isLetter(c) || c == u'\'') {
                return false;
            } else {
                m_parts.push_back({Kind::Literal, false, QChar(c), {}, {}});
                ++i;
            }
        }
        return true;
    }

    QString m_pattern;
    std::vector<Part> m_parts;
    bool m_compiled = false;
    bool m_hasAmPm = false;
};

} // namespace

QString TimeToStr(double dayCount, const Formats &formats)
{
    const QTime time = timeOfDayCount(dayCount);
    if (!time.isValid())
        return QString();
    // The last pattern used on this thread: a list writes hundreds of times with the same one.
    thread_local std::optional<TimePattern> last;
    if (!last || last->pattern() != formats.longTimeFormat)
        last.emplace(formats.longTimeFormat);
    return last->format(time);
}

QString DateTimeToStr(double dayCount, const Formats &formats)
{
    const QDate date = dateOfDayCount(dayCount);
    const QTime time = timeOfDayCount(dayCount);
    if (!date.isValid() || !time.isValid())
        return QString();
    QString out = QLocale::c().toString(date, formats.shortDateFormat);
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
        out += QLatin1Char(' ') + QLocale::c().toString(time, formats.longTimeFormat);
    return out;
}

namespace {

enum class DateOrder
{
    DayMonthYear,
    MonthDayYear,
    YearMonthDay
};

DateOrder dateOrder(const QString &pattern)
{
    std::optional<DateOrder> order;
    forEachUnquoted(pattern, [&](QChar c) {
        if (order)
            return;
        const QChar l = c.toLower();
        if (l == QLatin1Char('y'))
            order = DateOrder::YearMonthDay;
        else if (l == QLatin1Char('m'))
            order = DateOrder::MonthDayYear;
        else if (l == QLatin1Char('d'))
            order = DateOrder::DayMonthYear;
    });
    return order.value_or(DateOrder::MonthDayYear);
}

class Scanner
{
public:
    explicit Scanner(const QString &text) : m_text(text) {}

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(' '))
            ++m_pos;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype pos() const { return m_pos; }
    void setPos(qsizetype pos) { m_pos = pos; }

    // Up to nine decimal digits; `length` is how many there were.
    bool number(int &value, int &length)
    {
        value = 0;
        length = 0;
        while (m_pos < m_text.size() && length < 9 && m_text.at(m_pos) >= QLatin1Char('0') &&
               m_text.at(m_pos) <= QLatin1Char('9')) {
            value = value * 10 + (m_text.at(m_pos).unicode() - u'0');
            ++length;
            ++m_pos;
        }
        return length > 0;
    }
    bool character(QChar c)
    {
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool word(QLatin1StringView w)
    {
        if (QStringView(m_text).mid(m_pos).startsWith(w, Qt::CaseInsensitive)) {
            m_pos += w.size();
            return true;
        }
        return false;
    }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

bool scanDate(Scanner &s, const Formats &formats, QDate &date)
{
    s.skipBlanks();
    int n[3] = {0, 0, 0};
    int len[3] = {0, 0, 0};
    if (!s.number(n[0], len[0]) || !s.character(formats.dateSeparator) || !s.number(n[1], len[1]))
        return false;
    const bool withYear = s.character(formats.dateSeparator);
    if (withYear && !s.number(n[2], len[2]))
        return false;

    const int currentYear = Clock::instance().currentLocal().date().year();
    int year = currentYear;
    int yearLength = 4;
    int month = 0;
    int day = 0;
    switch (dateOrder(formats.shortDateFormat)) {
    case DateOrder::DayMonthYear:
        day = n[0];
        month = n[1];
        if (withYear) {
            year = n[2];
            yearLength = len[2];
        }
        break;
    case DateOrder::MonthDayYear:
        month = n[0];
        day = n[1];
        if (withYear) {
            year = n[2];
            yearLength = len[2];
        }
        break;
    case DateOrder::YearMonthDay:
        if (withYear) {
            year = n[0];
            yearLength = len[0];
            month = n[1];
            day = n[2];
        } else {
            month = n[0];
            day = n[1];
        }
        break;
    }
    if (withYear && yearLength <= 2) {
        // Two-digit years fall within 50 years of now.
        const int centuryBase = currentYear - 50;
        year += centuryBase / 100 * 100;
        if (year < centuryBase)
            year += 100;
    }
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    date = QDate(year, month, day);
    return true;
}

bool scanTime(Scanner &s, const Formats &formats, QTime &time)
{
    s.skipBlanks();
    int hour = 0;
    int minute = 0;
    int second = 0;
    int length = 0;
    if (!s.number(hour, length))
        return false;
    bool separated = false;
    if (s.character(formats.timeSeparator)) {
        separated = true;
        if (!s.number(minute, length))
            return false;
        if (s.character(formats.timeSeparator) && !s.number(second, length))
            return false;
    }
    s.skipBlanks();
    int baseHour = -1;
    if (s.word(QLatin1StringView("AM")))
        baseHour = 0;
    else if (s.word(QLatin1StringView("PM")))
        baseHour = 12;
    if (!separated && baseHour < 0)
        return false;
    if (baseHour >= 0) {
        if (hour > 12)
            return false;
        hour = (hour == 12 ? 0 : hour) + baseHour;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    time = QTime(hour, minute, second);
    return true;
}

} // namespace

bool TryStrToDate(const QString &text, double &dayCount, const Formats &formats)
{
    Scanner s(text);
    QDate date;
    if (!scanDate(s, formats, date))
        return false;
    s.skipBlanks();
    if (!s.atEnd())
        return false;
    dayCount = dayCountFromDate(date);
    return true;
}

double StrToDate(const QString &text, const Formats &formats)
{
    double value = 0.0;
    if (!TryStrToDate(text, value, formats))
        throw Exception(QStringLiteral("\"%1\" не является датой").arg(shownText(text)));
    return value;
}

double StrToDateDef(const QString &text, double def, const Formats &formats)
{
    double value = 0.0;
    return TryStrToDate(text, value, formats) ? value : def;
}

bool TryStrToDateTime(const QString &text, double &dayCount, const Formats &formats)
{
    Scanner s(text);
    QDate date;
    QTime time(0, 0);
    if (scanDate(s, formats, date)) {
        s.skipBlanks();
        if (!s.atEnd()) {
            if (!scanTime(s, formats, time))
                return false;
            s.skipBlanks();
            if (!s.atEnd())
                return false;
        }
        dayCount = dayCountFromDateTime(date, time);
        return true;
    }
    s.setPos(0);
    if (!scanTime(s, formats, time))
        return false;
    s.skipBlanks();
    if (!s.atEnd())
        return false;
    dayCount = dayCountFromDateTime(QDate(1899, 12, 30), time);
    return true;
}

double StrToDateTime(const QString &text, const Formats &formats)
{
    double value = 0.0;
    if (!TryStrToDateTime(text, value, formats))
        throw Exception(QStringLiteral("\"%1\" не является датой и временем").arg(shownText(text)));
    return value;
}

double StrToDateTimeDef(const QString &text, double def, const Formats &formats)
{
    double value = 0.0;
    return TryStrToDateTime(text, value, formats) ? value : def;
}

} // namespace zd

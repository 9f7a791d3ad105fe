/*
 * Holds the reference lists shared across the client and the helpers around them: resetting terms
 * records, currency rounding, VAT and column totals, and lookups of time, folders, address and
 * version. Money amounts go through RoundCurrency, which takes the decimals from CurrencyList, so
 * results depend on that list being filled beforehand; until then two decimals apply. Column
 * totals read rows through IRowSource, with an adapter for real datasets, and move the source's
 * cursor.
 */
#include "client/misc/ZDMisc.h"

#include "platform/data/DataSet.h"
#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Decimal.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// -1 stands for "not set", the same value that StorePart writes for a part without a moment.
void ResetPaymentCondition(TPaymentCondition &pc)
{
    pc.p_ID_GOOD = -1;
    pc.p_DELIVERIES = -1;
    pc.p_PREPAYMENT = -1;
    pc.p_PREPAYMENT_TERM = -1;
    pc.p_PREPAYMENT_MOMENT = -1;
    pc.p_PREPAYMENT_DAY = -1;
    pc.p_DEFERRED_1 = -1;
    pc.p_DEFERRED_TERM_1 = -1;
    pc.p_DEFERRED_2 = -1;
    pc.p_DEFERRED_TERM_2 = -1;
    pc.p_DEFERRED_MOMENT = -1;
    pc.p_DEFERRED_DAY = -1;
    pc.p_ID_APPLICATION = 6;
    pc.p_P_C_TEXT.clear();
}

// The dates use -1.0 as "not set", since they are day counts and not codes.
void ResetDeliveryPeriod(TDeliveryPeriod &dp)
{
    dp.p_STAT_TERM = -1;
    dp.p_DELIVERY_METHOD = -1;
    dp.p_DELIVERY_DATE_BEGIN = -1.0;
    dp.p_DELIVERY_DATE_END = -1.0;
    dp.p_D_P_TEXT.clear();
}

QStringList CurrencyList;
QStringList VolumesList;
QStringList PaymentMomentsList;
QStringList PaymentConditionsList;
QStringList DeliveryMethodsList;
QStringList DeliveryTermsList;

namespace {

// A row holds the letter code at offset 1, the decimals at 2 and the default flag at 3; the
// functions below rely on these offsets.
constexpr qsizetype kCurrencyRow = 4;
// Decimals of a currency the list does not hold.
constexpr int kDefaultDecimals = 2;
// Far beyond any currency; keeps the rounding arithmetic in range whatever the list says.
constexpr int kMaxDecimals = 300;

double regionalNumberOr(const QString &text, double def)
{
    return zd::StrToFloatDef(text, def, zd::regionalFormats());
}

QString moneyText(const QString &code, bool formatted, double amount)
{
    const zd::Formats formats = zd::regionalFormats();
    // Trimming removes the blanks that the grouping pattern can leave in front of short amounts.
    // Unformatted amounts keep the decimals they have.
    if (formatted)
        return zd::FormatFloat(GetCurrencyDisplayFormat(code), amount, formats).trimmed();
    return zd::FloatToStr(amount, formats);
}

} // namespace

int GetCurrencyDecimals(const QString &code)
{
    const QStringList &list = std::as_const(CurrencyList);
    // Only the letter codes are searched: a numeric code or a decimals entry that happens to
    // equal the code must not be taken for it.
    for (qsizetype i = 1; i + 1 < list.size(); i += kCurrencyRow) {
        // The first row with the code wins, in either letter case. The decimals are read strictly,
        // so an entry that is no number raises; the loop condition guarantees the entry exists.
        if (list.at(i).compare(code, Qt::CaseInsensitive) == 0)
            return zd::StrToInt(list.at(i + 1));
    }
    return kDefaultDecimals;
}

// Rounds twice. With two decimals, 1.005 is held in binary slightly below its value; rounding to
// six decimals restores 1.005, and the second rounding gives 1.01. A single rounding would give
// 1.00. Halves go away from zero, so -1.005 becomes -1.01.
double RoundCurrency(const QString &code, double value)
{
    const int decimals = std::clamp(GetCurrencyDecimals(code), -kMaxDecimals, kMaxDecimals);
    // Infinity and NaN have no decimal expansion, so they are returned before the conversion.
    if (!std::isfinite(value))
        return value;
    zd::DecimalNumber d = zd::DecimalNumber::exact(value);
    d.roundToDecimals(decimals + 4, zd::RoundHalf::ToEven); // drops the binary noise: 1.00499999.. -> 1.005
    d.roundToDecimals(decimals, zd::RoundHalf::AwayFromZero);
    return d.toDouble();
}

QString GetDefaultCurrency()
{
    const QStringList &list = std::as_const(CurrencyList);
    QString code;
    for (qsizetype row = 0; row + kCurrencyRow <= list.size(); row += kCurrencyRow) {
        // The search does not stop at a match: with several flagged rows the last one wins, and
        // with none the result is empty.
        if (zd::StrToIntDef(list.at(row + 3), 0) == 1)
            code = list.at(row + 1);
    }
    return code;
}

QString GetCurrencyDisplayFormat(const QString &code)
{
    // An unknown code counts as having two decimals and so gets the pattern with decimals.
    return GetCurrencyDecimals(code) != 0 ? QStringLiteral("### ### ### ### ### ##0.00")
                                          : QStringLiteral("### ### ### ### ### ##0");
}

QString GetVat(const QString &vatText, const QString &code, bool formatted, double a, double b)
{
    double vat = 0.0;
    // A text that is no number, including an empty one, means there is no VAT to show, which
    // differs from a rate of 0.
    if (!zd::TryStrToFloat(vatText, vat, zd::regionalFormats()))
        return QStringLiteral("-");
    // The net amount is rounded before VAT is taken from it. For 10.25 * 3 at 10 percent with two
    // decimals, the base is 30.75 and the VAT 3.075, which becomes 3.08.
    const double base = RoundCurrency(code, a * b);
    return moneyText(code, formatted, RoundCurrency(code, base * vat / 100));
}

QString GetCostWithVat(const QString &vatText, const QString &code, bool formatted, double a, double b)
{
    // Here a text that is no number counts as 0 percent, so the net cost is returned where GetVat
    // gives a dash. For 10.25 * 3 at 10 percent the result is 33.825, rounded to 33.83.
    const double vat = regionalNumberOr(vatText, 0.0);
    const double base = RoundCurrency(code, a * b);
    return moneyText(code, formatted, RoundCurrency(code, base + base * vat / 100));
}

// The column's name selects the rule: the three price columns are multiplied by the lot and get
// VAT, PriceOffer is multiplied by the lot without VAT, and other columns are added as they are.
// Each row is rounded before it is added, so the total matches the sum of rounded lines: two plain
// values of 0.125 with two decimals give 0.26, not 0.25. The source is left at its end.
double GetColumnTotal(const QString &columnName, IRowSource &dataset, const QString &vatText,
                      const QString &code)
{
    const double vat = regionalNumberOr(vatText, 0.0);
    const bool withVat = columnName == QLatin1String("StartPrice") ||
                         columnName == QLatin1String("CurPrice") ||
                         columnName == QLatin1String("CurPriceAlter");
    const bool withLot = withVat || columnName == QLatin1String("PriceOffer");
    // The alternative price is paired with its own lot size; the other columns use the ordinary
    // one.
    const QString lotField = columnName == QLatin1String("CurPriceAlter") ? QStringLiteral("LotValueAlter")
                                                                          : QStringLiteral("LotValue");

    double total = 0.0;
    for (dataset.first(); !dataset.eof(); dataset.next()) {
        QString text = dataset.fieldText(columnName);
        // Amounts shown as text may have their thousands grouped by spaces, which would keep them
        // from parsing, and they would then count as 0.
        text.removeIf([](QChar c) { return c.isSpace(); });
        const double value = regionalNumberOr(text, 0.0);
        if (withVat) {
            const double base = RoundCurrency(code, value * dataset.fieldFloat(lotField));
            total += RoundCurrency(code, base + base * vat / 100);
        } else if (withLot) {
            total += RoundCurrency(code, value * dataset.fieldFloat(lotField));
        } else {
            total += RoundCurrency(code, value);
        }
    }
    // Every term is a whole number of the currency's units, so the total is too: rounding it
    // drops the binary noise of the additions (0.1 + 0.2 is 0.3, not 0.30000000000000004).
    return RoundCurrency(code, total);
}

namespace {

// GetColumnTotal's view of a dataset: it is asked for a column by the name its caller gives
// (the keyed ColumnTotal passes the key's name), whatever the dataset's shape.
class TDataSetRows : public IRowSource
{
public:
    // Keeps a reference and walks the dataset's own cursor, so the dataset must outlive the
    // adapter and its current row is not preserved.
    explicit TDataSetRows(data::DataSet &ds) : m_ds(ds) {}
    void first() override { m_ds.first(); }
    void next() override { m_ds.next(); }
    bool eof() const override { return m_ds.eof(); }
    QString fieldText(const QString &field) const override { return m_ds.fieldByName(field).asString(); }
    double fieldFloat(const QString &field) const override { return m_ds.fieldByName(field).asFloat(); }

private:
    data::DataSet &m_ds;
};

} // namespace

double ColumnTotal(const QString &column, data::DataSet &ds, const QString &vatText, const QString &code)
{
    TDataSetRows rows(ds);
    return GetColumnTotal(column, rows, vatText, code);
}

double ColumnTotal(const data::FieldKey &column, data::DataSet &ds, const QString &vatText,
                   const QString &code)
{
    // Resolves the key to the field's name because the total's VAT and lot rules are chosen by
    // name.
    return ColumnTotal(ds.field(column).name(), ds, vatText, code);
}

double GetExchangeNow()
{
    // Day counts are in days, so 2.0 / 24.0 adds two hours: 12:00 UTC becomes 14:00. The offset is
    // the same all year and ignores the computer's time zone.
    return zd::dayCountFromDateTime(zd::Clock::instance().currentUtc()) + 2.0 / 24.0;
}

QString GetMyDocumentsFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Raises instead of returning an empty path, so callers get a usable location or an exception.
    if (path.isEmpty())
        throw zd::Exception(QStringLiteral("SHGetPathFromIDList failed : invalid pidl"));
    return path;
}

// The static is initialised on the first call, and C++ makes that run once even with several
// threads. A failure is kept as well: an empty result stays empty until the program ends.
QString GetLocalIPAddress()
{
    // The host's addresses do not change while the program runs; resolve once.
    static const QString address = [] {
        char host[256] = {};
        // One byte less than the buffer is offered, so the zeroed last byte ends the name even if
        // it is cut.
        if (gethostname(host, sizeof host - 1) != 0)
            return QString();
        addrinfo hints{};
        // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid. With
        // several addresses the first one is taken.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
            return QString();
        char text[INET_ADDRSTRLEN] = {};
        const auto *in = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
        // The conversion must come before freeaddrinfo, because the address lies inside the list
        // being freed.
        const bool ok = inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
        freeaddrinfo(found);
        return ok ? QString::fromLatin1(text) : QString();
    }();
    return address;
}

QString GetTempFolder()
{
    QString path = QDir::tempPath();
    // The result ends with exactly the slash callers need to append a file name; a path that
    // already has one, such as the root, gets no second.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Combines the first two parts as major * 100 + minor: "3.12.5" gives 312. Two dots are required,
// so "3.12" gives 0, and what follows the second dot is ignored. A part that is no number counts
// as 0.
int GetVersionNumber(const QString &versionText)
{
    const qsizetype first = versionText.indexOf(QLatin1Char('.'));
    if (first < 0)
        return 0;
    const qsizetype second = versionText.indexOf(QLatin1Char('.'), first + 1);
    if (second < 0)
        return 0;
    // Computed in 64 bits so that a large major part cannot overflow: 30000000 gives 3000000000,
    // which is beyond the int range and is returned as 0.
    const qint64 major = zd::StrToIntDef(versionText.left(first), 0);
    const qint64 minor = zd::StrToIntDef(versionText.mid(first + 1, second - first - 1), 0);
    const qint64 number = major * 100 + minor;
    return number >= INT32_MIN && number <= INT32_MAX ? static_cast<int>(number) : 0;
}

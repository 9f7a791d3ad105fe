/*
 * Rounding, VAT and cost texts, column totals and some session helpers are checked against worked
 * values. The money functions read two global settings, the regional formats and CurrencyList,
 * which MoneyTest sets before a test and takes away after it; a money test without that fixture
 * would depend on whatever was left there. Column totals get their figures from Rows, which hands
 * out field texts row by row and parses numbers with those same formats. The record and session
 * tests use neither and are plain TESTs.
 */
#include "client/misc/ZDMisc.h"
#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

class MoneyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zd::Formats ru;
        ru.decimalSeparator = QLatin1Char(',');
        ru.thousandSeparator = QChar(0x00A0);
        ru.dateSeparator = QLatin1Char('.');
        ru.shortDateFormat = QStringLiteral("dd.MM.yyyy");
        ru.longTimeFormat = QStringLiteral("H:mm:ss");
        // The formats are global to the process, so the earlier ones are kept here and put back in
        // TearDown; otherwise the comma as decimal separator would leak into tests that run later.
        m_previousFormats = zd::setRegionalFormats(ru);
        // The list is flat, four strings to a row: numeric code, letter code, decimals, default
        // flag. Two rows are flagged 1 and the last one has unreadable decimals, which later tests
        // rely on. A test may replace the list freely, since it is built anew for the next one.
        CurrencyList = {"000", "Валюта сделки", "2", "0", "933", "BYN", "2", "1", "392", "JPY", "0", "0",
                        "048", "BHD",           "3", "0", "840", "USD", "2", "1", "999", "BAD", "x", "0"};
    }
    void TearDown() override
    {
        CurrencyList.clear();
        zd::setRegionalFormats(m_previousFormats);
    }

private:
    zd::Formats m_previousFormats;
};

// A dataset stand-in: rows of field texts, LotValue and LotValueAlter as floats.
class Rows : public IRowSource
{
public:
    using Row = std::map<QString, QString>;
    explicit Rows(std::vector<Row> rows) : m_rows(std::move(rows)) {}

    void first() override { m_at = 0; }
    void next() override { ++m_at; }
    bool eof() const override { return m_at >= m_rows.size(); }
    QString fieldText(const QString &field) const override
    {
        const auto it = m_rows.at(m_at).find(field);
        if (it == m_rows.at(m_at).end())
            throw zd::Exception(QStringLiteral("Поле не найдено: ") + field);
        return it->second;
    }
    double fieldFloat(const QString &field) const override
    {
        // The text is parsed with the current regional formats, so "2,5" is read as 2.5 only while
        // the fixture's comma is in force.
        return zd::StrToFloat(fieldText(field), zd::regionalFormats());
    }

    // With at most three rows in these tests, position 99 makes eof() true and lets at() throw. A
    // function that forgets to call first() would thus find no rows, and its total would not
    // match.
    std::size_t m_at = 99; // nowhere until first()

private:
    std::vector<Row> m_rows;
};

TEST(PolevodRecords, ResetKeepsDatesAndClearsTheRest)
{
    TPaymentCondition pc;
    pc.p_ID_GOOD = 12;
    pc.p_DEFERRED_DAY = 3;
    pc.p_PREPAYMENT_DATE = 46000.0;
    pc.p_DEFERRED_DATE = 46010.5;
    pc.p_ID_APPLICATION = 1;
    pc.p_P_C_TEXT = QStringLiteral("предоплата 100%");
    // The twelve integer fields become -1, the text is emptied and the application field becomes
    // 6, while both dates keep their values. A caller that wants the dates gone has to clear them
    // itself.
    ResetPaymentCondition(pc);
    for (std::int32_t v : {pc.p_ID_GOOD, pc.p_DELIVERIES, pc.p_PREPAYMENT, pc.p_PREPAYMENT_TERM,
                           pc.p_PREPAYMENT_MOMENT, pc.p_PREPAYMENT_DAY, pc.p_DEFERRED_1, pc.p_DEFERRED_TERM_1,
                           pc.p_DEFERRED_2, pc.p_DEFERRED_TERM_2, pc.p_DEFERRED_MOMENT, pc.p_DEFERRED_DAY})
        EXPECT_EQ(v, -1);
    EXPECT_EQ(pc.p_PREPAYMENT_DATE, 46000.0);
    EXPECT_EQ(pc.p_DEFERRED_DATE, 46010.5);
    EXPECT_EQ(pc.p_ID_APPLICATION, 6);
    EXPECT_TRUE(pc.p_P_C_TEXT.isEmpty());

    TDeliveryPeriod dp{4, 2, 46000.0, 46030.0, QStringLiteral("30 дней")};
    ResetDeliveryPeriod(dp);
    // Unlike the payment record, this one loses its dates as well: they become -1.0, not 0.
    EXPECT_EQ(dp, (TDeliveryPeriod{-1, -1, -1.0, -1.0, QString()}));
}

} // namespace

TEST_F(MoneyTest, RoundCurrencyRoundsTheDecimalValueHalfAwayFromZero)
{
    // A value is first rounded to four decimals more than the currency has, then to the currency's
    // own. For BYN, 1.00499999 becomes 1.005000 and then 1.01, while 1.004999 is unchanged by the
    // first step and ends at 1.00.
    const struct
    {
        const char *code;
        double value;
        double rounded;
    } cases[] = {
        {"BYN", 1.005, 1.01}, // 1.00499999999999989... in binary
        {"BYN", -1.005, -1.01},
        {"byn", 2.675, 2.68},
        {"JPY", 2.5, 3.0},
        {"JPY", -2.5, -3.0},
        {"JPY", 0.5, 1.0},
        {"JPY", 1.4999, 1.0},
        {"BHD", 1.0005, 1.001},
        {"BHD", 2.0004, 2.0},
        {"BYN", 1.004999, 1.0},
        {"BYN", 1.00499999, 1.01}, // noise below four further decimals is ignored first
        {"BYN", 123456789.125, 123456789.13},
        {"BYN", 30.015, 30.02},
        {"BYN", 0.0, 0.0},
        {"BYN", 1e-7, 0.0},
        {"XYZ", 1.005, 1.01}, // not in the list: two decimals
        {"933", 1.005, 1.01}, // numeric codes are not letter codes
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundCurrency(QString::fromUtf8(c.code), c.value), c.rounded) << c.code << " " << c.value;
    // Rounding has to mirror around zero, so a negative amount gets the same size as the positive
    // one. A result of -0.0 causes no trouble here, as it compares equal to 0.0.
    for (const double v : {0.125, 7.5, 1.005, 1234.5678, 0.0049999})
        for (const char *code : {"BYN", "JPY", "BHD"})
            EXPECT_EQ(RoundCurrency(code, -v), -RoundCurrency(code, v)) << code << " " << v;
}

TEST_F(MoneyTest, CurrencyDecimalsSearchOnlyLetterCodes)
{
    EXPECT_EQ(GetCurrencyDecimals("JPY"), 0);
    EXPECT_EQ(GetCurrencyDecimals("bhd"), 3);
    EXPECT_EQ(GetCurrencyDecimals("XYZ"), 2);
    // The search must step from letter code to letter code. If it looked at all entries, "392"
    // would be found and "JPY" after it taken for the decimals.
    EXPECT_EQ(GetCurrencyDecimals("392"), 2); // the entry after a numeric code is no decimals
    EXPECT_EQ(GetCurrencyDecimals("0"), 2);   // nor the entry after a decimals entry
    EXPECT_THROW(GetCurrencyDecimals("BAD"), zd::Exception);
    CurrencyList = {"978", "EUR"}; // a row cut short
    EXPECT_EQ(GetCurrencyDecimals("EUR"), 2);
    CurrencyList.clear();
    EXPECT_EQ(GetCurrencyDecimals("BYN"), 2);
    EXPECT_EQ(RoundCurrency("BYN", 2.345), 2.35);
}

TEST_F(MoneyTest, DisplayFormatAndDefaultCurrency)
{
    EXPECT_EQ(GetCurrencyDisplayFormat("JPY"), QStringLiteral("### ### ### ### ### ##0"));
    EXPECT_EQ(GetCurrencyDisplayFormat("BHD"), QStringLiteral("### ### ### ### ### ##0.00"));
    EXPECT_EQ(GetCurrencyDisplayFormat("BYN"), QStringLiteral("### ### ### ### ### ##0.00"));

    // BYN and USD are both flagged, and the later row wins. A list with no flag, or with a row
    // that ends before its flag, gives an empty string.
    EXPECT_EQ(GetDefaultCurrency(), QStringLiteral("USD")); // the last row flagged 1
    CurrencyList = {"933", "BYN", "2", "0"};
    EXPECT_EQ(GetDefaultCurrency(), QString());
    CurrencyList = {"933", "BYN", "2"};
    EXPECT_EQ(GetDefaultCurrency(), QString());
}

TEST_F(MoneyTest, VatAndCostTexts)
{
    // The arguments are rate, currency, digit grouping, price and quantity: 1234.56 * 10 =
    // 12345.60, and 20 % of it is 2469.12. A rate that cannot be read as a number gives "-" in
    // place of an amount.
    EXPECT_EQ(GetVat("20", "BYN", true, 1234.56, 10), QStringLiteral("2 469,12"));
    EXPECT_EQ(GetVat("20", "BYN", false, 1234.56, 10), QStringLiteral("2469,12"));
    EXPECT_EQ(GetVat("10,5", "BYN", false, 100.05, 1), QStringLiteral("10,51")); // 10.50525
    EXPECT_EQ(GetVat("-", "BYN", true, 1234.56, 10), QStringLiteral("-"));
    EXPECT_EQ(GetVat("20.0", "BYN", true, 1, 1), QStringLiteral("-"));     // not the regional separator
    EXPECT_EQ(GetVat("20", "JPY", true, 3, 333.5), QStringLiteral("200")); // base 1001, VAT 200.2
    EXPECT_EQ(GetVat("20", "BYN", true, 12345678.9, 100), QStringLiteral("246 913 578,00"));
    // The VAT is taken from the line cost as rounded: at 10 % the order of the roundings shows
    // in the kopeck (12,345 -> 12,35 -> 1,235 -> 1,24, where 1,2345 would give 1,23).
    EXPECT_EQ(GetVat("10", "BYN", false, 12.345, 1), QStringLiteral("1,24"));
    EXPECT_EQ(GetVat("10", "BYN", false, 4.115, 3), QStringLiteral("1,24"));

    EXPECT_EQ(GetCostWithVat("20", "BYN", true, 1234.56, 10), QStringLiteral("14 814,72"));
    EXPECT_EQ(GetCostWithVat("20", "BYN", false, 1234.56, 10), QStringLiteral("14814,72"));
    EXPECT_EQ(GetCostWithVat("-", "BYN", true, 1234.564, 10),
              QStringLiteral("12 345,64")); // the rounded base
    EXPECT_EQ(GetCostWithVat("0", "JPY", true, 0.5, 1), QStringLiteral("1"));
    // The base 12.345 is rounded to 12.35 first, and 13.585 then gives 13.59. Without that first
    // step 12.345 * 1.1 = 13.5795 would end at 13.58.
    EXPECT_EQ(GetCostWithVat("10", "BYN", false, 12.345, 1), QStringLiteral("13,59")); // 12,35 + 1,235
}

TEST_F(MoneyTest, ColumnTotals)
{
    Rows rows({
        {{"CurPrice", "10,005"},
         {"CurPriceAlter", "1"},
         {"PriceOffer", "10,005"},
         {"SumAct", "1 234,56"},
         {"LotValue", "3"},
         {"LotValueAlter", "2"}},
        {{"CurPrice", "1 000"},
         {"CurPriceAlter", "2,5"},
         {"PriceOffer", "-"},
         {"SumAct", "-"},
         {"LotValue", "2,5"},
         {"LotValueAlter", "4"}},
    });
    // 10.005 * 3 = 30.015 -> 30.02, with VAT 36.024 -> 36.02; 1000 * 2.5 = 2500, with VAT 3000.
    EXPECT_DOUBLE_EQ(GetColumnTotal("CurPrice", rows, "20", "BYN"), 3036.02);
    // The total runs the rows to their end, and the next calls reuse the same object, so
    // GetColumnTotal has to go back to the first row itself.
    EXPECT_TRUE(rows.eof());
    // With no decimals the first line cost is 30.015 -> 30 and becomes 36 with VAT; the second is
    // 2500 and becomes 3000.
    EXPECT_DOUBLE_EQ(GetColumnTotal("CurPrice", rows, "20", "JPY"), 36.0 + 3000.0);
    EXPECT_DOUBLE_EQ(GetColumnTotal("CurPrice", rows, "-", "BYN"), 30.02 + 2500.0);
    // CurPriceAlter goes with LotValueAlter: 1 * 2 and 2.5 * 4, plus VAT.
    EXPECT_DOUBLE_EQ(GetColumnTotal("CurPriceAlter", rows, "20", "BYN"), 2.4 + 12.0);
    // PriceOffer: quantity, no VAT; text that is no number counts 0.
    EXPECT_DOUBLE_EQ(GetColumnTotal("PriceOffer", rows, "20", "BYN"), 30.02);
    // Any other column: the values themselves, blanks removed.
    EXPECT_DOUBLE_EQ(GetColumnTotal("SumAct", rows, "20", "BYN"), 1234.56);
    EXPECT_THROW(GetColumnTotal("NoSuchColumn", rows, "20", "BYN"), zd::Exception);

    // A total of amounts is itself an amount: 0.1 + 0.2 is exactly 0.3, as a cost sent to the server.
    Rows cents({{{"CostWithAct", "0,10"}}, {{"CostWithAct", "0,20"}}, {{"CostWithAct", "0,40"}}});
    // EXPECT_EQ is exact on purpose here: adding 0.1, 0.2 and 0.4 as doubles gives
    // 0.7000000000000001, so the sum itself must be rounded before it is returned.
    EXPECT_EQ(GetColumnTotal("CostWithAct", cents, "20", "BYN"), 0.7);

    Rows empty({});
    EXPECT_EQ(GetColumnTotal("CurPrice", empty, "20", "BYN"), 0.0);
    EXPECT_TRUE(empty.eof());
}

TEST(SessionHelpers, ExchangeNowIsUtcPlusTwoHours)
{
    // 23:30 UTC plus two hours is 01:30 on the next day, so the date has to move along with the
    // time. Using the local zone set below, five hours behind UTC, would give 20:30 on the 12th.
    zd::FakeClock clock(QDateTime(QDate(2024, 3, 12), QTime(23, 30), Qt::UTC));
    clock.setLocalOffsetSeconds(-5 * 3600); // the computer's own zone plays no part
    EXPECT_DOUBLE_EQ(GetExchangeNow(), zd::dayCountFromDateTime(QDate(2024, 3, 13), QTime(1, 30)));
}

TEST(SessionHelpers, DocumentsFolderIsTheUsersDocuments)
{
    const QString docs = GetMyDocumentsFolder();
    EXPECT_FALSE(docs.isEmpty());
    EXPECT_TRUE(docs.startsWith(QDir::homePath())) << docs.toStdString();
}

TEST(SessionHelpers, VersionNumberIsMajorTimesHundredPlusMinor)
{
    // The minor number counts only when a dot follows it: "3.12." gives 312, but "3.12" gives 0.
    // An unreadable minor counts as 0, so "3.x.1" is 300, and a major number too large for the
    // result gives 0.
    const struct
    {
        const char *text;
        int number;
    } cases[] = {{"3.12.0.1", 312}, {"1.0.0.0", 100}, {"3.12.", 312}, {"3.12", 0},        {"5", 0},
                 {"", 0},           {"3.x.1", 300},   {"a.b.c", 0},   {"99999999.1.0", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(GetVersionNumber(QString::fromUtf8(c.text)), c.number) << c.text;
}

TEST(SessionHelpers, LocalAddressIsDottedIPv4OrEmpty)
{
    // A computer without a network address is a valid place to run this, so an empty string
    // passes. The pattern checks the dotted shape, not that each number is at most 255.
    const QString ip = GetLocalIPAddress();
    static const QRegularExpression dotted(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    EXPECT_TRUE(ip.isEmpty() || dotted.match(ip).hasMatch()) << ip.toStdString();
    EXPECT_TRUE(GetTempFolder().endsWith(QLatin1Char('/')));
}

/*
 * Builds the sample data in two layers: plain content first, then the SOAP envelope around it. The
 * two table functions return rows split by newlines and fields split by tabs, which listAnswer
 * wraps as a single string, while demandAnswer wraps the structure from sampleDemand through its
 * SOAP binding. Values come from a fixed seed or from the row number, never from a clock, so equal
 * arguments give equal content and runs stay comparable.
 */
#include "bench/SampleAnswers.h"

#include "client/polevod/PolevodIntf.h"
#include "platform/soap/SoapWriter.h"

#include <QStringList>
#include <cstdint>

namespace bench {

QString sampleTextTable(int rows)
{
    static const char *const kNames[] = {"Пшеница продовольственная 3 класса",
                                         "Ячмень фуражный",
                                         "Овёс",
                                         "Кукуруза на зерно",
                                         "Рожь 2 класса",
                                         "Подсолнечник"};
    static const char *const kPlaces[] = {"Элеватор \"Северный\", г. Ростов-на-Дону", "ХПП Краснодар",
                                          "Склад №7", "КХП Воронеж"};
    QString text;
    // Reserves about 12 characters a field; a low guess only costs a reallocation. The cast comes
    // first so that the product is not computed in int.
    text.reserve(qsizetype(rows) * kTextTableFields * 12);
    std::uint32_t seed = 12345;
    // A linear congruential generator that relies on unsigned wrap-around. The shift drops the
    // weak low bits: the lowest one merely alternates, so with 40 draws a row the yes/no field
    // would be the same in every row. Results stay below 2^24.
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int r = 0; r < rows; ++r) {
        // Separators go between rows and between fields, never at the end, so zero rows give an
        // empty text.
        if (r)
            text += u'\n';
        for (int c = 0; c < kTextTableFields; ++c) {
            if (c)
                text += u'\t';
            // Drawn even for the fields that ignore it, so each row uses exactly 40 draws.
            const std::uint32_t v = next();
            // Ten kinds of field, repeated four times across the 40 columns.
            switch (c % 10) {
            case 0:
                text += QString::number(r + 1);
                break;
            case 1:
                text += QString::fromUtf8(kNames[v % 6]);
                break;
            case 2: { // "1 234,50"
                // One draw gives both parts: 1204007 has the whole part 4007 and the fraction 07,
                // written "4 007,07". The zero padding keeps the group from shrinking to "4 7",
                // and below 100000 one separator is enough.
                const std::uint32_t whole = v % 100000;
                text += whole >= 1000
                            ? QStringLiteral("%1 %2").arg(whole / 1000).arg(whole % 1000, 3, 10, QChar(u'0'))
                            : QString::number(whole);
                text += u',';
                text += QStringLiteral("%1").arg(v % 100, 2, 10, QChar(u'0'));
                break;
            }
            case 3:
                // Days stop at 28, so every day and month combination is a real date.
                text += QStringLiteral("%1.%2.2026")
                            .arg(v % 28 + 1, 2, 10, QChar(u'0'))
                            .arg(v % 12 + 1, 2, 10, QChar(u'0'));
                break;
            case 4:
                // The hour is not padded but minutes and seconds are: 3725 gives "5:05:02".
                text += QStringLiteral("%1:%2:%3")
                            .arg(v % 24)
                            .arg(v % 60, 2, 10, QChar(u'0'))
                            .arg((v / 60) % 60, 2, 10, QChar(u'0'));
                break;
            case 5:
                text += QString::fromUtf8(kPlaces[v % 4]);
                break;
            case 6:
                break; // empty field
            case 7:
                // From -1000000 to 999999; the cast to int comes before the subtraction, which
                // would wrap in unsigned arithmetic.
                text += QString::number(int(v % 2000000) - 1000000);
                break;
            case 8:
                text += (v & 1) ? QStringLiteral("Да") : QStringLiteral("Нет");
                break;
            default:
                text += QStringLiteral("ZRN-%1").arg(v % 1000000, 6, 10, QChar(u'0'));
                break;
            }
        }
    }
    return text;
}

QString sampleDemandList(int rows)
{
    static const char *const kNames[] = {
        "Пшеница продовольственная", "Ячмень фуражный", "Овёс", "Кукуруза на зерно", "Рожь", "Тритикале"};
    QStringList lines;
    lines.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        // All 40 fields start empty, and those not set below are still joined, so the later
        // columns keep their positions.
        QStringList f(40);
        f[0] = QString::number(7000 + r);
        f[1] = QString::number(5000 + r);
        f[2] = QStringLiteral("1");
        // Minutes repeat after 60 rows, so the times run from 10:00:00 to 10:59:00, all before the
        // 11:00:00 in field 22.
        f[3] = QStringLiteral("12.03.2024 10:%1:00").arg(r % 60, 2, 10, QLatin1Char('0'));
        f[4] = QStringLiteral("12.03.2024 10:59:00");
        f[5] = QString::number(100 + r);
        f[6] = QString::fromUtf8(kNames[r % 6]);
        f[7] = QStringLiteral("насыпью");
        f[8] = QStringLiteral("урожай 2024");
        f[9] = QStringLiteral("ГОСТ");
        f[10] = QStringLiteral("%1 класс").arg(r % 5 + 1);
        f[12] = QStringLiteral("0");
        f[13] = QStringLiteral("склад продавца");
        f[14] = QStringLiteral("%1,5").arg(r % 400 + 10);
        f[15] = QString::number(200 + r % 7);
        f[16] = QStringLiteral("BYN");
        f[17] = QStringLiteral("т");
        f[19] = QString::number(r % 3);
        // Goes with field 19: both are 0 in every third row, otherwise this is 101, the number
        // bench_allocator passes to GetAllDemands.
        f[20] = QString::number(r % 3 ? 101 : 0);
        // Set in every fourth row against field 19's cycle of three, so twelve rows cover all
        // combinations of the two.
        f[21] = QString::number(r % 4 == 0 ? 2 : 0);
        f[22] = QStringLiteral("12.03.2024 11:00:00");
        f[23] = QString::number(r % 3 + 1);
        // No group separator here, unlike sampleTextTable: row 2 gives "10074,25".
        f[24] = QStringLiteral("%1,25").arg(10000 + r * 37);
        f[25] = QStringLiteral("20");
        f[26] = QStringLiteral("%1,00").arg(450 + r % 90);
        // The same total is repeated in every row: a page of 40 rows says 120.
        f[27] = QString::number(rows * 3);
        f[33] = QStringLiteral("0");
        f[37] = QStringLiteral("0");
        lines << f.join(u'\t');
    }
    return lines.join(u'\n');
}

TDemandInfo sampleDemand(int goods)
{
    TDemandInfo d;
    d.p_ID_Demand = 120034;
    d.p_ID_GOOD = 5501;
    d.p_NUM_LOT = 17;
    d.p_START_PRICE = 845.5;
    d.p_PRICE = 850.25;
    d.p_LOT_VALUE = 1200;
    d.p_NAME_GOOD = QStringLiteral("Пшеница продовольственная 3 класса");
    d.p_DELIVERY_CONDITION = QStringLiteral("FCA ст. Барановичи");
    d.p_USL_OPL = QStringLiteral("Предоплата 50%, остаток в течение 10 банковских дней");
    // The CR LF pair tests the writer's escaping: an XML parser turns a bare carriage return into
    // a line feed.
    d.p_ADD_INFORMATION = QStringLiteral("Натура не менее 750 г/л\r\nКлейковина 23%");
    d.p_CODE_VAL = QStringLiteral("933");
    // The count must not be negative, as the cast would turn it into a huge size; zero leaves the
    // list empty.
    d.p_Arr_TGoodInfo.reserve(std::size_t(goods));
    for (int k = 0; k < goods; ++k) {
        TGoodInfo g;
        g.p_ID_GOOD = 6000 + k;
        // Steps of 0.25 here and 10.5 below are exact in binary, so good 2 has exactly 800.5 and
        // 21.
        g.p_PRICE = 800 + k * 0.25;
        g.p_LOT_VALUE = 10.5 * k;
        g.p_NAME_GOOD = QStringLiteral("Ячмень пивоваренный, партия %1").arg(k);
        g.p_OKSMT_MADE = QStringLiteral("112");
        g.p_SORT = QStringLiteral("1 сорт");
        g.p_STANDART = QStringLiteral("СТБ 1234-2010");
        g.p_CODE_TNVED = QStringLiteral("1003900000");
        g.p_ED_IZM = QStringLiteral("т");
        g.p_PLACE_DESTINATION = QStringLiteral("Минская обл., г. Слуцк, склад №%1").arg(k);
        g.p_Code_Country = QStringLiteral("BY");
        d.p_Arr_TGoodInfo.push_back(g);
    }
    TFirmCargo c;
    // Same good and amount as the demand itself, so the single cargo covers the whole lot.
    c.p_ID_GOOD = 5501;
    c.p_LOCATION = QStringLiteral("Гродно");
    c.p_CARGO_VALUE = 1200;
    d.p_Arr_TFirmCargo.push_back(c);
    return d;
}

QByteArray demandAnswer(const TDemandInfo &demand)
{
    soap::Message m;
    m.ns = PolevodService().ns;
    m.name = QStringLiteral("GetDemandInfoResponse");
    m.parts.push_back({QStringLiteral("return"), soap::Type::Bool(), soap::Value::ofBool(true)});
    // Type and value come from the same binding the benchmarks decode with, and they look this
    // part up by its name, so a rename must be made on both sides.
    m.parts.push_back({QStringLiteral("v_DemandInfo"), TDemandInfo::soapBinding().type(),
                       TDemandInfo::soapBinding().toValue(demand)});
    return soap::writeEnvelope(m);
}

QByteArray listAnswer(const QString &table)
{
    soap::Message m;
    m.ns = PolevodService().ns;
    m.name = QStringLiteral("GetDemandsResponse");
    m.parts.push_back({QStringLiteral("return"), soap::Type::Bool(), soap::Value::ofBool(true)});
    // The whole table travels as one string, so a reader gets it back in one piece and splits it
    // afterwards.
    m.parts.push_back({QStringLiteral("Response"), soap::Type::String(), soap::Value::ofString(table)});
    m.parts.push_back({QStringLiteral("ErrMsg"), soap::Type::String(), soap::Value::ofString({})});
    m.parts.push_back({QStringLiteral("ErrCode"), soap::Type::Int(), soap::Value::ofInt(0)});
    return soap::writeEnvelope(m);
}

zd::Formats serverFormats()
{
    zd::Formats f;
    f.decimalSeparator = QLatin1Char(',');
    // The null character instead of a blank, in line with the ungrouped numbers of
    // sampleDemandList.
    f.thousandSeparator = QChar();
    f.dateSeparator = QLatin1Char('.');
    f.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    f.longTimeFormat = QStringLiteral("h:mm:ss");
    return f;
}

} // namespace bench

/*
 * Supplies test data in two forms: flat string lists for the reference tables, and records written
 * into datasets that the caller passes in. A list has no row separators, so a reader must step
 * through it by that table's column count, and a code in one list can point to a row of another.
 * The fill functions build their records through the matching add functions, which look fields up
 * by name, so the dataset must already define those fields. No state is kept between calls, and
 * filling the same dataset twice appends the rows again.
 */
#pragma once

// Reference lists, analogue goods, countries and consignees for the demand forms and the terms
// dialogs, shaped like what the server gives the client.

#include "client/core/ZDDataModule.h"
#include "platform/data/DataSet.h"
#include "platform/sys/DayCount.h"

#include <QCoreApplication>
#include <QStringList>
#include <memory>

namespace zdtest {

// Volumes: code, name.
inline QStringList PaymentVolumes()
{
    return {QStringLiteral("1"), QStringLiteral("Весь объём"), QStringLiteral("2"),
            QStringLiteral("Каждая партия")};
}

// Moments: code, name, 1 for a term in bank days, 0 for a date.
inline QStringList PaymentMoments()
{
    return {QStringLiteral("1"),
            QStringLiteral("с даты заключения договора"),
            QStringLiteral("1"),
            QStringLiteral("2"),
            QStringLiteral("с даты поставки"),
            QStringLiteral("1"),
            QStringLiteral("3"),
            QStringLiteral("не позднее"),
            QStringLiteral("0")};
}

// Allowed combinations: id, volume, share kind, prepayment moment, deferred moment. Volume 2
// allows nothing but full prepayment; the repeated row of volume 1 stays a repeated item.
inline QStringList PaymentConditions()
{
    // The last two columns hold codes from PaymentMoments. Kind 1 rows fill only the prepayment
    // moment, kind 3 rows only the deferred one, and kind 2 rows both. Row 8 repeats the
    // combination of row 3 under another id.
    const char *rows[][5] = {
        {"1", "1", "1", "1", ""},  {"2", "1", "1", "3", ""},  {"3", "1", "2", "1", "2"},
        {"4", "1", "2", "1", "3"}, {"5", "1", "2", "3", "2"}, {"6", "1", "3", "", "2"},
        {"7", "1", "3", "", "3"},  {"8", "1", "2", "1", "2"}, {"9", "2", "1", "1", ""},
    };
    QStringList out;
    // Empty cells are appended too, which keeps five strings per row: cell c of row r, both from
    // 0, is at 5 * r + c, so id 9 is at index 40 of 45.
    for (const auto &row : rows)
        for (const char *f : row)
            out << QString::fromUtf8(f);
    return out;
}

// Methods: code, name, start-date flag.
inline QStringList DeliveryMethods()
{
    // The flag is spelled both "0" and "false", so a reader must accept either; only method 3 has
    // it set.
    return {QStringLiteral("1"),
            QStringLiteral("с даты заключения договора"),
            QStringLiteral("0"),
            QStringLiteral("2"),
            QStringLiteral("с даты оплаты"),
            QStringLiteral("false"),
            QStringLiteral("3"),
            QStringLiteral("с даты"),
            QStringLiteral("1"),
            QStringLiteral("4"),
            QStringLiteral("по готовности"),
            QStringLiteral("0")};
}

// Terms: term code, method code, name, end-date flag. Method 4 has none.
inline QStringList DeliveryTerms()
{
    // The name alone does not identify a term: codes 2 and 3 share one text and differ only by
    // their method, 1 and 2.
    return {
        QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("в течение 10 дней"), QStringLiteral("0"),
        QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("в течение 30 дней"), QStringLiteral("0"),
        QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("в течение 30 дней"), QStringLiteral("0"),
        QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("по дату"),           QStringLiteral("true"),
        QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("в течение 60 дней"), QStringLiteral("0")};
}

inline double Day(int y, int m, int d)
{
    // Months count from 1, as QDate does.
    return zd::dayCountFromDate(QDate(y, m, d));
}

// The global data module with its datasets, outside of the start-up chain.
inline std::unique_ptr<TGlobalDataModule> GlobalModule()
{
    // The caller owns the module. A QCoreApplication must already exist, since Qt derives the path
    // from it.
    return std::make_unique<TGlobalDataModule>(QCoreApplication::applicationFilePath(), TAccessComponents{});
}

inline void AddCountry(data::DataSet &countries, const QString &code, const QString &name)
{
    countries.append();
    countries.fieldByName(QStringLiteral("CodeCountry")).setAsString(code);
    countries.fieldByName(QStringLiteral("NameCountry")).setAsString(name);
    countries.post();
}

// Leaves the cursor where the last post put it, unlike the other two fill functions, which end
// with first().
inline void FillCountries(data::DataSet &countries)
{
    AddCountry(countries, QStringLiteral("112"), QStringLiteral("Беларусь"));
    AddCountry(countries, QStringLiteral("643"), QStringLiteral("Россия"));
    AddCountry(countries, QStringLiteral("398"), QStringLiteral("Казахстан"));
}

// An analogue good; `country` "000" with an empty name: the country is not known yet.
inline void AddGood(data::DataSet &goods, const QString &tnved, const QString &name, const QString &country,
                    const QString &countryName)
{
    goods.append();
    // Must run between append() and post(), so that the values land in the new record.
    const auto set = [&](const char *f, const QString &v) {
        goods.fieldByName(QLatin1String(f)).setAsString(v);
    };
    set("CodeTNVED", tnved);
    set("NameGood", name);
    set("Wood", QStringLiteral("продовольственная"));
    set("Marka", QStringLiteral("3 класс"));
    set("Size_Good", QStringLiteral("клейковина не менее 23%"));
    set("Sort", QStringLiteral("1"));
    set("standart", QStringLiteral("СТБ 1666-2006"));
    set("packet", QStringLiteral("насыпью"));
    set("EdIzm", QStringLiteral("т"));
    set("NameEdIzm", QStringLiteral("тонна"));
    set("NameEdIzmBuy", QStringLiteral("тонна"));
    set("ID_COUNTRY", country);
    set("CodeCountry", country);
    set("NameCountry", countryName);
    goods.post();
}

// Only the first good has a country that FillCountries also adds, 112; the other two carry "000",
// which matches no row there.
inline void FillGoods(data::DataSet &goods)
{
    AddGood(goods, QStringLiteral("1001990000"), QStringLiteral("Пшеница мягкая"), QStringLiteral("112"),
            QStringLiteral("Беларусь"));
    AddGood(goods, QStringLiteral("1003900000"), QStringLiteral("Ячмень кормовой"), QStringLiteral("000"),
            QString());
    AddGood(goods, QStringLiteral("1002900000"), QStringLiteral("Рожь продовольственная"),
            QStringLiteral("000"), QString());
    goods.first();
}

// A nonzero `dropped` zeroes the current value but keeps the old one: value 800 with dropped 1
// stores 0 in CARGO_VALUE, 800 in CARGO_VALUE_OLD and 1 in CARGO_DELETE. The firm id follows from
// `num`, so 3 gives 303, and a repeated `num` repeats the firm id.
inline void AddConsignee(data::DataSet &cargo, int num, const QString &firm, double value, int dropped = 0)
{
    cargo.append();
    // QVariant lets one helper take the integers, doubles and strings below.
    const auto set = [&](const char *f, const QVariant &v) {
        cargo.fieldByName(QLatin1String(f)).setValue(v);
    };
    set("Num", num);
    set("ID_GOOD", 5001);
    set("ID_FIRM", 300 + num);
    set("NAME_FIRM", firm);
    set("LOCATION", QStringLiteral("г. Минск, ул. Складская, 5"));
    set("CARGO_VALUE", dropped ? 0.0 : value);
    set("CARGO_VALUE_OLD", value);
    set("ID_FINANCE", 1);
    set("NAME_FINANCE", QStringLiteral("Республиканский бюджет"));
    set("ID_DOCUM_INVENTORY", 2);
    set("NAME_DOCUM_INVENTORY", QStringLiteral("Договор поставки"));
    set("CARGO_DELETE", dropped);
    cargo.post();
}

// The three values add up to 2099.9999, which becomes 2100 when rounded to three decimals;
// changing one of them shifts that total.
inline void FillConsignees(data::DataSet &cargo)
{
    AddConsignee(cargo, 1, QStringLiteral("ОАО «Минский комбинат хлебопродуктов»"), 1250.5);
    AddConsignee(cargo, 2, QStringLiteral("КУП «Брестский элеватор»"), 800);
    AddConsignee(cargo, 3, QStringLiteral("ОАО «Гомельхлебопродукт»"), 49.4999);
    cargo.first();
}

} // namespace zdtest

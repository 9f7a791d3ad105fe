#pragma once

#include "client/misc/ZDMisc.h"
#include "platform/sys/Formats.h"
#include "tests/support/QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace demandtest {

// The server's fixed formats and a Russian user's regional ones, and the currencies of the demo.
inline zd::Formats ServerFormats()
{
    zd::Formats f;
    f.decimalSeparator = QLatin1Char(',');
    f.thousandSeparator = QChar();
    f.dateSeparator = QLatin1Char('.');
    f.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    f.longTimeFormat = QStringLiteral("h:mm:ss");
    f.shortTimeFormat = QStringLiteral("h:mm");
    return f;
}

inline zd::Formats RussianFormats()
{
    zd::Formats ru;
    ru.decimalSeparator = QLatin1Char(',');
    ru.thousandSeparator = QChar(0x00A0);
    ru.dateSeparator = QLatin1Char('.');
    ru.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    ru.longTimeFormat = QStringLiteral("H:mm:ss");
    return ru;
}

// Pins the regional formats and the currency list for one test.
class MoneyEnvironment
{
public:
    MoneyEnvironment() : m_previous(zd::setRegionalFormats(RussianFormats()))
    {
        CurrencyList = {"000", "Валюта сделки", "2", "0", "933", "BYN", "2", "1",
                        "643", "RUB",           "2", "0", "392", "JPY", "0", "0"};
    }
    ~MoneyEnvironment()
    {
        CurrencyList.clear();
        zd::setRegionalFormats(m_previous);
    }
    MoneyEnvironment(const MoneyEnvironment &) = delete;
    MoneyEnvironment &operator=(const MoneyEnvironment &) = delete;

private:
    zd::Formats m_previous;
};

// A text-table row of `width` empty fields whose positions are set one by one.
class TableRow
{
public:
    explicit TableRow(int width) : m_fields(width) {}
    TableRow &set(int pos, const QString &text)
    {
        m_fields[pos] = text;
        return *this;
    }
    TableRow &set(int pos, int value) { return set(pos, QString::number(value)); }
    QString text() const { return m_fields.join(u'\t'); }

private:
    QStringList m_fields;
};

inline QString Table(std::initializer_list<QString> rows)
{
    return QStringList(rows).join(u'\n');
}

// A list row of 40 fields: lot `numLot` of good `idGood`, posted at 10:00 with the server at 10:02.
inline TableRow ListRow(int idGood, int numLot)
{
    TableRow r(40);
    r.set(0, idGood).set(1, idGood + 1000).set(2, 1).set(3, QStringLiteral("15.03.2024 10:00:00"));
    r.set(4, QStringLiteral("15.03.2024 10:01:30")).set(5, numLot).set(6, QStringLiteral("Пшеница"));
    r.set(10, QStringLiteral("1 класс"))
        .set(12, 0)
        .set(14, QStringLiteral("120,5"))
        .set(16, QStringLiteral("BYN"));
    r.set(19, 0).set(20, 0).set(21, 0).set(22, QStringLiteral("15.03.2024 10:02:00"));
    r.set(24, QStringLiteral("450,25")).set(27, 1).set(33, QString()).set(36, 0);
    return r;
}

// A goods row of a lot (32 fields) as the server sends it: good, price and volume (server numbers
// with a decimal comma) and price step.
inline TableRow GoodsRow(int idGood, const QString &price, const QString &value,
                         const QString &step = QStringLiteral("0,5"))
{
    TableRow r(32);
    r.set(0, idGood).set(1, 0).set(2, QStringLiteral("1001")).set(3, QStringLiteral("100")).set(5, price);
    r.set(6, step).set(7, QStringLiteral("2 класс")).set(8, QStringLiteral("описание"));
    r.set(9, QStringLiteral("озимая"))
        .set(10, QStringLiteral("М1"))
        .set(18, value)
        .set(19, QStringLiteral("Пшеница"));
    r.set(25, QStringLiteral("мешки")).set(30, QStringLiteral("112")).set(31, QStringLiteral("Беларусь"));
    return r;
}

} // namespace demandtest

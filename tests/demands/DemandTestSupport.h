#pragma once

#include "client/core/ZDMisc.h"
#include "platform/sys/Formats.h"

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

} // namespace demandtest

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

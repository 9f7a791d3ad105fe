#pragma once

// What the deals tests share: the regional formats of a Russian desktop and the currency list the
// trading server gives, pinned for one test and restored after it; deal list rows as the server
// writes them.

#include "client/misc/ZDMisc.h"
#include "platform/sys/Formats.h"

#include <QStringList>
#include <map>
#include <vector>

namespace dealstest {

class PinnedFormats
{
public:
    PinnedFormats()
    {
        zd::Formats ru;
        ru.decimalSeparator = u',';
        ru.thousandSeparator = QChar(0x00A0);
        ru.dateSeparator = u'.';
        ru.shortDateFormat = QStringLiteral("dd.MM.yyyy");
        ru.longTimeFormat = QStringLiteral("H:mm:ss");
        m_formats = zd::setRegionalFormats(ru);
        m_currencies = CurrencyList;
        CurrencyList = {"000", "Валюта сделки", "2", "0", "933", "BYN", "2", "1",
                        "643", "RUB",           "2", "0", "040", "ATS", "0", "0"};
    }
    ~PinnedFormats()
    {
        CurrencyList = m_currencies;
        zd::setRegionalFormats(m_formats);
    }
    PinnedFormats(const PinnedFormats &) = delete;
    PinnedFormats &operator=(const PinnedFormats &) = delete;

private:
    zd::Formats m_formats;
    QStringList m_currencies;
};

// The settings' fixed formats of the server's tables.
inline zd::Formats tableFormats()
{
    zd::Formats f;
    f.decimalSeparator = u',';
    f.thousandSeparator = QChar();
    f.dateSeparator = u'.';
    f.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    return f;
}

// One row of the deal list: 24 columns, the given ones set.
inline QString dealRow(const std::map<int, QString> &fields)
{
    QStringList f;
    for (int c = 0; c < 24; ++c) {
        const auto it = fields.find(c);
        f << (it != fields.end() ? it->second : QString());
    }
    return f.join(u'\t');
}

// "1 234,50" as the regional formats write it (the group separator is a no-break space).
inline QString grouped(const QString &text)
{
    return QString(text).replace(u' ', QChar(0x00A0));
}

} // namespace dealstest

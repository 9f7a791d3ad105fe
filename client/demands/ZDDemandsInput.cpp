/*
 * Turns text from the search fields and the destination set into numbers and choice lists, without
 * state or widgets. Bad input is treated in two ways: ParseSearch throws at the first field it
 * cannot read, while DestinationLists keeps what it can and reports the row.
 */
#include "client/demands/ZDDemandsInput.h"

#include "platform/sys/Exception.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace demands_screen {

namespace {

// Accepts comma or point: "1,5" and "1.5" both give 1.5, while "1,234.5" fails with two points.
bool readNumber(QString text, double &value)
{
    text = text.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = QLocale::c().toDouble(text, &ok);
    return ok;
}

} // namespace

bool IsDecimal(const QString &AText)
{
    double v = 0;
    return !AText.trimmed().isEmpty() && readNumber(AText, v);
}

TSearch ParseSearch(const TSearchInput &AInput)
{
    TSearch s;
    if (!AInput.numLot.trimmed().isEmpty()) {
        bool ok = false;
        s.numLot = AInput.numLot.trimmed().toInt(&ok);
        if (!ok)
            throw zd::Exception(QStringLiteral("Номер лота должен быть целым числом: \"") + AInput.numLot +
                                u'"');
    }
    s.name = AInput.name;
    s.sort = AInput.sort;
    s.uslPost = AInput.uslPost;
    s.unit = AInput.unit;
    s.currency = AInput.currency;
    // An empty field gives 0 and no error; only text that is not a number throws, naming the
    // field.
    const auto number = [](const QString &text, const QString &what) {
        double v = 0;
        if (text.trimmed().isEmpty())
            return 0.0;
        if (!readNumber(text, v))
            throw zd::Exception(what + QStringLiteral(" должен быть числом: \"") + text + u'"');
        return v;
    };
    s.lotValue = number(AInput.lotValue, QStringLiteral("Объём"));
    s.price = number(AInput.price, QStringLiteral("Цена"));
    return s;
}

std::vector<std::vector<TDestinationChoice>>
DestinationLists(const std::vector<std::pair<QString, QString>> &ARows, std::vector<int> *AMalformed)
{
    std::vector<std::vector<TDestinationChoice>> lists;
    int index = 0;
    for (const auto &[names, codes] : ARows) {
        const QStringList n = names.split(QLatin1Char(';'));
        const QStringList c = codes.split(QLatin1Char(';'));
        bool malformed = n.size() != c.size();
        std::vector<TDestinationChoice> list;
        // Pairs names with codes by position. "A;B;C" with "1;x" yields only A with 1, and the row
        // counts as malformed.
        for (qsizetype k = 0; k < std::min(n.size(), c.size()); ++k) {
            bool ok = false;
            const std::int32_t code = c[k].trimmed().toInt(&ok);
            if (!ok) {
                malformed = true;
                continue;
            }
            list.push_back({n[k].trimmed(), code});
        }
        if (malformed && AMalformed)
            AMalformed->push_back(index);
        // Added even when empty, so that list k always belongs to row k, which SetDestinations
        // relies on.
        lists.push_back(std::move(list));
        ++index;
    }
    return lists;
}

} // namespace demands_screen

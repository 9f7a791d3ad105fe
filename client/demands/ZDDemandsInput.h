#pragma once

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

// What the demands screen reads itself rather than through a reader: the search fields the
// trader types and a lot's destination lists as the server gives them. Kept apart from the
// screen's rules so the fuzz tree builds them without the GUI libraries.
namespace demands_screen {

// The search fields as the data module takes them. A lot number that is not an integer, or a
// volume or price that is not a number (decimal comma or point), fails with a Russian message.
struct TSearch
{
    std::int32_t numLot = 0;
    QString name, sort, uslPost, unit, currency;
    double lotValue = 0;
    double price = 0;
};
struct TSearchInput
{
    QString numLot, name, sort, uslPost, unit, currency, lotValue, price;
};
// Throws zd::Exception with the message.
TSearch ParseSearch(const TSearchInput &AInput);

// One entry of a destination list.
struct TDestinationChoice
{
    QString text;
    std::int32_t code;
};
// The destination lists of the lot rows, one per row: each row's `Destination` and
// `CodeDestination` split at ";", trimmed, paired up to the shorter of the two. A code that is
// not an integer, or lists of different lengths, add the row's number to `AMalformed` (the
// frame reports them once); a malformed code leaves its entry out.
std::vector<std::vector<TDestinationChoice>>
DestinationLists(const std::vector<std::pair<QString, QString>> &ARows,
                 std::vector<int> *AMalformed = nullptr);

// Whether a text reads as a decimal number (comma or point), as the VAT value checks want.
bool IsDecimal(const QString &AText);

} // namespace demands_screen

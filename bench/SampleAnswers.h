#pragma once

// Server answers the benchmarks and the memory probe share: deterministic, shaped like the
// trading server's.

#include "client/polevod/PolevodClasses.h"
#include "platform/sys/Formats.h"

#include <QByteArray>
#include <QString>

namespace bench {

// A list-shaped answer: `rows` rows of 40 fields (numbers with a blank group separator and a
// decimal comma, Cyrillic names, dates, times, codes, flags and empty fields).
QString sampleTextTable(int rows);
constexpr int kTextTableFields = 40;

// A page of the demand list as the trading server writes it: `rows` rows of 40 fields, lots that
// count down (posted within the last hour of 12.03.2024 11:00:00), some bid on, some with
// counter demands; the filter's total is three times the page.
QString sampleDemandList(int rows);

// A demand card with `goods` goods.
TDemandInfo sampleDemand(int goods);

// The envelopes of a GetDemandInfo answer carrying that demand and of a list answer carrying
// that table in its Response part, as our writer puts them on the wire.
QByteArray demandAnswer(const TDemandInfo &demand);
QByteArray listAnswer(const QString &table);

// The fixed formats the trading server writes numbers, dates and times in.
zd::Formats serverFormats();

} // namespace bench

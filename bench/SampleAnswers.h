#pragma once

// Server answers the benchmarks and the memory probe share: deterministic, shaped like the
// trading server's.

#include "client/polevod/PolevodClasses.h"

#include <QByteArray>
#include <QString>

namespace bench {

// A list-shaped answer: `rows` rows of 40 fields (numbers with a blank group separator and a
// decimal comma, Cyrillic names, dates, times, codes, flags and empty fields).
QString sampleTextTable(int rows);
constexpr int kTextTableFields = 40;

// A demand card with `goods` goods.
TDemandInfo sampleDemand(int goods);

// The envelopes of a GetDemandInfo answer carrying that demand and of a list answer carrying
// that table in its Response part, as our writer puts them on the wire.
QByteArray demandAnswer(const TDemandInfo &demand);
QByteArray listAnswer(const QString &table);

} // namespace bench

#pragma once

#include "platform/data/DataSet.h"
#include "platform/sys/Formats.h"

// The deals list worker's own datasets and their readers. The deals data module's list and units
// have the same fields, declared by the same functions, so its copies take the worker's contents
// as they are.
class TGetDealsDataModuleThread
{
public:
    // A session's deals and their units number in the hundreds: an answer with more rows than
    // these is broken, and fails before the grid would have to lay it out.
    static constexpr int kMaxDeals = 20000;
    static constexpr int kMaxDealUnits = 1000;

    TGetDealsDataModuleThread();

    // The deal list, ordered by "NumLot; IdDeal".
    static void DefineDeals(data::DataSet &ds);
    // The units of measure of the listed deals: UnitID (the code sent back), UnitName (shown).
    static void DefineDealUnits(data::DataSet &ds);

    // Reads the deal list text table into cdsDealsThread (emptied first; an empty answer leaves it
    // empty): integers as 0 and floats (in `formats`) as 0 when they are no number. A row without
    // one of the columns read fails the reading. Leaves the dataset on its first row.
    void GetAllDeals(const QString &ADealsString, const zd::Formats &formats);
    // Reads the units text table into cdsDealUnitsThread (emptied first), on its first row.
    void GetDealUnits(const QString &ADealUnitsString);

    data::DataSet cdsDealsThread{QStringLiteral("cdsDealsThread")};
    data::DataSet cdsDealUnitsThread{QStringLiteral("cdsDealUnitsThread")};
};

#pragma once

#include "client/polevod/PolevodClasses.h"
#include "platform/data/DataSet.h"
#include "platform/sys/Formats.h"

// The deal card worker's own datasets and their readers. The deals data module's card and goods
// have the same fields, declared by the same functions.
class TGetDealInfoDataModuleThread
{
public:
    TGetDealInfoDataModuleThread();

    // The card of one deal (at most one row).
    static void DefineDealInfo(data::DataSet &ds);
    // The goods of the deal's lot.
    static void DefineCombinedDeals(data::DataSet &ds);

    // Empties both datasets and appends the card row from the deal record.
    void GetDealInfo(const TDealInfo &ADealInfo);
    // Reads the goods text table of the deal's good (floats in `formats`) and completes the card
    // with the goods' totals; an empty answer changes nothing. APriceStep and APrice are the
    // deal's and play no part in the result.
    void GetCombinedDeals(const QString &ACombinedDeals, double APriceStep, double APrice,
                          const zd::Formats &formats);

    data::DataSet cdsDealInfoThread{QStringLiteral("cdsDealInfoThread")};
    data::DataSet cdsCombinedDealsThread{QStringLiteral("cdsCombinedDealsThread")};
};

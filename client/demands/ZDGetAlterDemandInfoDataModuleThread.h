#pragma once

#include "client/demands/ZDDemandShapes.h"

// The counter-card worker's dataset: the goods rows of one counter demand, of which only the
// lot number, the good, the price and the volume are read. Both demand screens use it as it is.
class TGetAlterDemandInfoDataModuleThread
{
public:
    TGetAlterDemandInfoDataModuleThread();

    // Empties the rows and reads a `GetCombDemandInfo` answer into them (rows of 19 fields).
    void GetAlterCombinedDemandInfo(const QString &AAlterCombinedDemandsString, const zd::Formats &AFormats);

    data::DataSet cdsAlterCombinedDemandsThread{QStringLiteral("cdsAlterCombinedDemandsThread")};
};

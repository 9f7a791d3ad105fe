#pragma once

#include "client/demands/ZDDemandShapes.h"

// The queue worker's dataset and the reader of the counter demands that stand against a good.
// With TDemandScreen::Corrections a row carries `StatusDemand`, `NameGoodRef` and `CodeEdIzm` and
// no `sum_without_NDS`.
class TGetAlterDemandsDataModuleThread
{
public:
    explicit TGetAlterDemandsDataModuleThread(TDemandScreen screen = TDemandScreen::Demands);

    // Empties the queue and reads a `GetBuyerDemands` answer into it (rows of 45 fields).
    void GetAlterDemands(const QString &AAlterDemandsString, const zd::Formats &AFormats);

    data::DataSet cdsAlterDemandsThread;

private:
    TDemandScreen m_screen;
};

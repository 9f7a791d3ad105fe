#include "client/demands/ZDGetAlterDemandInfoDataModuleThread.h"

#include "client/demands/ZDDemandReading.h"

TGetAlterDemandInfoDataModuleThread::TGetAlterDemandInfoDataModuleThread()
{
    demand_shapes::DefineAlterRows(cdsAlterCombinedDemandsThread);
    cdsAlterCombinedDemandsThread.setIndexFieldNames(QStringLiteral("IdGood"));
}

void TGetAlterDemandInfoDataModuleThread::GetAlterCombinedDemandInfo(const QString &AAlterCombinedDemandsString,
                                                                     const zd::Formats &AFormats)
{
    data::DataSet &ds = cdsAlterCombinedDemandsThread;
    ds.empty();
    demand_reading::ReadRows(ds, AAlterCombinedDemandsString, AFormats,
                             [](demand_reading::TRowReader &row, int r) {
                                 row.set("NumLot", r + 1);
                                 row.setText("IdGood", 0);
                                 row.setNumber("CurPrice", 5);
                                 row.setNumber("LotValue", 18);
                             });
}

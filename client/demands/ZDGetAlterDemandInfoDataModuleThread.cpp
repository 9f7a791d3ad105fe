/*
 * Reads the goods rows of a counter demand into a dataset indexed by good, replacing the rows of
 * the demand read before.
 */
#include "client/demands/ZDGetAlterDemandInfoDataModuleThread.h"

#include "client/demands/ZDDemandReading.h"

using namespace demand_shapes;

TGetAlterDemandInfoDataModuleThread::TGetAlterDemandInfoDataModuleThread()
{
    demand_shapes::DefineAlterRows(cdsAlterCombinedDemandsThread);
    cdsAlterCombinedDemandsThread.setIndexFieldNames(QStringLiteral("IdGood"));
}

void TGetAlterDemandInfoDataModuleThread::GetAlterCombinedDemandInfo(
    const QString &AAlterCombinedDemandsString, const zd::Formats &AFormats)
{
    data::DataSet &ds = cdsAlterCombinedDemandsThread;
    // Emptied before reading, so an answer without rows leaves no goods of the previous counter
    // demand.
    ds.empty();
    demand_reading::ReadRows(ds, AAlterCombinedDemandsString, AFormats,
                             [](demand_reading::TRowReader &row, int r) {
                                 // The lot number is the row's place in the answer, not a field of
                                 // it.
                                 row.set(Rows::NumLot, r + 1);
                                 row.setText(Rows::IdGood, 0);
                                 row.setNumber(Rows::CurPrice, 5);
                                 row.setNumber(Rows::LotValue, 18);
                             });
}

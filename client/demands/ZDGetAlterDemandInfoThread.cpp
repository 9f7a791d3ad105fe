#include "client/demands/ZDGetAlterDemandInfoThread.h"

#include "client/misc/ZDMisc.h"

void TGetAlterDemandInfoThread::Requests()
{
    // The counter demand was forgotten (the queue went) after it was asked for: nothing to fetch.
    if (Asked() < 1)
        return;
    FAlterDemandInfo = TDemandInfo();
    ResetPaymentCondition(FAlterPayCondition);
    ResetDeliveryPeriod(FAlterDeliveryPeriod);
    Request(&IPolevod::GetDemandInfo, Asked(), FAlterDemandInfo, FAlterPayCondition, FAlterDeliveryPeriod);
    QString goods;
    Request(&IPolevod::GetCombDemandInfo, FAlterDemandInfo.p_ID_GOOD, goods);
    FDataModule.GetAlterCombinedDemandInfo(goods, FFormats);
    Deliver(FDataModule.cdsAlterCombinedDemandsThread, FAlterPayCondition, FAlterDeliveryPeriod);
}

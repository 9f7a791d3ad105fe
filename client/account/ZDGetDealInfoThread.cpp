#include "client/account/ZDGetDealInfoThread.h"

void TGetDealInfoThread::Requests()
{
    if (Asked() <= 0)
        return;
    // The record is in-out: every request starts from an empty one, so nothing of the last deal
    // is sent or read back.
    FDealInfo = TDealInfo();
    FDealInfo.p_ID_Deal = Asked();
    Request(&IPolevod::GetDealInfo, FDealInfo);
    FDataModule.GetDealInfo(FDealInfo);

    QString goods;
    Request(&IPolevod::GetCombDemandInfo, FDealInfo.p_ID_GOOD, goods);
    FDataModule.GetCombinedDeals(goods, FDealInfo.p_PRICE_STEP, FDealInfo.p_PRICE, FFormats);

    Deliver(FDataModule.cdsDealInfoThread, FDataModule.cdsCombinedDealsThread);
}

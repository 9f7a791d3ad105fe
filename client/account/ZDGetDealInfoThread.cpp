#include "client/account/ZDGetDealInfoThread.h"

TGetDealInfoThread::TGetDealInfoThread(
    std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
    const TTraderHeader &ASoapHeader, TDealIdFunction AIdDeal,
    TCallBackGetDealInfoProcedure ACallBackGetDealInfoProcedure,
    TCallBackThreadIsRunningProcedure ACallBackGetDealInfoIsRunningProcedure,
    TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure)
    : TTradingWorker(std::move(AEvent), TRetry::Never, AAppSettings, ASoapHeader,
                     std::move(ACallBackGetDealInfoIsRunningProcedure),
                     std::move(ACallBackErrorThreadProcedure)),
      FIdDealOf(std::move(AIdDeal)), FCallBackGetDealInfoProcedure(std::move(ACallBackGetDealInfoProcedure)),
      FFormats(AAppSettings.FFormatSettings)
{}

void TGetDealInfoThread::SyncCopyParameters()
{
    FIdDeal = FIdDealOf();
}

void TGetDealInfoThread::Requests()
{
    if (FIdDeal <= 0)
        return;
    // The record is in-out: every request starts from an empty one, so nothing of the last deal
    // is sent or read back.
    FDealInfo = TDealInfo();
    FDealInfo.p_ID_Deal = FIdDeal;
    Request(&IPolevod::GetDealInfo, FDealInfo);
    FDataModule.GetDealInfo(FDealInfo);

    QString goods;
    Request(&IPolevod::GetCombDemandInfo, FDealInfo.p_ID_GOOD, goods);
    FDataModule.GetCombinedDeals(goods, FDealInfo.p_PRICE_STEP, FDealInfo.p_PRICE, FFormats);

    synchronize([this] {
        if (FCallBackGetDealInfoProcedure)
            FCallBackGetDealInfoProcedure(FIdDeal, FDataModule.cdsDealInfoThread,
                                          FDataModule.cdsCombinedDealsThread);
    });
}

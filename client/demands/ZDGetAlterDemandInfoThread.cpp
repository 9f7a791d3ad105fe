#include "client/demands/ZDGetAlterDemandInfoThread.h"

#include "client/misc/ZDMisc.h"

TGetAlterDemandInfoThread::TGetAlterDemandInfoThread(
    std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
    const TTraderHeader &ASoapHeader, TDemandIdFunction AIdDemandInfo,
    TCallBackGetAlterDemandInfoProcedure ACallBackGetAlterDemandInfoProcedure,
    TCallBackThreadIsRunningProcedure ACallBackGetAlterDemandInfoIsRunningProcedure,
    TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure)
    : TTradingWorker(std::move(AEvent), TRetry::Never, AAppSettings, ASoapHeader,
                     std::move(ACallBackGetAlterDemandInfoIsRunningProcedure),
                     std::move(ACallBackErrorThreadProcedure)),
      FIdAlterDemandInfoOf(std::move(AIdDemandInfo)),
      FCallBackGetAlterDemandInfoProcedure(std::move(ACallBackGetAlterDemandInfoProcedure)),
      FFormats(AAppSettings.FFormatSettings)
{}

void TGetAlterDemandInfoThread::Requests()
{
    // The counter demand was forgotten (the queue went) after it was asked for: nothing to fetch.
    if (FIdAlterDemandInfo < 1)
        return;
    FAlterDemandInfo = TDemandInfo();
    ResetPaymentCondition(FAlterPayCondition);
    ResetDeliveryPeriod(FAlterDeliveryPeriod);
    Request(&IPolevod::GetDemandInfo, FIdAlterDemandInfo, FAlterDemandInfo, FAlterPayCondition,
            FAlterDeliveryPeriod);
    QString goods;
    Request(&IPolevod::GetCombDemandInfo, FAlterDemandInfo.p_ID_GOOD, goods);
    FDataModule.GetAlterCombinedDemandInfo(goods, FFormats);
    synchronize([this] {
        FCallBackGetAlterDemandInfoProcedure(FIdAlterDemandInfo, FDataModule.cdsAlterCombinedDemandsThread,
                                             FAlterPayCondition, FAlterDeliveryPeriod);
    });
}

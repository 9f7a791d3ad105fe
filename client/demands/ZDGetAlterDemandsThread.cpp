#include "client/demands/ZDGetAlterDemandsThread.h"

TGetAlterDemandsThread::TGetAlterDemandsThread(
    std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
    const TTraderHeader &ASoapHeader, TDemandIdFunction AIdGood,
    TCallBackGetAlterDemandsProcedure ACallBackGetAlterDemandsProcedure,
    TCallBackThreadIsRunningProcedure ACallBackGetAlterIsRunningProcedure,
    TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure, TDemandScreen AScreen)
    : TTradingWorker(std::move(AEvent), TRetry::Never, AAppSettings, ASoapHeader,
                     std::move(ACallBackGetAlterIsRunningProcedure),
                     std::move(ACallBackErrorThreadProcedure)),
      FIdGoodOf(std::move(AIdGood)),
      FCallBackGetAlterDemandsProcedure(std::move(ACallBackGetAlterDemandsProcedure)),
      FFormats(AAppSettings.FFormatSettings), FDataModule(AScreen)
{}

void TGetAlterDemandsThread::Requests()
{
    // The queue was forgotten (the view left it) after it was asked for: nothing to fetch.
    if (FIdGood < 1)
        return;
    QString response;
    Request(&IPolevod::GetBuyerDemands, FIdGood, response);
    FDataModule.GetAlterDemands(response, FFormats);
    synchronize([this] { FCallBackGetAlterDemandsProcedure(FIdGood, FDataModule.cdsAlterDemandsThread); });
}

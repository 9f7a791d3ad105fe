#include "client/demands/ZDGetDemandsThread.h"

#include <algorithm>

TDemandListOperation ChooseDemandListOperation(TDemandScreen AScreen, std::int32_t AIdTrader,
                                               std::int32_t ADirection)
{
    if (AIdTrader == 0)
        return TDemandListOperation::GetFilterDemandsNew;
    if (ADirection == 2)
        return TDemandListOperation::GetOwnFilterDemandsNew;
    if (ADirection == 1 || AScreen == TDemandScreen::Corrections)
        return TDemandListOperation::GetOwnBuyFilterDemandsNew;
    return TDemandListOperation::None;
}

TGetDemandsThread::TGetDemandsThread(std::shared_ptr<zd::AutoResetEvent> AEvent,
                                     const TAppSettings &AAppSettings, const TTraderHeader &ASoapHeader,
                                     const TSessionState &ASessionState, const TPeriodData *APeriodData,
                                     TDemandListParametersFunction AParameters,
                                     TCallBackGetDemandsProcedure ACallBackGetDemandsProcedure,
                                     TCallBackThreadIsRunningProcedure ACallBackGetDemandsIsRunningProcedure,
                                     TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure,
                                     TDemandScreen AScreen)
    : TTradingWorker(std::move(AEvent), TRetry::HttpFiveTimes, AAppSettings, ASoapHeader,
                     std::move(ACallBackGetDemandsIsRunningProcedure),
                     std::move(ACallBackErrorThreadProcedure)),
      FSessionState(ASessionState), FPeriodData(APeriodData), FParameters(std::move(AParameters)),
      FCallBackGetDemandsProcedure(std::move(ACallBackGetDemandsProcedure)),
      FFormats(AAppSettings.FFormatSettings), FDataModule(AScreen)
{}

void TGetDemandsThread::SyncCopyParameters()
{
    FRequest = FParameters();
    FFilterCodeVal = FSessionState.OutputCurrencyCode;
    FPageSize = std::max(1, FSessionState.DemandsPageSize);
    FDirection = FSessionState.TraderDirection;
    FSessionType = FSessionState.SessionType;
    FIdState = FPeriodData ? FPeriodData->per_ID_State : 0;
    FSoundTimeBegin = FPeriodData ? FPeriodData->per_Sound_Time_Begin : 0.0;
}

void TGetDemandsThread::Requests()
{
    const TDemandListFilter &p = FRequest.Filter;
    const std::int32_t page = FRequest.FrameNum;
    QString response;
    switch (ChooseDemandListOperation(FDataModule.screen(), p.IdTrader, FDirection)) {
    case TDemandListOperation::GetFilterDemandsNew:
        Request(&IPolevod::GetFilterDemandsNew, FPageSize, page, p.FilterNumLot, p.FilterOrderBy,
                p.DemandsType, p.DemandsTypeAnalog, p.FilterLotValue, p.FilterPrice, p.FilterNameGood,
                p.FilterSort, p.FilterUslPost, p.FilterUnit, p.FilterCurrency, FFilterCodeVal, response);
        break;
    case TDemandListOperation::GetOwnFilterDemandsNew:
        Request(&IPolevod::GetOwnFilterDemandsNew, FPageSize, p.IdTrader, page, p.FilterNumLot,
                p.FilterOrderBy, p.DemandsType, p.DemandsTypeAnalog, p.FilterLotValue, p.FilterPrice,
                p.FilterNameGood, p.FilterSort, p.FilterUslPost, p.FilterUnit, p.FilterCurrency,
                FFilterCodeVal, response);
        break;
    case TDemandListOperation::GetOwnBuyFilterDemandsNew:
        Request(&IPolevod::GetOwnBuyFilterDemandsNew, FPageSize, DemandListNaprav(FSessionType), p.IdTrader,
                page, p.FilterNumLot, p.FilterOrderBy, p.DemandsType, p.DemandsTypeAnalog, p.FilterLotValue,
                p.FilterPrice, p.FilterNameGood, p.FilterSort, p.FilterUslPost, p.FilterUnit,
                p.FilterCurrency, FFilterCodeVal, response);
        break;
    case TDemandListOperation::None:
        break;
    }
    FDemandsCount = 0;
    FDataModule.GetAllDemands(response, FLocalHeader.ID_Trader, FDemandsCount, FFormats, FSoundTimeBegin,
                              FIdState, FPageSize);
    synchronize([this] {
        FCallBackGetDemandsProcedure(
            {FDataModule.cdsDemandsThread, FDataModule.cdsDatePostThread, FDemandsCount});
    });
}

#pragma once

#include "client/core/ZDSessionState.h"
#include "client/core/ZDTradingWorker.h"
#include "client/demands/ZDGetDemandsDataModuleThread.h"

// What the trader filters the list by; the owner holds it and the worker copies it whole.
struct TDemandListFilter
{
    std::int32_t DemandsType = 0;       // which demands (the screen's filter)
    std::int32_t DemandsTypeAnalog = 0; // the analogue filter
    std::int32_t IdTrader = 0;          // 0: all demands, else the trader whose own demands are listed
    std::int32_t FilterNumLot = 0;
    QString FilterNameGood, FilterSort, FilterUslPost, FilterUnit, FilterCurrency; // search patterns
    double FilterLotValue = 0;
    double FilterPrice = 0;
    std::int32_t FilterOrderBy = 0;
};

// The values of a list request as the owner holds them: the filter and the page.
struct TDemandListParameters
{
    TDemandListFilter Filter;
    std::int32_t FrameNum = 1; // page, from 1
};

// A page as the worker hands it over: its rows, the lots on it that count down (none on the
// corrections screen) and the number of demands the filter matches. The datasets are the
// worker's own: the receiver copies what it keeps during the call.
struct TDemandListPage
{
    const data::DataSet &Rows;
    const data::DataSet &DatePost;
    std::int32_t Count = 0;
};

enum class TDemandListOperation
{
    None, // no operation: an empty page
    GetFilterDemandsNew,
    GetOwnFilterDemandsNew,
    GetOwnBuyFilterDemandsNew,
};

// The list operation for a request: all demands (`AIdTrader` 0), a seller's own (direction 2) or
// a buyer's own (direction 1). The demands screen lists nothing for an own-demands request
// without a direction; the corrections screen then asks as a buyer.
TDemandListOperation ChooseDemandListOperation(TDemandScreen AScreen, std::int32_t AIdTrader,
                                               std::int32_t ADirection);
// The direction a buyer's own list is asked with.
inline std::int32_t DemandListNaprav(std::int32_t ASessionType)
{
    return ASessionType == 0 ? 2 : 1;
}

// The list worker: one page of the demand list each time its event is set, in the display
// currency, with the lot countdowns; the page size, currency, direction and session type are
// copied from the session state in the main-thread step. HTTP-level failures are retried five times, 5 s
// apart.
class TGetDemandsThread : public TRequestWorker<TDemandListParameters, void(const TDemandListPage &APage),
                                                TTradingWorker::TRetry::HttpFiveTimes>
{
public:
    // `APeriodData`: the shared period record (the lot lifetime and the period state); none on
    // the corrections screen, which has no countdown.
    TGetDemandsThread(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
                      const TTraderHeader &ASoapHeader, const TSessionState &ASessionState,
                      const TPeriodData *APeriodData, TRequestFunction AParameters, TDelivery ADelivery,
                      TCallBackThreadIsRunningProcedure ACallBackIsRunning,
                      TCallBackErrorThreadProcedure ACallBackError,
                      TDemandScreen AScreen = TDemandScreen::Demands)
        : TRequestWorker(std::move(AEvent), AAppSettings, ASoapHeader, std::move(AParameters),
                         std::move(ADelivery), std::move(ACallBackIsRunning), std::move(ACallBackError)),
          FSessionState(ASessionState), FPeriodData(APeriodData), FDataModule(AScreen)
    {}

protected:
    void SyncCopyParameters() override;
    void Requests() override;

private:
    const TSessionState &FSessionState; // read in the main-thread copy step only
    const TPeriodData *FPeriodData;
    TGetDemandsDataModuleThread FDataModule;

    // Copies of the session's values, taken on the main thread with the request.
    QString FFilterCodeVal;
    std::int32_t FPageSize = 1;
    std::int32_t FDirection = 0;
    std::int32_t FSessionType = 0;
    std::int32_t FIdState = 0;
    double FSoundTimeBegin = 0;
    std::int32_t FDemandsCount = 0;
};

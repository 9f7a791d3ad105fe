#pragma once

#include "client/account/ZDGetDealInfoDataModuleThread.h"
#include "client/core/ZDTradingWorker.h"

// The deal whose card the owner wants; called on the main thread before each request.
using TDealIdFunction = std::function<std::int32_t()>;

// The card of the deal `AIdDeal` and the goods of its lot (the worker's datasets, copied by the
// receiver during the call).
using TCallBackGetDealInfoProcedure = std::function<void(std::int32_t AIdDeal, data::DataSet &ADealInfoData,
                                                         data::DataSet &ACombinedDealsData)>;

// The deal card worker: the deal and the goods of its lot each time its event is set. Every
// failure is reported at once. A request for no deal (an identifier of 0 or below) asks nothing
// and delivers nothing.
class TGetDealInfoThread : public TTradingWorker
{
public:
    TGetDealInfoThread(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
                       const TTraderHeader &ASoapHeader, TDealIdFunction AIdDeal,
                       TCallBackGetDealInfoProcedure ACallBackGetDealInfoProcedure,
                       TCallBackThreadIsRunningProcedure ACallBackGetDealInfoIsRunningProcedure,
                       TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure);

protected:
    void SyncCopyParameters() override;
    void Requests() override;

private:
    TDealIdFunction FIdDealOf;
    TCallBackGetDealInfoProcedure FCallBackGetDealInfoProcedure;
    const zd::Formats FFormats;
    TGetDealInfoDataModuleThread FDataModule;
    std::int32_t FIdDeal = 0;
    TDealInfo FDealInfo;
};

#pragma once

#include "client/account/ZDGetDealsDataModuleThread.h"
#include "client/core/ZDTradingWorker.h"

// The request parameters of the deals list as the owner holds them.
struct TDealsParameters
{
    std::int32_t DealsType = 0; // the request type (p_Own_Sign)
    QString DealsCurrency;      // the display currency's code, "000" for each deal's own
    QString DealsUnit;          // the unit code of the volume total; empty for none
};
// Called on the main thread before each request.
using TDealsParametersFunction = std::function<TDealsParameters()>;

// The list and the units (the worker's datasets, copied by the receiver during the call), the
// number of deals and the two totals.
using TCallBackGetDealsProcedure =
    std::function<void(data::DataSet &ADealsData, data::DataSet &ADealUnitsData, std::int32_t ADealsCount,
                       double ASumLotValue, double ASumDeal)>;

// The deals list worker: the units, the count and totals and the list for the owner's filter each
// time its event is set. HTTP-level failures are tried again five times, 5 s apart.
class TGetDealsThread : public TTradingWorker
{
public:
    TGetDealsThread(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
                    const TTraderHeader &ASoapHeader, TDealsParametersFunction AParameters,
                    TCallBackGetDealsProcedure ACallBackGetDealsProcedure,
                    TCallBackThreadIsRunningProcedure ACallBackGetDealsIsRunningProcedure,
                    TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure);

protected:
    void SyncCopyParameters() override;
    void Requests() override;

private:
    TDealsParametersFunction FParameters;
    TCallBackGetDealsProcedure FCallBackGetDealsProcedure;
    const zd::Formats FFormats;
    TGetDealsDataModuleThread FDataModule;
    TDealsParameters FRequest;
    std::int32_t FLocalDealsCount = 0;
    double FSumLotValue = 0;
    double FSumDeal = 0;
};

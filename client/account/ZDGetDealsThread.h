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

// The deals list worker: the units, the count and totals and the list for the owner's filter each
// time its event is set; it hands over the list and the units (the worker's datasets, copied by
// the receiver during the call), the number of deals and the two totals. HTTP-level failures are
// tried again five times, 5 s apart.
class TGetDealsThread
    : public TRequestWorker<TDealsParameters,
                            void(data::DataSet &ADealsData, data::DataSet &ADealUnitsData,
                                 std::int32_t ADealsCount, double ASumLotValue, double ASumDeal),
                            TTradingWorker::TRetry::HttpFiveTimes>
{
public:
    // (event, settings, header, the parameters, the delivery, running count, errors)
    using TRequestWorker::TRequestWorker;

protected:
    void Requests() override;

private:
    TGetDealsDataModuleThread FDataModule;
    std::int32_t FLocalDealsCount = 0;
    double FSumLotValue = 0;
    double FSumDeal = 0;
};

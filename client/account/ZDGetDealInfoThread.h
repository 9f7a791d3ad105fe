#pragma once

#include "client/account/ZDGetDealInfoDataModuleThread.h"
#include "client/core/ZDTradingWorker.h"

// The deal card worker: the card of the deal asked for and the goods of its lot (the worker's
// datasets, copied by the receiver during the call) each time its event is set. Every failure is
// reported at once. A request for no deal (an identifier of 0 or below) asks nothing and delivers
// nothing.
class TGetDealInfoThread
    : public TRequestWorker<std::int32_t,
                            void(data::DataSet &ADealInfoData, data::DataSet &ACombinedDealsData),
                            TTradingWorker::TRetry::Never>
{
public:
    // (event, settings, header, the deal, the delivery, running count, errors)
    using TRequestWorker::TRequestWorker;

protected:
    void Requests() override;

private:
    TGetDealInfoDataModuleThread FDataModule;
    TDealInfo FDealInfo;
};

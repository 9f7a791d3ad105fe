#pragma once

#include "client/core/ZDTradingWorker.h"
#include "client/demands/ZDGetAlterDemandInfoDataModuleThread.h"

// The counter-card worker: the goods rows (the worker's dataset) and the terms (the worker's
// records) of the counter demand asked for, each time its event is set; the receiver copies them
// during the call. Every failure is reported at once.
class TGetAlterDemandInfoThread : public TRequestWorker<std::int32_t,
                                                        void(data::DataSet &AAlterCombinedDemandData,
                                                             const TPaymentCondition &AAlterPaymentCondition,
                                                             const TDeliveryPeriod &AAlterDeliveryPeriod),
                                                        TTradingWorker::TRetry::Never>
{
public:
    // (event, settings, header, the counter demand, the delivery, running count, errors)
    using TRequestWorker::TRequestWorker;

protected:
    void Requests() override;

private:
    TGetAlterDemandInfoDataModuleThread FDataModule;
    TDemandInfo FAlterDemandInfo;
    TPaymentCondition FAlterPayCondition;
    TDeliveryPeriod FAlterDeliveryPeriod;
};

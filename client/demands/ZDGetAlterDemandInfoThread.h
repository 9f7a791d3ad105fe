#pragma once

#include "client/demands/ZDGetAlterDemandInfoDataModuleThread.h"
#include "client/demands/ZDGetAlterDemandsThread.h"

// The goods rows (the worker's dataset) and the terms (the worker's records) of the counter demand
// `AIdAlterDemand`, copied by the receiver during the call.
using TCallBackGetAlterDemandInfoProcedure = std::function<void(
    std::int32_t AIdAlterDemand, data::DataSet &AAlterCombinedDemandData,
    const TPaymentCondition &AAlterPaymentCondition, const TDeliveryPeriod &AAlterDeliveryPeriod)>;

// The counter-card worker: the goods rows of one counter demand, each time its event is set.
// Every failure is reported at once.
class TGetAlterDemandInfoThread : public TTradingWorker
{
public:
    TGetAlterDemandInfoThread(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
                              const TTraderHeader &ASoapHeader, TDemandIdFunction AIdDemandInfo,
                              TCallBackGetAlterDemandInfoProcedure ACallBackGetAlterDemandInfoProcedure,
                              TCallBackThreadIsRunningProcedure ACallBackGetAlterDemandInfoIsRunningProcedure,
                              TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure);

protected:
    void SyncCopyParameters() override { FIdAlterDemandInfo = FIdAlterDemandInfoOf(); }
    void Requests() override;

private:
    TDemandIdFunction FIdAlterDemandInfoOf;
    TCallBackGetAlterDemandInfoProcedure FCallBackGetAlterDemandInfoProcedure;
    const zd::Formats FFormats;
    TGetAlterDemandInfoDataModuleThread FDataModule;
    std::int32_t FIdAlterDemandInfo = 0;
    TDemandInfo FAlterDemandInfo;
    TPaymentCondition FAlterPayCondition;
    TDeliveryPeriod FAlterDeliveryPeriod;
};

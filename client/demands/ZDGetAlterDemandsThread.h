#pragma once

#include "client/core/ZDTradingWorker.h"
#include "client/demands/ZDGetAlterDemandsDataModuleThread.h"

// Called on the main thread before each request: the owner's current id.
using TDemandIdFunction = std::function<std::int32_t()>;
// The queue of the good `AIdGood` (the worker's dataset), copied by the receiver during the call.
using TCallBackGetAlterDemandsProcedure =
    std::function<void(std::int32_t AIdGood, data::DataSet &AAlterDemandsData)>;

// The queue worker: the counter demands that stand against one good, each time its event is
// set. Every failure is reported at once.
class TGetAlterDemandsThread : public TTradingWorker
{
public:
    TGetAlterDemandsThread(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
                           const TTraderHeader &ASoapHeader, TDemandIdFunction AIdGood,
                           TCallBackGetAlterDemandsProcedure ACallBackGetAlterDemandsProcedure,
                           TCallBackThreadIsRunningProcedure ACallBackGetAlterIsRunningProcedure,
                           TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure,
                           TDemandScreen AScreen = TDemandScreen::Demands);

protected:
    void SyncCopyParameters() override { FIdGood = FIdGoodOf(); }
    void Requests() override;

private:
    TDemandIdFunction FIdGoodOf;
    TCallBackGetAlterDemandsProcedure FCallBackGetAlterDemandsProcedure;
    const zd::Formats FFormats;
    TGetAlterDemandsDataModuleThread FDataModule;
    std::int32_t FIdGood = 0;
};

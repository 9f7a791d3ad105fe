#pragma once

#include "client/core/ZDTradingWorker.h"
#include "client/demands/ZDGetAlterDemandsDataModuleThread.h"

// The queue worker: the counter demands that stand against the good asked for, each time its
// event is set; the queue is the worker's dataset, copied by the receiver during the call. Every
// failure is reported at once.
class TGetAlterDemandsThread : public TRequestWorker<std::int32_t, void(data::DataSet &AAlterDemandsData),
                                                     TTradingWorker::TRetry::Never>
{
public:
    TGetAlterDemandsThread(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
                           const TTraderHeader &ASoapHeader, TRequestFunction AIdGood, TDelivery ADelivery,
                           TCallBackThreadIsRunningProcedure ACallBackIsRunning,
                           TCallBackErrorThreadProcedure ACallBackError,
                           TDemandScreen AScreen = TDemandScreen::Demands)
        : TRequestWorker(std::move(AEvent), AAppSettings, ASoapHeader, std::move(AIdGood),
                         std::move(ADelivery), std::move(ACallBackIsRunning), std::move(ACallBackError)),
          FDataModule(AScreen)
    {}

protected:
    void Requests() override;

private:
    TGetAlterDemandsDataModuleThread FDataModule;
};

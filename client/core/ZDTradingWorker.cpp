/*
 * Binds the event worker's cycle to a trading worker's own steps: copies on the main thread, then
 * Requests() on the worker's.
 */
#include "client/core/ZDTradingWorker.h"

#include "platform/soap/SoapErrors.h"

// Both arms name RetryPredicate so that the conditional has one type; the empty one means no
// retry.
TTradingWorker::TTradingWorker(std::shared_ptr<zd::AutoResetEvent> AEvent, TRetry ARetry,
                               const TAppSettings &AAppSettings, const TTraderHeader &AGlobalHeader,
                               TCallBackThreadIsRunningProcedure ACallBackIsRunning,
                               TCallBackErrorThreadProcedure ACallBackError)
    : TTradingWorkerBase(AAppSettings, AGlobalHeader, std::move(AEvent),
                         ARetry == TRetry::HttpFiveTimes ? zd::EventWorker::RetryPredicate(soap::isHttpError)
                                                         : zd::EventWorker::RetryPredicate()),
      FCallBackIsRunning(std::move(ACallBackIsRunning)), FCallBackError(std::move(ACallBackError))
{}

void TTradingWorker::runCycle()
{
    // One synchronize for both copies: the main thread cannot change the header or the parameters
    // between them.
    synchronize([this] {
        SyncCopyGlobalHeader();
        SyncCopyParameters();
    });
    Requests();
}

void TTradingWorker::reportRunning(int count)
{
    if (FCallBackIsRunning)
        FCallBackIsRunning(count);
}

void TTradingWorker::reportError(const std::exception &e)
{
    if (FCallBackError)
        FCallBackError(e);
}

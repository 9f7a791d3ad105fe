#pragma once

#include "client/core/ZDSessionState.h"
#include "client/core/ZDTradingWorker.h"

#include <atomic>
#include <memory>

using TCallBackSendPeriodDataProcedure = std::function<void()>;

// Polls the period and the session state for the top frame: one request each time its event is
// set. HTTP-level failures are retried five times, the server's code 37 without limit. It asks
// with nothing of its owner's; what it reads goes into the owner's records (below).
class TGetPeriodStateThread
    : public TRequestWorker<void,
                            void(const TPeriodData &APeriodData, const TSessionData &ASessionData,
                                 bool ASpecialFirstPeriod),
                            TTradingWorker::TRetry::HttpFiveTimes>
{
public:
    static constexpr std::chrono::milliseconds kCode37Delay{15000};

    // Each delivery copies the period and the session into `APeriodData` and `ASessionData`, gives
    // `ASessionState` the special-first-period sign and then calls the owner's callback.
    // `AAwaitingServer`, when given, is true exactly while the worker waits for the server's
    // answers; the owner reads it on the main thread.
    TGetPeriodStateThread(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
                          const TTraderHeader &ASoapHeader, TPeriodData &APeriodData,
                          TSessionData &ASessionData, TSessionState &ASessionState,
                          TCallBackSendPeriodDataProcedure ACallBackSendPeriodDataProcedure,
                          TCallBackThreadIsRunningProcedure ACallBackThreadIsRunningProcedure,
                          TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure,
                          std::shared_ptr<std::atomic<bool>> AAwaitingServer = {});

    // The remaining time as the client computes it from a period record.
    static double RemainingTime(const TPeriodData &p);
    static bool SpecialFirstPeriod(const TPeriodData &p);

protected:
    void Requests() override;
    std::optional<std::chrono::milliseconds> retryWithoutLimit(const std::exception_ptr &e) override;

private:
    TPeriodData FPeriodData;
    TSessionData FSessionData;
    std::shared_ptr<std::atomic<bool>> FAwaitingServer;
    std::int32_t FLastCode = 0; // the server's code of this cycle
};

#pragma once

#include "client/core/ZDAppSettings.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/thread/EventWorker.h"

#include <functional>

using TCallBackThreadIsRunningProcedure = std::function<void(int AIsRunning)>;
using TCallBackErrorThreadProcedure = std::function<void(const std::exception &ErrorExc)>;

// What every worker of the trading server has: its own SOAP client to the settings' trading
// server address with the settings' transport values, a private trader header copied from the
// global one on the main thread, and the one request step (hand the private header, call,
// CheckError). `Thread` is the worker's shape: TTradingWorker (below) for the workers that serve
// their event, zd::OneShotWorker for a single pass.
template<class Thread> class TTradingWorkerBase : public Thread
{
protected:
    template<class... A>
    TTradingWorkerBase(const TAppSettings &AAppSettings, const TTraderHeader &AGlobalHeader,
                       A &&...threadArgs)
        : Thread(std::forward<A>(threadArgs)...), FAppSettings(AAppSettings), FGlobalHeader(AGlobalHeader)
    {
        FHTTRIO.url = AAppSettings.FServerURL;
        FHTTRIO.transport = AAppSettings.Transport();
    }

    // Main thread: the private header takes every field of the global one.
    void SyncCopyGlobalHeader() { FLocalHeader = FGlobalHeader; }
    // Worker thread: SyncCopyGlobalHeader, run on the main thread.
    void CopyGlobalHeader()
    {
        this->synchronize([this] { SyncCopyGlobalHeader(); });
    }
    // Hands the private header to the worker's client for its next call.
    void SendLocalHeader() { SendTraderHeader(FHTTRIO, FLocalHeader); }

    // The request step on the worker's client with the private header (TPolevodCaller):
    // Request(&IPolevod::GetNDS, response) raises a non-zero code; Call(...) hands it back.
    template<class... P, class... A> bool Request(bool (IPolevod::*op)(P...), A &&...args)
    {
        return FCaller.Request(op, std::forward<A>(args)...);
    }
    template<class... P, class... A> TPolevodAnswer Call(bool (IPolevod::*op)(P...), A &&...args)
    {
        return FCaller.Call(op, std::forward<A>(args)...);
    }

    const TAppSettings &FAppSettings; // read on the main thread only, or before the worker starts
    const TTraderHeader &FGlobalHeader;
    TTraderHeader FLocalHeader;
    soap::SoapClient FHTTRIO;

private:
    TPolevodCaller FCaller{FHTTRIO, [this] { SendLocalHeader(); }};
};

// The workers that serve their event (the period state; the lists and cards of the demands,
// corrections and deals screens). Each cycle first copies, in one main-thread step, the global
// header and the owner's request parameters (SyncCopyParameters), then runs the worker's
// Requests(); the running count and the failures go to the owner's callbacks. The list workers
// retry HTTP-level failures (five times, 5 s apart); a worker whose requests change state never
// retries.
//
//   class TGetDealsThread : public TTradingWorker
//   {
//   public:
//       TGetDealsThread(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &s, const
//       TTraderHeader &h,
//                       ..., TCallBackThreadIsRunningProcedure running, TCallBackErrorThreadProcedure error)
//           : TTradingWorker(std::move(AEvent), TRetry::HttpFiveTimes, s, h, std::move(running),
//           std::move(error)) {}
//   protected:
//       void SyncCopyParameters() override { FOwnSign = *FOwnSignAdr; }
//       void Requests() override
//       {
//           QString response;
//           Request(&IPolevod::GetDealsListNew, FOwnSign, FCodeValOut, response);
//           ... read `response` into the worker's own datasets ...
//           synchronize([this] { FCallBackDeals(cdsDealsThread); }); // the owner copies during the call
//       }
//   };
//   FDealsThread = zd::startWorker<TGetDealsThread>(FEventDeals, ...); // frees itself; keep the handle
class TTradingWorker : public TTradingWorkerBase<zd::EventWorker>
{
public:
    enum class TRetry
    {
        HttpFiveTimes,
        Never
    };

protected:
    TTradingWorker(std::shared_ptr<zd::AutoResetEvent> AEvent, TRetry ARetry,
                   const TAppSettings &AAppSettings, const TTraderHeader &AGlobalHeader,
                   TCallBackThreadIsRunningProcedure ACallBackIsRunning,
                   TCallBackErrorThreadProcedure ACallBackError);

    // Main thread, right after the header copy: the owner's current request parameters into the
    // worker's own copies (read through references the owner gave).
    virtual void SyncCopyParameters() {}
    // Worker thread: the requests of one cycle and the delivery of their results
    // (synchronize([&] { result callback }); it does not run once the worker is terminated).
    virtual void Requests() = 0;

private:
    void runCycle() final;
    void reportRunning(int count) final;
    void reportError(const std::exception &e) final;

    TCallBackThreadIsRunningProcedure FCallBackIsRunning;
    TCallBackErrorThreadProcedure FCallBackError;
};

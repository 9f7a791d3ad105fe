#pragma once

#include "client/core/ZDAppSettings.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/thread/EventWorker.h"

#include <functional>
#include <type_traits>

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
// retries. Each of them is a TRequestWorker (below).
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

// A worker of the trading server that answers one kind of request; a worker declares only what it
// asks and what it reads. `Parameters` is what it asks with: the owner's values, taken through the
// request function in the main-thread copy step of each cycle (`void`: nothing of the owner's).
// `void(Result...)` is what it reads: Deliver() hands it over on the main thread together with
// the request it answers, so that an owner can drop an answer a later request has overtaken.
// Nothing is delivered once the worker is terminated, nor to an owner that gave no delivery.
//
//   class TGetDealInfoThread
//       : public TRequestWorker<std::int32_t, void(data::DataSet &ACard, data::DataSet &AGoods),
//                               TTradingWorker::TRetry::Never>
//   {
//   public:
//       using TRequestWorker::TRequestWorker; // (event, settings, header, request, delivery, running, error)
//   protected:
//       void Requests() override
//       {
//           ... Request(&IPolevod::GetDealInfo, ...) for the deal Asked(), read the answers into
//           the worker's own datasets ...
//           Deliver(FDataModule.cdsDealInfoThread, FDataModule.cdsCombinedDealsThread);
//       }
//   };
//   FGetDealInfoThread = zd::startWorker<TGetDealInfoThread>(
//       FEventGetDealInfo, settings, header, [this] { return FIdDeal; },
//       [this](std::int32_t deal, data::DataSet &card, data::DataSet &goods) { ... copy ... },
//       [this](int running) { ... }, [this](const std::exception &e) { ... }); // keep the handle
template<class Parameters, class Reading, TTradingWorker::TRetry Retry> class TRequestWorker;

template<class Parameters, TTradingWorker::TRetry Retry, class... Result>
class TRequestWorker<Parameters, void(Result...), Retry> : public TTradingWorker
{
    static constexpr bool kAsks = !std::is_void_v<Parameters>;
    struct TNothing
    {
    };
    using TAsked = std::conditional_t<kAsks, Parameters, TNothing>;

public:
    // Main thread, at the start of each cycle: the owner's current values.
    using TRequestFunction = std::function<TAsked()>;
    // Main thread: what was read, with the request it answers (`void` requests: without it). The
    // worker's datasets and records are handed by reference for the call only.
    using TDelivery = std::conditional_t<kAsks, std::function<void(const TAsked &AAsked, Result... AResult)>,
                                         std::function<void(Result... AResult)>>;

    TRequestWorker(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
                   const TTraderHeader &AGlobalHeader, TRequestFunction ARequest, TDelivery ADelivery,
                   TCallBackThreadIsRunningProcedure ACallBackIsRunning,
                   TCallBackErrorThreadProcedure ACallBackError) requires kAsks
        : TTradingWorker(std::move(AEvent), Retry, AAppSettings, AGlobalHeader, std::move(ACallBackIsRunning),
                         std::move(ACallBackError)),
          FFormats(AAppSettings.FFormatSettings),
          FRequestOf(std::move(ARequest)),
          FDelivery(std::move(ADelivery))
    {}
    TRequestWorker(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
                   const TTraderHeader &AGlobalHeader, TDelivery ADelivery,
                   TCallBackThreadIsRunningProcedure ACallBackIsRunning,
                   TCallBackErrorThreadProcedure ACallBackError) requires(!kAsks)
        : TTradingWorker(std::move(AEvent), Retry, AAppSettings, AGlobalHeader, std::move(ACallBackIsRunning),
                         std::move(ACallBackError)),
          FFormats(AAppSettings.FFormatSettings), FDelivery(std::move(ADelivery))
    {}

protected:
    // Main thread: the request of this cycle. A worker that copies more calls this first.
    void SyncCopyParameters() override
    {
        if constexpr (kAsks)
            FRequest = FRequestOf();
    }
    // Worker thread: the request of this cycle, as the owner gave it.
    const TAsked &Asked() const { return FRequest; }
    // Worker thread: hands `AResult` to the owner's delivery on the main thread and waits for it.
    void Deliver(Result... AResult)
    {
        synchronize([&] {
            if (!FDelivery)
                return;
            if constexpr (kAsks)
                FDelivery(FRequest, AResult...);
            else
                FDelivery(AResult...);
        });
    }

    const zd::Formats FFormats; // the settings' formats, which the readers parse with

private:
    TRequestFunction FRequestOf;
    TDelivery FDelivery;
    TAsked FRequest{};
};

#include "client/core/ZDGetPeriodStateThread.h"

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "platform/soap/SoapErrors.h"

TGetPeriodStateThread::TGetPeriodStateThread(std::shared_ptr<zd::AutoResetEvent> AEvent,
                                             const TAppSettings &AAppSettings, const TTraderHeader &ASoapHeader,
                                             TPeriodData &APeriodData, TSessionData &ASessionData,
                                             TCallBackSendPeriodDataProcedure ACallBackSendPeriodDataProcedure,
                                             TCallBackThreadIsRunningProcedure ACallBackThreadIsRunningProcedure,
                                             TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure)
    : EventWorker(std::move(AEvent), Retry::HttpFiveTimes), FGlobalHeader(ASoapHeader),
      FSharedPeriodData(APeriodData), FSharedSessionData(ASessionData),
      FCallBackSendPeriodDataProcedure(std::move(ACallBackSendPeriodDataProcedure)),
      FCallBackThreadIsRunningProcedure(std::move(ACallBackThreadIsRunningProcedure)),
      FCallBackErrorThreadProcedure(std::move(ACallBackErrorThreadProcedure))
{
    FHTTRIO.url = AAppSettings.FServerURL;
    FHTTRIO.transport.proxy = AAppSettings.FProxyServer;
    FHTTRIO.transport.userName = AAppSettings.FProxyUser;
    FHTTRIO.transport.password = AAppSettings.FProxyPassword;
}

double TGetPeriodStateThread::RemainingTime(const TPeriodData &p)
{
    if (p.per_ID_State == 3) {
        // Without the server's current time there is nothing to compute from: keep its value.
        if (p.per_Cur_Time == 0)
            return p.per_Time_Remaind;
        return p.per_Time_Begin + p.per_Time_Length - p.per_Cur_Time;
    }
    if (p.per_ID_State == 2 && p.per_Time_Pause > 0)
        return p.per_Time_Length - (p.per_Time_Pause - p.per_Time_Begin);
    return p.per_Time_Remaind;
}

bool TGetPeriodStateThread::SpecialFirstPeriod(const TPeriodData &p)
{
    return p.per_Is_Special_Trading_Period == 1 && p.per_Number_Trading_Period == 1 && p.per_ID_Type_Period == 2;
}

void TGetPeriodStateThread::SendLocalHeader()
{
    SendTraderHeader(FHTTRIO, FLocalHeader);
}

void TGetPeriodStateThread::runCycle()
{
    FLastCode = 0;
    synchronize([this] { FLocalHeader = FGlobalHeader; });

    QString msg;
    std::int32_t code = 0;
    SendLocalHeader();
    FPolevod.GetPeriodState(FPeriodData, msg, code);
    FLastCode = code;
    CheckError(code, msg);
    FPeriodData.per_Time_Remaind = RemainingTime(FPeriodData);
    const bool special = SpecialFirstPeriod(FPeriodData);

    SendLocalHeader();
    FPolevod.GetSessionState(FSessionData, msg, code);
    FLastCode = code;
    CheckError(code, msg);

    synchronize([this, special] {
        FSharedPeriodData = FPeriodData;
        FSharedSessionData = FSessionData;
        IsSpecialFirstPeriod = special;
        if (FCallBackSendPeriodDataProcedure)
            FCallBackSendPeriodDataProcedure();
    });
}

void TGetPeriodStateThread::reportRunning(int count)
{
    if (FCallBackThreadIsRunningProcedure)
        FCallBackThreadIsRunningProcedure(count);
}

void TGetPeriodStateThread::reportError(const std::exception &e)
{
    if (FCallBackErrorThreadProcedure)
        FCallBackErrorThreadProcedure(e);
}

std::optional<std::chrono::milliseconds> TGetPeriodStateThread::retryWithoutLimit(const std::exception_ptr &e)
{
    if (FLastCode != 37)
        return {};
    try {
        std::rethrow_exception(e);
    } catch (const soap::ServerError &) {
        return kCode37Delay;
    } catch (...) {
    }
    return {};
}

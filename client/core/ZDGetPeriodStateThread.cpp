/*
 * Asks for the period and then the session, recomputes the period's remaining time and delivers
 * both together. Requests() fills the worker's own records, and the lambda given to the base class
 * copies them to the owner's on delivery, so a failed second request leaves the owner's records
 * untouched. FLastCode ties Requests() to retryWithoutLimit(), which reads it after a failure.
 */
#include "client/core/ZDGetPeriodStateThread.h"

#include "client/core/ZDAppSettings.h"
#include "platform/soap/SoapErrors.h"

TGetPeriodStateThread::TGetPeriodStateThread(
    std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
    const TTraderHeader &ASoapHeader, TPeriodData &APeriodData, TSessionData &ASessionData,
    TSessionState &ASessionState, TCallBackSendPeriodDataProcedure ACallBackSendPeriodDataProcedure,
    TCallBackThreadIsRunningProcedure ACallBackThreadIsRunningProcedure,
    TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure,
    std::shared_ptr<std::atomic<bool>> AAwaitingServer)
    : TRequestWorker(
          std::move(AEvent), AAppSettings, ASoapHeader,
          [&APeriodData, &ASessionData, &ASessionState,
           callBack = std::move(ACallBackSendPeriodDataProcedure)](
              const TPeriodData &period, const TSessionData &session, bool special) {
              // All three values are in place before the callback runs, so it can read them at
              // once. They are references to the owner's objects, which must outlive the worker.
              APeriodData = period;
              ASessionData = session;
              ASessionState.IsSpecialFirstPeriod = special;
              if (callBack)
                  callBack();
          },
          std::move(ACallBackThreadIsRunningProcedure), std::move(ACallBackErrorThreadProcedure)),
      FAwaitingServer(std::move(AAwaitingServer))
{}

double TGetPeriodStateThread::RemainingTime(const TPeriodData &p)
{
    if (p.per_ID_State == 3) {
        // Without the server's current time there is nothing to compute from: keep its value.
        if (p.per_Cur_Time == 0)
            return p.per_Time_Remaind;
        // With begin 100, length 60 and current time 130, 30 remain. The result is not clamped: at
        // 170 it is -10.
        return p.per_Time_Begin + p.per_Time_Length - p.per_Cur_Time;
    }
    if (p.per_ID_State == 2 && p.per_Time_Pause > 0)
        return p.per_Time_Length - (p.per_Time_Pause - p.per_Time_Begin);
    return p.per_Time_Remaind;
}

bool TGetPeriodStateThread::SpecialFirstPeriod(const TPeriodData &p)
{
    return p.per_Is_Special_Trading_Period == 1 && p.per_Number_Trading_Period == 1 &&
           p.per_ID_Type_Period == 2;
}

void TGetPeriodStateThread::Requests()
{
    // Cleared so that a failure before any answer is not taken for the previous cycle's code 37.
    FLastCode = 0;
    bool special = false;
    {
        // Only this is waiting for the server: the copy steps and the delivery wait for the main
        // thread, which may be busy.
        const struct Awaiting
        {
            std::atomic<bool> *flag;
            explicit Awaiting(std::atomic<bool> *f) : flag(f)
            {
                if (flag)
                    flag->store(true);
            }
            // The destructor lowers the flag even when a Check() below throws.
            ~Awaiting()
            {
                if (flag)
                    flag->store(false);
            }
        } awaiting(FAwaitingServer.get());

        TPolevodAnswer a = Call(&IPolevod::GetPeriodState, FPeriodData);
        // Stored before Check(), because a throw there would otherwise lose the code that
        // retryWithoutLimit() needs.
        FLastCode = a.ErrCode;
        a.Check();
        FPeriodData.per_Time_Remaind = RemainingTime(FPeriodData);
        special = SpecialFirstPeriod(FPeriodData);

        a = Call(&IPolevod::GetSessionState, FSessionData);
        FLastCode = a.ErrCode;
        a.Check();
    }

    Deliver(FPeriodData, FSessionData, special);
}

std::optional<std::chrono::milliseconds> TGetPeriodStateThread::retryWithoutLimit(const std::exception_ptr &e)
{
    // Both the code and the exception type must match; otherwise the empty result leaves the
    // failure to the limited retries.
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

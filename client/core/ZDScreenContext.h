#pragma once

#include "client/core/ZDSessionState.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/sys/Exception.h"

#include <QString>
#include <cstdint>
#include <functional>

class TAppSettings;
namespace data {
class DataSet;
}

using TCallBackSendSOAPHeader = std::function<void()>;
using TCallBackErrorProcedure = std::function<void(const std::exception &)>;
using TCallBackGetExchangeTimeProcedure = std::function<void(QString &AExchangeTime)>;

// The session record and the reference data that the global data module keeps for the whole run
// and the screens read (held, never owned): the reference lists, the lot's consignees and the
// analogue goods, with the two ways of loading a lot's consignees into cdsCargo.
struct TSharedData
{
    const TSessionData &FSessionData;
    data::DataSet &cdsTraderClients;
    data::DataSet &cdsClientBranches;
    data::DataSet &cdsUslPost;
    data::DataSet &cdsFunds;
    data::DataSet &cdsAct;
    data::DataSet &cdsLocation;
    data::DataSet &cdsValuta;
    data::DataSet &cdsCargo;
    data::DataSet &cdsGoodAnalog;
    // Loads the consignees of a lot into cdsCargo; failures reach the caller.
    std::function<bool(std::int32_t IdGood, std::int32_t Id_good_alter)> GetCargoThird;
    // Loads the consignees of the good `IdGood` unless cdsCargo already holds them (with the
    // trader's changes); failures reach the caller.
    std::function<void(std::int32_t IdGood)> EnsureCargoOf;
};

// What the main window hands each screen in its InitialisationFrame: the shared objects (held,
// never owned; they live as long as the global data module) and the main window's callbacks.
// Each screen takes what it needs: the demands screen all of it, the corrections screen all but
// the clock, the deals screen all but the clock and the period record, the deposits screen the
// header and the settings, the messages screen those and the application identifier.
struct TScreenContext
{
    TAppSettings *AppSettings = nullptr;
    TTraderHeader *SOAPHeader = nullptr;
    TPeriodData *PeriodData = nullptr;
    // The session record and the reference data.
    const TSharedData *Shared = nullptr;
    // The session's values and the choices the screens hand each other.
    TSessionState *SessionState = nullptr;
    // The main SOAP client of the trading server (main thread only) and the global data
    // module's SendSOAPHeader, which hands it the global header for its next call.
    soap::SoapClient *HTTPRIO = nullptr;
    TCallBackSendSOAPHeader SendSOAPHeader;
    // The main window's connection-error handler (for HTTP-level failures).
    TCallBackErrorProcedure Error;
    // The exchange-clock text shown in the top frame.
    TCallBackGetExchangeTimeProcedure GetExchangeTime;
    // The application identifier (the discovery component's SoftwareID).
    QString SoftwareID;

    // The main-thread request step on the main client: SendSOAPHeader, the call, CheckError
    // (Request) or the code handed back (Call):
    //   FContext.Caller().Request(&IPolevod::SetObservedDemand, idDemand, 1);
    TPolevodCaller Caller() const { return TPolevodCaller(*HTTPRIO, SendSOAPHeader); }

    // The shared data and the session's state; a screen that reads them before it got them
    // gets an error, not a crash.
    const TSharedData &SharedData() const
    {
        if (!Shared)
            throw zd::Exception(QStringLiteral("Глобальный модуль данных не создан"));
        return *Shared;
    }
    TSessionState &Session() const
    {
        if (!SessionState)
            throw zd::Exception(QStringLiteral("Глобальный модуль данных не создан"));
        return *SessionState;
    }
};

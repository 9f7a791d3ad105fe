#pragma once

#include "client/polevod/PolevodIntf.h"

#include <QString>
#include <functional>

class TAppSettings;

using TCallBackSendSOAPHeader = std::function<void()>;
using TCallBackErrorProcedure = std::function<void(const std::exception &)>;
using TCallBackGetExchangeTimeProcedure = std::function<void(QString &AExchangeTime)>;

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
};

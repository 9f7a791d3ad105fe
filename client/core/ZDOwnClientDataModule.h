#pragma once

#include "client/polevod/PolevodIntf.h"
#include "platform/soap/SoapErrors.h"

#include <exception>
#include <functional>

class TAppSettings;

using TCallBackErrorProcedire = std::function<void(const std::exception &ErrorExc)>;

// A data module that calls the trading server on the main thread through a SOAP client of its
// own (the messages and deposits screens): the client goes to the settings' trading server
// with the settings' transport values, the shared trader header is handed to it before every
// call, and a non-zero error code raises. A SOAP fault goes to the error callback and no further
// (the call then gives back its fallback value); every other failure propagates to the caller.
class TOwnClientDataModule
{
public:
    TOwnClientDataModule(const TTraderHeader &AOwnSoapHeader, const TAppSettings &AOwnAppSettings,
                         TCallBackErrorProcedire ACallBackErrorProcedire);
    virtual ~TOwnClientDataModule() = default;
    TOwnClientDataModule(const TOwnClientDataModule &) = delete;
    TOwnClientDataModule &operator=(const TOwnClientDataModule &) = delete;

    // Hands the shared header to the client for its next call.
    void SendOwnSOAPHeader();

    soap::SoapClient &Client() { return FHTTPRIO; }

protected:
    // Runs `call`, which makes its requests with Caller(); after a SOAP fault it gives `onFault`.
    //
    //   return Guarded(QString(), [&] { QString r; Caller().Request(&IPolevod::GetAllTraders, r); return r;
    //   });
    template<class R, class F> R Guarded(R onFault, F &&call)
    {
        try {
            return call();
        } catch (const soap::SoapFault &e) {
            FaultToCallback(e);
            return onFault;
        }
    }
    // Header, call, CheckError on the module's own client.
    TPolevodCaller &Caller() { return FCaller; }

    const TTraderHeader &FOwnSoapHeader;
    const TAppSettings &FOwnAppSettings;
    TCallBackErrorProcedire FCallBackErrorProcedire;

private:
    void FaultToCallback(const soap::SoapFault &e);

    soap::SoapClient FHTTPRIO;
    TPolevodCaller FCaller{FHTTPRIO, [this] { SendOwnSOAPHeader(); }};
};

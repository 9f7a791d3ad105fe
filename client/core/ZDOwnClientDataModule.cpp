/*
 * Points the module's own SOAP client at the configured server, hands it the trader header and
 * passes faults on.
 */
#include "client/core/ZDOwnClientDataModule.h"

#include "client/core/ZDAppSettings.h"

TOwnClientDataModule::TOwnClientDataModule(const TTraderHeader &AOwnSoapHeader,
                                           const TAppSettings &AOwnAppSettings,
                                           TCallBackErrorProcedire ACallBackErrorProcedire)
    : FOwnSoapHeader(AOwnSoapHeader), FOwnAppSettings(AOwnAppSettings),
      FCallBackErrorProcedire(std::move(ACallBackErrorProcedire))
{
    FHTTPRIO.url = AOwnAppSettings.FServerURL;
    FHTTPRIO.transport = AOwnAppSettings.Transport();
}

void TOwnClientDataModule::SendOwnSOAPHeader()
{
    SendTraderHeader(FHTTPRIO, FOwnSoapHeader);
}

void TOwnClientDataModule::FaultToCallback(const soap::SoapFault &e)
{
    // Calling an empty std::function would throw bad_function_call; without a callback the fault
    // is dropped and Guarded still returns its fallback.
    if (FCallBackErrorProcedire)
        FCallBackErrorProcedire(e);
}

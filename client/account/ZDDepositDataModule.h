#pragma once

#include "client/account/ZDDepositList.h"
#include "client/core/ZDOwnClientDataModule.h"

// The deposits screen's data module: GetFirmDepositInfo and the two deposit-control switches on
// its own SOAP client. A SOAP fault goes to the error callback (the page is then empty, the
// switch false); other failures propagate. A switch is sent once and never repeated.
class TDepositDataModule : public TOwnClientDataModule
{
public:
    TDepositDataModule(const TTraderHeader &AOwnSoapHeader, const TAppSettings &AOwnAppSettings,
                       TCallBackErrorProcedire ACallBackErrorProcedire);

    soap::SoapClient &HTTPRIODEPOSIT = Client();

    QString GetFirmsDeposit(std::int32_t ASessionID, const QString &AFirmName, const QString &AClientName,
                            std::int32_t APage, std::int32_t ACount);
    // True when the server switched (its result true, error code 0).
    bool SetSessionDepositControlState(std::int32_t ASessionID, std::int32_t AState);
    // False after a SOAP fault.
    bool SetFirmDepositControlState(std::int32_t ASessionID, std::int32_t AFirmID, std::int32_t AClientID,
                                    std::int32_t AState);
};

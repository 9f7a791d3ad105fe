#pragma once

#include "client/account/ZDMessageList.h"
#include "client/core/ZDOwnClientDataModule.h"

// The messages screen's data module: the trader list, the messages, sending and the templates
// on its own SOAP client. A SOAP fault goes to the error callback (the call then answers "" or
// false); other failures propagate. A message is sent once and never repeated.
class TMessageDataModule : public TOwnClientDataModule
{
public:
    TMessageDataModule(const TTraderHeader &AOwnSoapHeader, const TAppSettings &AOwnAppSettings,
                       TCallBackErrorProcedire ACallBackErrorProcedire);

    soap::SoapClient &HTTPRIOMESSAGE = Client();

    QString GetAllTraders();
    // The messages after `AMsgID`.
    QString ReceiveMessage(std::int32_t AMsgID);
    // True when the server took the message; `AIDMsg` gets its ID.
    bool SendMessage(std::int32_t AIDTo, const QString &AMsgText, std::int32_t &AIDMsg);
    QString GetMessageTempl(const QString &ASoftwareID);
};

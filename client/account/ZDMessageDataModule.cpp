/*
 * Makes the four message requests of the messages screen, each inside Guarded, whose first
 * argument is what the caller gets after a SOAP fault. An empty string can therefore mean an empty
 * answer or a fault; only the error callback tells them apart.
 */
#include "client/account/ZDMessageDataModule.h"

TMessageDataModule::TMessageDataModule(const TTraderHeader &AOwnSoapHeader,
                                       const TAppSettings &AOwnAppSettings,
                                       TCallBackErrorProcedire ACallBackErrorProcedire)
    : TOwnClientDataModule(AOwnSoapHeader, AOwnAppSettings, std::move(ACallBackErrorProcedire))
{}

QString TMessageDataModule::GetAllTraders()
{
    return Guarded(QString(), [&] {
        QString response;
        Caller().Request(&IPolevod::GetAllTraders, response);
        return response;
    });
}

QString TMessageDataModule::ReceiveMessage(std::int32_t AMsgID)
{
    return Guarded(QString(), [&] {
        QString response;
        // The arguments keep the service method's order: the answer first, then the input.
        Caller().Request(&IPolevod::ReceiveMessage, response, AMsgID);
        return response;
    });
}

bool TMessageDataModule::SendMessage(std::int32_t AIDTo, const QString &AMsgText, std::int32_t &AIDMsg)
{
    // True is reached only when the request returns normally, so use AIDMsg only then.
    return Guarded(false, [&] {
        Caller().Request(&IPolevod::SendMessage, AIDTo, AMsgText, AIDMsg);
        return true;
    });
}

QString TMessageDataModule::GetMessageTempl(const QString &ASoftwareID)
{
    return Guarded(QString(), [&] {
        QString response;
        Caller().Request(&IPolevod::GetMessageTempl, response, ASoftwareID);
        return response;
    });
}

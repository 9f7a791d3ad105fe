#pragma once

#include "components/AccessWorker.h"
#include "components/login/LoginIntf.h"
#include "platform/soap/SoapClient.h"

#include <QString>
#include <cstdint>
#include <functional>

// The login dialog's result and failure callbacks, shared by the three login workers.
using TSendDataToLoginComponenent = std::function<void(const QString &SessionKey, std::int32_t TraderID,
                                                       std::int32_t FirmID, std::int32_t Role)>;
using TSendErrorToLoginComponent = std::function<void(const std::exception &ErrorObject, int ErrorCode)>;

// Points a login worker's client at the service behind the (trimmed) login URL with the proxy.
void SetUpLoginClient(soap::SoapClient &client, const QString &LoginURL,
                      const soap::TransportSettings &Transport);
// Why an answer of the login service cannot be used: it carries no session key. Empty when it
// can be used.
QString LoginAnswerFault(const TAuthorizedUserData &answer);

// What the three login workers share: the service's answer handed to the dialog, and the
// failures with their error codes.
class TClienLoginThreadBase : public AccessWorker
{
protected:
    TClienLoginThreadBase(TSendDataToLoginComponenent ASendDataToComponent,
                          TSendErrorToLoginComponent ASendErrorToComponent);

    // Refuses an answer without a session key; hands a usable one to the dialog.
    void DeliverAnswer(const TAuthorizedUserData &answer);
    void SendError(const std::exception &ErrorObject, int ErrorCode) override;

private:
    QString FSessionKey;
    std::int32_t FTraderID = 0;
    std::int32_t FFirmID = 0;
    std::int32_t FRole = 0;
    TSendDataToLoginComponenent FSendDataToComponent;
    TSendErrorToLoginComponent FSendErrorToComponent;
};

// The password worker's client.
struct TdmClientLoginThread
{
    soap::SoapClient HTTPRIO;
};

// One password login: the user name and the MD5 of the password's windows-1251 bytes.
class TClienLoginThread : public TClienLoginThreadBase
{
public:
    using TGetDataFromLoginComponent =
        std::function<void(QString &Login, QString &Password, QString &SoftwareID, QString &Version,
                           QString &LoginURL, soap::TransportSettings &Transport)>;

    TClienLoginThread(TGetDataFromLoginComponent AGetDataFromComponent,
                      TSendDataToLoginComponenent ASendDataToComponent,
                      TSendErrorToLoginComponent ASendErrorToComponent);

protected:
    void Run() override;

private:
    QString FLogin;
    QString FPassword;
    QString FSoftwareID;
    QString FVersion;
    QString FLoginURL;
    soap::TransportSettings FTransport;
    TdmClientLoginThread FdmClientLoginThread;
    TGetDataFromLoginComponent FGetDataFromComponent;
};

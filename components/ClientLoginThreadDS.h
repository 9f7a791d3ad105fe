#pragma once

#include "components/ClientLoginThread.h"
#include "components/SignerIntf.h"

#include <memory>

// Texts of the signature logins' own failures.
inline const QString SNoSigner = QStringLiteral("Средства электронной подписи недоступны");
inline const QString SNoTempKey = QStringLiteral("Сервер входа не выдал временный ключ");
inline const QString SNoContainer = QStringLiteral("Не выбран сертификат");

// The signature worker's signing component and client.
struct TdmClientLoginThreadDS
{
    TdmClientLoginThreadDS();
    std::unique_ptr<ISimpleSignVerify> SimpleSignVerify; // null while no signing component exists
    soap::SoapClient HTTPRIO;
};

// One signature login: the service's temporary key, signed with the chosen container at the
// server's time, goes back with the signature text.
class TClienLoginThreadDS : public AccessWorker
{
public:
    // The container stays shared with the dialog, so it outlives an abandoned attempt.
    using TGetDataFromLoginComponent = std::function<void(
        std::shared_ptr<const TContainerInfo> &ContainerInfo, QString &Password, QString &SoftwareID,
        QString &Version, QString &LoginURL, QString &Proxy, QString &ProxyUserName, QString &ProxyPassword)>;

    TClienLoginThreadDS(TGetDataFromLoginComponent AGetDataFromComponent,
                        TSendDataToLoginComponenent ASendDataToComponent,
                        TSendErrorToLoginComponent ASendErrorToComponent);

protected:
    void Run() override;
    void SendError(const std::exception &ErrorObject, int ErrorCode) override;
    // The signature text of the temporary key.
    void SignTempKey();

private:
    std::shared_ptr<const TContainerInfo> FContainerInfo;
    QString FPassword;
    QString FSoftwareID;
    QString FVersion;
    QString FLoginURL;
    QString FProxy;
    QString FProxyUserName;
    QString FProxyPassword;
    QString FSessionKey;
    QString FTempKey;
    double FSigningTime = 0;
    QString FEncodedTempKeySignature;
    std::int32_t FTraderID = 0;
    std::int32_t FFirmID = 0;
    std::int32_t FRole = 0;
    TdmClientLoginThreadDS FdmClientLoginThreadDS;
    TGetDataFromLoginComponent FGetDataFromComponent;
    TSendDataToLoginComponenent FSendDataToComponent;
    TSendErrorToLoginComponent FSendErrorToComponent;
};

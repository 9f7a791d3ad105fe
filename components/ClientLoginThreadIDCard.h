#pragma once

#include "components/ClientLoginThreadDS.h"

// Where the local ID-card signing service listens.
inline const QString kIdCardReaderURL = QStringLiteral("http://127.0.0.1:8084/sign_kta_cms");

// The ID-card worker's signing component (pointed at the card service) and client.
struct TdmClientLoginThreadIDCard
{
    TdmClientLoginThreadIDCard();
    std::unique_ptr<ISimpleSignVerify> SimpleSignVerify; // null while no signing component exists
    soap::SoapClient HTTPRIO;
};

// One ID-card login: as the signature login, with the card signing the temporary key.
class TClienLoginThreadIDCard : public AccessWorker
{
public:
    using TGetDataFromLoginComponent =
        std::function<void(QString &SoftwareID, QString &Version, QString &LoginURL, QString &Proxy,
                           QString &ProxyUserName, QString &ProxyPassword)>;

    TClienLoginThreadIDCard(TGetDataFromLoginComponent AGetDataFromComponent,
                            TSendDataToLoginComponenent ASendDataToComponent,
                            TSendErrorToLoginComponent ASendErrorToComponent);

protected:
    void Run() override;
    void SendError(const std::exception &ErrorObject, int ErrorCode) override;
    // The signature text of the temporary key, with the card's provider type in front.
    void SignTempKey();

private:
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
    std::int32_t FProviderType = 0;
    std::int32_t FTraderID = 0;
    std::int32_t FFirmID = 0;
    std::int32_t FRole = 0;
    TdmClientLoginThreadIDCard FdmClientLoginThreadIDCard;
    TGetDataFromLoginComponent FGetDataFromComponent;
    TSendDataToLoginComponenent FSendDataToComponent;
    TSendErrorToLoginComponent FSendErrorToComponent;
};

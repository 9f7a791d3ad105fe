#pragma once

#include "components/login/ClientLoginThread.h"
#include "components/login/SEDCore.h"
#include "components/login/SignerIntf.h"

#include <memory>

// Texts of the signature logins' own failures.
inline const QString SNoSigner = QStringLiteral("Средства электронной подписи недоступны");
inline const QString SNoTempKey = QStringLiteral("Сервер входа не выдал временный ключ");
inline const QString SNoContainer = QStringLiteral("Не выбран сертификат");

// The signing component of a signature login's worker (null while none exists), the signing
// dialog component bound to it (the worker does not use it) and the worker's client.
struct TdmClientLoginThreadDS
{
    TdmClientLoginThreadDS();
    std::unique_ptr<ISimpleSignVerify> SimpleSignVerify;
    TSignED SignED;
    soap::SoapClient HTTPRIO;
};

// What the signature and the ID-card logins share: the service's temporary key, signed at the
// server's time, goes back with the signature text. The two differ in their inputs and in who
// signs.
class TClienLoginThreadSigned : public TClienLoginThreadBase
{
protected:
    TClienLoginThreadSigned(TSendDataToLoginComponenent ASendDataToComponent,
                            TSendErrorToLoginComponent ASendErrorToComponent);

    // Main thread: the dialog's inputs.
    virtual void GetInputs() = 0;
    // The signature text of FTempKey at FSigningTime into FEncodedTempKeySignature.
    virtual void SignTempKey() = 0;

    void Run() override;

    QString FSoftwareID;
    QString FVersion;
    QString FLoginURL;
    soap::TransportSettings FTransport;
    QString FTempKey;
    double FSigningTime = 0;
    QString FEncodedTempKeySignature;
    TdmClientLoginThreadDS FdmClientLoginThread;
};

// One signature login with the chosen container.
class TClienLoginThreadDS : public TClienLoginThreadSigned
{
public:
    // The container stays shared with the dialog, so it outlives an abandoned attempt.
    using TGetDataFromLoginComponent = std::function<void(
        std::shared_ptr<const TContainerInfo> &ContainerInfo, QString &Password, QString &SoftwareID,
        QString &Version, QString &LoginURL, soap::TransportSettings &Transport)>;

    TClienLoginThreadDS(TGetDataFromLoginComponent AGetDataFromComponent,
                        TSendDataToLoginComponenent ASendDataToComponent,
                        TSendErrorToLoginComponent ASendErrorToComponent);

protected:
    void GetInputs() override;
    void SignTempKey() override;

private:
    std::shared_ptr<const TContainerInfo> FContainerInfo;
    QString FPassword;
    TGetDataFromLoginComponent FGetDataFromComponent;
};

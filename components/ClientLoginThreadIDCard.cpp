#include "components/ClientLoginThreadIDCard.h"

#include "platform/sys/CodePage.h"
#include "platform/sys/Exception.h"

TdmClientLoginThreadIDCard::TdmClientLoginThreadIDCard() : SimpleSignVerify(CreateSimpleSignVerify())
{
    if (SimpleSignVerify) {
        SimpleSignVerify->CryptoServer = QStringLiteral("127.0.0.1");
        SimpleSignVerify->CryptoPort = 49018;
        SimpleSignVerify->CryptoSendTimeOut = 300;
        SimpleSignVerify->CryptoReciveTimeOut = 600;
        SimpleSignVerify->IdCardReaderURL = kIdCardReaderURL;
    }
}

TClienLoginThreadIDCard::TClienLoginThreadIDCard(TGetDataFromLoginComponent AGetDataFromComponent,
                                                 TSendDataToLoginComponenent ASendDataToComponent,
                                                 TSendErrorToLoginComponent ASendErrorToComponent)
    : AccessWorker(THttpTextStyle::Common), FGetDataFromComponent(std::move(AGetDataFromComponent)),
      FSendDataToComponent(std::move(ASendDataToComponent)),
      FSendErrorToComponent(std::move(ASendErrorToComponent))
{}

void TClienLoginThreadIDCard::Run()
{
    synchronize([this] {
        FGetDataFromComponent(FSoftwareID, FVersion, FLoginURL, FProxy, FProxyUserName, FProxyPassword);
    });
    SetUpLoginClient(FdmClientLoginThreadIDCard.HTTPRIO, FLoginURL, FProxy, FProxyUserName, FProxyPassword);
    ILogin login(FdmClientLoginThreadIDCard.HTTPRIO);

    login.GetTempKey(FTempKey);
    if (FTempKey.isEmpty())
        throw zd::Exception(SNoTempKey);
    FSigningTime = login.GetServerDateTime();
    SignTempKey();

    const TAuthorisationDataEDS request{FTempKey, FEncodedTempKeySignature, FSoftwareID, FVersion};
    TAuthorizedUserData answer;
    TSignerCertificateData certificate;
    login.LoginByElectronicSignature(request, answer, certificate);
    if (const QString fault = LoginAnswerFault(answer); !fault.isEmpty())
        ServiceRefused(fault);
    FSessionKey = answer.SessionKey;
    FTraderID = answer.IDTrader;
    FFirmID = answer.IDFirm;
    FRole = answer.IDRole;

    synchronize([this] { FSendDataToComponent(FSessionKey, FTraderID, FFirmID, FRole); });
}

void TClienLoginThreadIDCard::SignTempKey()
{
    if (!FdmClientLoginThreadIDCard.SimpleSignVerify)
        throw zd::Exception(SNoSigner);
    QString text;
    FdmClientLoginThreadIDCard.SimpleSignVerify->SignByIDCard(zd::toWindows1251(FTempKey), text,
                                                              FProviderType, FSigningTime);
    AddProviderTypePrefix(text, FProviderType);
    FEncodedTempKeySignature = text;
}

void TClienLoginThreadIDCard::SendError(const std::exception &ErrorObject, int ErrorCode)
{
    FSendErrorToComponent(ErrorObject, ErrorCode);
}

/*
 * Runs a password login on a worker and holds the steps that the other login workers reuse. Run
 * fetches the dialog's inputs through synchronize, points the SOAP client at the service, sends
 * the user name with a password digest and passes the answer to DeliverAnswer. That method either
 * refuses the answer or stores it and calls the dialog back through synchronize.
 */
#include "components/login/ClientLoginThread.h"

#include "components/login/SecretText.h"
#include "components/login/md5.h"

void SetUpLoginClient(soap::SoapClient &client, const QString &LoginURL,
                      const soap::TransportSettings &Transport)
{
    client.url = LoginEndpoint(LoginURL);
    client.transport = Transport;
}

QString LoginAnswerFault(const TAuthorizedUserData &answer)
{
    // Without a session key no later call can be made: the answer is a refusal, whatever else it
    // says.
    if (!answer.SessionKey.isEmpty())
        return {};
    // A warning of blanks only counts as none and falls through to the general text; otherwise it
    // is returned untrimmed.
    if (!answer.WarningMessage.trimmed().isEmpty())
        return answer.WarningMessage;
    QString text = QStringLiteral("Сервер входа не выдал ключ сессии");
    // Code 7 appends " (код ошибки 7)"; zero appends nothing.
    if (answer.ErrorCode != 0)
        text += QStringLiteral(" (код ошибки %1)").arg(answer.ErrorCode);
    return text;
}

TClienLoginThreadBase::TClienLoginThreadBase(TSendDataToLoginComponenent ASendDataToComponent,
                                             TSendErrorToLoginComponent ASendErrorToComponent)
    : AccessWorker(THttpTextStyle::Common), FSendDataToComponent(std::move(ASendDataToComponent)),
      FSendErrorToComponent(std::move(ASendErrorToComponent))
{}

void TClienLoginThreadBase::DeliverAnswer(const TAuthorizedUserData &answer)
{
    // This relies on ServiceRefused not returning, or an empty key would reach the dialog.
    if (const QString fault = LoginAnswerFault(answer); !fault.isEmpty())
        ServiceRefused(fault);
    FSessionKey = answer.SessionKey;
    FTraderID = answer.IDTrader;
    FFirmID = answer.IDFirm;
    FRole = answer.IDRole;
    synchronize([this] { FSendDataToComponent(FSessionKey, FTraderID, FFirmID, FRole); });
}

void TClienLoginThreadBase::SendError(const std::exception &ErrorObject, int ErrorCode)
{
    FSendErrorToComponent(ErrorObject, ErrorCode);
}

TClienLoginThread::TClienLoginThread(TGetDataFromLoginComponent AGetDataFromComponent,
                                     TSendDataToLoginComponenent ASendDataToComponent,
                                     TSendErrorToLoginComponent ASendErrorToComponent)
    : TClienLoginThreadBase(std::move(ASendDataToComponent), std::move(ASendErrorToComponent)),
      FGetDataFromComponent(std::move(AGetDataFromComponent))
{}

void TClienLoginThread::Run()
{
    // The inputs are empty until this callback has filled them, so the client can only be set up
    // afterwards.
    synchronize(
        [this] { FGetDataFromComponent(FLogin, FPassword, FSoftwareID, FVersion, FLoginURL, FTransport); });
    SetUpLoginClient(FdmClientLoginThread.HTTPRIO, FLoginURL, FTransport);

    // The digest must be taken before the wipe below, which destroys its source.
    const TAuthorisationData request{FLogin, Md5PasswordHash(FPassword), FSoftwareID, FVersion};
    WipeText(FPassword); // only its digest travels
    TAuthorizedUserData answer;
    ILogin(FdmClientLoginThread.HTTPRIO).LoginByPassword(request, answer);
    DeliverAnswer(answer);
}

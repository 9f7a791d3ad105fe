/*
 * Logs in by signing a temporary key that the service issues. The shared Run takes the inputs,
 * fetches the key and the server's time, lets the subclass's SignTempKey turn both into a
 * signature text, and sends that text back with the key. The container variant here signs with the
 * chosen container and its password. FTempKey and FSigningTime must be set before SignTempKey
 * runs, and FEncodedTempKeySignature after it.
 */
#include "components/login/ClientLoginThreadDS.h"

#include "components/login/CertificateListThread.h"
#include "components/login/EnterPinForm.h"
#include "components/login/SecretText.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exception.h"

// The signer may be null, hence the check before its settings. SignED borrows a raw pointer to it;
// being declared after the owner, SignED is destroyed first and never outlives the signer.
TdmClientLoginThreadDS::TdmClientLoginThreadDS() : SimpleSignVerify(CreateLoginSimpleSignVerify())
{
    SignED.Name = QStringLiteral("SignED");
    SignED.SimpleSignVerify = SimpleSignVerify.get();
    if (SimpleSignVerify) {
        SimpleSignVerify->CryptoServer = QStringLiteral("127.0.0.1");
        SimpleSignVerify->CryptoPort = 49018;
    }
}

TClienLoginThreadSigned::TClienLoginThreadSigned(TSendDataToLoginComponenent ASendDataToComponent,
                                                 TSendErrorToLoginComponent ASendErrorToComponent)
    : TClienLoginThreadBase(std::move(ASendDataToComponent), std::move(ASendErrorToComponent))
{}

void TClienLoginThreadSigned::Run()
{
    synchronize([this] { GetInputs(); });
    soap::SoapClient &client = FdmClientLoginThread.HTTPRIO;
    SetUpLoginClient(client, FLoginURL, FTransport);
    ILogin login(client);

    login.GetTempKey(FTempKey);
    // Stops before anything is signed, so an empty key asks for no signature.
    if (FTempKey.isEmpty())
        throw zd::Exception(SNoTempKey);
    // Signing uses the service's clock, so a wrong clock on this computer does not affect the time
    // handed to the signer.
    FSigningTime = login.GetServerDateTime();
    SignTempKey();

    const TAuthorisationDataEDS request{FTempKey, FEncodedTempKeySignature, FSoftwareID, FVersion};
    TAuthorizedUserData answer;
    // The call needs somewhere to put the signer's certificate; only the answer is used
    // afterwards.
    TSignerCertificateData certificate;
    login.LoginByElectronicSignature(request, answer, certificate);
    DeliverAnswer(answer);
}

TClienLoginThreadDS::TClienLoginThreadDS(TGetDataFromLoginComponent AGetDataFromComponent,
                                         TSendDataToLoginComponenent ASendDataToComponent,
                                         TSendErrorToLoginComponent ASendErrorToComponent)
    : TClienLoginThreadSigned(std::move(ASendDataToComponent), std::move(ASendErrorToComponent)),
      FGetDataFromComponent(std::move(AGetDataFromComponent))
{}

void TClienLoginThreadDS::GetInputs()
{
    FGetDataFromComponent(FContainerInfo, FPassword, FSoftwareID, FVersion, FLoginURL, FTransport);
}

void TClienLoginThreadDS::SignTempKey()
{
    // The key password is wiped once signed with (or not). The guards end in reverse order: the
    // worker's copy is let go first, so the trimmed one (which may share its text) holds it alone
    // when wiped.
    QString password = FPassword.trimmed();
    const TWipeOnExit wipeTrimmed(password);
    const TWipeOnExit wipeGiven(FPassword);
    // Both checks come after the wipe guards, so the password is cleared even when one of them
    // throws.
    if (!FContainerInfo)
        throw zd::Exception(SNoContainer);
    if (!FdmClientLoginThread.SimpleSignVerify)
        throw zd::Exception(SNoSigner);
    QByteArray signature;
    TCertInfo certificate; // asked for, never read
    // A container that asks for its PIN asks nobody once the dialog has given this attempt up.
    const TPinPromptScope prompt([this] { return terminated(); });
    FdmClientLoginThread.SimpleSignVerify->SignByCont(*FContainerInfo, password, zd::toWindows1251(FTempKey),
                                                      signature, &certificate, FSigningTime);
    QString text;
    // The raw signature is encoded first and the provider type added afterwards, which keeps the
    // prefix itself outside the encoding.
    EncodeMIME(signature, text);
    AddProviderTypePrefix(text, static_cast<std::int32_t>(FContainerInfo->ProviderType));
    FEncodedTempKeySignature = text;
}

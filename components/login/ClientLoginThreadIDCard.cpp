/*
 * Supplies the ID-card variant of the signed login: the inputs carry neither container nor
 * password, and the signer works through the card reader's URL set at construction. The base's Run
 * calls GetInputs, then SignTempKey.
 */
#include "components/login/ClientLoginThreadIDCard.h"

#include "platform/sys/CodePage.h"
#include "platform/sys/Exception.h"

TClienLoginThreadIDCard::TClienLoginThreadIDCard(TGetDataFromLoginComponent AGetDataFromComponent,
                                                 TSendDataToLoginComponenent ASendDataToComponent,
                                                 TSendErrorToLoginComponent ASendErrorToComponent)
    : TClienLoginThreadSigned(std::move(ASendDataToComponent), std::move(ASendErrorToComponent)),
      FGetDataFromComponent(std::move(AGetDataFromComponent))
{
    // A missing signer does not fail construction; SignTempKey reports it during the attempt.
    if (FdmClientLoginThread.SimpleSignVerify)
        FdmClientLoginThread.SimpleSignVerify->IdCardReaderURL = kIdCardReaderURL;
}

void TClienLoginThreadIDCard::GetInputs()
{
    FGetDataFromComponent(FSoftwareID, FVersion, FLoginURL, FTransport);
}

void TClienLoginThreadIDCard::SignTempKey()
{
    if (!FdmClientLoginThread.SimpleSignVerify)
        throw zd::Exception(SNoSigner);
    QString text;
    // The signer returns text, so no MIME step follows. FProviderType is passed here before the
    // prefix is built from it.
    FdmClientLoginThread.SimpleSignVerify->SignByIDCard(zd::toWindows1251(FTempKey), text, FProviderType,
                                                        FSigningTime);
    AddProviderTypePrefix(text, FProviderType);
    FEncodedTempKeySignature = text;
}

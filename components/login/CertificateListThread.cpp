/*
 * Fetches the signing containers on a worker thread and passes them to a receiver through
 * synchronize. The signing component is created in the constructor, with the shared login
 * time-outs copied into it, so later changes to those time-outs don't touch a worker already made.
 */
#include "components/login/CertificateListThread.h"

TLoginCryptoTimeOuts &LoginCryptoTimeOuts()
{
    static TLoginCryptoTimeOuts timeOuts;
    return timeOuts;
}

std::unique_ptr<ISimpleSignVerify> CreateLoginSimpleSignVerify()
{
    std::unique_ptr<ISimpleSignVerify> signer = CreateSimpleSignVerify();
    if (signer) {
        signer->CryptoSendTimeOut = LoginCryptoTimeOuts().Send;
        signer->CryptoReciveTimeOut = LoginCryptoTimeOuts().Recive;
    }
    return signer;
}

TCertificateListThread::TCertificateListThread(TSendCertificateList ASendListToComponent,
                                               TSendCertificateListError ASendErrorToComponent)
    : FSimpleSignVerify(CreateLoginSimpleSignVerify()), FSendListToComponent(std::move(ASendListToComponent)),
      FSendErrorToComponent(std::move(ASendErrorToComponent))
{}

void TCertificateListThread::run()
{
    // Without a signing component there is nothing to choose from.
    if (FSimpleSignVerify)
        FSimpleSignVerify->GetContainerList(FCertificatesList, coListWithCert);
    // The login dialog reads the name of each entry without a null check, so empty entries must go
    // before the list is sent. With no signing component an empty list is still sent.
    std::erase(FCertificatesList, nullptr);
    synchronize([this] { FSendListToComponent(FCertificatesList); });
}

void TCertificateListThread::reportError(const std::exception &e)
{
    FSendErrorToComponent(e);
}

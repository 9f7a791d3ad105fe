#pragma once

#include "components/login/SignerIntf.h"
#include "platform/thread/Worker.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

// How long a login waits for the local signing service, in seconds: connecting and sending the
// request share the first, the whole reply gets the second, so a service that takes the
// connection and never answers costs their sum (15 s).
struct TLoginCryptoTimeOuts
{
    std::int32_t Send = 5;
    std::int32_t Recive = 10;
};
// The time-outs that the login's signing components get when they are made (main thread; tests
// shorten them).
TLoginCryptoTimeOuts &LoginCryptoTimeOuts();
// A signing component for the login (null while none is available), with those time-outs.
std::unique_ptr<ISimpleSignVerify> CreateLoginSimpleSignVerify();

// Reads the login dialog's list of signing containers (those with a certificate) on a thread of
// its own, so that a slow or silent signing service never holds the dialog. The signing
// component is made on the main thread with the worker; the list, or the failure, reaches the
// dialog on the main thread; an abandoned worker reaches nobody.
class TCertificateListThread : public zd::OneShotWorker
{
public:
    // The list is the receiver's to keep (it may move the entries out).
    using TSendCertificateList = std::function<void(TContainerList &CertificatesList)>;
    using TSendCertificateListError = std::function<void(const std::exception &ErrorObject)>;

    TCertificateListThread(TSendCertificateList ASendListToComponent,
                           TSendCertificateListError ASendErrorToComponent);

protected:
    void run() override;
    void reportError(const std::exception &e) override;

private:
    std::unique_ptr<ISimpleSignVerify> FSimpleSignVerify;
    TContainerList FCertificatesList;
    TSendCertificateList FSendListToComponent;
    TSendCertificateListError FSendErrorToComponent;
};

#pragma once

#include "components/login/CryptoClasses.h"
#include "components/login/LoginClasses.h"
#include "platform/soap/SoapClient.h"

#include <QString>

// The login service. A refused login comes back as a SOAP fault whose text the trader sees.

inline const QString kLoginNs = QStringLiteral("urn:LoginIntf-ILogin");

// ILogin with the operations the client calls, numbered by their place in the interface.
const soap::ServiceDesc &LoginService();

// The service address behind the login base path: trimmed, + "/soap/ILoginSRV".
QString LoginEndpoint(const QString &loginURL);

// Typed calls over a SOAP client. Var records are sent as the caller holds them and replaced by
// the answer's values (fields the answer lacks keep theirs).
class ILogin
{
public:
    explicit ILogin(soap::SoapClient &client) : m_client(client) {}

    // The server's current date and time as a day count (the signing time).
    double GetServerDateTime();
    void LoginByPassword(const TAuthorisationData &AuthorisationData,
                         TAuthorizedUserData &AuthorizedUserData);
    // The text to be signed for a signature login.
    void GetTempKey(QString &TempKey);
    void LoginByElectronicSignature(const TAuthorisationDataEDS &AuthorisationData,
                                    TAuthorizedUserData &AuthorizedUserData,
                                    TSignerCertificateData &SignerCertificateData);

private:
    soap::SoapClient &m_client;
};

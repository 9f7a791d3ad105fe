/*
 * Describes the login service as a table of operations and makes the typed calls through it. Each
 * method picks its row by index and passes its arguments in the order in which the row lists its
 * parameters. The flag at the end of a parameter marks the ones that the answer fills in. The
 * order of the rows, the indexes and the argument lists have to change together.
 */
#include "components/login/LoginIntf.h"

using soap::Type;

const soap::ServiceDesc &LoginService()
{
    // GetServerUTCDateTime (4), GetTempCode (6) and LogInBySMSCode (7) are not called.
    static const soap::ServiceDesc d{
        kLoginNs,
        {
            {1, QStringLiteral("GetServerDateTime"), {}, Type::Double()},
            {2,
             QStringLiteral("LoginByPassword"),
             {
                 {QStringLiteral("AuthorisationData"), TAuthorisationData::soapBinding().type(), false},
                 {QStringLiteral("AuthorizedUserData"), TAuthorizedUserData::soapBinding().type(), true},
             },
             Type::Bool()},
            {3,
             QStringLiteral("GetTempKey"),
             {
                 {QStringLiteral("TempKey"), Type::String(), true},
             },
             Type::Bool()},
            {5,
             QStringLiteral("LoginByElectronicSignature"),
             {
                 {QStringLiteral("AuthorisationData"), TAuthorisationDataEDS::soapBinding().type(), false},
                 {QStringLiteral("AuthorizedUserData"), TAuthorizedUserData::soapBinding().type(), true},
                 {QStringLiteral("SignerCertificateData"), TSignerCertificateData::soapBinding().type(),
                  true},
             },
             Type::Bool()},
        }};
    // The index into ops is not the operation's number: the signature login is ops[3] but has
    // number 5. A row added in the middle would shift the indexes used below.
    return d;
}

QString LoginEndpoint(const QString &loginURL)
{
    // Only outer white space is removed, so " base " gives "base/soap/ILoginSRV"; the base path is
    // expected without a slash at its end.
    return loginURL.trimmed() + QStringLiteral("/soap/ILoginSRV");
}

double ILogin::GetServerDateTime()
{
    const soap::ServiceDesc &service = LoginService();
    // The row declares a Double result, hence the d member of the returned value.
    return m_client.invoke(service, service.ops[0], {}).d;
}

void ILogin::LoginByPassword(const TAuthorisationData &AuthorisationData,
                             TAuthorizedUserData &AuthorizedUserData)
{
    const soap::ServiceDesc &service = LoginService();
    // The Bool result is not looked at, because a refusal arrives as a SOAP fault.
    m_client.invoke(service, service.ops[1], {AuthorisationData, AuthorizedUserData});
}

void ILogin::GetTempKey(QString &TempKey)
{
    const soap::ServiceDesc &service = LoginService();
    m_client.invoke(service, service.ops[2], {TempKey});
}

void ILogin::LoginByElectronicSignature(const TAuthorisationDataEDS &AuthorisationData,
                                        TAuthorizedUserData &AuthorizedUserData,
                                        TSignerCertificateData &SignerCertificateData)
{
    const soap::ServiceDesc &service = LoginService();
    m_client.invoke(service, service.ops[3], {AuthorisationData, AuthorizedUserData, SignerCertificateData});
}

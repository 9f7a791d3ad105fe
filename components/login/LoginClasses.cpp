/*
 * Tells the SOAP layer which XML name belongs to which field of the login requests and the login
 * answer. The bindings are built once, on first use, and LoginService() takes the parameter types
 * of its operations from them. The quoted names are what goes over the wire: a C++ member can be
 * renamed freely, but changing its string changes the protocol.
 */
#include "components/login/LoginClasses.h"

using soap::bindField;

const soap::RecordBinding<TAuthorisationData> &TAuthorisationData::soapBinding()
{
    static const soap::RecordBinding<TAuthorisationData> b(
        kLoginClassesNs, QStringLiteral("TAuthorisationData"),
        {
            bindField("Login", &TAuthorisationData::Login),
            bindField("Password", &TAuthorisationData::Password),
            bindField("IDApplication", &TAuthorisationData::IDApplication),
            bindField("ApplicationVersion", &TAuthorisationData::ApplicationVersion),
        });
    return b;
}

const soap::RecordBinding<TAuthorisationDataEDS> &TAuthorisationDataEDS::soapBinding()
{
    static const soap::RecordBinding<TAuthorisationDataEDS> b(
        kLoginClassesNs, QStringLiteral("TAuthorisationDataEDS"),
        {
            bindField("TempKey", &TAuthorisationDataEDS::TempKey),
            bindField("TempKeySignature", &TAuthorisationDataEDS::TempKeySignature),
            bindField("IDApplication", &TAuthorisationDataEDS::IDApplication),
            bindField("ApplicationVersion", &TAuthorisationDataEDS::ApplicationVersion),
        });
    return b;
}

const soap::RecordBinding<TAuthorizedUserData> &TAuthorizedUserData::soapBinding()
{
    // A field that the answer lacks keeps the value the caller's record held. In a freshly made
    // record that is zero for the numbers and an empty text for the strings, so a missing number
    // can't be told from a zero sent.
    static const soap::RecordBinding<TAuthorizedUserData> b(
        kLoginClassesNs, QStringLiteral("TAuthorizedUserData"),
        {
            bindField("SessionKey", &TAuthorizedUserData::SessionKey),
            bindField("IDTrader", &TAuthorizedUserData::IDTrader),
            bindField("IDFirm", &TAuthorizedUserData::IDFirm),
            bindField("IDRole", &TAuthorizedUserData::IDRole),
            bindField("ErrorCode", &TAuthorizedUserData::ErrorCode),
            bindField("WarningMessage", &TAuthorizedUserData::WarningMessage),
            bindField("IDLanguage", &TAuthorizedUserData::IDLanguage),
        });
    return b;
}

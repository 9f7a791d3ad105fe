#pragma once

#include "platform/soap/SoapTypes.h"

#include <QString>
#include <cstdint>

// Data classes of the login service; their XML types live in "urn:LoginClasses".

inline const QString kLoginClassesNs = QStringLiteral("urn:LoginClasses");

// Password login request.
struct TAuthorisationData
{
    QString Login;
    QString Password; // upper-case hex MD5 of the password's windows-1251 bytes
    QString IDApplication;
    QString ApplicationVersion;

    static const soap::RecordBinding<TAuthorisationData> &soapBinding();
    bool operator==(const TAuthorisationData &) const = default;
};

// Signature login request: the service's temporary key and its signature text.
struct TAuthorisationDataEDS
{
    QString TempKey;
    QString TempKeySignature; // provider type, "!!!", Base64 of the detached signature
    QString IDApplication;
    QString ApplicationVersion;

    static const soap::RecordBinding<TAuthorisationDataEDS> &soapBinding();
    bool operator==(const TAuthorisationDataEDS &) const = default;
};

// What a successful login answers.
struct TAuthorizedUserData
{
    QString SessionKey;
    std::int32_t IDTrader = 0;
    std::int32_t IDFirm = 0;
    std::int32_t IDRole = 0;
    std::int32_t ErrorCode = 0;
    QString WarningMessage;
    QString IDLanguage;

    static const soap::RecordBinding<TAuthorizedUserData> &soapBinding();
    bool operator==(const TAuthorizedUserData &) const = default;
};

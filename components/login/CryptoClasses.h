#pragma once

#include "platform/soap/SoapTypes.h"

#include <QString>
#include <cstdint>
#include <vector>

// Data classes of the signature side of the login service; XML types in "urn:CryptoClasses".

inline const QString kCryptoClassesNs = QStringLiteral("urn:CryptoClasses");

// One attribute of a certificate's subject or issuer.
struct TCertificateOIDRec
{
    QString OIDName;
    QString OIDValue;

    static const soap::RecordBinding<TCertificateOIDRec> &soapBinding();
    bool operator==(const TCertificateOIDRec &) const = default;
};

using TArrayOfCertificateOIDs = std::vector<TCertificateOIDRec>;

// The array travels as "TArrayOfCertificateOIDs" of "TCertificateOIDRec" items, both in
// "urn:CryptoClasses" (the element class follows the default registration rule).
const soap::ArrayDesc &TArrayOfCertificateOIDsDesc();

// The signer's certificate as the service read it from a signature login.
struct TSignerCertificateData
{
    QString SerialNumber;
    QString PublicKey;
    double ValidFrom = 0;
    double ValidTo = 0;
    std::int32_t ProviderType = 0;
    TArrayOfCertificateOIDs SubjectInfo;
    TArrayOfCertificateOIDs IssuerInfo;

    void ClearSubjectInfo() { SubjectInfo.clear(); }

    static const soap::RecordBinding<TSignerCertificateData> &soapBinding();
    bool operator==(const TSignerCertificateData &) const = default;
};

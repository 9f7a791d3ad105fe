/*
 * Ties the C++ fields of the certificate records to the XML names they travel under. The
 * descriptors are function-local statics, built on first use and returned by reference from then
 * on. The signer's record refers to the array descriptor, which takes its item type from the
 * attribute record's binding, so building the outer one first builds the inner ones.
 */
#include "components/login/CryptoClasses.h"

using soap::bindField;

const soap::RecordBinding<TCertificateOIDRec> &TCertificateOIDRec::soapBinding()
{
    static const soap::RecordBinding<TCertificateOIDRec> b(
        kCryptoClassesNs, QStringLiteral("TCertificateOIDRec"),
        {
            bindField("OIDName", &TCertificateOIDRec::OIDName),
            bindField("OIDValue", &TCertificateOIDRec::OIDValue),
        });
    return b;
}

const soap::ArrayDesc &TArrayOfCertificateOIDsDesc()
{
    static const soap::ArrayDesc d{kCryptoClassesNs, QStringLiteral("TArrayOfCertificateOIDs"),
                                   TCertificateOIDRec::soapBinding().type()};
    return d;
}

const soap::RecordBinding<TSignerCertificateData> &TSignerCertificateData::soapBinding()
{
    static const soap::RecordBinding<TSignerCertificateData> b(
        kCryptoClassesNs, QStringLiteral("TSignerCertificateData"),
        {
            bindField("SerialNumber", &TSignerCertificateData::SerialNumber),
            bindField("PublicKey", &TSignerCertificateData::PublicKey),
            bindField("ValidFrom", &TSignerCertificateData::ValidFrom),
            bindField("ValidTo", &TSignerCertificateData::ValidTo),
            bindField("ProviderType", &TSignerCertificateData::ProviderType),
            bindField("SubjectInfo", &TSignerCertificateData::SubjectInfo, TArrayOfCertificateOIDsDesc()),
            bindField("IssuerInfo", &TSignerCertificateData::IssuerInfo, TArrayOfCertificateOIDsDesc()),
        });
    return b;
}

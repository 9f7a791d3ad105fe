#pragma once

#include "platform/crypto/Certificate.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace zd::crypto {

// One revoked certificate of a revocation list.
struct CrlEntry
{
    QByteArray serialNumber;           // as Certificate::serialNumber
    QDateTime revocationDate;          // fields in Qt::UTC
    std::vector<Extension> extensions; // e.g. the reason code, 2.5.29.21
};

// A revocation list context.
class Crl
{
public:
    Crl() = default;

    // A null context with CRYPT_E_BAD_ENCODE when the bytes are not one DER revocation list.
    static Crl fromDer(QByteArrayView der);

    bool isNull() const { return !m_impl; }
    QByteArray encoded() const;
    QByteArray issuerName() const;
    QDateTime thisUpdate() const;
    // Invalid when the list has no NextUpdate.
    QDateTime nextUpdate() const;
    std::vector<CrlEntry> entries() const;
    std::vector<Extension> extensions() const;

    X509_CRL *x509Crl() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

// The entry of `certificate` in `crl`: the list's issuer must be the certificate's issuer and the
// serial numbers equal. `entry` is empty when the certificate is not listed. False with
// ERROR_INVALID_PARAMETER for a null certificate or list.
bool findCertificateInCrl(const Certificate &certificate, const Crl &crl, std::optional<CrlEntry> &entry);

// The revocation lists of the crypto home's CRL folder (files that are not lists are left out).
// False with NTE_PERM for a home out of bounds.
bool readHomeCrls(std::vector<Crl> &crls);

} // namespace zd::crypto

/*
 * Wraps a parsed revocation list, looks certificates up in it and loads the lists of the crypto
 * home. fromDer is the way to a non-null list; copies then share one parsed object, and the
 * accessors convert its fields on each call, giving empty values for a null list. readHomeCrls
 * feeds the folder's files through fromDer, and the chain building hands the results to OpenSSL
 * through x509Crl.
 */
#include "platform/crypto/Crl.h"

#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoSupport.h"
#include "platform/sys/SystemError.h"

#include <QDir>

namespace zd::crypto {

using namespace detail;

struct Crl::Impl
{
    X509CrlPtr crl;
    // The bytes as they were given, so that encoded() returns them without encoding the list
    // again.
    QByteArray der;
};

namespace {

CrlEntry entryOf(const X509_REVOKED *revoked)
{
    CrlEntry entry;
    // The full encoding is made first and its header stripped, which keeps the leading zero: 02 03
    // 00 80 AB gives 00 80 AB.
    entry.serialNumber = derContents(toDer(X509_REVOKED_get0_serialNumber(revoked), i2d_ASN1_INTEGER));
    entry.revocationDate = fromAsn1Time(X509_REVOKED_get0_revocationDate(revoked));
    entry.extensions = extensionList(X509_REVOKED_get0_extensions(revoked));
    return entry;
}

} // namespace

Crl Crl::fromDer(QByteArrayView der)
{
    ensureInitialized();
    Crl crl;
    auto parsed = parseDer<X509CrlPtr>(d2i_X509_CRL, der);
    if (!parsed) {
        fail(CRYPT_E_BAD_ENCODE);
        return crl;
    }
    // Made only after parsing succeeded, so a list that is not null always has its OpenSSL object.
    crl.m_impl = std::make_shared<Impl>();
    crl.m_impl->crl = std::move(parsed);
    crl.m_impl->der = QByteArray(der.data(), der.size());
    return crl;
}

// The pointer is borrowed: it stays valid as long as some copy of this list exists, and the caller
// must not free it.
X509_CRL *Crl::x509Crl() const
{
    return m_impl ? m_impl->crl.get() : nullptr;
}

QByteArray Crl::encoded() const
{
    return m_impl ? m_impl->der : QByteArray();
}

QByteArray Crl::issuerName() const
{
    return m_impl ? toDer(X509_CRL_get_issuer(x509Crl()), i2d_X509_NAME) : QByteArray();
}

QDateTime Crl::thisUpdate() const
{
    return m_impl ? fromAsn1Time(X509_CRL_get0_lastUpdate(x509Crl())) : QDateTime();
}

QDateTime Crl::nextUpdate() const
{
    return m_impl ? fromAsn1Time(X509_CRL_get0_nextUpdate(x509Crl())) : QDateTime();
}

std::vector<CrlEntry> Crl::entries() const
{
    std::vector<CrlEntry> list;
    if (!m_impl)
        return list;
    STACK_OF(X509_REVOKED) *revoked = X509_CRL_get_REVOKED(x509Crl());
    // A list that revokes nothing may have no stack at all; the count is then -1 and the loop does
    // not run.
    const int count = sk_X509_REVOKED_num(revoked);
    for (int k = 0; k < count; ++k)
        list.push_back(entryOf(sk_X509_REVOKED_value(revoked, k)));
    return list;
}

std::vector<Extension> Crl::extensions() const
{
    return m_impl ? extensionList(X509_CRL_get0_extensions(x509Crl())) : std::vector<Extension>();
}

// True says that the lookup was made, not that the certificate was found: `entry` tells that. A
// list of another issuer also gives true with an empty entry, because serial numbers are unique
// only within one issuer.
bool findCertificateInCrl(const Certificate &certificate, const Crl &crl, std::optional<CrlEntry> &entry)
{
    entry.reset();
    if (certificate.isNull() || crl.isNull())
        return fail(winerr::ERROR_INVALID_PARAMETER);
    if (X509_NAME_cmp(X509_get_issuer_name(certificate.x509()), X509_CRL_get_issuer(crl.x509Crl())) != 0)
        return true;
    const ASN1_INTEGER *serial = X509_get0_serialNumber(certificate.x509());
    STACK_OF(X509_REVOKED) *revoked = X509_CRL_get_REVOKED(crl.x509Crl());
    const int count = sk_X509_REVOKED_num(revoked);
    for (int k = 0; k < count; ++k) {
        const X509_REVOKED *candidate = sk_X509_REVOKED_value(revoked, k);
        if (ASN1_INTEGER_cmp(X509_REVOKED_get0_serialNumber(candidate), serial) == 0) {
            entry = entryOf(candidate);
            return true;
        }
    }
    return true;
}

bool readHomeCrls(std::vector<Crl> &crls)
{
    ensureInitialized();
    crls.clear();
    QString home;
    if (!resolveHome(home))
        return false;
    bool outOfBounds = false;
    const QString folder = homeFolder(home, home + QStringLiteral("/crl"), &outOfBounds);
    if (outOfBounds)
        return fail(NTE_PERM);
    // A home without the folder simply has no lists. A chain checked against them then reports an
    // unknown revocation status.
    if (folder.isEmpty())
        return true;
    const QDir dir(folder);
    // Sorted by name, so the lists come in the same order on every run; hidden files count too.
    for (const QString &file :
         dir.entryList({QStringLiteral("*.crl")}, QDir::Files | QDir::Hidden, QDir::Name)) {
        QByteArray der;
        if (readHomeFile(home, dir.filePath(file), der) != FileStatus::Ok)
            continue;
        // A file that does not parse leaves CRYPT_E_BAD_ENCODE as the last error although this
        // function returns true, so look at the error only after false.
        Crl crl = Crl::fromDer(der);
        if (!crl.isNull())
            crls.push_back(std::move(crl));
    }
    return true;
}

} // namespace zd::crypto

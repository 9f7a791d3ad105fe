#pragma once

// Internal to the cryptographic layer: OpenSSL ownership, error reporting, text and time
// conversions, and the file rules of the crypto home. Not for callers of the layer.

#include "platform/crypto/Certificate.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>

namespace zd::crypto::detail {

template <auto Free>
struct Deleter
{
    template <typename T>
    void operator()(T *p) const { Free(p); }
};

using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using X509CrlPtr = std::unique_ptr<X509_CRL, Deleter<X509_CRL_free>>;
using X509NamePtr = std::unique_ptr<X509_NAME, Deleter<X509_NAME_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo_free>>;
using Asn1TypePtr = std::unique_ptr<ASN1_TYPE, Deleter<ASN1_TYPE_free>>;
using Asn1TimePtr = std::unique_ptr<ASN1_TIME, Deleter<ASN1_TIME_free>>;
using Asn1ObjectPtr = std::unique_ptr<ASN1_OBJECT, Deleter<ASN1_OBJECT_free>>;
using EvpMdPtr = std::unique_ptr<EVP_MD, Deleter<EVP_MD_free>>;

// Makes sure OpenSSL's providers are loaded (once per process).
void ensureInitialized();

// Sets the thread's last error, drops whatever OpenSSL queued, and returns false.
bool fail(std::uint32_t code);

// DER parsing that must consume exactly the given bytes.
template <typename Ptr, typename D>
Ptr parseDer(D d2i, QByteArrayView der)
{
    if (der.isEmpty() || der.size() > (1 << 30))
        return Ptr();
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    const unsigned char *end = p + der.size();
    Ptr object(d2i(nullptr, &p, long(der.size())));
    if (object && p != end)
        object.reset(); // trailing bytes: not one object
    return object;
}

template <typename T, typename I>
QByteArray toDer(const T *object, I i2d)
{
    unsigned char *out = nullptr;
    const int length = i2d(object, &out);
    if (length <= 0)
        return {};
    QByteArray der(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    return der;
}

// The contents octets of a DER element (what follows its tag and length); empty when the bytes
// are not one well-formed element.
QByteArray derContents(QByteArrayView der);

// The text of an ASN.1 character string of any type; false for a non-string type or bytes that
// are not valid in it.
bool stringText(int type, QByteArrayView bytes, QString &text);

// "0A1B": upper-case hexadecimal, no separators.
QString hexUpper(QByteArrayView bytes);
// "0a 1b": byte pairs separated by blanks.
QString hexPairs(QByteArrayView bytes);

// The date and time fields of an ASN.1 time in a Qt::UTC date-time; invalid when they cannot be
// read.
QDateTime fromAsn1Time(const ASN1_TIME *time);

// The dotted form of an object identifier.
QString oidText(const ASN1_OBJECT *object);

// Extensions of a certificate, a revocation list or one of its entries, in their order.
std::vector<Extension> extensionList(const STACK_OF(X509_EXTENSION) * stack);

// Crypto home files. The home's canonical path, or an empty string (with the error set) when the
// home is out of bounds; a home that does not exist gives its cleaned path.
bool resolveHome(QString &home);

enum class FileStatus { Ok, Missing, OutOfBounds, Unreadable };
// Reads a regular file inside `home` (a canonical path) of at most `limit` bytes.
FileStatus readHomeFile(const QString &home, const QString &path, QByteArray &bytes, qint64 limit = 64 << 20);
// The canonical path of an existing folder inside `home`; empty when it does not exist or lies
// outside.
QString homeFolder(const QString &home, const QString &path, bool *outOfBounds = nullptr);

} // namespace zd::crypto::detail

namespace zd::crypto::detail {

// The private key that a key-provider property points at, opened with the PIN its container's
// open contexts hold. False with the error of acquiring the container, NTE_NO_KEY,
// NTE_KEYSET_ENTRY_BAD (damaged key file), SCARD_W_CARD_NOT_AUTHENTICATED (the key has a PIN and
// none was given) or SCARD_W_WRONG_CHV (the PIN does not open it).
bool loadPrivateKey(const KeyProvInfo &info, EvpPkeyPtr &key);

} // namespace zd::crypto::detail

namespace zd::crypto::detail {

// A signing time as encodeSigningTime writes it; null with the error set.
Asn1TimePtr makeSigningTime(const QDateTime &time);

} // namespace zd::crypto::detail

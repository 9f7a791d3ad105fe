#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <openssl/types.h>
#include <vector>

namespace zd::crypto {

// Where the private key of a certificate lies: the key-provider property of a certificate
// context. `containerName` may be a short or a fully qualified container name.
struct KeyProvInfo
{
    QString containerName;
    QString providerName;
    std::uint32_t providerType = 0;
    std::uint32_t flags = 0;
    std::uint32_t keySpec = 0; // AT_KEYEXCHANGE (1) or AT_SIGNATURE (2)

    bool operator==(const KeyProvInfo &) const = default;
};

// One extension of a certificate or a revocation list: `value` is the extension's own DER
// encoding (the contents of its extnValue).
struct Extension
{
    QString oid;
    bool critical = false;
    QByteArray value;
};

// A certificate context: an X.509 certificate and its properties. Copies share the context, as
// duplicated contexts do, so a property set through one copy is seen through all of them.
class Certificate
{
public:
    Certificate() = default;

    // A context made from the certificate's DER encoding (nothing may follow it); a null context
    // with CRYPT_E_BAD_ENCODE when the bytes are not one certificate.
    static Certificate fromDer(QByteArrayView der);

    bool isNull() const { return !m_impl; }
    bool operator==(const Certificate &other) const; // same encoding

    QByteArray encoded() const;
    // The serial number as the contents of its DER INTEGER, most significant byte first: 0x80AB
    // gives 00 80 AB.
    QByteArray serialNumber() const;
    // DER of the subject's and the issuer's names, for nameToString.
    QByteArray subjectName() const;
    QByteArray issuerName() const;
    // DER of the SubjectPublicKeyInfo, and the bits of its public key as stored.
    QByteArray publicKeyInfo() const;
    QByteArray publicKeyBits() const;
    QString signatureAlgorithmOid() const;
    // NotBefore and NotAfter: their date and time fields in Qt::UTC; invalid when unreadable.
    QDateTime notBefore() const;
    QDateTime notAfter() const;
    // In the certificate's order.
    std::vector<Extension> extensions() const;

    // The key-provider property; false with CRYPT_E_NOT_FOUND when the context has none.
    bool keyProvInfo(KeyProvInfo &info) const;
    // False with ERROR_INVALID_PARAMETER on a null context.
    bool setKeyProvInfo(const KeyProvInfo &info);

    // For the layer itself.
    X509 *x509() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

// Forms of a name as text. Relative names are written in their encoded order; several values of
// one relative name are joined by " + ".
inline constexpr std::uint32_t CERT_SIMPLE_NAME_STR = 1; // the values alone
inline constexpr std::uint32_t CERT_OID_NAME_STR = 2;    // "2.5.4.3=value"
inline constexpr std::uint32_t CERT_X500_NAME_STR = 3;   // "CN=value" (the OID where no key exists)
// Separate relative names with CR LF instead of ", ". Line breaks inside a value become blanks
// then, so that every line is one attribute.
inline constexpr std::uint32_t CERT_NAME_STR_CRLF_FLAG = 0x08000000;
// Write values as they are; otherwise a value that is empty, has blanks at an end or holds one
// of , + = " < > # ; or a line break is written in double quotes, with quotes doubled.
inline constexpr std::uint32_t CERT_NAME_STR_NO_QUOTING_FLAG = 0x10000000;

// The keys of the X.500 form: CN, SN, SERIALNUMBER, C, L, S, STREET, O, OU, T, G, I, E, DC.
// False with CRYPT_E_BAD_ENCODE for bytes that are not a name, ERROR_INVALID_PARAMETER for an
// unknown form or flag. A value that is not a character string is written as "#" and the
// hexadecimal of its encoding.
bool nameToString(QByteArrayView encodedName, std::uint32_t strType, QString &text);

// SHA-1 of the certificate's whole SubjectPublicKeyInfo (DER).
bool hashPublicKeyInfo(const Certificate &certificate, QByteArray &sha1);

} // namespace zd::crypto

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// A small certification authority for tests and the demo: certificates with Cyrillic names in
// the string types real authorities use, revocation lists, and a ready crypto home. Failures
// throw zd::Exception.
namespace zd::testpki {

enum class StringType
{
    Utf8,
    Bmp,
    Printable
};

struct NameEntry
{
    QString oid;
    QString value;
    StringType type = StringType::Utf8;
};

// An extension whose value is one character string.
struct StringExtension
{
    QString oid;
    QString value;
    StringType type = StringType::Utf8;
};

// An extension given by its value's DER.
struct RawExtension
{
    QString oid;
    QByteArray value;
};

enum class KeyType
{
    EcP256,
    Rsa2048
};

struct CertSpec
{
    std::vector<NameEntry> subject;
    QByteArray serial = QByteArray(1, '\x01'); // DER INTEGER contents: {0x00, 0x80, 0xAB} is 0x80AB
    QDateTime notBefore;                       // UTC; default: a day ago
    QDateTime notAfter;                        // UTC; default: in two years
    bool ca = false;
    int pathLength = -1; // CA only; -1: no limit
    std::vector<StringExtension> stringExtensions;
    std::vector<RawExtension> rawExtensions;
    KeyType keyType = KeyType::EcP256;
};

struct Issued
{
    QByteArray certificate; // DER
    QByteArray privateKey;  // unencrypted PKCS#8 DER
};

Issued makeSelfSigned(const CertSpec &spec);
Issued issue(const Issued &issuer, const CertSpec &spec);

struct Revoked
{
    QByteArray serial;         // DER INTEGER contents
    QDateTime when;            // UTC
    std::optional<int> reason; // the reason-code extension, when given
};

// A revocation list of `issuer`, signed by it.
QByteArray makeCrl(const Issued &issuer, const std::vector<Revoked> &revoked, const QDateTime &thisUpdate,
                   const std::optional<QDateTime> &nextUpdate);

// The DER of a character string of that type.
QByteArray encodeString(const QString &value, StringType type);

// The demo installation: what makeDemoPki makes and installDemoPki writes into the current crypto
// home (providers, containers, stores, revocation lists). Certificates are valid from a day ago.
struct DemoPki
{
    static constexpr std::uint32_t kSystemProviderType = 1; // never listed by the client
    static constexpr std::uint32_t kProviderType = 80;
    static inline const QString kSystemProvider = QStringLiteral("Zerno Base Provider");
    static inline const QString kProvider = QStringLiteral("Zerno Test CSP");
    static inline const QString kPin = QStringLiteral("1234");

    Issued root;                // "ROOT"; self-signed
    Issued intermediate;        // "CA"; issued by the root
    Issued trader;              // container "trader" (signature key and certificate, no PIN); serial 0x80AB
    Issued traderPin;           // container "trader-pin": the same with the PIN kPin
    Issued traderStore;         // container "trader-store": key only; the certificate is in "MY", its
                                // key-provider property naming the container in upper case
    Issued traderExchange;      // container "trader-exchange": an RSA exchange key and its certificate
    Issued traderExpired;       // container "trader-expired": a certificate that expired a year ago
    Issued traderRevoked;       // container "trader-revoked": revoked in intermediateCrl (key compromise)
    QByteArray rootCrl;         // with NextUpdate
    QByteArray intermediateCrl; // without NextUpdate; also lists serial 0x0A with reason 8 and
                                // serial 0x0B without a reason
    // Container "empty" holds no key.
};

DemoPki makeDemoPki();
void installDemoPki(const DemoPki &pki);
// What a newcomer trying the client needs: the providers, the containers "trader" (no PIN) and
// "trader-pin" (PIN kPin), the authority's certificates in "ROOT" and "CA" and its revocation lists.
void installDemoHome(const DemoPki &pki);

} // namespace zd::testpki

/*
 * Builds a small certificate hierarchy in memory with OpenSSL and installs it through the
 * platform's crypto layer. makeDemoPki() issues a root, an intermediate under it and several
 * trader certificates under that, and signs a revocation list for each authority. The install
 * functions then write the results into key containers, certificate stores and CRL files.
 * Certificates and keys travel between these steps as DER bytes, so an issuer is parsed again for
 * each signature. A step that fails throws, and what an install wrote before that stays in place.
 */
#include "sim/pki/TestPki.h"

#include "platform/crypto/CryptoHomeWriter.h"
#include "platform/crypto/CryptoInit.h"
#include "platform/crypto/KeyContainer.h"
#include "platform/crypto/OpenSslPtr.h"
#include "platform/sys/Exception.h"
#include "platform/sys/SystemError.h"

#include <QCryptographicHash>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace zd::testpki {

namespace {

using namespace crypto::detail;
using X509ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using X509RevokedPtr = std::unique_ptr<X509_REVOKED, Deleter<X509_REVOKED_free>>;
using Asn1IntegerPtr = std::unique_ptr<ASN1_INTEGER, Deleter<ASN1_INTEGER_free>>;
using Asn1StringPtr = std::unique_ptr<ASN1_STRING, Deleter<ASN1_STRING_free>>;
using Asn1EnumPtr = std::unique_ptr<ASN1_ENUMERATED, Deleter<ASN1_ENUMERATED_free>>;
using OctetPtr = std::unique_ptr<ASN1_OCTET_STRING, Deleter<ASN1_OCTET_STRING_free>>;
using BasicPtr = std::unique_ptr<BASIC_CONSTRAINTS, Deleter<BASIC_CONSTRAINTS_free>>;
using AkidPtr = std::unique_ptr<AUTHORITY_KEYID, Deleter<AUTHORITY_KEYID_free>>;

// Reports the oldest error in OpenSSL's queue, then empties the queue so that leftovers do not
// turn up in the message of a later failure. With nothing queued it still throws, with code 0.
[[noreturn]] void failed(const char *what)
{
    unsigned long code = ERR_get_error();
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    throw Exception(QStringLiteral("test PKI: %1 failed (%2)").arg(QLatin1String(what), QLatin1String(text)));
}

// OpenSSL reports failure as 0 or, in some calls, as a negative number. Success is not always 1:
// the signing calls return the signature's size.
void check(int result, const char *what)
{
    if (result <= 0)
        failed(what);
}

// Hands the pointer through, so that an allocating call can be wrapped right inside the smart
// pointer that takes ownership.
template<typename T> T *checked(T *pointer, const char *what)
{
    if (!pointer)
        failed(what);
    return pointer;
}

template<typename T, typename I> QByteArray der(const T *object, I i2d)
{
    QByteArray bytes = toDer(object, i2d);
    if (bytes.isEmpty())
        failed("encoding");
    return bytes;
}

// The argument 1 admits only the dotted form of an OID, so a short name such as CN fails here.
Asn1ObjectPtr object(const QString &oid)
{
    return Asn1ObjectPtr(checked(OBJ_txt2obj(oid.toLatin1().constData(), 1), "OID"));
}

int asn1Type(StringType type)
{
    switch (type) {
    case StringType::Utf8:
        return V_ASN1_UTF8STRING;
    case StringType::Bmp:
        return V_ASN1_BMPSTRING;
    case StringType::Printable:
        return V_ASN1_PRINTABLESTRING;
    }
    return V_ASN1_UTF8STRING;
}

QByteArray stringBytes(const QString &value, StringType type)
{
    switch (type) {
    case StringType::Utf8:
        return value.toUtf8();
    // A BMPString holds two bytes per character, high byte first: U+0418 becomes 04 18.
    case StringType::Bmp: {
        QByteArray bytes;
        for (const QChar ch : value) {
            bytes.append(char(ch.unicode() >> 8));
            bytes.append(char(ch.unicode() & 0xFF));
        }
        return bytes;
    }
    case StringType::Printable:
        return value.toLatin1();
    }
    return {};
}

// Takes the serial number as the raw content bytes of an ASN.1 INTEGER and puts tag and length
// before them for the parser. The bytes are signed, so a value whose top bit is set needs a
// leading zero byte to stay positive.
Asn1IntegerPtr integer(const QByteArray &contents)
{
    // The length is written as a single byte, which DER allows only up to 127.
    if (contents.isEmpty() || contents.size() > 126)
        throw Exception(QStringLiteral("test PKI: bad serial number"));
    QByteArray encoded;
    encoded.append('\x02').append(char(contents.size())).append(contents);
    const auto *p = reinterpret_cast<const unsigned char *>(encoded.constData());
    return Asn1IntegerPtr(checked(d2i_ASN1_INTEGER(nullptr, &p, long(encoded.size())), "serial number"));
}

// Keeps whole seconds only. ASN1_TIME_set() chooses between UTCTime and GeneralizedTime by the
// year.
Asn1TimePtr asn1Time(const QDateTime &when)
{
    return Asn1TimePtr(checked(ASN1_TIME_set(nullptr, time_t(when.toSecsSinceEpoch())), "time"));
}

EvpPkeyPtr newKey(KeyType type)
{
    EVP_PKEY *key = type == KeyType::Rsa2048 ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
    return EvpPkeyPtr(checked(key, "key generation"));
}

// A key that does not parse goes on as null, so a parse failure and a conversion failure both end
// in checked().
EvpPkeyPtr keyOf(const Issued &issued)
{
    const Pkcs8Ptr info = parseDer<Pkcs8Ptr>(d2i_PKCS8_PRIV_KEY_INFO, issued.privateKey);
    return EvpPkeyPtr(checked(info ? EVP_PKCS82PKEY(info.get()) : nullptr, "key"));
}

X509Ptr certificateOf(const Issued &issued)
{
    X509Ptr certificate = parseDer<X509Ptr>(d2i_X509, issued.certificate);
    checked(certificate.get(), "certificate");
    return certificate;
}

// The value becomes the extension's content as it stands, so it must already be encoded. OpenSSL
// copies the data into the extension and the extension into the certificate, so the local objects
// can be freed here.
void addExtension(X509 *x509, const QString &oid, const QByteArray &value, bool critical = false)
{
    OctetPtr data(checked(ASN1_OCTET_STRING_new(), "extension"));
    check(ASN1_OCTET_STRING_set(data.get(), reinterpret_cast<const unsigned char *>(value.constData()),
                                int(value.size())),
          "extension");
    const X509ExtPtr extension(
        checked(X509_EXTENSION_create_by_OBJ(nullptr, object(oid).get(), critical, data.get()), "extension"));
    check(X509_add_ext(x509, extension.get(), -1), "extension");
}

// SHA-1 over the content of the public key bit string, without its tag and length. Subject and
// authority identifiers both come from here, which is what makes them match along a chain. The
// certificate must have its public key by then.
QByteArray keyIdentifier(X509 *x509)
{
    const ASN1_BIT_STRING *bits = X509_get0_pubkey_bitstr(x509);
    return QCryptographicHash::hash(QByteArrayView(ASN1_STRING_get0_data(bits), ASN1_STRING_length(bits)),
                                    QCryptographicHash::Sha1);
}

OctetPtr octets(const QByteArray &bytes)
{
    OctetPtr value(checked(ASN1_OCTET_STRING_new(), "octets"));
    check(ASN1_OCTET_STRING_set(value.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                int(bytes.size())),
          "octets");
    return value;
}

// Sets only the key identifier, not the issuer's name and serial number. release() hands the
// octets to the structure, which frees them with itself.
AkidPtr authorityKeyId(X509 *issuer)
{
    AkidPtr akid(checked(AUTHORITY_KEYID_new(), "authority key id"));
    akid->keyid = octets(keyIdentifier(issuer)).release();
    return akid;
}

// Makes a fresh key and a certificate for it. Issuer certificate and key go together: both null
// makes the certificate self-signed, with its own name as issuer, its own key identifier as
// authority and its own key for the signature.
Issued build(const CertSpec &spec, X509 *issuerCertificate, EVP_PKEY *issuerKey)
{
    crypto::initialize();
    EvpPkeyPtr key = newKey(spec.keyType);
    X509Ptr x509(checked(X509_new(), "certificate"));
    // Versions count from zero, so 2 means v3, the version that may carry extensions.
    check(X509_set_version(x509.get(), 2), "version");
    check(X509_set_serialNumber(x509.get(), integer(spec.serial).get()), "serial number");

    X509NamePtr name(checked(X509_NAME_new(), "name"));
    for (const NameEntry &entry : spec.subject) {
        const QByteArray bytes = stringBytes(entry.value, entry.type);
        // The arguments -1 and 0 append each entry as a name component of its own, so the order of
        // spec.subject is kept.
        check(X509_NAME_add_entry_by_OBJ(name.get(), object(entry.oid).get(), asn1Type(entry.type),
                                         reinterpret_cast<const unsigned char *>(bytes.constData()),
                                         int(bytes.size()), -1, 0),
              "name entry");
    }
    check(X509_set_subject_name(x509.get(), name.get()), "subject");
    // Chain building compares the issuer name with the issuer's subject, so it is taken from the
    // issuer's certificate and not from a description.
    check(X509_set_issuer_name(x509.get(),
                               issuerCertificate ? X509_get_subject_name(issuerCertificate) : name.get()),
          "issuer");

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Without given dates the certificate is valid from yesterday for two years from now. The day
    // in the past leaves room for a clock that runs behind.
    check(X509_set1_notBefore(x509.get(),
                              asn1Time(spec.notBefore.isValid() ? spec.notBefore : now.addDays(-1)).get()),
          "validity");
    check(X509_set1_notAfter(x509.get(),
                             asn1Time(spec.notAfter.isValid() ? spec.notAfter : now.addYears(2)).get()),
          "validity");
    // Has to come before the key identifiers below, which hash the key stored in the certificate.
    check(X509_set_pubkey(x509.get(), key.get()), "public key");

    const BasicPtr basic(checked(BASIC_CONSTRAINTS_new(), "basic constraints"));
    // 0xFF is how DER writes a boolean true.
    basic->ca = spec.ca ? 0xFF : 0;
    // A negative path length means no limit. It is written for authorities only, and the structure
    // owns the number and frees it.
    if (spec.ca && spec.pathLength >= 0) {
        basic->pathlen = checked(ASN1_INTEGER_new(), "path length");
        ASN1_INTEGER_set(basic->pathlen, spec.pathLength);
    }
    // The 1 marks the extension critical. X509V3_ADD_DEFAULT makes the call fail if the
    // certificate already has this extension.
    check(X509_add1_ext_i2d(x509.get(), NID_basic_constraints, basic.get(), 1, X509V3_ADD_DEFAULT),
          "basic constraints");

    using BitsPtr = std::unique_ptr<ASN1_BIT_STRING, Deleter<ASN1_BIT_STRING_free>>;
    const BitsPtr usage(checked(ASN1_BIT_STRING_new(), "key usage"));
    if (spec.ca) {
        ASN1_BIT_STRING_set_bit(usage.get(), 5, 1); // certificates
        ASN1_BIT_STRING_set_bit(usage.get(), 6, 1); // revocation lists
    } else {
        ASN1_BIT_STRING_set_bit(usage.get(), 0, 1); // digital signature
        ASN1_BIT_STRING_set_bit(usage.get(), 1, 1); // non-repudiation
    }
    check(X509_add1_ext_i2d(x509.get(), NID_key_usage, usage.get(), 1, X509V3_ADD_DEFAULT), "key usage");
    check(X509_add1_ext_i2d(x509.get(), NID_subject_key_identifier, octets(keyIdentifier(x509.get())).get(),
                            0, X509V3_ADD_DEFAULT),
          "subject key id");
    check(X509_add1_ext_i2d(x509.get(), NID_authority_key_identifier,
                            authorityKeyId(issuerCertificate ? issuerCertificate : x509.get()).get(), 0,
                            X509V3_ADD_DEFAULT),
          "authority key id");
    // String extensions are encoded here, while raw ones go in byte for byte. Both are left
    // non-critical, so that a verifier which does not know their OIDs need not reject the
    // certificate.
    for (const StringExtension &extension : spec.stringExtensions)
        addExtension(x509.get(), extension.oid, encodeString(extension.value, extension.type));
    for (const RawExtension &extension : spec.rawExtensions)
        addExtension(x509.get(), extension.oid, extension.value);

    // Must remain the last change to the certificate, as the signature covers the name, dates, key
    // and extensions set above.
    check(X509_sign(x509.get(), issuerKey ? issuerKey : key.get(), EVP_sha256()), "signature");

    // The private key is returned as unencrypted PKCS#8, the form that keyOf() and importKey() are
    // given. A PIN comes in only at installation.
    const Pkcs8Ptr info(checked(EVP_PKEY2PKCS8(key.get()), "private key"));
    return {der(x509.get(), i2d_X509), der(info.get(), i2d_PKCS8_PRIV_KEY_INFO)};
}

// The counterpart of check() for the platform's crypto calls, which return a bool and leave a code
// in lastError(). The code is printed with eight hex digits, so 5 reads 0x00000005.
void require(bool ok, const char *what)
{
    if (!ok)
        throw Exception(QStringLiteral("test PKI: %1 failed with 0x%2")
                            .arg(QLatin1String(what))
                            .arg(lastError(), 8, 16, QLatin1Char('0')));
}

// The container has to exist before the key goes in, and the certificate is then stored for that
// same key spec. An empty PIN is passed for containers without one.
void installContainer(const QString &name, const Issued &issued, std::uint32_t keySpec, const QString &pin,
                      bool withCertificate)
{
    require(crypto::createKeyContainer(DemoPki::kProvider, name), "creating a container");
    require(crypto::importKey(DemoPki::kProvider, name, keySpec, issued.privateKey, pin), "importing a key");
    if (withCertificate)
        require(crypto::setKeyCertificate(DemoPki::kProvider, name, keySpec, issued.certificate),
                "storing a certificate");
}

} // namespace

// Wraps the string in an ASN1_TYPE so that the encoding carries the string's own tag: "AB" gives
// 0C 02 41 42 as UTF8String and 1E 04 00 41 00 42 as BMPString.
QByteArray encodeString(const QString &value, StringType type)
{
    const QByteArray bytes = stringBytes(value, type);
    Asn1StringPtr string(checked(ASN1_STRING_type_new(asn1Type(type)), "string"));
    check(ASN1_STRING_set(string.get(), bytes.constData(), int(bytes.size())), "string");
    using TypePtr = std::unique_ptr<ASN1_TYPE, Deleter<ASN1_TYPE_free>>;
    TypePtr any(checked(ASN1_TYPE_new(), "string"));
    // The ASN1_TYPE takes ownership of the string, hence release(); keeping it in the smart
    // pointer too would free it twice.
    ASN1_TYPE_set(any.get(), asn1Type(type), string.release());
    return der(any.get(), i2d_ASN1_TYPE);
}

Issued makeSelfSigned(const CertSpec &spec)
{
    return build(spec, nullptr, nullptr);
}

// Does not check that the issuer was made as an authority, so it is up to the caller to pass one
// whose CertSpec had `ca` set.
Issued issue(const Issued &issuer, const CertSpec &spec)
{
    const X509Ptr issuerCertificate = certificateOf(issuer);
    const EvpPkeyPtr issuerKey = keyOf(issuer);
    return build(spec, issuerCertificate.get(), issuerKey.get());
}

// Lists the given serial numbers as revoked and signs with the issuer's key. Without `nextUpdate`
// the field is left out altogether, and an empty `revoked` gives a list that revokes nothing.
QByteArray makeCrl(const Issued &issuer, const std::vector<Revoked> &revoked, const QDateTime &thisUpdate,
                   const std::optional<QDateTime> &nextUpdate)
{
    crypto::initialize();
    const X509Ptr issuerCertificate = certificateOf(issuer);
    const EvpPkeyPtr issuerKey = keyOf(issuer);
    X509CrlPtr crl(checked(X509_CRL_new(), "revocation list"));
    // Counts from zero as well: 1 means v2, which the reason and key identifier extensions need.
    check(X509_CRL_set_version(crl.get(), 1), "version");
    check(X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(issuerCertificate.get())), "issuer");
    check(X509_CRL_set1_lastUpdate(crl.get(), asn1Time(thisUpdate).get()), "this update");
    if (nextUpdate)
        check(X509_CRL_set1_nextUpdate(crl.get(), asn1Time(*nextUpdate).get()), "next update");
    for (const Revoked &entry : revoked) {
        X509RevokedPtr item(checked(X509_REVOKED_new(), "entry"));
        check(X509_REVOKED_set_serialNumber(item.get(), integer(entry.serial).get()), "entry serial");
        check(X509_REVOKED_set_revocationDate(item.get(), asn1Time(entry.when).get()), "entry date");
        // An entry without a reason gets no reason extension, which is not the same as a reason of
        // 0.
        if (entry.reason) {
            const Asn1EnumPtr reason(checked(ASN1_ENUMERATED_new(), "reason"));
            ASN1_ENUMERATED_set(reason.get(), *entry.reason);
            check(X509_REVOKED_add1_ext_i2d(item.get(), NID_crl_reason, reason.get(), 0, 0), "reason");
        }
        // The list takes over the entry, so the smart pointer has to let go of it.
        check(X509_CRL_add0_revoked(crl.get(), item.release()), "entry");
    }
    check(X509_CRL_add1_ext_i2d(crl.get(), NID_authority_key_identifier,
                                authorityKeyId(issuerCertificate.get()).get(), 0, X509V3_ADD_DEFAULT),
          "authority key id");
    // Orders the entries by serial number. This belongs before signing, because the order is part
    // of the signed bytes.
    check(X509_CRL_sort(crl.get()), "sorting");
    check(X509_CRL_sign(crl.get(), issuerKey.get(), EVP_sha256()), "signature");
    return der(crl.get(), i2d_X509_CRL);
}

// All dates hang on one reading of the clock, so the set is never out of date when made. The keys
// are new at each call, so certificates from two calls do not verify against each other.
DemoPki makeDemoPki()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    DemoPki pki;

    CertSpec root;
    root.subject = {{QStringLiteral("2.5.4.6"), QStringLiteral("BY"), StringType::Printable},
                    {QStringLiteral("2.5.4.10"), QStringLiteral("ЗАО «Зерно-Тест»"), StringType::Utf8},
                    {QStringLiteral("2.5.4.3"), QStringLiteral("Тестовый корневой УЦ"), StringType::Utf8}};
    root.ca = true;
    root.notBefore = now.addYears(-1);
    root.notAfter = now.addYears(10);
    pki.root = makeSelfSigned(root);

    // Copies the root's description, so country, organisation, authority flag and start date carry
    // over. The common name must stay the last subject entry, as subject.back() replaces it.
    CertSpec intermediate = root;
    intermediate.subject.back().value = QStringLiteral("Тестовый УЦ участников торгов");
    intermediate.serial = QByteArray(1, '\x02');
    // With 0 the intermediate may issue end certificates but no further authorities.
    intermediate.pathLength = 0;
    intermediate.notAfter = now.addYears(5);
    pki.intermediate = issue(pki.root, intermediate);

    // A trader's certificate as the exchange's authority issues it: Cyrillic names in UTF8String
    // and BMPString, the taxpayer number and the passport serial as string extensions.
    CertSpec trader;
    trader.subject = {{QStringLiteral("2.5.4.6"), QStringLiteral("BY"), StringType::Printable},
                      {QStringLiteral("2.5.4.7"), QStringLiteral("Минск"), StringType::Utf8},
                      {QStringLiteral("2.5.4.10"), QStringLiteral("ООО «Агроторг»"), StringType::Utf8},
                      {QStringLiteral("2.5.4.4"), QStringLiteral("Иванов"), StringType::Bmp},
                      {QStringLiteral("2.5.4.41"), QStringLiteral("Иван Иванович"), StringType::Bmp},
                      {QStringLiteral("2.5.4.3"), QStringLiteral("Иванов Иван Иванович"), StringType::Bmp}};
    // The leading zero byte keeps the number positive: it is 0x80AB, or 32939.
    trader.serial = QByteArray::fromHex("0080AB");
    trader.stringExtensions = {
        {QStringLiteral("1.3.6.1.4.1.12656.104.3"), QStringLiteral("190000001"), StringType::Utf8},
        {QStringLiteral("1.3.6.1.4.1.12656.5.3"), QStringLiteral("МР1234567"), StringType::Bmp}};
    trader.rawExtensions = {{QStringLiteral("1.3.6.1.4.1.12156.3"), QByteArray::fromHex("0403010203")}};
    pki.trader = issue(pki.intermediate, trader);

    // Copies the trader with another common name, again the last subject entry, and another serial
    // number. The other name entries and the extensions stay the trader's. Serial numbers must
    // differ under one issuer, since a revocation list names a certificate by its serial number
    // alone.
    auto variant = [&](const QString &commonName, const QByteArray &serial) {
        CertSpec spec = trader;
        spec.subject.back().value = commonName;
        spec.serial = serial;
        return spec;
    };
    pki.traderPin =
        issue(pki.intermediate, variant(QStringLiteral("Петров Пётр Петрович"), QByteArray::fromHex("03")));
    pki.traderStore =
        issue(pki.intermediate, variant(QStringLiteral("Сидоров Сидор"), QByteArray::fromHex("04")));
    // The one RSA key of the set; installDemoPki() stores it as a key exchange key instead of a
    // signature key.
    CertSpec exchange = variant(QStringLiteral("Кузнецова Анна"), QByteArray::fromHex("05"));
    exchange.keyType = KeyType::Rsa2048;
    pki.traderExchange = issue(pki.intermediate, exchange);
    CertSpec expired = variant(QStringLiteral("Иванов Иван Иванович"), QByteArray::fromHex("06"));
    // The validity ended a year ago, so only the dates set this certificate apart from a usable
    // one.
    expired.notBefore = now.addYears(-3);
    expired.notAfter = now.addYears(-1);
    pki.traderExpired = issue(pki.intermediate, expired);
    // Nothing in the certificate itself shows the revocation. It comes from serial number 07 in
    // the intermediate's list below, so the two have to change together.
    pki.traderRevoked =
        issue(pki.intermediate, variant(QStringLiteral("Отозванный Участник"), QByteArray::fromHex("07")));

    // The listed serial number 7F belongs to no certificate made here, so the root's list is not
    // empty and yet leaves the intermediate valid.
    pki.rootCrl = makeCrl(pki.root, {{QByteArray::fromHex("7F"), now.addDays(-30), 2}}, now.addDays(-1),
                          now.addDays(30));
    // Of the three entries only 07 matches a certificate made here. The other two add an entry
    // with a different reason and one with none, and the list itself has no next update.
    pki.intermediateCrl = makeCrl(pki.intermediate,
                                  {{QByteArray::fromHex("07"), now.addDays(-2), 1},
                                   {QByteArray::fromHex("0A"), now.addDays(-3), 8},
                                   {QByteArray::fromHex("0B"), now.addDays(-4), std::nullopt}},
                                  now.addDays(-1), std::nullopt);
    return pki;
}

namespace {

// The root goes into the ROOT store and the intermediate into CA, each with its revocation list as
// a file.
void installAuthority(const DemoPki &pki)
{
    require(crypto::addCertificateToStore(QStringLiteral("ROOT"), pki.root.certificate), "adding the root");
    require(crypto::addCertificateToStore(QStringLiteral("CA"), pki.intermediate.certificate),
            "adding the intermediate");
    require(crypto::addCrlFile(QStringLiteral("root.crl"), pki.rootCrl), "adding a revocation list");
    require(crypto::addCrlFile(QStringLiteral("intermediate.crl"), pki.intermediateCrl),
            "adding a revocation list");
}

// The providers are written first, because the containers are created under one of them. Both
// install functions start with this step.
void installProvidersAndTrader(const DemoPki &pki)
{
    require(crypto::writeProviders({{DemoPki::kSystemProvider, DemoPki::kSystemProviderType},
                                    {DemoPki::kProvider, DemoPki::kProviderType}}),
            "writing the providers");
    installContainer(QStringLiteral("trader"), pki.trader, crypto::AT_SIGNATURE, {}, true);
}

} // namespace

// The smaller set: a trader without a PIN, one with a PIN, and the authorities.
void installDemoHome(const DemoPki &pki)
{
    installProvidersAndTrader(pki);
    installContainer(QStringLiteral("trader-pin"), pki.traderPin, crypto::AT_SIGNATURE, DemoPki::kPin, true);
    installAuthority(pki);
}

// Adds a container for each special case: a key whose certificate is only in the personal store,
// an exchange key, an expired and a revoked certificate, and a container with no key at all.
void installDemoPki(const DemoPki &pki)
{
    installProvidersAndTrader(pki);
    installContainer(QStringLiteral("trader-pin"), pki.traderPin, crypto::AT_SIGNATURE, DemoPki::kPin, true);
    // No certificate goes into this container; it is put into the MY store below, with a link back
    // to this key.
    installContainer(QStringLiteral("trader-store"), pki.traderStore, crypto::AT_SIGNATURE, {}, false);
    installContainer(QStringLiteral("trader-exchange"), pki.traderExchange, crypto::AT_KEYEXCHANGE, {}, true);
    installContainer(QStringLiteral("trader-expired"), pki.traderExpired, crypto::AT_SIGNATURE, {}, true);
    installContainer(QStringLiteral("trader-revoked"), pki.traderRevoked, crypto::AT_SIGNATURE, {}, true);
    require(crypto::createKeyContainer(DemoPki::kProvider, QStringLiteral("empty")), "creating a container");

    // The link gives the container as a full path in upper case, while it was created as
    // trader-store. It leads to the key only if the lookup accepts the path form and ignores case.
    const crypto::KeyProvInfo storeKey{QStringLiteral("\\\\.\\") + DemoPki::kProvider.toUpper() +
                                           QStringLiteral("\\TRADER-STORE"),
                                       DemoPki::kProvider, DemoPki::kProviderType, 0, crypto::AT_SIGNATURE};
    require(crypto::addCertificateToStore(QStringLiteral("MY"), pki.traderStore.certificate, &storeKey),
            "adding a personal certificate");
    installAuthority(pki);
}

} // namespace zd::testpki

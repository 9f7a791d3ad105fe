// libFuzzer target for the cryptographic layer's parsers: certificates, revocation lists, signed
// messages, the key derivation of encrypted key files and the small ASN.1 values read out of
// them. The first byte picks what the rest is.
//
// Besides running every reader under ASan/UBSan it checks what callers rely on: a certificate
// context keeps the exact bytes it was made of, and the line form of a name has one attribute a
// line, however the values are made.

#include "fuzz/FuzzCheck.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Crl.h"
#include "platform/crypto/CryptoSupport.h"
#include "platform/crypto/Message.h"
#include "platform/crypto/Objects.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zd::crypto;

namespace {

void readValues(QByteArrayView der)
{
    QString text;
    int value = 0;
    QDateTime time;
    decodeUnicodeAnyString(der, text);
    decodeEnumerated(der, value);
    decodeSigningTime(der, time);
}

void readName(QByteArrayView der)
{
    static const QRegularExpression attributeLine(QStringLiteral("^[0-9.]+="));
    for (const std::uint32_t form : {CERT_SIMPLE_NAME_STR, CERT_OID_NAME_STR, CERT_X500_NAME_STR}) {
        QString text;
        nameToString(der, form, text);
        nameToString(der, form | CERT_NAME_STR_CRLF_FLAG | CERT_NAME_STR_NO_QUOTING_FLAG, text);
        if (form == CERT_OID_NAME_STR && !text.isEmpty()) {
            // Several values of one relative name share a line (" + "); no value starts a line.
            for (const QString &line : text.split(QStringLiteral("\r\n")))
                CHECK(attributeLine.match(line).hasMatch());
            CHECK(!text.contains(QLatin1Char('\n')) ||
                  text.count(QLatin1Char('\n')) == text.count(QStringLiteral("\r\n")));
        }
    }
}

void readExtensions(const std::vector<Extension> &extensions)
{
    for (const Extension &extension : extensions) {
        formatObject(extension.oid, extension.value);
        readValues(extension.value);
    }
}

void readCertificate(QByteArrayView der)
{
    const Certificate certificate = Certificate::fromDer(der);
    if (certificate.isNull())
        return;
    CHECK(certificate.encoded() == QByteArray(der.data(), der.size()));
    certificate.serialNumber();
    certificate.publicKeyBits();
    certificate.notBefore();
    certificate.notAfter();
    QByteArray sha1;
    if (hashPublicKeyInfo(certificate, sha1))
        CHECK(sha1.size() == 20);
    readName(certificate.subjectName());
    readName(certificate.issuerName());
    readExtensions(certificate.extensions());
    if (const auto info = findOidInfo(certificate.signatureAlgorithmOid(), CRYPT_SIGN_ALG_OID_GROUP_ID))
        findOidInfoByAlgId(info->algId, CRYPT_HASH_ALG_OID_GROUP_ID);
}

void readCrl(QByteArrayView der)
{
    const Crl crl = Crl::fromDer(der);
    if (crl.isNull())
        return;
    crl.thisUpdate();
    crl.nextUpdate();
    readName(crl.issuerName());
    readExtensions(crl.extensions());
    for (const CrlEntry &entry : crl.entries())
        readExtensions(entry.extensions);
}

void readSignature(QByteArrayView der)
{
    const int signers = getMessageSignerCount(der);
    if (signers < 0)
        return;
    for (int index = 0; index < signers && index < 4; ++index) {
        std::vector<Attribute> attributes;
        if (getSignerAttributes(der, index, attributes)) {
            for (const Attribute &attribute : attributes) {
                for (const QByteArray &value : attribute.values)
                    readValues(value);
            }
        }
        Certificate signer;
        verifyDetachedMessageSignature(der, index, "content", &signer);
        if (!signer.isNull())
            readCertificate(signer.encoded());
    }
}

// Only the look at the derivation's parameters: deriving a key from what the fuzzer makes would
// take as long as the parameters ask.
void readEncryptedKey(QByteArrayView der)
{
    using namespace zd::crypto::detail;
    if (const auto encrypted = parseDer<X509SigPtr>(d2i_X509_SIG, der))
        keyDerivationBounded(encrypted.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0]) {
    case 'C':
        readCertificate(rest);
        break;
    case 'L':
        readCrl(rest);
        break;
    case 'S':
        readSignature(rest);
        break;
    case 'N':
        readName(rest);
        break;
    case 'K':
        readEncryptedKey(rest);
        break;
    default:
        readValues(rest);
        break;
    }
    return 0;
}

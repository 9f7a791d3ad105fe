/*
 * Checks the crypto layer against the demo PKI: decoding of certificates, names, extensions and
 * revocation lists, the stores and lists kept as files in the crypto home, and the trust status of
 * chains built with OpenSSL. Tests that only decode take DER straight from pki(); those that read
 * the home call install() first, as each test starts with an empty one. A failure shows in a false
 * or null result and in a code from lastError(), which has to be read before another call can
 * replace it. The fixture names are aliases of one class and serve to group the tests.
 */
#include "platform/crypto/CertStore.h"
#include "platform/crypto/Chain.h"
#include "platform/crypto/Crl.h"
#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoHomeWriter.h"
#include "platform/crypto/CryptoSupport.h"
#include "platform/crypto/KeyContainer.h"
#include "platform/crypto/Objects.h"
#include "platform/sys/SystemError.h"
#include "tests/platform/CryptoFixture.h"

#include <QCryptographicHash>
#include <openssl/x509_vfy.h>

using namespace zd::crypto;
using zd::lastError;
using zd::testpki::CertSpec;
using zd::testpki::DemoPki;
using zdtest::CryptoHomeTest;

namespace {

// Keeps leading zero bytes, which a conversion through a number would lose.
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Uses EXPECT because ASSERT needs a function returning void. After a failure the caller still
// gets a string and goes on to its own comparison.
QString subjectText(const Certificate &certificate, std::uint32_t form)
{
    QString text;
    EXPECT_TRUE(nameToString(certificate.subjectName(), form, text));
    return text;
}

// The result points into the caller's vector, so the tests that use it more than once keep that
// vector in a local. An OID that is absent gives null.
const Extension *findExtension(const std::vector<Extension> &extensions, const char *oid)
{
    for (const Extension &extension : extensions) {
        if (extension.oid == QLatin1String(oid))
            return &extension;
    }
    return nullptr;
}

using Certificates = CryptoHomeTest;

TEST_F(Certificates, DamagedEncodingsAreRefused)
{
    const QByteArray good = pki().trader.certificate;
    EXPECT_FALSE(certificate(good).isNull());
    // In order: nothing at all, one byte short, cut near the start, one byte too many, bytes that
    // are no DER, a well-formed revocation list instead of a certificate, and a SEQUENCE of
    // indefinite length, which DER forbids. The extra byte matters because a decoder may stop at
    // the end of the structure and not notice what follows.
    const QByteArray damaged[] = {
        QByteArray(),  good.left(good.size() - 1), good.left(40), good + '\0', QByteArray(300, 'x'),
        pki().rootCrl, QByteArray::fromHex("3080")};
    for (const QByteArray &bytes : damaged) {
        EXPECT_TRUE(certificate(bytes).isNull()) << bytes.size();
        EXPECT_EQ(lastError(), CRYPT_E_BAD_ENCODE);
    }
}

TEST_F(Certificates, SerialNumberIsTheIntegerContents)
{
    // The contents include the sign byte. 80AB has its top bit set, so DER puts 00 in front to
    // keep the number positive, and that byte must not be stripped.
    EXPECT_EQ(hex(certificate(pki().trader.certificate).serialNumber()), QStringLiteral("0080AB"));
    EXPECT_EQ(hex(certificate(pki().traderPin.certificate).serialNumber()), QStringLiteral("03"));
    CertSpec spec;
    spec.subject = {{QStringLiteral("2.5.4.3"), QStringLiteral("x")}};
    // Ten bytes do not fit a 64-bit integer, so the serial has to stay a byte string. The leading
    // 7F leaves the sign bit clear and needs no 00 in front.
    spec.serial = QByteArray::fromHex("7FFFFFFFFFFFFFFFFFFF");
    EXPECT_EQ(hex(certificate(zd::testpki::makeSelfSigned(spec).certificate).serialNumber()),
              QStringLiteral("7FFFFFFFFFFFFFFFFFFF"));
}

TEST_F(Certificates, PublicKeyAndItsSha1)
{
    const Certificate trader = certificate(pki().trader.certificate);
    QByteArray sha1;
    ASSERT_TRUE(hashPublicKeyInfo(trader, sha1));
    EXPECT_EQ(sha1.size(), 20);

    // The SubjectPublicKeyInfo as the openssl tool extracts it from the certificate.
    const QString certFile = scratch(QStringLiteral("trader.cer"));
    ASSERT_TRUE(zdtest::writeBytes(certFile, pki().trader.certificate));
    const auto pem = zdtest::openssl({QStringLiteral("x509"), QStringLiteral("-inform"),
                                      QStringLiteral("DER"), QStringLiteral("-in"), certFile,
                                      QStringLiteral("-noout"), QStringLiteral("-pubkey")});
    ASSERT_EQ(pem.exitCode, 0) << pem.output.toStdString();
    // PEM is base64 between two lines of dashes; dropping those and joining the rest gives back
    // the DER.
    QByteArray base64;
    for (const QByteArray &line : pem.output.split('\n')) {
        if (!line.startsWith("-----"))
            base64 += line.trimmed();
    }
    const QByteArray spki = QByteArray::fromBase64(base64);
    EXPECT_EQ(trader.publicKeyInfo(), spki);
    // The hash covers the whole structure with its algorithm identifier, not the key bits alone.
    EXPECT_EQ(sha1, QCryptographicHash::hash(spki, QCryptographicHash::Sha1));
    // The key bits are the BIT STRING's contents: an uncompressed P-256 point.
    EXPECT_EQ(trader.publicKeyBits().size(), 65);
    // The 65 bytes are one format byte and two coordinates of 32 bytes. The BIT STRING is the last
    // element of the structure, so the encoding has to end with them.
    EXPECT_TRUE(spki.endsWith(trader.publicKeyBits()));
}

TEST_F(Certificates, ValidityFieldsInUtc)
{
    CertSpec spec;
    spec.subject = {{QStringLiteral("2.5.4.3"), QStringLiteral("x")}};
    // The two dates are two seconds apart but lie on either side of the point where X.509 changes
    // its time type: UTCTime up to the end of 2049, GeneralizedTime from 2050. One certificate
    // thus exercises both decoders.
    spec.notBefore = QDateTime(QDate(2049, 12, 31), QTime(23, 59, 59), Qt::UTC);
    spec.notAfter = QDateTime(QDate(2050, 1, 1), QTime(0, 0, 1), Qt::UTC); // GeneralizedTime
    const Certificate made = certificate(zd::testpki::makeSelfSigned(spec).certificate);
    EXPECT_EQ(made.notBefore(), spec.notBefore);
    EXPECT_EQ(made.notAfter(), spec.notAfter);
    // QDateTime compares moments, so equality above would also hold for a local time; the time
    // spec needs its own check.
    EXPECT_EQ(made.notAfter().timeSpec(), Qt::UTC);
}

TEST_F(Certificates, NamesInTheThreeForms)
{
    const Certificate trader = certificate(pki().trader.certificate);
    EXPECT_EQ(
        subjectText(trader, CERT_X500_NAME_STR | CERT_NAME_STR_CRLF_FLAG | CERT_NAME_STR_NO_QUOTING_FLAG),
        QStringLiteral("C=BY\r\nL=Минск\r\nO=ООО «Агроторг»\r\nSN=Иванов\r\n2.5.4.41=Иван Иванович\r\n"
                       "CN=Иванов Иван Иванович"));
    EXPECT_EQ(
        subjectText(trader, CERT_OID_NAME_STR | CERT_NAME_STR_CRLF_FLAG | CERT_NAME_STR_NO_QUOTING_FLAG),
        QStringLiteral("2.5.4.6=BY\r\n2.5.4.7=Минск\r\n2.5.4.10=ООО «Агроторг»\r\n2.5.4.4=Иванов\r\n"
                       "2.5.4.41=Иван Иванович\r\n2.5.4.3=Иванов Иван Иванович"));
    // The simple form drops the keys and joins the bare values with a comma and a blank.
    EXPECT_EQ(subjectText(trader, CERT_SIMPLE_NAME_STR),
              QStringLiteral("BY, Минск, ООО «Агроторг», Иванов, Иван Иванович, Иванов Иван Иванович"));
    QString issuer;
    // Quoting is left on here, and the issuer still comes out without quotes: guillemets, hyphens
    // and blanks inside a value do not call for them.
    ASSERT_TRUE(nameToString(trader.issuerName(), CERT_X500_NAME_STR | CERT_NAME_STR_CRLF_FLAG, issuer));
    EXPECT_EQ(issuer, QStringLiteral("C=BY\r\nO=ЗАО «Зерно-Тест»\r\nCN=Тестовый УЦ участников торгов"));

    QString text;
    EXPECT_FALSE(nameToString("garbage", CERT_X500_NAME_STR, text));
    EXPECT_EQ(lastError(), CRYPT_E_BAD_ENCODE);
    // The name is good this time and the form is not one of the three, so the error is about the
    // parameter, not the encoding.
    EXPECT_FALSE(nameToString(trader.subjectName(), 4, text));
    EXPECT_EQ(lastError(), zd::winerr::ERROR_INVALID_PARAMETER);
}

TEST_F(Certificates, X500KeysQuotingAndLineBreaks)
{
    CertSpec spec;
    // The values mostly echo the expected key, so two keys swapped in the table would show at
    // once. The last OID has no key and must come out dotted.
    const std::pair<const char *, const char16_t *> attributes[] = {
        {"2.5.4.3", u"cn"},
        {"2.5.4.4", u"sn"},
        {"2.5.4.5", u"123"},
        {"2.5.4.6", u"BY"},
        {"2.5.4.7", u"l"},
        {"2.5.4.8", u"s"},
        {"2.5.4.9", u"street"},
        {"2.5.4.10", u"o"},
        {"2.5.4.11", u"ou"},
        {"2.5.4.12", u"t"},
        {"2.5.4.42", u"g"},
        {"2.5.4.43", u"i"},
        {"1.2.840.113549.1.9.1", u"e@x.example"},
        {"0.9.2342.19200300.100.1.25", u"dc"},
        {"2.5.4.41", u"name"},
    };
    // The text follows the order of encoding and is not reversed, as an RFC 4514 string would be.
    for (const auto &[oid, value] : attributes)
        spec.subject.push_back({QLatin1String(oid), QString::fromUtf16(value)});
    EXPECT_EQ(
        subjectText(certificate(zd::testpki::makeSelfSigned(spec).certificate),
                    CERT_X500_NAME_STR | CERT_NAME_STR_CRLF_FLAG | CERT_NAME_STR_NO_QUOTING_FLAG),
        QStringLiteral("CN=cn\r\nSN=sn\r\nSERIALNUMBER=123\r\nC=BY\r\nL=l\r\nS=s\r\nSTREET=street\r\nO=o\r\n"
                       "OU=ou\r\nT=t\r\nG=g\r\nI=i\r\nE=e@x.example\r\nDC=dc\r\n2.5.4.41=name"));

    // Four reasons to quote a value: a comma, a quotation mark, a blank at the edge and a line
    // break. Inside quotes a quotation mark is doubled, so a "b" becomes "a ""b""".
    spec.subject = {{QStringLiteral("2.5.4.10"), QStringLiteral("Рога, Копыта")},
                    {QStringLiteral("2.5.4.3"), QStringLiteral("a \"b\"")},
                    {QStringLiteral("2.5.4.11"), QStringLiteral(" edge")},
                    {QStringLiteral("2.5.4.4"), QStringLiteral("Иванов\r\n2.5.4.10=Подделка")}};
    const Certificate special = certificate(zd::testpki::makeSelfSigned(spec).certificate);
    EXPECT_EQ(
        subjectText(special, CERT_X500_NAME_STR),
        QStringLiteral(
            "O=\"Рога, Копыта\", CN=\"a \"\"b\"\"\", OU=\" edge\", SN=\"Иванов\r\n2.5.4.10=Подделка\""));
    // One line per attribute: a line break inside a value cannot forge another attribute.
    const QString lines =
        subjectText(special, CERT_OID_NAME_STR | CERT_NAME_STR_CRLF_FLAG | CERT_NAME_STR_NO_QUOTING_FLAG);
    // With quoting off the comma and the quotation marks stay as they are, but CR and LF each turn
    // into a blank, hence the two blanks after the surname. Four attributes give exactly four
    // lines.
    EXPECT_EQ(lines, QStringLiteral("2.5.4.10=Рога, Копыта\r\n2.5.4.3=a \"b\"\r\n2.5.4.11= edge\r\n"
                                    "2.5.4.4=Иванов  2.5.4.10=Подделка"));
}

TEST_F(Certificates, StringExtensionsDecodeInEveryStringType)
{
    const std::vector<Extension> extensions = certificate(pki().trader.certificate).extensions();
    const Extension *unp = findExtension(extensions, "1.3.6.1.4.1.12656.104.3");
    const Extension *passport = findExtension(extensions, "1.3.6.1.4.1.12656.5.3");
    ASSERT_TRUE(unp && passport);
    QString text;
    ASSERT_TRUE(decodeUnicodeAnyString(unp->value, text));
    EXPECT_EQ(text, QStringLiteral("190000001"));
    ASSERT_TRUE(decodeUnicodeAnyString(passport->value, text)); // BMPString
    EXPECT_EQ(text, QStringLiteral("МР1234567"));

    // Two kinds of refusal: sound DER of a type that is no string, and a string type whose
    // contents or length are wrong. In 0C02C328 the byte C3 opens a two-byte sequence that 28
    // cannot continue; 0C0541 announces five bytes and has one.
    const std::pair<QByteArray, std::uint32_t> refused[] = {
        {QByteArray::fromHex("020105"), CRYPT_E_NOT_CHAR_STRING}, // INTEGER
        {QByteArray::fromHex("0500"), CRYPT_E_NOT_CHAR_STRING},   // NULL
        {QByteArray::fromHex("1E0141"), CRYPT_E_BAD_ENCODE},      // odd-length BMPString
        {QByteArray::fromHex("0C02C328"), CRYPT_E_BAD_ENCODE},    // broken UTF-8
        {QByteArray::fromHex("0C0541"), CRYPT_E_BAD_ENCODE},      // truncated
        {QByteArray::fromHex("0C014141"), CRYPT_E_BAD_ENCODE},    // trailing byte
    };
    for (const auto &[der, error] : refused) {
        EXPECT_FALSE(decodeUnicodeAnyString(der, text)) << der.toHex().toStdString();
        EXPECT_EQ(lastError(), error) << der.toHex().toStdString();
    }
    // Tag 1C and length 8, then two code points of four bytes each, 00000041 and 00000410. The
    // letters look alike, so only a comparison of code points tells them apart.
    ASSERT_TRUE(decodeUnicodeAnyString(QByteArray::fromHex("1C080000004100000410"), text));
    EXPECT_EQ(text, QStringLiteral("AА")); // UniversalString: Latin A, Cyrillic А
}

TEST_F(Certificates, ExtensionsFormattedAsText)
{
    const std::vector<Extension> trader = certificate(pki().trader.certificate).extensions();
    const std::vector<Extension> intermediate = certificate(pki().intermediate.certificate).extensions();
    EXPECT_EQ(formatObject(QStringLiteral("2.5.29.19"), findExtension(trader, "2.5.29.19")->value),
              QStringLiteral("Тип субъекта=Конечный субъект, Ограничение длины пути=Отсутствует"));
    EXPECT_EQ(formatObject(QStringLiteral("2.5.29.19"), findExtension(intermediate, "2.5.29.19")->value),
              QStringLiteral("Тип субъекта=ЦС, Ограничение длины пути=0"));
    // Key usage bits count from the top of the byte: c0 is 1100 0000, bits 0 and 1.
    EXPECT_EQ(formatObject(QStringLiteral("2.5.29.15"), findExtension(trader, "2.5.29.15")->value),
              QStringLiteral("Цифровая подпись, Неотрекаемость (c0)"));
    // 06 is 0000 0110, bits 5 and 6 from the top.
    EXPECT_EQ(formatObject(QStringLiteral("2.5.29.15"), findExtension(intermediate, "2.5.29.15")->value),
              QStringLiteral("Подписывание сертификатов, Подписывание списка отзыва (CRL) (06)"));
    // Drops the tag and the length byte of the inner OCTET STRING, which suffices while the
    // identifier is shorter than 128 bytes.
    const QByteArray keyId = findExtension(trader, "2.5.29.14")->value.mid(2);
    EXPECT_EQ(formatObject(QStringLiteral("2.5.29.14"), findExtension(trader, "2.5.29.14")->value),
              QString::fromLatin1(keyId.toHex(' ')));
    // The trader's authority key identifier has to be the intermediate's subject key identifier,
    // so the expected text is taken from the issuer's certificate.
    const QByteArray issuerKeyId = findExtension(intermediate, "2.5.29.14")->value.mid(2);
    EXPECT_EQ(formatObject(QStringLiteral("2.5.29.35"), findExtension(trader, "2.5.29.35")->value),
              QStringLiteral("Идентификатор ключа=") + QString::fromLatin1(issuerKeyId.toHex(' ')));
    EXPECT_EQ(formatObject(QStringLiteral("2.5.29.37"), QByteArray::fromHex("300A06082B06010505070302")),
              QStringLiteral("Проверка подлинности клиента (1.3.6.1.5.5.7.3.2)"));
    // Anything else, and a known extension that does not decode: its bytes.
    EXPECT_EQ(formatObject(QStringLiteral("1.3.6.1.4.1.12156.3"),
                           findExtension(trader, "1.3.6.1.4.1.12156.3")->value),
              QStringLiteral("04 03 01 02 03"));
    // 30 03 announces three bytes and has none. The formatter falls back to the bytes instead of
    // failing, so text meant for display is never lost to a damaged extension.
    EXPECT_EQ(formatObject(QStringLiteral("2.5.29.19"), QByteArray::fromHex("3003")),
              QStringLiteral("30 03"));
    // With no bytes to fall back on the result is empty.
    EXPECT_EQ(formatObject(QStringLiteral("2.5.29.15"), QByteArray()), QString());
}

TEST_F(Certificates, HashAlgorithmOfASignatureAlgorithm)
{
    const std::pair<QString, QString> cases[] = {
        {certificate(pki().trader.certificate).signatureAlgorithmOid(),
         QStringLiteral("2.16.840.1.101.3.4.2.1")},
        {QStringLiteral("1.2.840.113549.1.1.11"), QStringLiteral("2.16.840.1.101.3.4.2.1")}, // sha256WithRSA
        {QStringLiteral("1.2.840.113549.1.1.5"), QStringLiteral("1.3.14.3.2.26")},           // sha1WithRSA
        {QStringLiteral("1.2.840.10045.4.3.4"),
         QStringLiteral("2.16.840.1.101.3.4.2.3")}, // ecdsa-with-SHA512
    };
    // The lookup takes two steps. The signature algorithm's entry carries the algId of its hash,
    // and that id, searched in the hash group, gives the hash's OID.
    for (const auto &[signature, hash] : cases) {
        const auto info = findOidInfo(signature, CRYPT_SIGN_ALG_OID_GROUP_ID);
        ASSERT_TRUE(info) << signature.toStdString();
        const auto hashInfo = findOidInfoByAlgId(info->algId, CRYPT_HASH_ALG_OID_GROUP_ID);
        ASSERT_TRUE(hashInfo);
        EXPECT_EQ(hashInfo->oid, hash);
    }
    EXPECT_FALSE(findOidInfo(QStringLiteral("1.2.3.4.5"), CRYPT_SIGN_ALG_OID_GROUP_ID));
    // The code depends on the group asked: an unknown signature algorithm gives this one, an
    // unknown extension or attribute CRYPT_E_NOT_FOUND below.
    EXPECT_EQ(lastError(), CRYPT_E_UNKNOWN_ALGO);
    // This OID is known, but as a hash, so the group has to limit the search.
    EXPECT_FALSE(findOidInfo(QStringLiteral("2.16.840.1.101.3.4.2.1"), CRYPT_SIGN_ALG_OID_GROUP_ID));
    EXPECT_FALSE(findOidInfo(QStringLiteral("1.2.3.4.5"), CRYPT_EXT_OR_ATTR_OID_GROUP_ID));
    EXPECT_EQ(lastError(), CRYPT_E_NOT_FOUND);
    // Group 0 sets no limit, and the entry itself tells which group it belongs to.
    EXPECT_EQ(findOidInfo(QStringLiteral("2.5.4.3"), 0)->groupId, CRYPT_RDN_ATTR_OID_GROUP_ID);
}

using Stores = CryptoHomeTest;

TEST_F(Stores, PersonalStoreCarriesTheKeyProviderProperty)
{
    install();
    const CertStore my = CertStore::openSystemStore(QStringLiteral("MY"));
    ASSERT_FALSE(my.isNull());
    ASSERT_EQ(my.certificates().size(), 1u);
    const Certificate stored = my.certificates().front();
    EXPECT_EQ(stored.encoded(), pki().traderStore.certificate);
    KeyProvInfo info;
    ASSERT_TRUE(stored.keyProvInfo(info));
    // With the C++ escapes undone this reads \\.\ZERNO TEST CSP\TRADER-STORE: the reader's name,
    // then the container's.
    EXPECT_EQ(info.containerName, QStringLiteral("\\\\.\\ZERNO TEST CSP\\TRADER-STORE"));
    EXPECT_EQ(info.providerName, DemoPki::kProvider);
    EXPECT_EQ(info.providerType, DemoPki::kProviderType);
    EXPECT_EQ(info.keySpec, 2u);
    // The property leads to the container, whatever the letter case.
    EXPECT_FALSE(
        ProviderContext::acquire(info.containerName, info.providerName, info.providerType, CRYPT_SILENT)
            .isNull());

    EXPECT_EQ(CertStore::openSystemStore(QStringLiteral("ROOT")).certificates().size(), 1u);
    EXPECT_EQ(CertStore::openSystemStore(QStringLiteral("CA")).certificates().size(), 1u);
    // A well-formed name without a folder is an empty store, not an error. The next name is
    // refused instead, since stores are folders below the home and ".." would lead out of theirs.
    EXPECT_TRUE(CertStore::openSystemStore(QStringLiteral("Other")).certificates().empty());
    EXPECT_TRUE(CertStore::openSystemStore(QStringLiteral("../MY")).isNull());
    EXPECT_EQ(lastError(), zd::winerr::ERROR_INVALID_PARAMETER);

    // A certificate without the property says so.
    EXPECT_FALSE(CertStore::openSystemStore(QStringLiteral("ROOT")).certificates().front().keyProvInfo(info));
    EXPECT_EQ(lastError(), CRYPT_E_NOT_FOUND);
}

TEST_F(Stores, FindBySubjectTextAndSkipDamagedFiles)
{
    install();
    // The damaged files are written before the store is opened and share a base name, so they look
    // like a certificate with its key property. The count of one below shows that they neither
    // appear nor keep the good certificate from being read.
    ASSERT_TRUE(zdtest::writeBytes(home() + QStringLiteral("/stores/MY/broken.cer"), "not a certificate"));
    ASSERT_TRUE(zdtest::writeBytes(home() + QStringLiteral("/stores/MY/broken.keyprov"), "\xff\xfe"));
    const CertStore my = CertStore::openSystemStore(QStringLiteral("MY"));
    ASSERT_EQ(my.certificates().size(), 1u);
    // The search ignores letter case, in Cyrillic too.
    EXPECT_EQ(my.findBySubjectText(QStringLiteral("сидоров")).encoded(), pki().traderStore.certificate);
    // This text runs across two attributes. It can match only the simple form, where the values
    // stand side by side; in the other forms a key would come between them.
    EXPECT_EQ(my.findBySubjectText(QStringLiteral("минск, ооо")).encoded(), pki().traderStore.certificate);
    EXPECT_TRUE(my.findBySubjectText(QStringLiteral("Петров")).isNull());
    EXPECT_EQ(lastError(), CRYPT_E_NOT_FOUND);
}

using Crls = CryptoHomeTest;

TEST_F(Crls, ListsWithAndWithoutNextUpdate)
{
    const Crl root = Crl::fromDer(pki().rootCrl);
    const Crl intermediate = Crl::fromDer(pki().intermediateCrl);
    ASSERT_FALSE(root.isNull());
    ASSERT_FALSE(intermediate.isNull());
    EXPECT_TRUE(root.nextUpdate().isValid());
    EXPECT_GT(root.nextUpdate(), root.thisUpdate());
    // The field is optional in a list. Its absence gives an invalid QDateTime and leaves the list
    // itself usable.
    EXPECT_FALSE(intermediate.nextUpdate().isValid());
    // The issuer's name is what ties a list to the certificate that signed it, and the lookup in
    // the next test depends on this match.
    EXPECT_EQ(intermediate.issuerName(), certificate(pki().intermediate.certificate).subjectName());
    ASSERT_EQ(intermediate.entries().size(), 3u);

    // The certificate is sound DER of the wrong kind, so reading the outer structure is not enough
    // to accept a list.
    for (const QByteArray &bad :
         {QByteArray(), pki().rootCrl.left(pki().rootCrl.size() - 2), pki().trader.certificate}) {
        EXPECT_TRUE(Crl::fromDer(bad).isNull());
        EXPECT_EQ(lastError(), CRYPT_E_BAD_ENCODE);
    }
}

TEST_F(Crls, FindCertificateAndItsReason)
{
    const Crl intermediate = Crl::fromDer(pki().intermediateCrl);
    std::optional<CrlEntry> entry;
    // Two answers come back: the return value says that the search could be made, `entry` whether
    // the certificate is listed. A caller that looks only at the first would take each certificate
    // for revoked.
    ASSERT_TRUE(findCertificateInCrl(certificate(pki().traderRevoked.certificate), intermediate, entry));
    ASSERT_TRUE(entry);
    EXPECT_EQ(hex(entry->serialNumber), QStringLiteral("07"));
    EXPECT_TRUE(entry->revocationDate.isValid());
    ASSERT_EQ(entry->extensions.size(), 1u);
    EXPECT_EQ(entry->extensions[0].oid, QStringLiteral("2.5.29.21"));
    int reason = -1;
    ASSERT_TRUE(decodeEnumerated(entry->extensions[0].value, reason));
    // Reason 1 is keyCompromise in X.509.
    EXPECT_EQ(reason, 1);

    ASSERT_TRUE(findCertificateInCrl(certificate(pki().trader.certificate), intermediate, entry));
    // `entry` still held the revoked certificate's data before this call, so the search has to
    // reset it when it finds nothing.
    EXPECT_FALSE(entry);

    // The serial alone is not enough: the list must be the certificate issuer's.
    CertSpec spec;
    spec.subject = {{QStringLiteral("2.5.4.3"), QStringLiteral("x")}};
    // Two certificates get this same serial from different issuers. Held against the root's list,
    // the intermediate's is not found and the root's is.
    spec.serial = QByteArray::fromHex("7F"); // listed in the root's list
    const Certificate fromIntermediate =
        certificate(zd::testpki::issue(pki().intermediate, spec).certificate);
    ASSERT_TRUE(findCertificateInCrl(fromIntermediate, Crl::fromDer(pki().rootCrl), entry));
    EXPECT_FALSE(entry);
    ASSERT_TRUE(findCertificateInCrl(certificate(zd::testpki::issue(pki().root, spec).certificate),
                                     Crl::fromDer(pki().rootCrl), entry));
    EXPECT_TRUE(entry);

    // Entries with reason 8 and without a reason.
    const std::vector<CrlEntry> entries = intermediate.entries();
    EXPECT_TRUE(decodeEnumerated(entries[1].extensions.at(0).value, reason));
    // Reason 8 is removeFromCRL. The variable held 1 until now, so the value does come from this
    // call.
    EXPECT_EQ(reason, 8);
    EXPECT_TRUE(entries[2].extensions.empty());
    // Tag 02 is INTEGER and ENUMERATED is 0A; the contents would be the same, so the tag has to be
    // checked.
    EXPECT_FALSE(decodeEnumerated(QByteArray::fromHex("020101"), reason)); // INTEGER, not ENUMERATED
    EXPECT_EQ(lastError(), CRYPT_E_BAD_ENCODE);
}

TEST_F(Crls, HomeFolderListsOnlyRevocationLists)
{
    install();
    // The writer takes the bytes without judging them; it is the reader that leaves the file out
    // and still succeeds. The two lists counted below come from install().
    ASSERT_TRUE(addCrlFile(QStringLiteral("broken.crl"), "garbage"));
    std::vector<Crl> crls;
    ASSERT_TRUE(readHomeCrls(crls));
    EXPECT_EQ(crls.size(), 2u);
}

using Chains = CryptoHomeTest;

// Both bits appear together wherever no usable list is found. The tests compare whole status
// words, so one bit alone would fail them.
constexpr std::uint32_t kRevocationUnknown =
    CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;

TEST_F(Chains, ValidChainToTheTrustedRoot)
{
    install();
    ChainContext chain;
    ASSERT_TRUE(getCertificateChain(
        certificate(pki().trader.certificate), QDateTime::currentDateTimeUtc(),
        CERT_CHAIN_REVOCATION_CHECK_CHAIN | CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY, chain));
    // Zero is the only status that means trust; infoStatus describes how the chain was joined and
    // may be non-zero in a good one.
    EXPECT_EQ(chain.errorStatus, 0u);
    EXPECT_EQ(chain.infoStatus, CERT_TRUST_HAS_PREFERRED_ISSUER);
    ASSERT_EQ(chain.elements.size(), 3u);
    // The order runs from the end certificate to the root, and callers index the elements by it.
    EXPECT_EQ(chain.elements[0].certificate.encoded(), pki().trader.certificate);
    EXPECT_EQ(chain.elements[1].certificate.encoded(), pki().intermediate.certificate);
    EXPECT_EQ(chain.elements[2].certificate.encoded(), pki().root.certificate);
    EXPECT_EQ(chain.elements[0].infoStatus, CERT_TRUST_HAS_KEY_MATCH_ISSUER);
    EXPECT_EQ(chain.elements[2].infoStatus, CERT_TRUST_HAS_KEY_MATCH_ISSUER | CERT_TRUST_IS_SELF_SIGNED);
}

TEST_F(Chains, OpensslObjectionsBecomeStatusBits)
{
    install();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    constexpr std::uint32_t checkChain =
        CERT_CHAIN_REVOCATION_CHECK_CHAIN | CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY;
    // `error` is compared with the whole status word, so an objection beyond the expected one
    // fails the case as well.
    struct Case
    {
        const char *what;
        QByteArray certificate;
        QDateTime time;
        std::uint32_t flags;
        std::uint32_t error;
    };
    // CACHE_ONLY says where lists may come from and does not ask for a check by itself, which is
    // why the revoked certificate passes in the third row. The fourth row goes back three days and
    // checks no revocation, so the dates of the lists play no part in it.
    const Case cases[] = {
        {"expired", pki().traderExpired.certificate, now, checkChain, CERT_TRUST_IS_NOT_TIME_VALID},
        {"revoked", pki().traderRevoked.certificate, now, checkChain, CERT_TRUST_IS_REVOKED},
        {"revoked, no revocation check", pki().traderRevoked.certificate, now,
         CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY, 0},
        {"before its validity", pki().trader.certificate, now.addDays(-3), 0, CERT_TRUST_IS_NOT_TIME_VALID},
        {"revoked, end certificate only", pki().traderRevoked.certificate, now,
         CERT_CHAIN_REVOCATION_CHECK_END_CERT, CERT_TRUST_IS_REVOKED},
    };
    for (const Case &c : cases) {
        ChainContext chain;
        // True says only that a chain could be examined. Expired and revoked certificates return
        // true as well, and the verdict is in errorStatus.
        ASSERT_TRUE(getCertificateChain(certificate(c.certificate), c.time, c.flags, chain)) << c.what;
        EXPECT_EQ(chain.errorStatus, c.error) << c.what << " " << std::hex << chain.errorStatus;
    }
}

TEST_F(Chains, MissingRootsAndListsAreReported)
{
    // The steps below build on each other: what is removed from the home or added to it stays so
    // for the rest of the test.
    install();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Certificate trader = certificate(pki().trader.certificate);
    ChainContext chain;

    // No revocation lists while revocation is checked.
    QDir(home() + QStringLiteral("/crl")).removeRecursively();
    ASSERT_TRUE(getCertificateChain(trader, now, CERT_CHAIN_REVOCATION_CHECK_CHAIN, chain));
    EXPECT_EQ(chain.errorStatus, kRevocationUnknown);
    ASSERT_EQ(chain.elements.size(), 3u);
    for (const ChainElement &element : chain.elements)
        EXPECT_EQ(element.errorStatus, kRevocationUnknown);
    // The three flags differ in which elements need a list: all three, all but the root, or the
    // end certificate alone. The element statuses show where each one stops.
    ASSERT_TRUE(getCertificateChain(trader, now, CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT, chain));
    EXPECT_EQ(chain.elements[1].errorStatus, kRevocationUnknown);
    EXPECT_EQ(chain.elements[2].errorStatus, 0u);
    ASSERT_TRUE(getCertificateChain(trader, now, CERT_CHAIN_REVOCATION_CHECK_END_CERT, chain));
    EXPECT_EQ(chain.elements[0].errorStatus, kRevocationUnknown);
    EXPECT_EQ(chain.elements[1].errorStatus, 0u);
    // Without a revocation flag the missing lists do not matter.
    ASSERT_TRUE(getCertificateChain(trader, now, 0, chain));
    EXPECT_EQ(chain.errorStatus, 0u);

    // A stale list counts as none.
    ASSERT_TRUE(addCrlFile(QStringLiteral("root.crl"),
                           zd::testpki::makeCrl(pki().root, {}, now.addDays(-10), now.addDays(-5))));
    // Each element is judged by its issuer's list. The intermediate's list clears element 0, while
    // the root's, which ended five days ago, leaves element 1 unknown.
    ASSERT_TRUE(addCrlFile(QStringLiteral("intermediate.crl"), pki().intermediateCrl));
    ASSERT_TRUE(getCertificateChain(trader, now, CERT_CHAIN_REVOCATION_CHECK_CHAIN, chain));
    EXPECT_EQ(chain.errorStatus, kRevocationUnknown);
    EXPECT_EQ(chain.elements[0].errorStatus, 0u);
    EXPECT_EQ(chain.elements[1].errorStatus, kRevocationUnknown);

    // Without the intermediate the chain stops short; without the root it is not trusted.
    QDir(home() + QStringLiteral("/stores/CA")).removeRecursively();
    ASSERT_TRUE(getCertificateChain(trader, now, 0, chain));
    EXPECT_EQ(chain.errorStatus, CERT_TRUST_IS_PARTIAL_CHAIN);
    EXPECT_EQ(chain.infoStatus, 0u);
    // Only the certificate itself is left, and the info bit for a matched issuer is gone with the
    // issuer.
    EXPECT_EQ(chain.elements.size(), 1u);
    // The root needs no intermediate, so it is still trusted with the CA store gone.
    ASSERT_TRUE(getCertificateChain(certificate(pki().root.certificate), now, 0, chain));
    EXPECT_EQ(chain.errorStatus, 0u);
    QDir(home() + QStringLiteral("/stores/ROOT")).removeRecursively();
    ASSERT_TRUE(getCertificateChain(certificate(pki().root.certificate), now, 0, chain));
    EXPECT_EQ(chain.errorStatus, CERT_TRUST_IS_UNTRUSTED_ROOT);
    // Masked because other info bits may be set; what counts is that a self-signed end is told
    // apart from a chain that stops short.
    EXPECT_EQ(chain.elements[0].infoStatus & CERT_TRUST_IS_SELF_SIGNED, CERT_TRUST_IS_SELF_SIGNED);

    // A null certificate is a mistake of the caller, so the call fails and sets an error instead
    // of reporting a trust status.
    EXPECT_FALSE(getCertificateChain(Certificate(), now, 0, chain));
    EXPECT_EQ(lastError(), zd::winerr::ERROR_INVALID_PARAMETER);
}

// An objection of OpenSSL's that has no status of its own (here a host name the chain was not
// asked to check, set on the store) still fails the chain: it is never taken for trust.
TEST_F(Chains, AnObjectionWithoutAStatusOfItsOwnStillFailsTheChain)
{
    install();
    const Certificate trader = certificate(pki().trader.certificate);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The hook gets the OpenSSL store of the chain being built. A host name set in its parameters
    // makes verification object to a certificate that is otherwise good.
    detail::setChainStoreHook([](X509_STORE *store) {
        X509_VERIFY_PARAM_set1_host(X509_STORE_get0_param(store), "elsewhere.example", 0);
    });
    ChainContext chain;
    const bool built = getCertificateChain(trader, now, 0, chain);
    // The hook stays set between calls, so it is cleared before any ASSERT. A failed ASSERT leaves
    // the test at once, and the hook would then spoil the tests after it.
    detail::setChainStoreHook(nullptr);
    ASSERT_TRUE(built);
    // No particular bit is promised for such an objection, only that the status is not zero.
    EXPECT_NE(chain.errorStatus, 0u) << "an unknown objection passed as trust";
    ASSERT_FALSE(chain.elements.empty());
    EXPECT_NE(chain.elements[0].errorStatus, 0u);
    // Without it, the same chain is trusted.
    ASSERT_TRUE(getCertificateChain(trader, now, 0, chain));
    EXPECT_EQ(chain.errorStatus, 0u);
}

// The issuer lookup of the store fails inside OpenSSL, as a store that cannot be read would.
int failingLookup(X509 **issuer, X509_STORE_CTX *, X509 *)
{
    *issuer = nullptr;
    // To OpenSSL a negative result is an error in the lookup, whereas 0 would mean that there is
    // no such issuer and lead to an ordinary partial chain.
    return -1;
}

TEST_F(Chains, AFailureInsideOpensslIsNoValidChain)
{
    install();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    CertSpec stranger;
    stranger.subject = {{QStringLiteral("2.5.4.3"), QStringLiteral("Чужой")}};
    // This root is never installed. Taken by itself it is a complete chain with an untrusted end;
    // a certificate it issued finds no issuer in the home and gives a partial chain.
    const zd::testpki::Issued unknownRoot = zd::testpki::makeSelfSigned(stranger);
    const struct
    {
        const char *what;
        QByteArray certificate;
        std::uint32_t error; // what an unbroken build says
    } cases[] = {
        {"a root nobody trusts", unknownRoot.certificate, CERT_TRUST_IS_UNTRUSTED_ROOT},
        {"issued by that root", zd::testpki::issue(unknownRoot, stranger).certificate,
         CERT_TRUST_IS_PARTIAL_CHAIN},
        {"a good chain", pki().trader.certificate, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ChainContext chain;
        // The unbroken build comes first, to show that the verdict would be a normal one for the
        // same certificate.
        ASSERT_TRUE(getCertificateChain(certificate(c.certificate), now, 0, chain));
        EXPECT_EQ(chain.errorStatus, c.error);

        // From here each issuer lookup reports an internal error. That must not pass for a missing
        // issuer, or a store that cannot be read would look like a verdict on the certificate.
        detail::setChainStoreHook([](X509_STORE *store) { X509_STORE_set_get_issuer(store, failingLookup); });
        const bool built = getCertificateChain(certificate(c.certificate), now, 0, chain);
        // Read before the hook is cleared and before any other call that might set another code.
        const std::uint32_t error = lastError();
        detail::setChainStoreHook(nullptr);
        EXPECT_FALSE(built);
        EXPECT_EQ(error, NTE_FAIL);
        // `chain` was filled by the build above, so zero here means that the failed call has not
        // left the earlier result for a caller to mistake for its own.
        EXPECT_EQ(chain.infoStatus, 0u);
    }
}

} // namespace

/*
 * Exercises detached signing and verification on top of an installed home, with the openssl tool
 * as an independent second opinion. openSigner() prepares what most tests share: a context for the
 * container, its PIN, and a certificate whose key-provider property leads back to the key.
 * signMessageDetached() receives only the certificate, hash and time, so it finds the key through
 * that property, while the PIN reaches it through an open context or the prompt. The remaining
 * tests change one link of that chain at a time, such as the key file, its derivation parameters,
 * the property or the signature bytes, and check the resulting error.
 */
#include "platform/crypto/CertStore.h"
#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoHomeWriter.h"
#include "platform/crypto/CryptoInit.h"
#include "platform/crypto/KeyContainer.h"
#include "platform/crypto/Message.h"
#include "platform/crypto/Objects.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SystemError.h"
#include "tests/platform/CryptoFixture.h"

#include <chrono>
#include <functional>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <thread>

using namespace zd::crypto;
using zd::lastError;
using zd::testpki::DemoPki;
using zdtest::CryptoHomeTest;

namespace {

const QByteArray kContent = QByteArray("Временный ключ 7f3a\x00\x01\xff", 26);

// Builds the fully qualified form, for example "\\.\Zerno Test CSP\trader", which names the
// provider together with the container.
QString qualified(const QString &container)
{
    return QStringLiteral("\\\\.\\") + DemoPki::kProvider + QLatin1Char('\\') + container;
}

// The steps of signing with a key container: the context, its PIN, the container's certificate
// with the key-provider property, the hash that belongs to the certificate's signature algorithm.
struct Signer
{
    // Must stay alive while signing with a PIN: the PIN is remembered only as long as some context
    // of the container is open. Nothing in para keeps it open.
    ProviderContext context;
    SignMessagePara para;
};

// Checks with EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
// function that returns one. A failed step is therefore recorded and the function carries on.
Signer openSigner(const QString &container, std::uint32_t keySpec = AT_SIGNATURE, const QString &pin = {})
{
    Signer signer;
    signer.context = ProviderContext::acquire(qualified(container), {}, DemoPki::kProviderType, CRYPT_SILENT);
    EXPECT_FALSE(signer.context.isNull()) << container.toStdString();
    // An empty PIN is accepted here and counts as none, so callers can use the same path for keys
    // with and without one.
    EXPECT_TRUE(signer.context.setSignaturePin(pin));
    QByteArray der;
    EXPECT_TRUE(signer.context.userKey(keySpec).certificate(der));
    signer.para.signingCertificate = Certificate::fromDer(der);
    // A certificate built from bare DER knows nothing of its key; this property is what connects
    // them. Its flags are 0 although the context is silent, so a registered PIN prompt may still
    // be asked.
    EXPECT_TRUE(signer.para.signingCertificate.setKeyProvInfo(
        {qualified(container), DemoPki::kProvider, DemoPki::kProviderType, 0, keySpec}));
    // The hash is derived from the certificate in two lookups: signature algorithm OID to
    // algorithm id, then that id to a hash OID. For "trader" this ends at 2.16.840.1.101.3.4.2.1,
    // SHA-256. If either lookup finds nothing, the OID stays empty.
    const auto signature =
        findOidInfo(signer.para.signingCertificate.signatureAlgorithmOid(), CRYPT_SIGN_ALG_OID_GROUP_ID);
    const auto hash =
        signature ? findOidInfoByAlgId(signature->algId, CRYPT_HASH_ALG_OID_GROUP_ID) : std::nullopt;
    signer.para.hashAlgorithmOid = hash ? hash->oid : QString();
    // A fixed moment, so that the signed attributes do not depend on when the suite runs.
    signer.para.signingTime = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);
    return signer;
}

class Signing : public CryptoHomeTest
{
protected:
    void SetUp() override
    {
        // The base class prepares the home that install() then fills, so the order matters.
        CryptoHomeTest::SetUp();
        install();
    }
};

std::vector<QString> attributeOids(const QByteArray &signature)
{
    std::vector<Attribute> attributes;
    EXPECT_TRUE(getSignerAttributes(signature, 0, attributes));
    std::vector<QString> oids;
    for (const Attribute &attribute : attributes)
        oids.push_back(attribute.oid);
    // DER orders the members of a set by their encoding, not by OID text. Sorting here lets
    // callers compare against a plain list without depending on the order in the message.
    std::sort(oids.begin(), oids.end());
    return oids;
}

// Returns the encoded value of the PKCS #9 signingTime attribute. The result is empty when the
// attribute is absent or does not have exactly one value, so a caller's comparison or decoding
// then fails visibly.
QByteArray signingTimeValue(const QByteArray &signature)
{
    std::vector<Attribute> attributes;
    EXPECT_TRUE(getSignerAttributes(signature, 0, attributes));
    for (const Attribute &attribute : attributes) {
        if (attribute.oid == QLatin1String("1.2.840.113549.1.9.5") && attribute.values.size() == 1)
            return attribute.values[0];
    }
    return {};
}

TEST_F(Signing, DetachedSignatureThatOpensslAccepts)
{
    Signer signer = openSigner(QStringLiteral("trader"));
    ASSERT_EQ(signer.para.hashAlgorithmOid, QStringLiteral("2.16.840.1.101.3.4.2.1"));
    QByteArray signature;
    ASSERT_TRUE(signMessageDetached(signer.para, kContent, signature)) << std::hex << lastError();

    // The helper returns zero when the tool accepts the signature. The second call adds one byte
    // to the content, which shows that the tool really checks the content and does not merely
    // parse the message.
    EXPECT_EQ(opensslVerify(signature, kContent), 0);
    EXPECT_NE(opensslVerify(signature, kContent + "x"), 0);

    // Exactly contentType, messageDigest and signingTime are signed; one signer, one certificate.
    const std::vector<QString> expected = {QStringLiteral("1.2.840.113549.1.9.3"),
                                           QStringLiteral("1.2.840.113549.1.9.4"),
                                           QStringLiteral("1.2.840.113549.1.9.5")};
    EXPECT_EQ(attributeOids(signature), expected);
    EXPECT_EQ(getMessageSignerCount(signature), 1);
    const QString sig = scratch(QStringLiteral("certs.der"));
    ASSERT_TRUE(zdtest::writeBytes(sig, signature));
    // The tool prints one "subject=" line for each embedded certificate, so counting them gives
    // the number of certificates in the message.
    const auto certs = zdtest::openssl({QStringLiteral("pkcs7"), QStringLiteral("-inform"),
                                        QStringLiteral("DER"), QStringLiteral("-in"), sig,
                                        QStringLiteral("-print_certs"), QStringLiteral("-noout")});
    ASSERT_EQ(certs.exitCode, 0) << certs.output.toStdString();
    EXPECT_EQ(certs.output.count("subject="), 1);

    Certificate who;
    EXPECT_TRUE(verifyDetachedMessageSignature(signature, 0, kContent, &who));
    EXPECT_EQ(who.encoded(), pki().trader.certificate);
}

TEST(SigningTime, WrittenAsGivenWhateverTheTimeZone)
{
    // The suite runs a second time under a +03:00 zone (see the build file).
    if (qgetenv("TZ") == "<+03>-3") {
        ASSERT_EQ(QDateTime::currentDateTime().offsetFromUtc(), 3 * 3600);
    }
    struct Case
    {
        QDateTime time;
        const char *der;
    };
    // Years 1950 to 2049 are written as UTCTime with two year digits, others as GeneralizedTime
    // with four. So 2024-03-05 10:20:30 becomes "240305102030Z", 13 characters, tag 17 and length
    // 0D, while 2050 needs 15 characters, tag 18 and length 0F. The dates on both sides of each
    // limit pin the switch. Milliseconds are dropped.
    const Case cases[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)),
         "170D3234303330353130323033305A"}, // local time: fields kept
        {QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 999), Qt::UTC), "170D3234303330353130323033305A"},
        {QDateTime(QDate(1950, 1, 1), QTime(0, 0)), "170D3530303130313030303030305A"},
        {QDateTime(QDate(2049, 12, 31), QTime(23, 59, 59)), "170D3439313233313233353935395A"},
        {QDateTime(QDate(1949, 12, 31), QTime(23, 59, 59)), "180F31393439313233313233353935395A"},
        {QDateTime(QDate(2050, 1, 1), QTime(0, 0)), "180F32303530303130313030303030305A"},
    };
    for (const Case &c : cases) {
        QByteArray der;
        ASSERT_TRUE(encodeSigningTime(c.time, der));
        EXPECT_EQ(der.toHex().toUpper(), QByteArray(c.der)) << c.time.toString(Qt::ISODate).toStdString();
        QDateTime back;
        ASSERT_TRUE(decodeSigningTime(der, back));
        // Date and time are compared as fields, not as moments: a local time is written with its
        // fields unchanged, so the decoded value may be a different moment. The default text form
        // of a time leaves out the milliseconds that encoding dropped.
        EXPECT_EQ(back.date(), c.time.date());
        EXPECT_EQ(back.time().toString(), c.time.time().toString());
    }
    QByteArray der;
    EXPECT_FALSE(encodeSigningTime(QDateTime(), der));
    EXPECT_EQ(lastError(), zd::winerr::ERROR_INVALID_PARAMETER);
    QDateTime time;
    // Well-formed DER of a type that is not a time, so the refusal concerns the type and not
    // broken encoding.
    EXPECT_FALSE(decodeSigningTime(QByteArray::fromHex("0C0141"), time));
    EXPECT_EQ(lastError(), CRYPT_E_BAD_ENCODE);
}

TEST_F(Signing, SigningTimeIsSignedAsGiven)
{
    Signer signer = openSigner(QStringLiteral("trader"));
    signer.para.signingTime = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)); // local time
    QByteArray signature;
    ASSERT_TRUE(signMessageDetached(signer.para, kContent, signature));
    // The same bytes are expected under either time zone the suite runs in: the local fields go
    // into the signed attribute without being converted.
    EXPECT_EQ(signingTimeValue(signature).toHex().toUpper(), QByteArray("170D3234303330353130323033305A"));
    // A year past 2049 takes the longer form inside a real message too, and openssl must still
    // accept the signature over it.
    signer.para.signingTime = QDateTime(QDate(2051, 6, 7), QTime(8, 9, 10), Qt::UTC);
    ASSERT_TRUE(signMessageDetached(signer.para, kContent, signature));
    EXPECT_EQ(signingTimeValue(signature).toHex().toUpper(),
              QByteArray("180F32303531303630373038303931305A"));
    EXPECT_EQ(opensslVerify(signature, kContent), 0);
}

TEST_F(Signing, RsaExchangeKeyAndAStoreCertificateInAnotherLetterCase)
{
    // The key kind is part of the key-provider property, so signing looks for the exchange key;
    // this container has no signature key to fall back on.
    Signer exchange = openSigner(QStringLiteral("trader-exchange"), AT_KEYEXCHANGE);
    QByteArray signature;
    ASSERT_TRUE(signMessageDetached(exchange.para, kContent, signature)) << std::hex << lastError();
    EXPECT_EQ(opensslVerify(signature, kContent), 0);

    // The personal store's certificate reaches its container through its key-provider property.
    const Certificate stored = CertStore::openSystemStore(QStringLiteral("MY")).certificates().at(0);
    // No context is opened for this certificate and the hash is given directly, so the property
    // stored with it is the only way to the key.
    SignMessagePara para{stored, QStringLiteral("2.16.840.1.101.3.4.2.1"), QDateTime::currentDateTime()};
    ASSERT_TRUE(signMessageDetached(para, kContent, signature)) << std::hex << lastError();
    EXPECT_EQ(opensslVerify(signature, kContent), 0);
}

TEST_F(Signing, PinOpensTheKeyWhileAContextHoldsIt)
{
    QByteArray signature;
    // Opened without a PIN. Reading the certificate works all the same; only the use of the
    // private key needs the PIN.
    Signer signer = openSigner(QStringLiteral("trader-pin"));
    EXPECT_FALSE(signMessageDetached(signer.para, kContent, signature));
    EXPECT_EQ(lastError(), SCARD_W_CARD_NOT_AUTHENTICATED);

    // Setting a PIN does not test it, so a wrong one is accepted here and shows up at the next
    // signing. That error differs from the one for a missing PIN, which lets a caller choose
    // between asking and asking again.
    ASSERT_TRUE(signer.context.setSignaturePin(QStringLiteral("4321")));
    EXPECT_FALSE(signMessageDetached(signer.para, kContent, signature));
    EXPECT_EQ(lastError(), SCARD_W_WRONG_CHV);

    ASSERT_TRUE(signer.context.setSignaturePin(DemoPki::kPin));
    ASSERT_TRUE(signMessageDetached(signer.para, kContent, signature));
    EXPECT_EQ(opensslVerify(signature, kContent), 0);

    // An empty PIN is no PIN.
    ASSERT_TRUE(signer.context.setSignaturePin(QString()));
    EXPECT_FALSE(signMessageDetached(signer.para, kContent, signature));
    EXPECT_EQ(lastError(), SCARD_W_CARD_NOT_AUTHENTICATED);

    // Once every context of the container is closed, its PIN is gone.
    ASSERT_TRUE(signer.context.setSignaturePin(DemoPki::kPin));
    // Assigning an empty context closes the only open one. The certificate in para still leads to
    // the container, so signing gets as far as the key and then finds no PIN.
    signer.context = ProviderContext();
    EXPECT_FALSE(signMessageDetached(signer.para, kContent, signature));
    EXPECT_EQ(lastError(), SCARD_W_CARD_NOT_AUTHENTICATED);

    // A container without a PIN ignores one.
    Signer plain = openSigner(QStringLiteral("trader"), AT_SIGNATURE, QStringLiteral("anything"));
    EXPECT_TRUE(signMessageDetached(plain.para, kContent, signature));
}

TEST_F(Signing, CyrillicPinIsWindows1251Bytes)
{
    // These eight characters are eight bytes in windows-1251 but sixteen in UTF-8, so a key
    // encrypted under one form cannot be opened with the other.
    const QString pin = QStringLiteral("Пароль№1");
    // The container has to exist before the key is imported, because importKey() refuses an
    // unknown container. The certificate goes in last, and openSigner() needs it to build the
    // signing parameters.
    ASSERT_TRUE(createKeyContainer(DemoPki::kProvider, QStringLiteral("cyrillic")));
    ASSERT_TRUE(importKey(DemoPki::kProvider, QStringLiteral("cyrillic"), AT_SIGNATURE,
                          pki().trader.privateKey, pin));
    ASSERT_TRUE(setKeyCertificate(DemoPki::kProvider, QStringLiteral("cyrillic"), AT_SIGNATURE,
                                  pki().trader.certificate));

    // The openssl tool opens the key with the windows-1251 bytes, not with UTF-8.
    const QString key = containerPath(QStringLiteral("cyrillic")) + QStringLiteral("/signature.key");
    // Tells whether the tool can decrypt the key file with exactly these password bytes. They
    // travel through a file, of which the tool takes the first line, so no terminal or argument
    // encoding can change them.
    auto opens = [&](const QByteArray &pass) {
        const QString passFile = scratch(QStringLiteral("pass"));
        EXPECT_TRUE(zdtest::writeBytes(passFile, pass + '\n'));
        return zdtest::openssl({QStringLiteral("pkcs8"), QStringLiteral("-inform"), QStringLiteral("DER"),
                                QStringLiteral("-in"), key, QStringLiteral("-passin"),
                                QStringLiteral("file:") + passFile, QStringLiteral("-out"),
                                QStringLiteral("/dev/null")})
                   .exitCode == 0;
    };
    EXPECT_TRUE(opens(zd::toWindows1251(pin)));
    EXPECT_FALSE(opens(pin.toUtf8()));

    // The library gets the PIN as text and has to arrive at the same windows-1251 bytes on its
    // own.
    Signer signer = openSigner(QStringLiteral("cyrillic"), AT_SIGNATURE, pin);
    QByteArray signature;
    EXPECT_TRUE(signMessageDetached(signer.para, kContent, signature)) << std::hex << lastError();
}

TEST_F(Signing, KeyFileUnderALegacyCipherOpens)
{
    // Key files from older tools are encrypted with algorithms only OpenSSL's legacy provider has.
    ASSERT_TRUE(legacyProviderLoaded());
    const QString plain = scratch(QStringLiteral("plain.key"));
    // The key file of an installed container is overwritten with the same private key under
    // another cipher. Its certificate stays in place and still matches.
    const QString legacy = containerPath(QStringLiteral("trader-pin")) + QStringLiteral("/signature.key");
    ASSERT_TRUE(zdtest::writeBytes(plain, pki().traderPin.privateKey));
    // Naming a provider on the command line stops the tool from loading the default one by itself,
    // so both have to be listed: legacy for the old cipher and default for the rest.
    const auto made =
        zdtest::openssl({QStringLiteral("pkcs8"), QStringLiteral("-topk8"), QStringLiteral("-v1"),
                         QStringLiteral("PBE-SHA1-RC2-40"), QStringLiteral("-inform"), QStringLiteral("DER"),
                         QStringLiteral("-in"), plain, QStringLiteral("-outform"), QStringLiteral("DER"),
                         QStringLiteral("-passout"), QStringLiteral("pass:") + DemoPki::kPin,
                         QStringLiteral("-out"), legacy, QStringLiteral("-provider"),
                         QStringLiteral("legacy"), QStringLiteral("-provider"), QStringLiteral("default")});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();

    Signer signer = openSigner(QStringLiteral("trader-pin"), AT_SIGNATURE, DemoPki::kPin);
    QByteArray signature;
    ASSERT_TRUE(signMessageDetached(signer.para, kContent, signature)) << std::hex << lastError();
    EXPECT_EQ(opensslVerify(signature, kContent), 0);

    // A cipher that no provider has is reported as such, not as a wrong PIN.
    ASSERT_TRUE(
        zdtest::writeBytes(legacy, QByteArray::fromHex("301B3007060"
                                                       "32A0304050004100102030405060708090A0B0C0D0E0F10")));
    // The signer still holds the right PIN, so the only thing left to fail is the encryption
    // scheme. Reporting a wrong PIN would send the user into retyping a correct one.
    EXPECT_FALSE(signMessageDetached(signer.para, kContent, signature));
    EXPECT_EQ(lastError(), NTE_BAD_ALGID);
}

// The key file `der` (an encrypted PKCS #8 key) with its derivation parameters changed by `change`,
// which gets them as the scheme's own ASN.1 type.
template<typename T, auto Free>
QByteArray changedParameters(const QByteArray &der, const ASN1_ITEM *item, bool inPbes2,
                             const std::function<void(T *)> &change)
{
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    // Owns the parsed key file. The scheme pointer fetched from it below points inside this object
    // and must not be freed separately.
    std::unique_ptr<X509_SIG, decltype(&X509_SIG_free)> sig(d2i_X509_SIG(nullptr, &p, long(der.size())),
                                                            &X509_SIG_free);
    EXPECT_TRUE(sig);
    if (!sig)
        return {};
    X509_ALGOR *scheme = nullptr;
    X509_SIG_getm(sig.get(), &scheme, nullptr);
    // Stays null unless the scheme is PBES2. It is declared at this level because target may point
    // into it until the final repacking.
    std::unique_ptr<PBE2PARAM, decltype(&PBE2PARAM_free)> pbes2(nullptr, &PBE2PARAM_free);
    X509_ALGOR *target = scheme;
    // PBES2 nests one level deeper: its parameters contain the key derivation function, whose own
    // parameters are the ones to change. The older schemes keep the iteration count directly in
    // the scheme's parameters.
    if (inPbes2) {
        pbes2.reset(static_cast<PBE2PARAM *>(
            ASN1_item_unpack(scheme->parameter->value.sequence, ASN1_ITEM_rptr(PBE2PARAM))));
        target = pbes2->keyfunc;
    }
    // Unpacking creates a separate object from the encoded bytes, so a change to it has no effect
    // on the key file until it is packed again.
    T *parameters = static_cast<T *>(ASN1_item_unpack(target->parameter->value.sequence, item));
    change(parameters);
    // X509_ALGOR_set0 frees the old algorithm identifier and takes ownership of the new one and of
    // the packed string. The identifier is duplicated because handing back the same pointer would
    // leave the structure with a freed object.
    X509_ALGOR_set0(target, OBJ_dup(target->algorithm), V_ASN1_SEQUENCE,
                    ASN1_item_pack(parameters, item, nullptr));
    Free(parameters);
    // The inner change so far exists only in the unpacked PBES2 copy, so that copy is packed back
    // into the scheme as well. Without this step the result would be the original file.
    if (inPbes2)
        X509_ALGOR_set0(scheme, OBJ_dup(scheme->algorithm), V_ASN1_SEQUENCE,
                        ASN1_item_pack(pbes2.get(), ASN1_ITEM_rptr(PBE2PARAM), nullptr));
    unsigned char *out = nullptr;
    // With a null output pointer, OpenSSL allocates the buffer itself, so it is copied and then
    // released with OPENSSL_free. Only the parameters differ from the input; the encrypted bytes
    // are the same.
    const int length = i2d_X509_SIG(sig.get(), &out);
    QByteArray changed(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    return changed;
}

// A PKCS #8 key encrypted under `pin` with the given PKCS #5 v1.5 or PKCS #12 scheme, or (-1)
// PBES2 with AES: PBKDF2, or scrypt when `scrypt`.
QByteArray encryptedKey(const QByteArray &plainDer, const QByteArray &pin, int pbeNid, bool scrypt = false)
{
    const auto *p = reinterpret_cast<const unsigned char *>(plainDer.constData());
    // Stays owned here throughout: both branches read the plain key to encrypt it and neither
    // takes it over.
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> plain(
        d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, long(plainDer.size())), &PKCS8_PRIV_KEY_INFO_free);
    X509_SIG *sig = nullptr;
    if (scrypt) {
        // The missing salt makes OpenSSL generate a random one. The cost is N = 2^14 = 16384, r =
        // 8 and p = 1.
        X509_ALGOR *algorithm = PKCS5_pbe2_set_scrypt(EVP_aes_256_cbc(), nullptr, 0, nullptr, 1 << 14, 8, 1);
        // On success the algorithm becomes part of the result and is freed with it. Only a failure
        // leaves it with the caller, hence the release that depends on sig being null.
        sig = PKCS8_set0_pbe(pin.constData(), int(pin.size()), plain.get(), algorithm);
        if (!sig)
            X509_ALGOR_free(algorithm);
    } else {
        // A cipher is passed only for PBES2, where it is chosen separately from the derivation.
        // The older schemes already fix their cipher through the scheme's identifier.
        sig = PKCS8_encrypt(pbeNid, pbeNid == -1 ? EVP_aes_256_cbc() : nullptr, pin.constData(),
                            int(pin.size()), nullptr, 0, 2048, plain.get());
    }
    EXPECT_NE(sig, nullptr);
    unsigned char *out = nullptr;
    const int length = i2d_X509_SIG(sig, &out);
    QByteArray der(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    X509_SIG_free(sig);
    return der;
}

TEST_F(Signing, KeyDerivationBeyondAnyRealFileIsADamagedKey)
{
    const QString keyFile = containerPath(QStringLiteral("trader-pin")) + QStringLiteral("/signature.key");
    // The library turns a PIN into windows-1251 bytes before deriving the key, so the files made
    // here must be encrypted under the same bytes.
    const QByteArray pin = zd::toWindows1251(DemoPki::kPin);
    const QByteArray pbkdf2 = encryptedKey(pki().traderPin.privateKey, pin, -1);
    const QByteArray pkcs12 =
        encryptedKey(pki().traderPin.privateKey, pin, NID_pbe_WithSHA1And3_Key_TripleDES_CBC);
    const QByteArray scrypt = encryptedKey(pki().traderPin.privateKey, pin, -1, true);
    // Returns a function that sets the given count, which changedParameters() then applies to the
    // unpacked parameters. The next two do the same for the other parameter types, since each
    // scheme has its own ASN.1 structure.
    const auto iterations = [](std::int64_t count) {
        return [count](PBKDF2PARAM *p) { ASN1_INTEGER_set_int64(p->iter, count); };
    };
    const auto pbeIterations = [](std::int64_t count) {
        return [count](PBEPARAM *p) { ASN1_INTEGER_set_int64(p->iter, count); };
    };
    const auto scryptParallel = [](std::uint64_t p) {
        return [p](SCRYPT_PARAMS *s) { ASN1_INTEGER_set_uint64(s->parallelizationParameter, p); };
    };
    // The first three rows use unchanged files and must sign, so the refusals after them can only
    // come from the altered parameter. Scrypt cost is the product N r p: the good file has 16384 *
    // 8 * 1 = 131072, and p = 65 gives 8519680, just above 2^23 = 8388608, which p = 64 would
    // exactly meet. Zero iterations are as invalid as too many.
    const struct
    {
        const char *what;
        QByteArray key;
        std::uint32_t error; // 0: it signs
    } cases[] = {
        {"PBKDF2, as the writer makes it", pbkdf2, 0},
        {"PKCS #12 scheme, 2048 iterations", pkcs12, 0},
        {"scrypt, N 2^14, r 8, p 1", scrypt, 0},
        {"PBKDF2, 10 000 001 iterations",
         changedParameters<PBKDF2PARAM, PBKDF2PARAM_free>(pbkdf2, ASN1_ITEM_rptr(PBKDF2PARAM), true,
                                                          iterations(10'000'001)),
         NTE_KEYSET_ENTRY_BAD},
        {"PBKDF2, 0x7FFFFFFF iterations",
         changedParameters<PBKDF2PARAM, PBKDF2PARAM_free>(pbkdf2, ASN1_ITEM_rptr(PBKDF2PARAM), true,
                                                          iterations(0x7FFFFFFF)),
         NTE_KEYSET_ENTRY_BAD},
        {"PBKDF2, no iteration at all",
         changedParameters<PBKDF2PARAM, PBKDF2PARAM_free>(pbkdf2, ASN1_ITEM_rptr(PBKDF2PARAM), true,
                                                          iterations(0)),
         NTE_KEYSET_ENTRY_BAD},
        {"PKCS #12 scheme, 10 000 001 iterations",
         changedParameters<PBEPARAM, PBEPARAM_free>(pkcs12, ASN1_ITEM_rptr(PBEPARAM), false,
                                                    pbeIterations(10'000'001)),
         NTE_KEYSET_ENTRY_BAD},
        {"scrypt, N r p above 2^23",
         changedParameters<SCRYPT_PARAMS, SCRYPT_PARAMS_free>(scrypt, ASN1_ITEM_rptr(SCRYPT_PARAMS), true,
                                                              scryptParallel(65)),
         NTE_KEYSET_ENTRY_BAD},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.key.isEmpty());
        // Written before the signer is opened, and the container keeps its certificate, so each
        // row differs in the key file alone.
        ASSERT_TRUE(zdtest::writeBytes(keyFile, c.key));
        Signer signer = openSigner(QStringLiteral("trader-pin"), AT_SIGNATURE, DemoPki::kPin);
        QByteArray signature;
        // The clock covers signing alone. The error code by itself would not show whether the
        // expensive derivation had been run before the refusal.
        const auto started = std::chrono::steady_clock::now();
        const bool signedIt = signMessageDetached(signer.para, kContent, signature);
        const auto took = std::chrono::steady_clock::now() - started;
        if (c.error == 0) {
            EXPECT_TRUE(signedIt) << std::hex << lastError();
        } else {
            EXPECT_FALSE(signedIt);
            EXPECT_EQ(lastError(), c.error) << std::hex << lastError();
            EXPECT_LT(took, std::chrono::seconds(1)); // refused before any derivation
        }
    }
}

TEST_F(Signing, ThePromptAsksForAPinThatWasNotGiven)
{
    struct Prompt
    {
        std::vector<PinRequest> asked;
        bool answers = true;
        QString pin;
    };
    // Shared with the callback, because the library keeps the callback beyond this scope if an
    // assertion ends the test early. The test changes the answers through the same object for each
    // row.
    auto prompt = std::make_shared<Prompt>();
    setPinPrompt([prompt](const PinRequest &request, QString &pin) {
        prompt->asked.push_back(request);
        pin = prompt->pin;
        return prompt->answers;
    });
    const struct
    {
        const char *what;
        QString container;
        QString pinOnContext;
        // These decide whether the prompt may appear. The signer's own context is always opened
        // silent, yet rows with 0 here are still prompted.
        std::uint32_t flags; // of the key-provider property
        bool answers;
        QString typed;
        // Checked separately from the outcome: with "given to the context" and "a key without a
        // PIN" signing succeeds, and it must do so without bothering the user.
        bool asked;
        std::uint32_t error; // 0: it signs
    } cases[] = {
        {"typed right", QStringLiteral("trader-pin"), {}, 0, true, DemoPki::kPin, true, 0},
        {"typed wrong",
         QStringLiteral("trader-pin"),
         {},
         0,
         true,
         QStringLiteral("4321"),
         true,
         SCARD_W_WRONG_CHV},
        {"declined", QStringLiteral("trader-pin"), {}, 0, false, {}, true, SCARD_W_CARD_NOT_AUTHENTICATED},
        {"nothing typed",
         QStringLiteral("trader-pin"),
         {},
         0,
         true,
         {},
         true,
         SCARD_W_CARD_NOT_AUTHENTICATED},
        {"given to the context", QStringLiteral("trader-pin"), DemoPki::kPin, 0, true, {}, false, 0},
        {"silent",
         QStringLiteral("trader-pin"),
         {},
         CRYPT_SILENT,
         true,
         DemoPki::kPin,
         false,
         SCARD_W_CARD_NOT_AUTHENTICATED},
        {"a key without a PIN", QStringLiteral("trader"), {}, 0, true, DemoPki::kPin, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The record is cleared for each row, so the count below covers one signing only.
        prompt->asked.clear();
        prompt->answers = c.answers;
        prompt->pin = c.typed;
        Signer signer = openSigner(c.container, AT_SIGNATURE, c.pinOnContext);
        // Replaces the property that openSigner() set with flags 0, so that the row's flags take
        // effect.
        ASSERT_TRUE(signer.para.signingCertificate.setKeyProvInfo(
            {qualified(c.container), DemoPki::kProvider, DemoPki::kProviderType, c.flags, AT_SIGNATURE}));
        QByteArray signature;
        const bool signedIt = signMessageDetached(signer.para, kContent, signature);
        EXPECT_EQ(signedIt, c.error == 0);
        if (!signedIt) {
            EXPECT_EQ(lastError(), c.error) << std::hex << lastError();
        }
        // An assertion and not an expectation, because the lines below index the first request.
        // One signing asks once at most, even when the typed PIN is wrong.
        ASSERT_EQ(prompt->asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // The prompt gets the short container name although the property holds the qualified
            // one, with the provider in a field of its own.
            EXPECT_EQ(prompt->asked[0].containerName, c.container);
            EXPECT_EQ(prompt->asked[0].providerName, DemoPki::kProvider);
        }
    }
    // The prompt belongs to the library and not to a signer, so it is removed to keep it out of
    // later tests.
    setPinPrompt({});
}

TEST_F(Signing, Refusals)
{
    QByteArray signature;
    Signer signer = openSigner(QStringLiteral("trader"));

    // Each case starts from a fresh copy of working parameters and spoils one thing, so the error
    // can be tied to that one change.
    SignMessagePara para = signer.para;
    para.signingCertificate =
        Certificate::fromDer(pki().trader.certificate); // a context without the property
    EXPECT_FALSE(signMessageDetached(para, kContent, signature));
    EXPECT_EQ(lastError(), CRYPT_E_NO_KEY_PROPERTY);

    para = signer.para;
    para.hashAlgorithmOid = QStringLiteral("1.2.3.4");
    EXPECT_FALSE(signMessageDetached(para, kContent, signature));
    EXPECT_EQ(lastError(), NTE_BAD_ALGID);

    para = signer.para;
    para.signingTime = QDateTime();
    EXPECT_FALSE(signMessageDetached(para, kContent, signature));
    EXPECT_EQ(lastError(), zd::winerr::ERROR_INVALID_PARAMETER);

    // A certificate whose property leads to another container's key.
    para = signer.para;
    para.signingCertificate = Certificate::fromDer(pki().traderPin.certificate);
    // The provider name is left empty, as the qualified container name already gives it. The key
    // is found and opens, but it does not belong to the certificate; signing anyway would produce
    // a message that fails verification everywhere.
    para.signingCertificate.setKeyProvInfo(
        {qualified(QStringLiteral("trader")), {}, DemoPki::kProviderType, 0, AT_SIGNATURE});
    EXPECT_FALSE(signMessageDetached(para, kContent, signature));
    EXPECT_EQ(lastError(), NTE_BAD_PUBLIC_KEY);

    // A damaged key file.
    ASSERT_TRUE(
        zdtest::writeBytes(containerPath(QStringLiteral("trader")) + QStringLiteral("/signature.key"), "x"));
    // The signer was opened while the file was still good, so this error shows that the key file
    // is read when signing and not kept from the time the context was opened.
    EXPECT_FALSE(signMessageDetached(signer.para, kContent, signature));
    EXPECT_EQ(lastError(), NTE_KEYSET_ENTRY_BAD);
    // None of the failed attempts may leave partial output behind.
    EXPECT_TRUE(signature.isEmpty());
}

TEST_F(Signing, VerificationTellsWhatIsWrong)
{
    Signer signer = openSigner(QStringLiteral("trader"));
    QByteArray signature;
    ASSERT_TRUE(signMessageDetached(signer.para, kContent, signature));

    Certificate who;
    // The digest of the changed content no longer equals the signed messageDigest attribute, and
    // this gets its own error. A caller can thus tell altered content from an altered signature.
    EXPECT_FALSE(verifyDetachedMessageSignature(signature, 0, kContent + "x", &who));
    EXPECT_EQ(lastError(), CRYPT_E_HASH_VALUE);
    EXPECT_EQ(who.encoded(), pki().trader.certificate); // known even when the signature fails

    QByteArray tampered = signature;
    // The signature value is the last field of a signer without unsigned attributes, so a byte
    // near the end falls inside it. The content is unchanged and its digest still matches, which
    // leaves only the signature check to fail.
    tampered[tampered.size() - 5] = char(tampered[tampered.size() - 5] ^ 0x01); // inside the signature value
    EXPECT_FALSE(verifyDetachedMessageSignature(tampered, 0, kContent, nullptr));
    EXPECT_EQ(lastError(), NTE_BAD_SIGNATURE);

    // The message has a single signer with index 0, so 1 is just past the end. Negative indexes
    // are refused with the same error below.
    EXPECT_FALSE(verifyDetachedMessageSignature(signature, 1, kContent, nullptr));
    EXPECT_EQ(lastError(), CRYPT_E_INVALID_INDEX);
    std::vector<Attribute> attributes;
    EXPECT_FALSE(getSignerAttributes(signature, -1, attributes));
    EXPECT_EQ(lastError(), CRYPT_E_INVALID_INDEX);

    // Nothing, plain text, a message cut in half, and valid DER that is no signed message. The
    // last shows that parsing as ASN.1 is not enough.
    for (const QByteArray &bad : {QByteArray(), QByteArray("garbage"), signature.left(signature.size() / 2),
                                  pki().trader.certificate}) {
        EXPECT_EQ(getMessageSignerCount(bad), -1);
        EXPECT_EQ(lastError(), CRYPT_E_BAD_MSG);
        EXPECT_FALSE(verifyDetachedMessageSignature(bad, 0, kContent, &who));
        EXPECT_EQ(lastError(), CRYPT_E_BAD_MSG);
        // who still held the signer found earlier, so a null result shows that it is reset when
        // the message cannot be read. A stale certificate could otherwise be taken for this
        // message's signer.
        EXPECT_TRUE(who.isNull());
    }
}

TEST_F(Signing, ReadsSignaturesMadeByTheOpensslTool)
{
    const QString data = scratch(QStringLiteral("data.bin"));
    const QString cert = scratch(QStringLiteral("signer.der"));
    const QString key = scratch(QStringLiteral("signer.key"));
    const QString sig = scratch(QStringLiteral("sig.der"));
    ASSERT_TRUE(zdtest::writeBytes(data, kContent));
    ASSERT_TRUE(zdtest::writeBytes(cert, pki().trader.certificate));
    ASSERT_TRUE(zdtest::writeBytes(key, pki().trader.privateKey));
    // The -binary option keeps the tool from converting line ends, so the signature covers exactly
    // the bytes of kContent. The tool leaves the content out by default, which gives the detached
    // form expected here.
    const auto made =
        zdtest::openssl({QStringLiteral("cms"), QStringLiteral("-sign"), QStringLiteral("-binary"),
                         QStringLiteral("-in"), data, QStringLiteral("-signer"), cert,
                         QStringLiteral("-inkey"), key, QStringLiteral("-keyform"), QStringLiteral("DER"),
                         QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-out"), sig});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    QFile file(sig);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray signature = file.readAll();

    EXPECT_EQ(getMessageSignerCount(signature), 1);
    Certificate who;
    EXPECT_TRUE(verifyDetachedMessageSignature(signature, 0, kContent, &who)) << std::hex << lastError();
    EXPECT_EQ(who.encoded(), pki().trader.certificate);
    // The tool adds S/MIME capabilities, which this layer never does.
    const std::vector<QString> oids = attributeOids(signature);
    EXPECT_NE(std::find(oids.begin(), oids.end(), QStringLiteral("1.2.840.113549.1.9.15")), oids.end());
    QDateTime signedAt;
    ASSERT_TRUE(decodeSigningTime(signingTimeValue(signature), signedAt));
    // The tool signs with the current time, so only closeness can be checked. The comparison is
    // between moments, which means that under the +03:00 zone it holds only if the decoded time is
    // taken as UTC.
    EXPECT_LT(qAbs(signedAt.secsTo(QDateTime::currentDateTimeUtc())), 600);
}

TEST_F(Signing, ThreadsSignWithTheirOwnContexts)
{
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int k = 0; k < 4; ++k) {
        // k is captured by value because the loop changes it while the threads are starting.
        // Everything else is shared by reference, so the joins below must come before those locals
        // go out of scope.
        threads.emplace_back([&, k] {
            // Threads 1 and 3 use the PIN container, 0 and 2 the one without, so two threads work
            // on each container at once. A thread that finishes and closes its context must not
            // take the PIN away from the other.
            const bool withPin = k % 2;
            Signer signer = openSigner(withPin ? QStringLiteral("trader-pin") : QStringLiteral("trader"),
                                       AT_SIGNATURE, withPin ? DemoPki::kPin : QString());
            for (int n = 0; n < 5; ++n) {
                QByteArray signature;
                if (signMessageDetached(signer.para, kContent, signature) &&
                    verifyDetachedMessageSignature(signature, 0, kContent, nullptr))
                    ++good;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Four threads with five rounds each give 20, and a round counts only if both signing and
    // verifying succeed.
    EXPECT_EQ(good.load(), 20);
}

} // namespace

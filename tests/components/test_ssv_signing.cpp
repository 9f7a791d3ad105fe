// Signing through the cryptographic layer, the signing service and the ID card; batch signing,
// verification and the utilities.
#include "components/login/services/ctcCryptoIMPL.h"
#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoSupport.h"
#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "sim/CryptoServiceSim.h"
#include "sim/IdCardSim.h"
#include "tests/components/SigningFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <openssl/x509_vfy.h>

using namespace zdtest;
using namespace zd::crypto;

namespace {

// The content most tests sign, as Windows-1251 bytes. Its Cyrillic letters lie outside ASCII, so a
// conversion on the way would change the bytes and the signature would not verify.
const QByteArray kTempKey = zd::toWindows1251(QStringLiteral("ВРЕМЕННЫЙ-КЛЮЧ-7F3A"));

class Signing : public SigningTest
{
protected:
    // Lists with a component of its own and returns a copy, so the result does not depend on the
    // list. coListAll makes "empty" reachable too. An unknown name records a failure and gives an
    // empty record, which lets the test go on without a null pointer.
    TContainerInfo container(const QString &name)
    {
        TContainerList list;
        component()->GetContainerList(list, coListAll);
        const auto c = named(list, name);
        EXPECT_TRUE(c) << name.toStdString();
        return c ? *c : TContainerInfo();
    }
};

TEST_F(Signing, ContainersSignThroughTheCryptographicLayer)
{
    struct Case
    {
        const char *container;
        QString pin;
        QByteArray certificate;
    };
    // The certificate is the one the signature must verify against, so each case also checks that
    // the right signer was picked from the container or the store.
    const Case cases[] = {
        {"trader", {}, pki().trader.certificate},
        {"trader-pin", DemoPki::kPin, pki().traderPin.certificate},
        {"trader-store", {}, pki().traderStore.certificate},       // the store's certificate
        {"trader-exchange", {}, pki().traderExchange.certificate}, // an RSA exchange key
    };
    const double signingTime = zd::dayCountFromDateTime(QDate(2024, 3, 5), QTime(9, 7, 2));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.container);
        auto c = component();
        const TContainerInfo info = container(QString::fromLatin1(k.container));
        QByteArray signature;
        TCertInfo certificate;
        // One call gives both results: the signature and, if a record is passed, the description
        // of the signer's certificate.
        c->SignByCont(info, k.pin, kTempKey, signature, &certificate, signingTime);
        EXPECT_EQ(opensslVerify(signature, kTempKey), 0);
        // The underscore is needed because "signed" is a keyword.
        QDateTime signed_;
        // A second check beside opensslVerify: it ties the signature to the expected certificate
        // and reads back the signing time.
        ASSERT_TRUE(verifyDetachedSignature(pemOf(k.certificate), signature, kTempKey, &signed_));
        EXPECT_EQ(signed_, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2), Qt::UTC)); // as given, no zone
        EXPECT_EQ(certificate.CertRawData(), k.certificate);
        EXPECT_EQ(certificate.ProviderType, DemoPki::kProviderType);
        // The name given with the signature is the same one the list showed for this container.
        EXPECT_EQ(certificate.CertName, info.CertData().CertName);
    }
}

TEST_F(Signing, SigningTimeZeroIsTheLocalTimeNow)
{
    zd::FakeClock clock(QDateTime(QDate(2024, 7, 1), QTime(21, 30, 15), Qt::UTC));
    // At 21:30:15 UTC on 1 July the local time is 00:30:15 on 2 July, so day and hour both tell
    // whether the offset was applied.
    clock.setLocalOffsetSeconds(3 * 3600);
    QByteArray signature;
    component()->SignByCont(container(QStringLiteral("trader")), {}, kTempKey, signature, nullptr, 0);
    QDateTime signed_;
    ASSERT_TRUE(verifyDetachedSignature(pemOf(pki().trader.certificate), signature, kTempKey, &signed_));
    // The local time is written into the signature as if it were UTC. A reader that converts it to
    // local time would add the three hours once more.
    EXPECT_EQ(signed_, QDateTime(QDate(2024, 7, 2), QTime(0, 30, 15), Qt::UTC));
}

TEST_F(Signing, FailuresOfTheCryptographicPath)
{
    auto c = component();
    QByteArray signature;
    // Empty content is refused with a message of its own, before any signature exists.
    EXPECT_EQ(failureMessage(
                  [&] { c->SignByCont(container(QStringLiteral("trader")), {}, {}, signature, nullptr, 0); }),
              QStringLiteral("Нельзя подписывать пустые файлы"));
    // A wrong PIN and a missing one.
    try {
        c->SignByCont(container(QStringLiteral("trader-pin")), QStringLiteral("0000"), kTempKey, signature,
                      nullptr, 0);
        FAIL() << "signed with a wrong PIN";
    } catch (const ECryptoError &e) {
        // A wrong PIN keeps its own error code, so a caller can tell it from other failures
        // without reading the text.
        EXPECT_EQ(e.ErrorCode, SCARD_W_WRONG_CHV);
        EXPECT_EQ(e.message(), QStringLiteral("Смарт-карта недоступна - указан неверный PIN-код."));
    }
    // A missing PIN is an error and not a question to the user. Only the type of the exception is
    // checked here and below, not its text.
    EXPECT_THROW(c->SignByCont(container(QStringLiteral("trader-pin")), {}, kTempKey, signature, nullptr, 0),
                 ECryptoError);
    // A container without any certificate.
    EXPECT_THROW(c->SignByCont(container(QStringLiteral("empty")), {}, kTempKey, signature, nullptr, 0),
                 ECryptoError);
}

TEST_F(Signing, TheSigningServiceSignsItsCertificates)
{
    QTemporaryDir folder;
    QString id;
    ASSERT_TRUE(sim::CryptoServiceSim::addCertificate(folder.path(), QStringLiteral("demo"),
                                                      sim::CryptoServiceSim::demoCertificate(),
                                                      sim::CryptoServiceSim::kDemoPassword, &id));
    sim::CryptoServiceSim service(folder.path());
    ASSERT_TRUE(service.start());
    auto c = component();
    c->CryptoPort = service.port();
    TContainerList list;
    c->GetContainerList(list, coListWithCert);
    // The calls below use the last entry as the service's certificate, so the test must stop if
    // something else is there.
    ASSERT_EQ(list.back()->FQCN, id);

    QByteArray signature;
    TCertInfo certificate;
    // The record from the list is enough to reach the service: its provider type selects the
    // service instead of the cryptographic layer, and its FQCN becomes the CertificateId of the
    // request. The PIN travels as the Password field.
    c->SignByCont(*list.back(), QStringLiteral("demo"), kTempKey, signature, &certificate, 45658.75);
    // The service's own text: the Base64 of its detached signature.
    EXPECT_TRUE(sim::verifyDetachedCms(QByteArray::fromBase64(signature), kTempKey));
    const auto requests = service.requests();
    ASSERT_FALSE(requests.empty());
    // The last request is the signing one; the listing above has already made a request of its
    // own.
    EXPECT_EQ(requests.back().fields.value(QStringLiteral("CertificateId")), id);
    EXPECT_EQ(requests.back().fields.value(QStringLiteral("Password")), QStringLiteral("demo"));
    EXPECT_EQ(certificate.ProviderType, 99999u);
    // The service's certificates have their id in the place of a serial number, so this matches
    // the container's FQCN.
    EXPECT_EQ(certificate.SerialNumber, id);
    EXPECT_EQ(certificate.CertName, list.back()->ContainerName);
    EXPECT_EQ(certificate.GetSubjectFieldByOIDName(QStringLiteral("2.5.4.3")),
              QStringLiteral("Демо Трейдер"));

    // The service's refusal is the failure's text.
    EXPECT_EQ(failureMessage([&] {
                  c->SignByCont(*list.back(), QStringLiteral("wrong"), kTempKey, signature, nullptr, 0);
              }),
              sim::CryptoServiceSim::kWrongPassword);
}

TEST_F(Signing, TheIdCardSignsTheBase64OfTheContent)
{
    sim::IdCardSim card;
    ASSERT_TRUE(card.start());
    auto c = component();
    c->IdCardReaderURL = card.url();
    // Old contents in the output, which the call has to replace; left in place they would fail the
    // verification below.
    QString signature = QStringLiteral("stale");
    std::int32_t type = 0;
    c->SignByIDCard(kTempKey, signature, type, 0);
    // The card's provider type is an output. Callers put it in front of the signature with
    // AddProviderTypePrefix.
    EXPECT_EQ(type, 424);
    EXPECT_TRUE(verifyDetachedSignature(card.certificatePem(), QByteArray::fromBase64(signature.toLatin1()),
                                        kTempKey, nullptr));
    ASSERT_EQ(card.requests().size(), 1u);
    // The card receives the content as Base64 in the JSON field "data", yet the signature above
    // verifies over the content itself. Base64 is only the way of transport.
    EXPECT_EQ(
        QJsonDocument::fromJson(card.requests()[0].body).object().value(QStringLiteral("data")).toString(),
        QString::fromLatin1(kTempKey.toBase64()));

    card.script(sim::IdCardSim::Outcome::failure(804));
    EXPECT_EQ(failureMessage([&] { c->SignByIDCard(kTempKey, signature, type, 0); }),
              QStringLiteral("Отменен ввод пароля"));
    // A failure leaves an empty signature, so the good one from the first call cannot be mistaken
    // for the result of this one.
    EXPECT_TRUE(signature.isEmpty());
    EXPECT_EQ(failureMessage([&] { c->SignByIDCard({}, signature, type, 0); }),
              QStringLiteral("Нельзя подписывать пустые файлы"));

    // The signature is empty after the failures and type still holds 424, so the result is the
    // bare prefix: the number followed by "!!!".
    QString text = signature;
    AddProviderTypePrefix(text, type);
    EXPECT_EQ(text, QStringLiteral("424!!!"));
}

TEST_F(Signing, BatchesAreSignedByTheServiceAndTheCard)
{
    QTemporaryDir folder;
    QString id;
    // Stored with an empty password, which is why the batch below can sign with an empty PIN.
    ASSERT_TRUE(sim::CryptoServiceSim::addCertificate(folder.path(), QStringLiteral("demo"),
                                                      sim::CryptoServiceSim::demoCertificate(), {}, &id));
    sim::CryptoServiceSim service(folder.path());
    ASSERT_TRUE(service.start());
    sim::IdCardSim card;
    ASSERT_TRUE(card.start());
    auto c = component();
    c->CryptoPort = service.port();
    c->IdCardReaderURL = card.url();
    // Built by hand and not taken from a list: the provider type and the certificate id are what
    // the service path needs.
    TContainerInfo contact;
    contact.ProviderType = 99999;
    contact.FQCN = id;

    const QStringList items = {QStringLiteral("первый"), QStringLiteral("второй")};
    QString signatures;
    TCertInfo certificate;
    // The items travel as one text joined by "@!@!@!", and the signatures come back joined the
    // same way in the same order. With false as the last argument the items are plain text, and
    // their Windows-1251 bytes are what gets signed.
    c->SignStringArrayByCont(contact, {}, items.join(QStringLiteral("@!@!@!")), signatures, &certificate, 0,
                             false);
    QStringList parts = signatures.split(QStringLiteral("@!@!@!"));
    ASSERT_EQ(parts.size(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(parts[i].startsWith(QStringLiteral("99999!!!")));
        // The prefix "99999!!!" has 5 + 3 = 8 characters. What follows is decoded twice: once for
        // the batch's own Base64, once more because the service's signature is already Base64
        // text.
        const QByteArray text = QByteArray::fromBase64(parts[i].mid(8).toLatin1());
        EXPECT_TRUE(sim::verifyDetachedCms(QByteArray::fromBase64(text), zd::toWindows1251(items[i]))) << i;
    }
    EXPECT_EQ(certificate.SerialNumber, id);

    // The same items given in Base64, through the card.
    const QString base64 = QString::fromLatin1(zd::toWindows1251(items[0]).toBase64()) +
                           QStringLiteral("@!@!@!") +
                           QString::fromLatin1(zd::toWindows1251(items[1]).toBase64());
    // With true the items are decoded first, so the signed bytes are the same as before. The
    // signatures text still holds the first batch and is replaced.
    c->SignStringArrayByIDCRD(base64, signatures, true);
    parts = signatures.split(QStringLiteral("@!@!@!"));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts[1].startsWith(QStringLiteral("424!!!")));
    // The prefix "424!!!" has 6 characters. One decoding is enough here, unlike for the service's
    // signatures.
    EXPECT_TRUE(verifyDetachedSignature(card.certificatePem(),
                                        QByteArray::fromBase64(parts[1].mid(6).toLatin1()),
                                        zd::toWindows1251(items[1]), nullptr));

    EXPECT_EQ(
        failureMessage([&] { c->SignStringArrayByCont(contact, {}, {}, signatures, nullptr, 0, false); }),
        QStringLiteral("Не передан объект для подписания"));
    EXPECT_EQ(failureMessage([&] {
                  // "a@!@!@!" splits into "a" and an empty item. The empty one fails the whole
                  // batch, although the first could be signed.
                  c->SignStringArrayByCont(contact, {}, QStringLiteral("a@!@!@!"), signatures, nullptr, 0,
                                           false);
              }),
              QStringLiteral("Нельзя подписывать пустые файлы"));
    EXPECT_EQ(failureMessage([&] {
                  // "trader" signs single contents without trouble, but its provider type is not
                  // one that batches accept, so the call is turned away.
                  c->SignStringArrayByCont(container(QStringLiteral("trader")), {}, QStringLiteral("a"),
                                           signatures, nullptr, 0, false);
              }),
              QStringLiteral(
                  "Пакетное подписание доступно только для криптографического ПО ЗАО \"НТЦ Контакт\" и ЗАО "
                  "\"Авест\""));
}

TEST_F(Signing, VerificationOfTheLayersSignatures)
{
    auto c = component();
    // The name is put in front of the component's own error texts, as the missing folder shows
    // further down.
    c->Name = QStringLiteral("SimpleSignVerify");
    const double signingTime = zd::dayCountFromDateTime(QDateTime::currentDateTimeUtc().addSecs(-60));

    QByteArray signature;
    c->SignByCont(container(QStringLiteral("trader")), {}, kTempKey, signature, nullptr, signingTime);
    TEDInfo ed;
    TCertInfo certificate;
    // The signer's description is filled from the signature itself; the caller supplies only the
    // content, the signature and the provider type.
    c->Verify(kTempKey, signature, ed, &certificate, DemoPki::kProviderType, 0);
    EXPECT_TRUE(ed.Valid);
    EXPECT_TRUE(ed.SignValid);
    EXPECT_TRUE(ed.CertValid);
    EXPECT_TRUE(ed.CertTrustStatusErrorDescription.isEmpty());
    EXPECT_TRUE(ed.CertTrustStatusInfoDescription.startsWith(QStringLiteral("\r\n")));
    EXPECT_TRUE(ed.CertTrustStatusInfoDescription.contains(ChainInfoStatusText(0x100)));
    // The signature keeps whole seconds, while the time given has a fraction. The tolerance is one
    // second, written as a part of a day: 1/86400.
    EXPECT_NEAR(certificate.SigningTime, signingTime, 1.0 / 86400);
    EXPECT_EQ(certificate.CertRawData(), pki().trader.certificate);

    // Other content: the signature does not match; a revoked signer: the chain says so.
    c->Verify(QByteArray("другое"), signature, ed, nullptr, DemoPki::kProviderType, 0);
    EXPECT_FALSE(ed.SignValid);
    EXPECT_FALSE(ed.Valid);
    c->SignByCont(container(QStringLiteral("trader-revoked")), {}, kTempKey, signature, nullptr, signingTime);
    c->Verify(kTempKey, signature, ed, nullptr, DemoPki::kProviderType, 0);
    // The two verdicts are separate. The signature matches the content although the signer is
    // revoked, and only the certificate's flag turns false.
    EXPECT_TRUE(ed.SignValid);
    EXPECT_FALSE(ed.CertValid);
    EXPECT_TRUE(ed.CertTrustStatusErrorDescription.startsWith(ChainErrorStatusText(0x4)))
        << ed.CertTrustStatusErrorDescription.toStdString();

    // Revocation from a folder of lists: the chain's text stays and the revocation is added.
    c->SiteCRL = scFile;
    EXPECT_EQ(failureMessage([&] { c->Verify(kTempKey, signature, ed, nullptr, DemoPki::kProviderType, 0); }),
              QStringLiteral("SimpleSignVerify: Не задано свойство DirectoryCRL "));
    c->DirectoryCRL = home() + QStringLiteral("/crl");
    c->Verify(kTempKey, signature, ed, nullptr, DemoPki::kProviderType, 0);
    EXPECT_TRUE(ed.SignValid);
    EXPECT_FALSE(ed.CertValid);
    EXPECT_TRUE(ed.CertTrustStatusInfoDescription.contains(ChainInfoStatusText(0x100)));
    // The folder's finding has the form CheckRevocationInCRLFolder gives it: a line break, the
    // reason, and the time on the next line.
    EXPECT_TRUE(ed.CertTrustStatusInfoDescription.contains(
        QStringLiteral("\r\n") + CRLReasonText(CRLReason::keyCompromise) + QStringLiteral("\r\nВремя : ")))
        << ed.CertTrustStatusInfoDescription.toStdString();

    // Bytes that are not a signed message raise an error and do not merely come back as an invalid
    // signature.
    EXPECT_EQ(failureMessage([&] { c->Verify(kTempKey, QByteArray("not a message"), ed, nullptr, 80, 0); }),
              CryptErrorText(CRYPT_E_BAD_MSG));

    // A chain that OpenSSL fails to build (here its store lookup) gives no verdict but its own failure.
    c->SiteCRL = scStore;
    // Signed before the hook is installed, so that only the verification meets the failing lookup.
    c->SignByCont(container(QStringLiteral("trader")), {}, kTempKey, signature, nullptr, signingTime);
    // Replaces the store's search for an issuer. In OpenSSL a negative result means that the
    // lookup itself failed, while 0 would only mean that no issuer was found and would end in an
    // ordinary chain error.
    detail::setChainStoreHook([](X509_STORE *store) {
        X509_STORE_set_get_issuer(store, [](X509 **issuer, X509_STORE_CTX *, X509 *) {
            *issuer = nullptr;
            return -1;
        });
    });
    const QString failure =
        failureMessage([&] { c->Verify(kTempKey, signature, ed, nullptr, DemoPki::kProviderType, 0); });
    // The hook is global and would break later verifications. failureMessage has already caught
    // the exception, so this line is reached before any check can end the test.
    detail::setChainStoreHook(nullptr);
    EXPECT_EQ(failure, QStringLiteral("Внутренняя ошибка провайдера."));
    EXPECT_FALSE(ed.Valid);
}

TEST_F(Signing, Utilities)
{
    auto c = component();
    // The old entry has to go: the list is replaced, not added to, and exactly one subject is
    // expected.
    QStringList subjects{QStringLiteral("stale")};
    c->GetCertificateList(subjects);
    ASSERT_EQ(subjects.size(), 1);
    EXPECT_TRUE(subjects[0].contains(QStringLiteral("Сидоров Сидор")));

    TCertInfo certificate;
    const QString file = scratch(QStringLiteral("trader.cer"));
    ASSERT_TRUE(writeBytes(file, pki().trader.certificate));
    c->GetCertificateInfoFromFile(file, certificate);
    EXPECT_EQ(certificate.SerialNumber, QStringLiteral("0080AB"));
    const QString missing = scratch(QStringLiteral("missing.cer"));
    // A missing file is reported with the text about a file in use by another process, so the
    // message does not tell the two apart.
    EXPECT_EQ(failureMessage([&] { c->GetCertificateInfoFromFile(missing, certificate); }),
              QStringLiteral("Выполнение операции невозможно, т.к. файл ") + missing +
                  QStringLiteral(" используется другим процессом."));
    EXPECT_THROW(c->GetCertificateInfoFromStream(QByteArray("junk"), certificate), ECryptoError);

    // Old contents again: the decoded bytes must replace them and not follow them.
    QByteArray bytes = "stale";
    EXPECT_TRUE(DecodeMIME(QStringLiteral("0J/RgNC40LLQtdGC"), bytes));
    EXPECT_EQ(QString::fromUtf8(bytes), QStringLiteral("Привет"));
    // Text that is not Base64 is reported through the return value, not by an exception.
    EXPECT_FALSE(DecodeMIME(QStringLiteral("не Base64"), bytes));
    QString text;
    // The length is given because the bytes contain a zero, at which a plain literal would end. FF
    // 00 01 splits into the six-bit values 63, 48, 0 and 1, which are "/", "w", "A" and "B".
    EXPECT_TRUE(EncodeMIME(QByteArray("\xff\x00\x01", 3), text));
    EXPECT_EQ(text, QStringLiteral("/wAB"));

    // Set to true beforehand, so false can only come from the call. This test starts no signing
    // service, and the failed connection is reported through both outputs without an exception.
    bool live = true;
    QString message;
    c->CheckIsCryptoServiceLive(live, message);
    EXPECT_FALSE(live);
    EXPECT_EQ(message, QStringLiteral("Winsock НЕ удалось установить связь с CryptoServise"));
    // ZD_VERSION is a string literal that the compiler joins to the text before it, so the check
    // follows the version by itself.
    EXPECT_EQ(TSimpleSignVerify::About(), QStringLiteral("TSimpleSignVerify " ZD_VERSION));
}

} // namespace

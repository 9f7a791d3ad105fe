// The vendor library's path, against the library's stand-in: the calls made, the failures, the
// attribute certificates, the library's variants and its sharing among instances.
#include "platform/sys/DayCount.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "tests/components/SigningFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <thread>

using namespace zdtest;

namespace {

// Signs, verifies and imports through a component while a fake vendor library writes down the
// calls it receives as lines of text. Listing the containers makes the component load and
// initialise the library; signing then runs login, message, attribute certificates, sign, fetch
// and logout, and the last component to go releases the library. The tests script the fake, act on
// the component, then compare the log, the open handles and the results. The log is shared by the
// components of a test, so a test resets it when earlier calls, such as the initialisation, must
// not count.
const QByteArray kContent = "temporary key 7F3A";
// The attribute that switches the others on: an attribute certificate without this OID leaves the
// signer's subject as it was.
const QString kVisitor = QStringLiteral("1.3.6.1.4.1.40346.1");

class Vendor : public SigningTest
{
protected:
    void SetUp() override
    {
        SigningTest::SetUp();
        installVendor();
    }

    // The vendor's container as a fresh component lists it (the component keeps the library).
    std::shared_ptr<TContainerInfo> vendorContainer(TSimpleSignVerify &c,
                                                    const QString &name = QStringLiteral("vendor"))
    {
        // Listing is also what loads and initialises the library, so a test may call this for that
        // effect and drop the result. The returned pointer shares ownership, which keeps the
        // container's data alive after the local list is gone.
        TContainerList list;
        c.GetContainerList(list, coListAll);
        return named(list, name);
    }

    // A fixture member outlives the components local to a test body, so the release they cause on
    // destruction still finds the fake in place.
    FakeAvest fake;
};

TEST_F(Vendor, SignsThroughTheLibraryWithTheExactCalls)
{
    // Two attributes in one certificate: the log below has to show an OID and a value read for
    // index 0 and for index 1.
    fake.AddAttrCert(
        {{kVisitor, QStringLiteral("99")}, {QStringLiteral("2.5.4.17"), QStringLiteral("220030")}});
    auto c = component();
    const auto container = vendorContainer(*c);
    ASSERT_TRUE(container);
    ASSERT_TRUE(c->HoldsAvestLibrary());
    EXPECT_EQ(container->ProviderType, kVendorProviderType);
    EXPECT_EQ(container->CertContData(), pki().trader.certificate);

    QByteArray signature;
    TCertInfo certificate;
    // The password given here appears nowhere in the expected calls: the login line carries
    // numbers alone.
    c->SignByCont(*container, QStringLiteral("unused"), kContent, signature, &certificate, 45000);
    // The fake ends its signature with what was attached to the message: "attributes: 0" here, a
    // bare "attributes:" when no attribute certificate was set.
    EXPECT_EQ(signature, "FAKE-AVEST-SIGNED\n" + kContent + "\nattributes: 0");
    EXPECT_EQ(certificate.ProviderType, kVendorProviderType);
    EXPECT_EQ(certificate.CertRawData(), pki().trader.certificate);
    // The content has 18 bytes, so the message is opened as AvCmOpenMsg(s1,18,0x100).
    // Variable-length data is asked for twice, first with null and then with a buffer. The OID at
    // index 0 is read once on its own, then OID and value are read as pairs for 0 and 1. Handles
    // close from the inside out: a1, e1, m1 and last the session s1.
    const QString size = QString::number(kContent.size());
    // 4162 and 4163 are the attribute ids of an OID and of a value as text.
    const QStringList expected = {
        QStringLiteral("AvCmInit(1)"),
        QStringLiteral("AvCmLogin(0,0,1)"),
        QStringLiteral("AvCmOpenMsg(s1,%1,0x100)").arg(size),
        QStringLiteral("AvCmOpenCertEnum(s1,1,803,0x8000)"),
        QStringLiteral("AvCmEnumGet(e1,0x80)"),
        QStringLiteral("AvCmMsgSetAttribute(m1,803,a1,0,0,0)"),
        QStringLiteral("AvCmGetCertAttr(a1,804,-,null,0)"),
        QStringLiteral("AvCmGetCertAttr(a1,804,-,buf,0)"),
        QStringLiteral("AvCmGetCertAttr(a1,4162,0,null,0)"),
        QStringLiteral("AvCmGetCertAttr(a1,4162,0,buf,0)"),
        QStringLiteral("AvCmGetCertAttr(a1,4162,0,null,0)"),
        QStringLiteral("AvCmGetCertAttr(a1,4163,0,null,0)"),
        QStringLiteral("AvCmGetCertAttr(a1,4162,0,buf,0)"),
        QStringLiteral("AvCmGetCertAttr(a1,4163,0,buf,0)"),
        QStringLiteral("AvCmGetCertAttr(a1,4162,1,null,0)"),
        QStringLiteral("AvCmGetCertAttr(a1,4163,1,null,0)"),
        QStringLiteral("AvCmGetCertAttr(a1,4162,1,buf,0)"),
        QStringLiteral("AvCmGetCertAttr(a1,4163,1,buf,0)"),
        QStringLiteral("AvCmCloseHandle(a1,0)"),
        QStringLiteral("AvCmEnumGet(e1,0x40)"),
        QStringLiteral("AvCmCloseHandle(e1,0)"),
        QStringLiteral("AvCmMsgSign(m1,0x2100000)"),
        QStringLiteral("AvCmGetMsg(m1,null,0x2000)"),
        QStringLiteral("AvCmGetMsg(m1,buf,0x2000)"),
        QStringLiteral("AvCmCloseHandle(m1,0)"),
        QStringLiteral("AvCmLogout(s1,0)"),
    };
    // The whole list is compared, so an extra, missing or moved call fails the test. There was no
    // reset, which is why the initialisation made by the listing comes first.
    EXPECT_EQ(fake.Log(), expected);
    EXPECT_EQ(fake.OpenHandles(), 0);

    // Signing ends the session but keeps the library; destroying its one holder is what releases
    // it.
    c.reset();
    EXPECT_EQ(fake.Log().constLast(), QStringLiteral("AvCmInit(2)"));
}

TEST_F(Vendor, LibraryFailuresCarryItsTextTheLabelAndTheNumber)
{
    auto c = component();
    const auto container = vendorContainer(*c);
    QByteArray signature;
    // The number in the label is the result minus 0xE82A0100 in unsigned 32-bit arithmetic.
    // 0xE82A0111 gives 0x11, that is 17. The result 3 lies below the base and wraps around to
    // 0x17D5FF03, that is 399900419.
    struct Case
    {
        const char *function;
        std::uint32_t result;
        QString text;
        QString label;
    };
    // The name in the label is not always that of the failing function: the enumeration reports
    // AvCmOpenCertEnumAttr and the fetch of the message AvCmGetMsg1.
    const Case cases[] = {
        {"AvCmMsgSign", 0xE82A0105, QStringLiteral("Сбой X"), QStringLiteral("Сбой X (AvCmMsgSign) 5")},
        {"AvCmLogin", 0xE82A0111, QStringLiteral("Нет ключа"), QStringLiteral("Нет ключа (AvCmLogin) 17")},
        {"AvCmOpenCertEnum", 0xE82A0120, QStringLiteral("Справочник"),
         QStringLiteral("Справочник (AvCmOpenCertEnumAttr) 32")},
        {"AvCmGetMsg", 0x00000003, QStringLiteral("Мало"), QStringLiteral("Мало (AvCmGetMsg1) 399900419")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.function);
        // The cases fail at different depths, so nothing scripted earlier may linger: AvCmGetMsg
        // is reached only if login, enumeration and signing succeed again.
        fake.Reset();
        fake.Script(k.function, k.result);
        // The text goes in as Windows-1251 bytes and is expected back as readable Cyrillic, so the
        // component's decoding is tested as well.
        fake.SetErrorText(k.result, zd::toWindows1251(k.text).constData());
        // One component and one container serve all the cases, which shows that a failed signature
        // leaves the library usable for the next. The null pointer means that no certificate is
        // wanted.
        EXPECT_EQ(failureMessage([&] { c->SignByCont(*container, {}, kContent, signature, nullptr, 0); }),
                  k.label);
        EXPECT_EQ(fake.OpenHandles(), 0); // message closed, session ended
    }
    // The failing call's session goes to the error text.
    EXPECT_TRUE(fake.Log().contains(QStringLiteral("AvCmGetErrorInfo(s1,0x3,1,buf,8)")));
    // The reset stands at the start of each case, so the log still holds the last one here. The
    // check comes first because constLast() must not be called on an empty list.
    ASSERT_FALSE(fake.Log().isEmpty());
    EXPECT_EQ(fake.Log().constLast(), QStringLiteral("AvCmLogout(s1,0)"));

    // Without attribute certificates the enumeration is no error and nothing is enumerated.
    fake.Reset();
    c->SignByCont(*container, {}, kContent, signature, nullptr, 0);
    // The log is joined because contains() on a list matches whole entries, while the arguments of
    // the call do not matter here.
    EXPECT_FALSE(fake.Log().join(QLatin1Char(' ')).contains(QStringLiteral("AvCmEnumGet")));
}

TEST_F(Vendor, ContainerWithoutCertificateFailsBeforeTheLibraryIsAsked)
{
    // The second argument leaves the certificate out; the container is still listed under its
    // name.
    installVendor(QStringLiteral("vendor-bare"), false);
    auto c = component();
    const auto bare = vendorContainer(*c, QStringLiteral("vendor-bare"));
    ASSERT_TRUE(bare);
    // The listing has already initialised the library. Clearing that entry lets the empty log at
    // the end speak for signing alone.
    fake.Reset();
    QByteArray signature;
    EXPECT_THROW(c->SignByCont(*bare, {}, kContent, signature, nullptr, 0), ECryptoError);
    // Asking for the certificate must not change the outcome. The temporary lives until the end of
    // the full expression, so the pointer stays valid during the call.
    EXPECT_THROW(c->SignByCont(*bare, {}, kContent, signature, std::make_unique<TCertInfo>().get(), 0),
                 ECryptoError);
    EXPECT_TRUE(fake.Log().isEmpty());
}

TEST_F(Vendor, AttributeCertificatesSpeakForTheHolderOnlyWithThePermission)
{
    // The subject as the trader's certificate alone gives it, the baseline for the case in which
    // nothing may change.
    TCertInfo plain;
    TSimpleSignVerify::FillCertInfo(zd::crypto::Certificate::fromDer(pki().trader.certificate), plain);
    // The attribute holds the date as the text 05.03.2024, but the subject must show it as a day
    // count written as a number.
    const QString credentialDay =
        zd::FloatToStr(zd::dayCountFromDate(QDate(2024, 3, 5)), zd::regionalFormats());
    struct Case
    {
        const char *what;
        QList<QPair<QString, QString>> attributes;
        QStringList present; // lines the subject must hold
        QStringList absent;  // OIDs with no line left
    };
    const Case cases[] = {
        {"no permission: nothing changes",
         {{QStringLiteral("2.5.4.17"), QStringLiteral("220030")},
          {QStringLiteral("2.5.4.3"), QStringLiteral("Другой")}},
         {},
         {}},
        {"an address replaces the whole address",
         {{kVisitor, QStringLiteral("99")}, {QStringLiteral("2.5.4.17"), QStringLiteral("220030")}},
         {QStringLiteral("2.5.4.17=220030"), kVisitor + QStringLiteral("=99")},
         {QStringLiteral("2.5.4.6"), QStringLiteral("2.5.4.7")}},
        {"the form of incorporation and the credential date",
         {{kVisitor, QStringLiteral("11")},
          {QStringLiteral("2.5.29.37"), QStringLiteral("1.3.6.1.5.5.7.3.2=; 1.2.643.6.3.1.2.2=")},
          {QStringLiteral("1.3.6.1.4.1.12656.113.3"), QStringLiteral("05.03.2024")},
          {QStringLiteral("2.5.4.3"), QStringLiteral("Иванов И. И.")}},
         {QStringLiteral("1.2.643.6.3.1.2.1=Физическое лицо"),
          QStringLiteral("1.3.6.1.4.1.12156.2.2.2.3=") + credentialDay,
          QStringLiteral("2.5.4.3=Иванов И. И."), QStringLiteral("2.5.4.7=Минск")},
         {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        fake.Reset();
        fake.AddAttrCert(k.attributes);
        auto c = component();
        const auto container = vendorContainer(*c);
        QByteArray signature;
        TCertInfo certificate;
        c->SignByCont(*container, {}, kContent, signature, &certificate, 0);
        const QStringList lines = TCertInfo::splitLines(certificate.SubjectString);
        EXPECT_EQ(certificate.SubjectOIDString(), certificate.SubjectString);
        // An empty list stands for "nothing changed", so the complete subject is compared instead
        // of single lines.
        if (k.present.isEmpty()) {
            EXPECT_EQ(certificate.SubjectString, plain.SubjectString);
        }
        // A count of one catches both a missing line and a value added beside the old one instead
        // of replacing it.
        for (const QString &line : k.present)
            EXPECT_EQ(lines.count(line), 1) << line.toStdString() << "\n"
                                            << certificate.SubjectString.toStdString();
        for (const QString &oid : k.absent)
            EXPECT_TRUE(certificate.GetSubjectFieldByOIDName(oid).isEmpty()) << oid.toStdString();
        // The common name must stay single, whether kept or replaced. The anchor, the escaped dots
        // and the equals sign keep longer OIDs that begin alike from matching.
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^2\\.5\\.4\\.3="))).size(), 1);
    }
}

TEST_F(Vendor, BatchesShareOneSessionAndAttributesGoToTheFirstMessage)
{
    auto c = component();
    const auto container = vendorContainer(*c);
    // Reset after the listing and before the attribute certificate is added, so the counts below
    // cover the batch alone and the certificate is still there for it.
    fake.Reset();
    fake.AddAttrCert({{kVisitor, QStringLiteral("99")}});
    QString signatures;
    c->SignStringArrayByCont(*container, {}, QStringLiteral("один@!@!@!два"), signatures, nullptr, 0, false);
    const QStringList parts = signatures.split(QStringLiteral("@!@!@!"));
    ASSERT_EQ(parts.size(), 2);
    // The first six characters are a prefix such as 421!!!, the rest is Base64. The second text is
    // signed as Windows-1251 bytes, and its bare "attributes:" shows that the attribute
    // certificate did not go to it.
    EXPECT_EQ(QByteArray::fromBase64(parts[1].mid(6).toLatin1()),
              "FAKE-AVEST-SIGNED\n" + zd::toWindows1251(QStringLiteral("два")) + "\nattributes:");
    EXPECT_TRUE(parts[0].startsWith(QStringLiteral("421!!!")));
    const QString log = fake.Log().join(QLatin1Char('\n'));
    // The opening bracket ends the function's name, so a longer name that begins alike is not
    // counted.
    EXPECT_EQ(log.count(QStringLiteral("AvCmLogin(")), 1);
    EXPECT_EQ(log.count(QStringLiteral("AvCmOpenCertEnum(")), 1);
    EXPECT_EQ(log.count(QStringLiteral("AvCmMsgSign(")), 2);
    EXPECT_EQ(fake.OpenHandles(), 0);
}

TEST_F(Vendor, VerificationAndImportThroughTheLibrary)
{
    auto c = component();
    const auto container = vendorContainer(*c);
    QByteArray signature;
    c->SignByCont(*container, {}, kContent, signature, nullptr, 0);
    fake.SetCertificate(pki().trader.certificate);

    TEDInfo ed;
    TCertInfo certificate;
    // The fake signature carries no time, so the SigningTime checked below can only be the 45000.5
    // passed in. The message is m2 because signing has already used m1.
    c->Verify(kContent, signature, ed, &certificate, kVendorProviderType, 45000.5);
    EXPECT_TRUE(ed.Valid);
    EXPECT_EQ(ed.CertTrustStatusInfoDescription,
              QStringLiteral("Сертификат или цепочка сертификатов имеет предпочитаемого издателя"));
    EXPECT_EQ(ed.SignatureValue, QString::fromLatin1(QByteArray("fake signature value").toBase64()));
    EXPECT_EQ(certificate.SerialNumber, QStringLiteral("0080AB"));
    EXPECT_EQ(certificate.SigningTime, 45000.5);
    EXPECT_TRUE(fake.Log().contains(QStringLiteral("AvCmMsgVerifySign(m2,c1,0x8000000)")));

    // No text was set for this error, so the fake's own wording appears; the number is 0xE82A0110
    // minus 0xE82A0100, that is 16. The same result object still says valid from the call above,
    // and a failing check has to clear that.
    EXPECT_EQ(failureMessage([&] { c->Verify("other", signature, ed, nullptr, kVendorProviderType, 0); }),
              QStringLiteral("fake error 0xE82A0110 (AvCmMsgVerifySign) 16"));
    EXPECT_FALSE(ed.Valid);

    fake.Reset();
    c->ImportAvestAttrCertifite("attribute certificate");
    // The library is already loaded, so no initialisation appears, and after the reset the
    // sessions count from s1 again. 21 is the length of the bytes passed in.
    EXPECT_EQ(fake.Log(),
              (QStringList{QStringLiteral("AvCmLogin(0,0,4)"), QStringLiteral("AvCmImport(s1,9,21,0,0,0)"),
                           QStringLiteral("AvCmLogout(s1,0)")}));

    // Leaves the demo provider as the only one installed. The first component still holds the
    // library, so the refusal comes from the missing provider and not from a failed load.
    ASSERT_TRUE(zd::crypto::writeProviders({{DemoPki::kProvider, DemoPki::kProviderType}}));
    auto without = component();
    EXPECT_EQ(
        failureMessage([&] { without->ImportAvestAttrCertifite("x"); }),
        QStringLiteral("Для импорта атрибутного сертификата необходимо установить криптопровайдер Avest CSP "
                       "соответствующей версии."));
}

TEST_F(Vendor, IncompleteOrMissingLibrariesLeaveTheCryptographicPath)
{
    const QString notElf = QStringLiteral("libnot-a-library.so");
    ASSERT_TRUE(writeBytes(scratch(notElf), "this is no shared library"));
    struct Case
    {
        QString fileName;
        QString failure; // listing fails with this; empty: the path is disabled silently
    };
    const Case cases[] = {
        {QStringLiteral("libzd-no-such-vendor-library.so"), {}},
        {kFakeAvestNoImport, {}},
        {kFakeAvestInitFails, {}},
        {notElf, QStringLiteral("сбой при обращении к AvestCSP : код ошибки 193")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.fileName.toStdString());
        SetAvestLibraryFileName(k.fileName);
        // The broken file lies in the test's scratch folder, so the search is redirected for that
        // case and put back to normal for the others.
        zd::DynamicLibrary::setOverrideFolder(k.fileName == notElf ? scratch({}) : QString());
        auto c = component();
        TContainerList list;
        if (!k.failure.isEmpty()) {
            EXPECT_EQ(failureMessage([&] { c->GetContainerList(list, coListAll); }), k.failure);
            continue;
        }
        c->GetContainerList(list, coListAll);
        EXPECT_FALSE(c->HoldsAvestLibrary());
        // The container is listed even without the library; what changes is who signs with it.
        const auto container = named(list, QStringLiteral("vendor"));
        ASSERT_TRUE(container);
        QByteArray signature;
        c->SignByCont(*container, {}, kContent, signature, nullptr, 0);
        EXPECT_EQ(opensslVerify(signature, kContent), 0); // signed by the cryptographic layer
    }
    // The override is static and would otherwise reach the tests that follow. The log was not
    // reset in any case, so its emptiness speaks for the whole loop.
    zd::DynamicLibrary::setOverrideFolder({});
    EXPECT_TRUE(fake.Log().isEmpty());
}

// Two instances sign at once on two threads while a third comes and goes and a fourth would load
// a library whose initialisation fails: the shared entry points stay, the library is initialised
// once and released once, by the last holder.
TEST_F(Vendor, TwoInstancesSignConcurrently)
{
    auto a = component();
    auto b = component();
    const auto containerA = vendorContainer(*a);
    const auto containerB = vendorContainer(*b);
    ASSERT_TRUE(containerA && containerB);
    // Keeps the signing calls inside the library until released, so that the two really overlap
    // and the library is in use while other components come and go.
    fake.HoldMsgSign(1);
    QByteArray signatureA;
    QByteArray signatureB;
    QString failureA;
    QString failureB;
    // The failure is turned into text inside the thread, since an exception leaving a thread
    // function ends the process. The strings are read after the joins, so they need no lock.
    std::thread threadA([&] {
        failureA = failureMessage([&] { a->SignByCont(*containerA, {}, "A", signatureA, nullptr, 0); });
    });
    std::thread threadB([&] {
        failureB = failureMessage([&] { b->SignByCont(*containerB, {}, "B", signatureB, nullptr, 0); });
    });
    const bool held = fake.WaitHeld(2, 20000) == 1;
    // Must not be an ASSERT: returning here would destroy two threads that are still joinable,
    // which ends the process.
    EXPECT_TRUE(held);

    {
        // Takes a share of the library and gives it back at the end of the block while both
        // signatures are still under way.
        auto passer = component();
        vendorContainer(*passer);
        EXPECT_TRUE(passer->HoldsAvestLibrary());
    }
    SetAvestLibraryFileName(kFakeAvestInitFails);
    {
        auto other = component();
        vendorContainer(*other);
        EXPECT_TRUE(other->HoldsAvestLibrary()); // shares what is bound; nothing is initialised again
    }
    SetAvestLibraryFileName(kFakeAvest);

    // The held calls have to be let go before the joins, because neither thread can finish until
    // then.
    fake.HoldMsgSign(0);
    threadA.join();
    threadB.join();
    EXPECT_EQ(failureA, QStringLiteral("<no failure>"));
    EXPECT_EQ(failureB, QStringLiteral("<no failure>"));
    EXPECT_EQ(signatureA, "FAKE-AVEST-SIGNED\nA\nattributes:");
    EXPECT_EQ(signatureB, "FAKE-AVEST-SIGNED\nB\nattributes:");

    // The second component still holds the library, so the first one's end must not release it.
    a.reset();
    EXPECT_FALSE(fake.Log().contains(QStringLiteral("AvCmInit(2)")));
    b.reset();
    const QStringList log = fake.Log();
    EXPECT_EQ(log.count(QStringLiteral("AvCmInit(1)")), 1);
    EXPECT_EQ(log.count(QStringLiteral("AvCmInit(2)")), 1);
    EXPECT_EQ(log.back(), QStringLiteral("AvCmInit(2)"));
}

} // namespace

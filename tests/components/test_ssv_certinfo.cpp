// Certificate information: display names, the fields of a certificate, the signing service's
// descriptions, subject lines and the revocation check against a folder of lists.
#include "components/login/services/ctcCryptoClassesCS.h"
#include "platform/crypto/Certificate.h"
#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Formats.h"
#include "tests/components/SigningFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

using namespace zdtest;
using zd::crypto::Certificate;
using zd::testpki::CertSpec;
using zd::testpki::NameEntry;

namespace {

// Dates as "dd.MM.yyyy", decimals with ",": what the texts below are written in.
class PinnedFormats
{
public:
    // setRegionalFormats hands back the formats that were in force, and m_saved holds them until
    // the destructor puts them back. The setting is shared by the whole program, so without that
    // step the pinned formats would leak into tests that run later.
    PinnedFormats()
    {
        zd::Formats f;
        f.decimalSeparator = QLatin1Char(',');
        f.dateSeparator = QLatin1Char('.');
        f.shortDateFormat = QStringLiteral("dd.MM.yyyy");
        f.longTimeFormat = QStringLiteral("H:mm:ss");
        m_saved = zd::setRegionalFormats(f);
    }
    ~PinnedFormats() { zd::setRegionalFormats(m_saved); }

private:
    zd::Formats m_saved;
};

class CertInfo : public SigningTest
{
protected:
    // As a member it is built before each test body and destroyed after it. The expected texts
    // rely on it: "10.01.2024" in the display names and "45292,5" with a decimal comma in the
    // service's description.
    PinnedFormats formats;
};

// Starts from a fresh TCertInfo, so a field the filling does not write shows its default value.
// Tests that check what the filling leaves alone call FillCertInfo themselves on a record they
// have prepared.
TCertInfo fill(const QByteArray &der)
{
    TCertInfo info;
    TSimpleSignVerify::FillCertInfo(Certificate::fromDer(der), info);
    return info;
}

TEST_F(CertInfo, DisplayNames)
{
    // Carries its own leading and trailing blank, because the expected name is glued together as
    // holder, period and issuer with nothing in between.
    const QString period = QStringLiteral(" на период с 10.01.2024 по 10.01.2026 выдан ");
    // An empty part adds no entry, so the certificate lacks that attribute instead of carrying an
    // empty one. The order is organisation, surname, given names and then the common name, which
    // is present in each case.
    const auto subject = [](const QString &o, const QString &sn, const QString &g, const QString &cn) {
        std::vector<NameEntry> entries;
        if (!o.isEmpty())
            entries.push_back({QStringLiteral("2.5.4.10"), o});
        if (!sn.isEmpty())
            entries.push_back({QStringLiteral("2.5.4.4"), sn});
        if (!g.isEmpty())
            entries.push_back({QStringLiteral("2.5.4.41"), g});
        entries.push_back({QStringLiteral("2.5.4.3"), cn});
        return entries;
    };
    struct Case
    {
        const char *what;
        std::vector<NameEntry> subject;
        QString holder;
    };
    // The holder is surname, blank, given names, followed by a bracket. The bracket holds the
    // organisation if there is one, otherwise the common name, and it is dropped when the common
    // name equals the text before it. " Петров " also shows that blanks around an attribute are
    // trimmed. In the last case the common name stands in for the surname, which gives "Пётр
    // Петров" + " " + "Пётр" and then the bracket.
    const Case cases[] = {
        {"a person acting for an organisation",
         subject(QStringLiteral("ООО «Нива»"), QStringLiteral(" Петров "), QStringLiteral("Пётр Петрович"),
                 QStringLiteral("Петров Пётр Петрович")),
         QStringLiteral("Петров Пётр Петрович (ООО «Нива»)")},
        {"a person named as surname and given names (Latin case aside)",
         subject({}, QStringLiteral("Petrov"), QStringLiteral("Petr"), QStringLiteral("PETROV PETR")),
         QStringLiteral("PETROV PETR")},
        {"Cyrillic letter case counts",
         subject({}, QStringLiteral("Петров"), QStringLiteral("Пётр"), QStringLiteral("ПЕТРОВ ПЁТР")),
         QStringLiteral("Петров Пётр (ПЕТРОВ ПЁТР)")},
        {"no surname: the common name in front",
         subject({}, {}, QStringLiteral("Пётр"), QStringLiteral("Пётр Петров")),
         QStringLiteral("Пётр Петров Пётр (Пётр Петров)")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        CertSpec spec;
        spec.subject = k.subject;
        // The certificate holds a time of day as well, but only the two dates reach the display
        // name.
        spec.notBefore = QDateTime(QDate(2024, 1, 10), QTime(8, 0), Qt::UTC);
        spec.notAfter = QDateTime(QDate(2026, 1, 10), QTime(8, 0), Qt::UTC);
        spec.serial = QByteArray::fromHex("2A");
        // The intermediate issues each of these certificates, so the names all end with its
        // organisation, which is preferred to its common name.
        const TCertInfo info = fill(zd::testpki::issue(pki().intermediate, spec).certificate);
        EXPECT_EQ(info.CertName, k.holder + period + QStringLiteral("ЗАО «Зерно-Тест»"));
    }

    // An issuer without an organisation is named by its common name.
    CertSpec self;
    // Self-signed, so this one name is both subject and issuer and the same entry feeds both ends
    // of the display name.
    self.subject = {{QStringLiteral("2.5.4.3"), QStringLiteral("Частное лицо")}};
    self.notBefore = QDateTime(QDate(2024, 1, 10), QTime(8, 0), Qt::UTC);
    self.notAfter = QDateTime(QDate(2026, 1, 10), QTime(8, 0), Qt::UTC);
    // With neither surname nor given names the text is built as "Частное лицо", a blank, nothing,
    // and then " (Частное лицо)". That leaves two blanks before the bracket, and the expected text
    // keeps them.
    EXPECT_EQ(fill(zd::testpki::makeSelfSigned(self).certificate).CertName,
              QStringLiteral("Частное лицо  (Частное лицо)") + period + QStringLiteral("Частное лицо"));
}

TEST_F(CertInfo, FieldsOfACertificate)
{
    const Certificate certificate = Certificate::fromDer(pki().trader.certificate);
    TCertInfo info;
    // Neither value can be read from a certificate. They are set before the filling so that the
    // checks below can tell "left alone" from "reset to a default".
    info.SigningTime = 45000;
    info.ProviderType = 80;
    TSimpleSignVerify::FillCertInfo(certificate, info);
    EXPECT_EQ(info.CertRawData(), pki().trader.certificate);
    // The serial is shown as upper-case hex of its bytes, with the leading zero byte kept: 00 80
    // AB becomes "0080AB". DER needs that byte, since 80 as the first one would make the number
    // negative.
    EXPECT_EQ(info.SerialNumber, QStringLiteral("0080AB"));
    EXPECT_EQ(info.PublicKey, QString::fromLatin1(certificate.publicKeyBits().toHex().toUpper()));
    // 65 is odd, so it cannot be the number of characters in the hex text, which has two for each
    // byte. The signing service's description further down counts characters instead.
    EXPECT_EQ(info.PublicKeyLength, 65);
    // The hash covers publicKeyInfo, while PublicKey above shows publicKeyBits. Hashing the bytes
    // behind PublicKey would give another value.
    EXPECT_EQ(info.PublicKeySHA1, QString::fromLatin1(QCryptographicHash::hash(certificate.publicKeyInfo(),
                                                                               QCryptographicHash::Sha1)
                                                          .toHex()
                                                          .toUpper()));
    EXPECT_EQ(info.ValidFrom, zd::dayCountFromDateTime(certificate.notBefore()));
    EXPECT_EQ(info.SigningTime, 45000); // kept by the filling
    EXPECT_EQ(info.ProviderType, 80u);

    // String extensions and the exchange's own extensions are subject lines; the rest are
    // extensions.
    EXPECT_EQ(info.GetSubjectFieldByOIDName(QStringLiteral("1.3.6.1.4.1.12656.104.3")),
              QStringLiteral("190000001"));
    EXPECT_EQ(info.GetSubjectFieldByOIDName(QStringLiteral("1.3.6.1.4.1.12656.5.3")),
              QStringLiteral("МР1234567"));
    // An extension lands in one of the two lists, not in both: this one is found among the subject
    // lines and the lookup in the extensions comes back empty.
    EXPECT_FALSE(info.GetSubjectFieldByOIDName(QStringLiteral("1.3.6.1.4.1.12156.3")).isEmpty());
    EXPECT_TRUE(info.GetExtensionFieldByOIDName(QStringLiteral("1.3.6.1.4.1.12156.3")).isEmpty());
    const QStringList extensions = TCertInfo::splitLines(info.ExtensionsOIDString());
    // Without this check an empty list would pass the loop below without testing a single line.
    EXPECT_FALSE(extensions.isEmpty());
    for (const QString &line : extensions)
        EXPECT_TRUE(line.startsWith(QStringLiteral("2.5.29."))) << line.toStdString();
    // For the subject the plain text and the text of the list are the same, closing line break
    // included. The issuer's pair below differs by exactly that break.
    EXPECT_EQ(info.SubjectString, info.SubjectOIDString());
    EXPECT_TRUE(info.SubjectString.endsWith(QStringLiteral("\r\n")));
    // The lookup by X.500 name ignores letter case: "cn" works here as "CN" does for the issuer.
    EXPECT_EQ(info.GetSubjectFieldByX500Name(QStringLiteral("cn")), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(info.GetSubjectFieldByOIDName(QStringLiteral("2.5.4.4")), QStringLiteral("Иванов"));
    EXPECT_EQ(info.GetIssuerFieldByX500Name(QStringLiteral("CN")),
              QStringLiteral("Тестовый УЦ участников торгов"));
    // The issuer's text is the name's own form (no break after its last line); its list adds one.
    EXPECT_FALSE(info.IssuerString.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(info.IssuerString + QStringLiteral("\r\n"), info.IssuerOIDString());

    // Clear keeps the texts the signing component relies on.
    info.Clear();
    // Clear empties the raw data and the list behind SubjectOIDString and sets ValidFrom to 0, but
    // SubjectString and ProviderType survive. The two subject texts, equal a moment ago, therefore
    // differ from here on.
    EXPECT_TRUE(info.CertRawData().isEmpty());
    EXPECT_TRUE(info.SubjectOIDString().isEmpty());
    EXPECT_FALSE(info.SubjectString.isEmpty());
    EXPECT_EQ(info.ProviderType, 80u);
    EXPECT_EQ(info.ValidFrom, 0);
}

TEST_F(CertInfo, ListBackedTextsAndLookups)
{
    TCertInfo info;
    // The input mixes "\r\n" and a bare "\n"; the list returns each line with "\r\n". A line is
    // cut at its first "=" only, so "c=x=y" has the key "c" and the value "x=y". Keys match
    // without regard to case, and an unknown key gives an empty text.
    info.SetSubjectOIDString(QStringLiteral("a=1\r\nB=2\nc=x=y\r\n"));
    EXPECT_EQ(info.SubjectOIDString(), QStringLiteral("a=1\r\nB=2\r\nc=x=y\r\n"));
    EXPECT_EQ(info.GetSubjectFieldByOIDName(QStringLiteral("b")), QStringLiteral("2"));
    EXPECT_EQ(info.GetSubjectFieldByOIDName(QStringLiteral("c")), QStringLiteral("x=y"));
    EXPECT_TRUE(info.GetSubjectFieldByOIDName(QStringLiteral("d")).isEmpty());

    TContainerInfo container;
    // The container's certificate is loaded before the store's, so a rule that the last one loaded
    // wins would fail the check below.
    container.LoadCertAsCertCont("container");
    container.LoadCertAsCertStor("store");
    container.LoadCertAsCertCont({}); // nothing to load: the certificate stays
    EXPECT_EQ(container.CertData().CertEncodedData, QByteArray("container")); // the container's wins
}

TEST_F(CertInfo, SubjectLinesAndOidNames)
{
    TCertInfo info;
    info.SubjectString = QStringLiteral("2.5.4.3=A\r\n2.5.4.4=B\r\n2.5.4.3=\r\n12.5.4.3=D\r\n2.5.4.3=C");
    TSimpleSignVerify::RemoveSubjectLine(info, QStringLiteral("2.5.4.3"));
    EXPECT_EQ(info.SubjectString, QStringLiteral("2.5.4.4=B\r\n12.5.4.3=D\r\n"));
    TSimpleSignVerify::RemoveSubjectLine(info, QStringLiteral("2.5.4.7")); // not there: nothing happens
    EXPECT_EQ(info.SubjectString, QStringLiteral("2.5.4.4=B\r\n12.5.4.3=D\r\n"));
    TSimpleSignVerify::AppendSubjectLine(info, QStringLiteral("2.5.4.7"), QStringLiteral("Минск"));
    // An empty OID adds nothing. A real line is put at the end with its own line break after it,
    // so it relies on the text before it being closed by one already, as it is here.
    TSimpleSignVerify::AppendSubjectLine(info, {}, {});
    EXPECT_EQ(info.SubjectString, QStringLiteral("2.5.4.4=B\r\n12.5.4.3=D\r\n2.5.4.7=Минск\r\n"));

    // The first three are replaced by their counterparts. The last begins with the same characters
    // as the first, up to "113.4", yet comes back unchanged: an OID is compared as a whole and one
    // without a counterpart passes through.
    const std::pair<const char *, const char *> names[] = {
        {"1.3.6.1.4.1.12656.113.4.2", "1.3.6.1.4.1.12156.2.2.2.5"},
        {"1.3.6.1.4.1.12656.113.6", "1.3.6.1.4.1.12156.2.2.17"},
        {"1.2.643.6.3.1.2.3", "1.2.643.6.3.1.2.1"},
        {"1.3.6.1.4.1.12656.113.40", "1.3.6.1.4.1.12656.113.40"},
    };
    for (const auto &[from, to] : names)
        EXPECT_EQ(TSimpleSignVerify::NormalizeOID(QString::fromLatin1(from)), QString::fromLatin1(to));
}

TEST_F(CertInfo, SigningServiceDescriptions)
{
    // The text fields of TCertificateInfo hold Windows-1251 bytes, so the source's UTF-8 literals
    // are converted first. IDCertificate is a QString and is set directly.
    const auto b = [](const char *utf8) { return zd::toWindows1251(QString::fromUtf8(utf8)); };
    TCertificateInfo c;
    c.IDCertificate = QStringLiteral("5A0B");
    c.ValidFrom = 45292;
    c.ValidTo = 46023;
    c.SubjectCommonName = b("Демо Трейдер");
    c.SubjectOrganizationName = b("ООО «Демо-Агро»");
    c.SubjectCountryName = b("BY");
    c.SubjectRegion = b("Минская");
    c.SubjectCity = b("Минск");
    c.SubjectStreet = b("ул. Полевая, 1");
    c.SubjectSurName = b("Демо");
    c.SubjectTitle = b("Директор");
    c.SubjectSubjectName = b("Трейдер");
    c.SubjectZip = b("220000");
    c.SubjectDistrict = b("Минский");
    c.IssuerMail = b("ca@zerno.example");
    c.UNP = b("190000001");
    c.SubjectCredentialDocum = b("Доверенность");
    c.SubjectCredentialNum = b("15");
    c.SubjectCredentialDate = 0;
    // Of the three credential dates only this one yields a line. It is written as the bare day
    // count with the regional decimal separator, "45292,5", while 0 and 0.25 leave their lines out
    // altogether.
    c.SubjectCredentialDateBegin = 45292.5;
    c.SubjectCredentialDateEnd = 0.25; // no whole day: no line
    c.IncorporationForm = b("Юридическое лицо");
    c.IssuerCommonName = b("Тестовый УЦ");
    c.IssuerOrganizationName = b("ЗАО «Зерно-Тест»");
    c.KeyUsage = b("Цифровая подпись");
    c.PublicKey = b("0402AB");
    // This flag decides the last subject line, 1.3.6.1.4.1.40346.1: the value is 99 when it is set
    // and 11 when it is not.
    c.IsCanBeVisitor = true;

    TCertInfo info;
    // The service's description has no such hash. The marker shows that the filling leaves the
    // field as it finds it instead of clearing it.
    info.PublicKeySHA1 = QStringLiteral("kept");
    TVerifyInfo verify;
    verify.SigningDate = 45300.25;
    TSimpleSignVerify::FillCertInfoFromCryptoService(info, c, &verify);
    EXPECT_EQ(
        info.SubjectString,
        QStringLiteral("2.5.4.3=Демо Трейдер\r\n2.5.4.10=ООО «Демо-Агро»\r\n2.5.4.6=BY\r\n2.5.4.8=Минская\r\n"
                       "2.5.4.7=Минск\r\n2.5.4.9=ул. Полевая, 1\r\n2.5.4.4=Демо\r\n2.5.4.11=\r\n"
                       "2.5.4.12=Директор\r\n2.5.4.41=Трейдер\r\n2.5.4.17=220000\r\n"
                       "1.3.6.1.4.1.12156.2.2.5=Минский\r\n1.2.840.113549.1.9.1=ca@zerno.example\r\n"
                       "1.3.6.1.4.1.12656.104.3=190000001\r\n1.3.6.1.4.1.12656.5.3=\r\n"
                       "1.3.6.1.4.1.12156.2.2.17=\r\n1.3.6.1.4.1.12156.2.2.2.1=Доверенность\r\n"
                       "1.3.6.1.4.1.12156.2.2.2.2=15\r\n1.2.643.6.3.1.2.1=Юридическое лицо\r\n"
                       "1.3.6.1.4.1.12156.2.2.2.4=45292,5\r\n1.3.6.1.4.1.40346.1=99"));
    EXPECT_EQ(info.SubjectOIDString(), info.SubjectString + QStringLiteral("\r\n"));
    EXPECT_EQ(info.SubjectX500String(),
              QStringLiteral(
                  "CN=Демо Трейдер\r\nO=ООО «Демо-Агро»\r\nC=BY\r\nS=Минская\r\nL=Минск\r\n"
                  "STREET=ул. Полевая, 1\r\nOU=\r\nT=Директор\r\nSN=Демо Трейдер\r\nE=ca@zerno.example\r\n"));
    // IssuerMail is the only mail address set above, and it appears both in this text and among
    // the subject lines.
    EXPECT_EQ(info.IssuerString,
              QStringLiteral(
                  "2.5.4.3=Тестовый УЦ\r\n2.5.4.10=ЗАО «Зерно-Тест»\r\n2.5.4.6=\r\n2.5.4.8=\r\n2.5.4.7=\r\n"
                  "2.5.4.9=\r\n1.2.840.113549.1.9.1=ca@zerno.example"));
    EXPECT_EQ(info.GetIssuerFieldByX500Name(QStringLiteral("E")), QStringLiteral("ca@zerno.example"));
    // The five lines have a fixed order that is not numeric. Only the key usage has a source in
    // this description; the others stay as empty lines.
    EXPECT_EQ(info.ExtensionsOIDString(),
              QStringLiteral("2.5.29.35=\r\n2.5.29.19=\r\n2.5.29.15=Цифровая подпись\r\n"
                             "2.5.29.14=\r\n2.5.29.37=\r\n"));
    EXPECT_EQ(info.CertName, c.CertSubjectName());
    EXPECT_EQ(info.SerialNumber, QStringLiteral("5A0B"));
    EXPECT_EQ(info.PublicKey, QStringLiteral("0402AB"));
    // Counts the characters of "0402AB", not the three bytes they spell.
    EXPECT_EQ(info.PublicKeyLength, 6);
    // Nothing in the input says 99999. The filling sets it to mark a certificate of the signing
    // service, and the same number sends a container to the service when it signs.
    EXPECT_EQ(info.ProviderType, 99999u);
    EXPECT_EQ(info.ValidTo, 46023);
    EXPECT_EQ(info.SigningTime, 45300.25);
    EXPECT_EQ(info.PublicKeySHA1, QStringLiteral("kept"));
    EXPECT_TRUE(info.CertRawData().isEmpty());

    // Not a visitor, no verification data: the permission line says so, the signing time stays.
    c.IsCanBeVisitor = false;
    // The same record is filled a second time, so the subject text is seen to be replaced. With
    // nullptr there is no signing date to copy, and 45300.25 from the first call remains.
    TSimpleSignVerify::FillCertInfoFromCryptoService(info, c, nullptr);
    EXPECT_TRUE(info.SubjectString.endsWith(QStringLiteral("\r\n1.3.6.1.4.1.40346.1=11")));
    EXPECT_EQ(info.SigningTime, 45300.25);
}

TEST_F(CertInfo, RevocationFromAFolderOfLists)
{
    const QDateTime realNow = QDateTime::currentDateTimeUtc();
    // Cut to whole seconds, because the times read back from a list carry no fraction and the
    // expected time text below is compared exactly.
    const QDateTime now(realNow.date(),
                        QTime(realNow.time().hour(), realNow.time().minute(), realNow.time().second()),
                        Qt::UTC);
    // The computer's wall clock runs three hours ahead of UTC: lists and entries that only a
    // local-time comparison would take must be left alone.
    zd::FakeClock clock(now);
    clock.setLocalOffsetSeconds(3 * 3600);

    // The trader's serial number, so the lists written by the helper below all name that
    // certificate. What sets them apart is their dates, reason codes and file names.
    const QByteArray serial = QByteArray::fromHex("0080AB");
    const QString folder = scratch(QStringLiteral("crls"));
    // The subfolder's own name ends in ".crl". It has to be searched as a folder and must not be
    // counted as a list.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub.crl")));
    const auto crl = [&](const QString &name, std::optional<int> reason, const QDateTime &when,
                         const QDateTime &thisUpdate, const std::optional<QDateTime> &nextUpdate) {
        ASSERT_TRUE(writeBytes(
            folder + QLatin1Char('/') + name,
            zd::testpki::makeCrl(pki().intermediate, {{serial, when, reason}}, thisUpdate, nextUpdate)));
    };
    const QDateTime revoked = now.addDays(-3);
    crl(QStringLiteral("a.crl"), 8, revoked, now.addDays(-1), std::nullopt); // no NextUpdate: no end
    crl(QStringLiteral("sub.crl/b.crl"), std::nullopt, revoked, now.addDays(-1), now.addDays(1));
    crl(QStringLiteral("c.CRL"), 7, revoked, now.addDays(-1), now.addDays(1)); // a code without a name
    crl(QStringLiteral("expired.crl"), 1, revoked, now.addDays(-10), now.addSecs(-3600));
    // The list begins one hour from now in UTC, which is already two hours past on the local
    // clock. Comparing with local time would accept it.
    crl(QStringLiteral("future.crl"), 1, revoked, now.addSecs(3600), now.addDays(1));
    // The list itself is current, but the revocation lies two hours ahead in UTC. By the local
    // clock it would have happened an hour ago.
    crl(QStringLiteral("later-entry.crl"), 1, now.addSecs(qint64(2) * 3600), now.addDays(-1), now.addDays(1));
    crl(QStringLiteral("list.txt"), 1, revoked, now.addDays(-1), now.addDays(1));
    // Collected by its name like any other, but unreadable as a list. The check has to pass over
    // it without an error.
    ASSERT_TRUE(writeBytes(folder + QStringLiteral("/junk.crl"), "not a list"));
    ASSERT_TRUE(writeBytes(folder + QStringLiteral("/root.crl"), pki().rootCrl));   // another issuer
    ASSERT_TRUE(QFile::link(folder, folder + QStringLiteral("/sub.crl/loop.crl"))); // searched once

    // The eight are a, b, c, expired, future, later-entry, junk and root. Collecting looks at
    // names only, in either letter case, so list.txt is left out while outdated and unreadable
    // files are still in.
    EXPECT_EQ(TSimpleSignVerify::CollectCRLFiles(folder).size(), 8);

    TEDInfo ed;
    ed.CertValid = true;
    // Text from an earlier chain check. The revocation check adds to it and must not replace it.
    ed.CertTrustStatusInfoDescription = QStringLiteral("\r\nchain");
    TSimpleSignVerify::CheckRevocationInCRLFolder(Certificate::fromDer(pki().trader.certificate), folder, ed);
    EXPECT_FALSE(ed.CertValid);
    const QString &text = ed.CertTrustStatusInfoDescription;
    EXPECT_TRUE(text.startsWith(QStringLiteral("\r\nchain\r\n"))) << text.toStdString();
    // The time is the entry's own, in UTC and labelled so, written with the pinned regional
    // formats. The local offset of three hours must not show in it.
    const QString time = QStringLiteral("\r\nВремя : ") +
                         zd::DateTimeToStr(zd::dayCountFromDateTime(revoked), zd::regionalFormats()) +
                         QStringLiteral(" (UTC)");
    // One time line each for a.crl, b.crl and c.CRL. Any of the rejected lists slipping through
    // would raise the count.
    EXPECT_EQ(text.count(QStringLiteral("Время : ")), 3);
    // The reasons follow the codes given above: 8 is removeFromCRL, and an entry without a code is
    // unspecified. For code 7 an empty line stands where the reason would be, directly before the
    // time.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n") + CRLReasonText(CRLReason::removeFromCRL) + time));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n") + CRLReasonText(CRLReason::unspecified) + time));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n") + time)); // reason 7 has no text
    EXPECT_TRUE(CRLReasonText(CRLReason::unspecified).endsWith(QStringLiteral("Не указана")));

    // A certificate in no list stays valid.
    TEDInfo other;
    // The lists written above hold no entry for this serial. The description stays entirely empty,
    // without even a line break.
    other.CertValid = true;
    TSimpleSignVerify::CheckRevocationInCRLFolder(Certificate::fromDer(pki().traderPin.certificate), folder,
                                                  other);
    EXPECT_TRUE(other.CertValid);
    EXPECT_TRUE(other.CertTrustStatusInfoDescription.isEmpty());
}

} // namespace

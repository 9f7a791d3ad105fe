// Certificate information: filling TCertInfo from a certificate, from the signing service's
// description and from the vendor's attribute certificates, and the revocation check against a
// folder of revocation lists.
#include "components/login/SSVCore.h"
#include "components/login/services/ctcCryptoClassesCS.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Crl.h"
#include "platform/crypto/Objects.h"
#include "platform/sys/Clock.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Formats.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cassert>
#include <cmath>
#include <cstring>
#include <optional>

using namespace zd::crypto;

namespace {

// Separates the "OID=value" lines of the subject, issuer and extension texts. RemoveSubjectLine
// cuts the subject at this same pair, so a list joined with a bare line feed would look to it like
// one long line.
const QString kCrLf = QStringLiteral("\r\n");

// Extensions whose value is one character string, taken into the subject as it is.
const QStringList kStringExtensions = {
    QStringLiteral("1.3.6.1.4.1.12656.104.3"),   QStringLiteral("1.2.112.1.2.1.1.1.1.2"),
    QStringLiteral("1.3.6.1.4.1.12656.106.101"), QStringLiteral("1.3.6.1.4.1.12656.5.3"),
    QStringLiteral("1.2.112.1.2.1.1.1.1.1"),     QStringLiteral("1.3.6.1.4.1.12656.5.1"),
    QStringLiteral("1.2.112.1.2.1.1.5.1"),
};

// Written with a value of "99" or "11" when the description comes from the signing service. In an
// attribute certificate its presence alone decides whether ApplyAvestAttributes goes on.
const QString kVisitorPermission = QStringLiteral("1.3.6.1.4.1.40346.1");
// Postal code, country, state or province, locality and street of the X.520 naming attributes.
// ApplyAvestAttributes treats them as one group, so an address part added here is also removed
// with the rest.
const QStringList kAddressOids = {QStringLiteral("2.5.4.17"), QStringLiteral("2.5.4.6"),
                                  QStringLiteral("2.5.4.8"), QStringLiteral("2.5.4.7"),
                                  QStringLiteral("2.5.4.9")};
// The order matters: FillCertInfoFromCryptoService pairs these by index with its three dates. They
// are the OIDs that NormalizeOID gives out, and their values are stored as day counts, not as date
// text.
const QStringList kDayNumberOids = {QStringLiteral("1.3.6.1.4.1.12156.2.2.2.3"),
                                    QStringLiteral("1.3.6.1.4.1.12156.2.2.2.4"),
                                    QStringLiteral("1.3.6.1.4.1.12156.2.2.2.5")};

// Upper case of the Latin letters a to z only, as the display name compares holders.
QString latinUpper(const QString &text)
{
    // Other letters stay as they are, so "Anna Иванова" becomes "ANNA Иванова". Two Cyrillic names
    // that differ in case therefore still count as different when FillCertInfo compares them.
    QString upper = text;
    for (QChar &c : upper) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return upper;
}

QString nameText(const QByteArray &encodedName, std::uint32_t strType)
{
    QString text;
    CryptCheck(nameToString(encodedName, strType, text));
    return text;
}

// A certificate's validity end as a day count and its date text; 0 and empty when unreadable.
double validity(const QDateTime &time, QString &text)
{
    // The text is written on both paths, so a caller that reuses its string is not left with the
    // date of an earlier call.
    if (!time.isValid()) {
        text.clear();
        return 0;
    }
    const double day = zd::dayCountFromDateTime(time);
    text = zd::DateToStr(day, zd::regionalFormats());
    return day;
}

// Puts no CR LF after the last line, unlike AppendSubjectLine, which ends the line it writes.
QString joinLines(const QStringList &lines)
{
    return lines.join(kCrLf);
}

QString ansi(const QByteArray &bytes)
{
    return zd::fromWindows1251(bytes);
}

QString dayNumber(double day)
{
    return zd::FloatToStr(day, zd::regionalFormats());
}

// The revocation reasons of RFC 5280 by their codes; 7 and anything above 10 are none of them.
std::optional<CRLReason> reasonOfCode(int code)
{
    // A code without a reason gives nullopt instead of an error, because the entry still revokes
    // the certificate. CheckRevocationInCRLFolder then leaves the reason text empty.
    switch (code) {
    case 0:
        return CRLReason::unspecified;
    case 1:
        return CRLReason::keyCompromise;
    case 2:
        return CRLReason::cACompromise;
    case 3:
        return CRLReason::affiliationChanged;
    case 4:
        return CRLReason::superseded;
    case 5:
        return CRLReason::cessationOfOperation;
    case 6:
        return CRLReason::certificateHold;
    case 8:
        return CRLReason::removeFromCRL;
    case 9:
        return CRLReason::privilegeWithdrawn;
    case 10:
        return CRLReason::aACompromise;
    default:
        return std::nullopt;
    }
}

// Walks depth first and adds to the lists of the caller. `visited` is shared by the whole descent,
// which is what lets a link back to a parent folder be recognised.
void collectCrlFiles(const QString &folder, QStringList &files, QSet<QString> &visited)
{
    // A subfolder reached twice (through a link) is searched once: no endless descent.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The canonical path is empty for a folder that does not exist, so a missing folder yields no
    // files and no error.
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    const QDir dir(folder);
    // The mask applies to folder names too, since QDir::Dirs, unlike QDir::AllDirs, obeys the name
    // filter. The result is unsorted, so callers can't rely on the order of the files.
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.crl")},
                          QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            collectCrlFiles(entry.filePath() + QLatin1Char('/'), files, visited);
        else
            files << entry.filePath();
    }
}

// The vendor library's text attribute: its size first, then the text (windows-1251, the size
// counting a terminating zero).
QString attributeText(const TAvestEntryPoints &avest, TAvCmHandle session, TAvCmHandle certificate,
                      std::uint32_t id, std::uint32_t index, std::uint32_t size, const QString &label)
{
    // `size` must come from attributeSize for the same id and index. With size 5 and the bytes
    // "abcd" plus a zero, the last byte is chopped and "abcd" is left; the search for a zero then
    // cuts a text that ended earlier. A size of 0 gives an empty string. The minimum keeps a
    // larger reported size from counting bytes the buffer does not have.
    QByteArray buffer(qsizetype(size), '\0');
    std::uint32_t got = size;
    AvestCheck(avest, avest.AvCmGetCertAttr(certificate, id, &index, buffer.data(), &got, 0), label, session);
    buffer.truncate(qsizetype(std::min(got, size)));
    if (!buffer.isEmpty())
        buffer.chop(1); // the terminating zero
    const qsizetype zero = buffer.indexOf('\0');
    return ansi(zero < 0 ? buffer : buffer.left(zero));
}

std::uint32_t attributeSize(const TAvestEntryPoints &avest, TAvCmHandle session, TAvCmHandle certificate,
                            std::uint32_t id, std::uint32_t index, const QString &label)
{
    // A null buffer asks for the size alone. The size call and the data call get different labels,
    // so that an error tells which of the two failed.
    std::uint32_t size = 0;
    AvestCheck(avest, avest.AvCmGetCertAttr(certificate, id, &index, nullptr, &size, 0), label, session);
    return size;
}

} // namespace

// Clear runs before anything is written, so values that belong to a use of the certificate, such
// as SigningTime, are set by the callers after this method returns. The subject must be complete,
// extensions included, before the display name is built from it.
void TSimpleSignVerify::FillCertInfo(const Certificate &certificate, TCertInfo &info)
{
    // Callers that parse a certificate from bytes test it with CryptCheck first, as this assertion
    // disappears in release builds.
    assert(!certificate.isNull());
    info.Clear();
    info.GetCertificateRawDataFromCertContext(certificate.encoded());
    info.SerialNumber = QString::fromLatin1(certificate.serialNumber().toHex().toUpper());
    const QByteArray publicKey = certificate.publicKeyBits();
    // Counts the bytes of the key, while PublicKey holds two hexadecimal digits for each byte: 64
    // bytes give a length of 64 and a text of 128 characters.
    info.PublicKeyLength = std::int32_t(publicKey.size());
    info.PublicKey = QString::fromLatin1(publicKey.toHex().toUpper());
    QByteArray sha1;
    CryptCheck(hashPublicKeyInfo(certificate, sha1));
    info.PublicKeySHA1 = QString::fromLatin1(sha1.toHex().toUpper());

    QString validFrom;
    QString validTo;
    info.ValidFrom = validity(certificate.notBefore(), validFrom);
    info.ValidTo = validity(certificate.notAfter(), validTo);

    // One name part to a line and no quotes round the values, which gives the plain "key=value"
    // lines that can be split and searched by OID.
    constexpr std::uint32_t lines = CERT_NAME_STR_CRLF_FLAG | CERT_NAME_STR_NO_QUOTING_FLAG;
    info.SetSubjectX500String(nameText(certificate.subjectName(), CERT_X500_NAME_STR | lines));
    info.SetSubjectOIDString(nameText(certificate.subjectName(), CERT_OID_NAME_STR | lines));
    info.SetIssuerX500String(nameText(certificate.issuerName(), CERT_X500_NAME_STR | lines));
    info.IssuerString = nameText(certificate.issuerName(), CERT_OID_NAME_STR | lines);
    info.SetIssuerOIDString(info.IssuerString);

    QStringList subject = TCertInfo::splitLines(info.SubjectOIDString());
    QStringList extensions;
    for (const Extension &extension : certificate.extensions()) {
        // Tested before the wider prefix test below, which some of these OIDs would also pass:
        // 1.3.6.1.4.1.12656.104.3 contains "1.3.6.1.4.1.12". Without the early continue its value
        // would be the formatted form instead of the decoded string.
        if (kStringExtensions.contains(extension.oid)) {
            QString text;
            CryptCheck(decodeUnicodeAnyString(extension.value, text));
            subject << NormalizeOID(extension.oid) + QLatin1Char('=') + text;
            continue;
        }
        const QString formatted = formatObject(extension.oid, extension.value);
        if (extension.oid.contains(QLatin1String("1.3.6.1.4.1.12")))
            subject << NormalizeOID(extension.oid) + QLatin1Char('=') + formatted;
        else
            extensions << extension.oid + QLatin1Char('=') + formatted;
    }
    info.SetSubjectOIDString(TCertInfo::listText(subject));
    info.SetExtensionsOIDString(joinLines(extensions));
    // Read back after the setter, so that both subject texts agree. ApplyAvestAttributes later
    // edits SubjectString and copies it the other way.
    info.SubjectString = info.SubjectOIDString();

    // The holder: the organisation, or the person; a person named otherwise than surname and
    // given names, or acting for an organisation, is written out with both.
    QString holder = info.GetSubjectFieldByOIDName(QStringLiteral("2.5.4.10"));
    if (holder.isEmpty())
        holder = info.GetSubjectFieldByOIDName(QStringLiteral("2.5.4.3"));
    const QString surname = info.GetSubjectFieldByOIDName(QStringLiteral("2.5.4.4")).trimmed();
    const QString givenNames = info.GetSubjectFieldByOIDName(QStringLiteral("2.5.4.41")).trimmed();
    // With organisation "Alpha", surname "Doe" and given names "Jane" the texts differ, and the
    // holder becomes "Doe Jane (Alpha)". Without an organisation the common name "DOE Jane" equals
    // "Doe Jane" in upper case and stays as it is.
    if (latinUpper(holder.trimmed()) != latinUpper(surname + QLatin1Char(' ') + givenNames)) {
        const QString person =
            surname.isEmpty() ? info.GetSubjectFieldByOIDName(QStringLiteral("2.5.4.3")).trimmed() : surname;
        // The three values go into one arg call, which fills the markers in a single pass. In
        // chained calls a name that holds "%2" would be taken for a marker.
        holder = QStringLiteral("%1 %2 (%3)").arg(person, givenNames, holder);
    }
    QString issuer = info.GetIssuerFieldByOIDName(QStringLiteral("2.5.4.10"));
    if (issuer.isEmpty())
        issuer = info.GetIssuerFieldByOIDName(QStringLiteral("2.5.4.3"));
    // GetContainerList and GetContainerInfo show this text as the certificate's name. An
    // unreadable date leaves its place in the sentence empty.
    info.CertName =
        QStringLiteral("%1 на период с %2 по %3 выдан %4").arg(holder, validFrom, validTo, issuer);
}

// Works from the service's description, so no encoded certificate is parsed, and the raw data and
// PublicKeySHA1 are not set here. Nothing is cleared first: a field not named below keeps what the
// caller's object held.
void TSimpleSignVerify::FillCertInfoFromCryptoService(TCertInfo &info, const TCertificateInfo &c,
                                                      const TVerifyInfo *verifyInfo)
{
    info.ValidFrom = c.ValidFrom;
    info.ValidTo = c.ValidTo;
    info.ProviderType = std::uint32_t(kCryptoServiceProviderType);
    info.PublicKey = ansi(c.PublicKey);
    // Counts the characters of the key text as the service sent it, not the key's bytes as
    // FillCertInfo does.
    info.PublicKeyLength = std::int32_t(info.PublicKey.size());
    info.SerialNumber = c.IDCertificate;

    const auto line = [](const char *oid, const QString &value) {
        return QLatin1String(oid) + QLatin1Char('=') + value;
    };
    // The OIDs are written in the form NormalizeOID produces, for example
    // 1.3.6.1.4.1.12156.2.2.17. A lookup by OID then works alike for this source and for a parsed
    // certificate.
    QString subject = joinLines({
        line("2.5.4.3", ansi(c.SubjectCommonName)),
        line("2.5.4.10", ansi(c.SubjectOrganizationName)),
        line("2.5.4.6", ansi(c.SubjectCountryName)),
        line("2.5.4.8", ansi(c.SubjectRegion)),
        line("2.5.4.7", ansi(c.SubjectCity)),
        line("2.5.4.9", ansi(c.SubjectStreet)),
        line("2.5.4.4", ansi(c.SubjectSurName)),
        line("2.5.4.11", ansi(c.SubjectOrganizationUnit)),
        line("2.5.4.12", ansi(c.SubjectTitle)),
        line("2.5.4.41", ansi(c.SubjectSubjectName)),
        line("2.5.4.17", ansi(c.SubjectZip)),
        line("1.3.6.1.4.1.12156.2.2.5", ansi(c.SubjectDistrict)),
        line("1.2.840.113549.1.9.1", ansi(c.IssuerMail)),
        line("1.3.6.1.4.1.12656.104.3", ansi(c.UNP)),
        line("1.3.6.1.4.1.12656.5.3", ansi(c.PassportSerial)),
        line("1.3.6.1.4.1.12156.2.2.17", ansi(c.PassportInfo)),
        line("1.3.6.1.4.1.12156.2.2.2.1", ansi(c.SubjectCredentialDocum)),
        line("1.3.6.1.4.1.12156.2.2.2.2", ansi(c.SubjectCredentialNum)),
        line("1.2.643.6.3.1.2.1", ansi(c.IncorporationForm)),
    });
    const double dates[] = {c.SubjectCredentialDate, c.SubjectCredentialDateBegin,
                            c.SubjectCredentialDateEnd};
    // A date whose whole part is 0 counts as not given and gets no line: 0.75, a time without a
    // day, is left out, while 45000.5 is written.
    for (int k = 0; k < 3; ++k) {
        if (std::trunc(dates[k]) != 0)
            subject += kCrLf + kDayNumberOids[k] + QLatin1Char('=') + dayNumber(dates[k]);
    }
    // This line is added whatever the flag says, so a reader must look at its value and not just
    // at its presence.
    subject += kCrLf + kVisitorPermission + QLatin1Char('=') + QLatin1String(c.IsCanBeVisitor ? "99" : "11");
    info.SubjectString = subject;
    info.SetSubjectOIDString(subject);

    // The readable form of the same data under short keys. Surname and given names share the SN
    // line here, while the OID form keeps them in two lines.
    info.SetSubjectX500String(joinLines({
        QStringLiteral("CN=") + ansi(c.SubjectCommonName),
        QStringLiteral("O=") + ansi(c.SubjectOrganizationName),
        QStringLiteral("C=") + ansi(c.SubjectCountryName),
        QStringLiteral("S=") + ansi(c.SubjectRegion),
        QStringLiteral("L=") + ansi(c.SubjectCity),
        QStringLiteral("STREET=") + ansi(c.SubjectStreet),
        QStringLiteral("OU=") + ansi(c.SubjectOrganizationUnit),
        QStringLiteral("T=") + ansi(c.SubjectTitle),
        QStringLiteral("SN=") + ansi(c.SubjectSurName) + QLatin1Char(' ') + ansi(c.SubjectSubjectName),
        QStringLiteral("E=") + ansi(c.IssuerMail),
    }));

    info.IssuerString = joinLines({
        line("2.5.4.3", ansi(c.IssuerCommonName)),
        line("2.5.4.10", ansi(c.IssuerOrganizationName)),
        line("2.5.4.6", ansi(c.IssuerCountryName)),
        line("2.5.4.8", ansi(c.IssuerRegion)),
        line("2.5.4.7", ansi(c.IssuerCity)),
        line("2.5.4.9", ansi(c.IssuerStreet)),
        line("1.2.840.113549.1.9.1", ansi(c.IssuerMail)),
    });
    info.SetIssuerOIDString(info.IssuerString);
    info.SetIssuerX500String(joinLines({
        QStringLiteral("CN=") + ansi(c.IssuerCommonName),
        QStringLiteral("O=") + ansi(c.IssuerOrganizationName),
        QStringLiteral("C=") + ansi(c.IssuerCountryName),
        QStringLiteral("S=") + ansi(c.IssuerRegion),
        QStringLiteral("L=") + ansi(c.IssuerCity),
        QStringLiteral("STREET=") + ansi(c.IssuerStreet),
        QStringLiteral("E=") + ansi(c.IssuerMail),
    }));

    // Authority key identifier, basic constraints, key usage, subject key identifier and extended
    // key usage, listed under their standard X.509 OIDs with the service's ready text as value.
    info.SetExtensionsOIDString(joinLines({
        line("2.5.29.35", ansi(c.IssuerKeyldentifier)),
        line("2.5.29.19", ansi(c.SubjectType)),
        line("2.5.29.15", ansi(c.KeyUsage)),
        line("2.5.29.14", ansi(c.Keyldentifier)),
        line("2.5.29.37", ansi(c.ExtendedKeyUsage)),
    }));
    info.CertName = c.CertSubjectName();
    // Signing passes no verifyInfo, so SigningTime is left untouched there; Verify passes one.
    if (verifyInfo)
        info.SigningTime = verifyInfo->SigningDate;
}

// Edits a subject that is already there, so `info` must have been filled by FillCertInfo first.
// With several attribute certificates the later ones override the earlier, as the method is called
// for them in turn.
void TSimpleSignVerify::ApplyAvestAttributes(const TAvestEntryPoints &avest, TAvCmHandle session,
                                             TAvCmHandle attrCert, TCertInfo &info)
{
    std::uint32_t countSize = 0;
    AvestCheck(avest, avest.AvCmGetCertAttr(attrCert, kAvCmAttrCount, nullptr, nullptr, &countSize, 0),
               QStringLiteral("AvCmGetCertAttrAVCM_ATTR_COUNT1"), session);
    // At least four bytes, zero filled, so that the memcpy below stays inside the buffer even if
    // the library reports a smaller size.
    QByteArray countBuffer(qsizetype(std::max<std::uint32_t>(countSize, sizeof(std::uint32_t))), '\0');
    std::uint32_t got = std::uint32_t(countBuffer.size());
    AvestCheck(avest, avest.AvCmGetCertAttr(attrCert, kAvCmAttrCount, nullptr, countBuffer.data(), &got, 0),
               QStringLiteral("AvCmGetCertAttrAVCM_ATTR_COUNT2"), session);
    std::uint32_t count = 0;
    std::memcpy(&count, countBuffer.constData(), sizeof count);

    const QString oid1 = QStringLiteral("AvCmGetCertAttrAVCM_ATTR_OID1");
    const QString oid2 = QStringLiteral("AvCmGetCertAttrAVCM_ATTR_OID2");
    const QString value1 = QStringLiteral("AvCmGetCertAttrAVCM_ATTR_AS_STRING1");
    const QString value2 = QStringLiteral("AvCmGetCertAttrAVCM_ATTR_AS_STRING2");

    // Only an attribute certificate that carries the visitor permission speaks for the holder.
    bool carriesPermission = false;
    // A pass of its own, before anything is changed: the permission may be the last attribute, and
    // a certificate without it must leave `info` as it was.
    for (std::uint32_t i = 0; i < count && !carriesPermission; ++i) {
        const std::uint32_t size = attributeSize(avest, session, attrCert, kAvCmAttrOid, i, oid1);
        carriesPermission =
            attributeText(avest, session, attrCert, kAvCmAttrOid, i, size, oid2) == kVisitorPermission;
    }
    if (!carriesPermission)
        return;

    bool addressReplaced = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t oidSize = attributeSize(avest, session, attrCert, kAvCmAttrOid, i, oid1);
        const std::uint32_t valueSize = attributeSize(avest, session, attrCert, kAvCmAttrAsString, i, value1);
        QString oid = attributeText(avest, session, attrCert, kAvCmAttrOid, i, oidSize, oid2);
        QString value = attributeText(avest, session, attrCert, kAvCmAttrAsString, i, valueSize, value2);

        // The attribute certificate's address replaces the certificate's whole address.
        if (!addressReplaced && kAddressOids.contains(oid)) {
            // Parts of two addresses must not mix: if the attribute certificate gives just a
            // locality, the old postal code, country, region and street go as well. The flag
            // limits this to the first address attribute, since a second removal would wipe the
            // part just appended.
            for (const QString &address : kAddressOids)
                RemoveSubjectLine(info, address);
            addressReplaced = true;
        }
        // The extended key usage tells the kind of holder. A value that contains
        // "1.2.643.6.3.1.2.2=" gets that OID and its fixed text, and NormalizeOID below then turns
        // the OID into 1.2.643.6.3.1.2.1, so the three kinds end up under one OID. Without a match
        // the attribute keeps its own OID and value.
        if (oid == QLatin1String("2.5.29.37")) {
            if (value.contains(QLatin1String("1.2.643.6.3.1.2.1="))) {
                oid = QStringLiteral("1.2.643.6.3.1.2.1");
                value = QStringLiteral("Юридическое лицо");
            } else if (value.contains(QLatin1String("1.2.643.6.3.1.2.2="))) {
                oid = QStringLiteral("1.2.643.6.3.1.2.2");
                value = QStringLiteral("Физическое лицо");
            } else if (value.contains(QLatin1String("1.2.643.6.3.1.2.3="))) {
                oid = QStringLiteral("1.2.643.6.3.1.2.3");
                value = QStringLiteral("Индивидуальный предприниматель");
            }
        }
        // Must come before the date test, because kDayNumberOids holds normalised OIDs:
        // 1.3.6.1.4.1.12656.113.3 is not in it, but its replacement is.
        oid = NormalizeOID(oid);
        if (kDayNumberOids.contains(oid) && !value.isEmpty()) {
            // The attribute's date is read as day, month and year with dots, whatever the regional
            // settings are, and then stored as a whole day count like the service's dates.
            zd::Formats dates;
            dates.dateSeparator = QLatin1Char('.');
            dates.shortDateFormat = QStringLiteral("dd.MM.yyyy");
            value = dayNumber(std::trunc(zd::StrToDate(value, dates)));
        }
        // Removing before appending leaves one line for the OID, with the attribute's value. If
        // two attributes normalise to the same OID, the last one stands.
        RemoveSubjectLine(info, oid);
        AppendSubjectLine(info, oid, value);
        // The two helpers change SubjectString alone, so the OID text is brought level after each
        // attribute.
        info.SetSubjectOIDString(info.SubjectString);
    }
}

QString TSimpleSignVerify::NormalizeOID(const QString &oid)
{
    static const std::pair<const char *, const char *> kMap[] = {
        {"1.3.6.1.4.1.12656.113.1", "1.3.6.1.4.1.12156.2.2.2.1"},
        {"1.3.6.1.4.1.12656.113.2", "1.3.6.1.4.1.12156.2.2.2.2"},
        {"1.3.6.1.4.1.12656.113.3", "1.3.6.1.4.1.12156.2.2.2.3"},
        {"1.3.6.1.4.1.12656.113.4.1", "1.3.6.1.4.1.12156.2.2.2.4"},
        {"1.3.6.1.4.1.12656.113.4.2", "1.3.6.1.4.1.12156.2.2.2.5"},
        {"1.3.6.1.4.1.12656.113.6", "1.3.6.1.4.1.12156.2.2.17"},
        {"1.3.6.1.4.1.12656.113.5", "1.3.6.1.4.1.12156.2.2.5"},
        {"1.2.643.6.3.1.2.2", "1.2.643.6.3.1.2.1"},
        {"1.2.643.6.3.1.2.3", "1.2.643.6.3.1.2.1"},
    };
    for (const auto &[from, to] : kMap) {
        if (oid == QLatin1String(from))
            return QString::fromLatin1(to);
    }
    return oid;
}

void TSimpleSignVerify::RemoveSubjectLine(TCertInfo &info, const QString &oid)
{
    // Every line of that OID goes, whatever its value; a line's own CR LF goes with it.
    const QString &text = info.SubjectString;
    const QString start = oid + QLatin1Char('=');
    QString kept;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype end = text.indexOf(kCrLf, pos);
        const qsizetype next = end < 0 ? text.size() : end + kCrLf.size();
        const QStringView line = QStringView(text).mid(pos, next - pos);
        if (!line.startsWith(start))
            kept += line;
        pos = next;
    }
    // Assigned at the end because `text` refers to this same string and the line views point into
    // it.
    info.SubjectString = kept;
}

void TSimpleSignVerify::AppendSubjectLine(TCertInfo &info, const QString &oid, const QString &value)
{
    // A line is skipped only when both parts are empty. No separator is put in front, so the text
    // must be empty or already end in CR LF, or the new line would join the last one.
    if (!oid.isEmpty() || !value.isEmpty())
        info.SubjectString += oid + QLatin1Char('=') + value + kCrLf;
}

QStringList TSimpleSignVerify::CollectCRLFiles(const QString &folder)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    QStringList files;
    QSet<QString> visited;
    collectCrlFiles(path, files, visited);
    return files;
}

// Can turn CertValid to false but does not set it to true, so the caller must have stored the
// chain's verdict before. The loop does not stop at a match: a certificate found in two lists gets
// two texts.
void TSimpleSignVerify::CheckRevocationInCRLFolder(const Certificate &certificate, const QString &folder,
                                                   TEDInfo &EDInfo)
{
    // What the chain check wrote stays: the revocation texts are added to it. Validity periods
    // are compared in UTC, as the lists state them.
    const QDateTime now = zd::Clock::instance().currentUtc();
    for (const QString &file : CollectCRLFiles(folder)) {
        QByteArray bytes;
        LoadMemoryStreamFromFile(bytes, file);
        const Crl crl = Crl::fromDer(bytes);
        // Files that are not readable as a list, and lists whose period has not begun yet, are
        // passed over without an error. A list counts from the very moment of its ThisUpdate.
        if (crl.isNull() || !crl.thisUpdate().isValid() || now < crl.thisUpdate())
            continue;
        if (crl.nextUpdate().isValid() && now > crl.nextUpdate())
            continue; // a list without NextUpdate has no end
        std::optional<CrlEntry> entry;
        // An entry dated later than now does not revoke yet.
        if (!findCertificateInCrl(certificate, crl, entry) || !entry || now < entry->revocationDate)
            continue;
        // Zero is the code for "unspecified" and stays when the entry carries no reason extension,
        // 2.5.29.21.
        int code = 0;
        for (const Extension &extension : entry->extensions) {
            if (extension.oid == QLatin1String("2.5.29.21"))
                CryptCheck(decodeEnumerated(extension.value, code));
        }
        const std::optional<CRLReason> reason = reasonOfCode(code);
        EDInfo.CertValid = false;
        EDInfo.CertTrustStatusInfoDescription +=
            kCrLf + (reason ? CRLReasonText(*reason) : QString()) + kCrLf + QStringLiteral("Время : ") +
            zd::DateTimeToStr(FileTimeToDateTime(entry->revocationDate), zd::regionalFormats()) +
            QStringLiteral(" (UTC)");
    }
}

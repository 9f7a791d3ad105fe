#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// What the local signing service (the CryptoService) tells about a certificate and a checked
// signature. Texts that the service's protocol carries as 8-bit strings are kept as windows-1251
// bytes, as the signing component takes them over.

// The bytes of a packet or of a document.
using ByteArray = QByteArray;

class TCertificateInfo
{
public:
    QString IDCertificate; // the identifier that a sign request names the certificate by
    double ValidFrom = 0;
    double ValidTo = 0;

    QByteArray SubjectCommonName;
    QByteArray SubjectOrganizationName;
    QByteArray SubjectCountryName;
    QByteArray SubjectRegion;
    QByteArray SubjectDistrict;
    QByteArray SubjectCity;
    QByteArray SubjectStreet;
    QByteArray SubjectZip;
    QByteArray SubjectTitle;
    QByteArray SubjectOrganizationUnit;
    QByteArray SubjectSurName;
    QByteArray SubjectSubjectName;
    QByteArray SubjectCredentialDocum;
    QByteArray SubjectCredentialNum;
    double SubjectCredentialDate = 0;
    double SubjectCredentialDateBegin = 0;
    double SubjectCredentialDateEnd = 0;

    QByteArray IssuerCommonName;
    QByteArray IssuerOrganizationName;
    QByteArray IssuerCountryName;
    QByteArray IssuerRegion;
    QByteArray IssuerCity;
    QByteArray IssuerStreet;
    QByteArray IssuerMail;
    QByteArray IssuerKeyldentifier;

    QByteArray SubjectType;
    QByteArray KeyUsage;
    QByteArray Keyldentifier;
    QByteArray ExtendedKeyUsage;
    QByteArray UNP;
    QByteArray PassportSerial;
    QByteArray PassportInfo;
    QByteArray PublicKey;
    QByteArray IncorporationForm;
    bool IsCanBeVisitor = false;

    // The name the container list shows: common name, " (organisation)" when there is one,
    // " на период с <from> по <to> " and the issuer's common name; dates in the user's short
    // date format.
    QString GetCertSubjectName() const;
    QString CertSubjectName() const { return GetCertSubjectName(); }

    bool operator==(const TCertificateInfo &) const = default;
};

class TVerifyInfo
{
public:
    bool CertificateValid = false;
    QString CertificateValidDescription;
    bool SignatureValid = false;
    QString SignatureValidDescription;
    double SigningDate = 0;
};

using TArrayCertificateInfo = std::vector<TCertificateInfo>;

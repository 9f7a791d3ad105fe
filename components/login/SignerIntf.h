#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What the login and the signing dialog need of the signing component: the container list, one
// container's information, and the two signing calls. The component itself (TSimpleSignVerify)
// plugs in through SetSimpleSignVerifyFactory; until one is set nothing can be listed or signed.
//
// Failures: every operation reports a failure by throwing zd::Exception (ECryptoError for a
// failed cryptographic call, a plain zd::Exception with the Russian text of the signing service,
// the ID-card service or the vendor library otherwise); nothing else escapes. A login worker
// therefore reports a signing failure as an ordinary failure: the signer's text, error code 0.

// A certificate as the container list holds it: DER bytes and their display name.
struct TCertEncodedData
{
    bool IsAvailable = false;
    QString CertName;
    QByteArray CertEncodedData; // shares the container information's bytes
    std::uint32_t CertEncodedSize = 0;
};

// One signing container as the list shows it: a key container of a cryptographic provider, a
// container of the vendor's provider, or a certificate of the local signing service (provider
// type 99999), with the certificate that belongs to it.
class TContainerInfo
{
public:
    QString ContainerName; // what the trader sees
    QString FQCN;          // what opens the container; a signing-service certificate's identifier
    bool IsPasswordSet = false;
    QString ProviderName;
    std::uint32_t ProviderType = 0;
    QString CertContName;               // display name of the certificate in the container
    QString CertStorName;               // display name of the matching certificate of the personal store
    std::uint32_t KeySpecification = 0; // 2 signature key, 1 exchange key

    bool IsCertInCont() const { return !FCertContData.isEmpty(); }
    bool IsCertInStor() const { return !FCertStorData.isEmpty(); }
    // The container's certificate when it has one, else the store's, else none.
    TCertEncodedData CertData() const;
    const QByteArray &CertContData() const { return FCertContData; }
    const QByteArray &CertStorData() const { return FCertStorData; }

    // Replace the container's (the store's) certificate by the given bytes; no bytes leave it.
    void LoadCertAsCertCont(QByteArrayView Buffer);
    void LoadCertAsCertStor(QByteArrayView Buffer);

private:
    QByteArray FCertContData;
    QByteArray FCertStorData;
};

using TContainerList = std::vector<std::shared_ptr<TContainerInfo>>;

// One certificate taken apart into texts: subject, issuer and extensions as lines "OID=value"
// (and the subject and issuer as "abbreviation=value"), serial number, public key, validity and
// a display name. Date-times are day counts.
class TCertInfo
{
public:
    TCertInfo() { Clear(); }

    // Empties the raw data, the five lists, the name, serial number and key texts and zeroes the
    // key length and the validity; SubjectString, IssuerString, SigningTime and ProviderType stay.
    void Clear();
    void LoadCertFromStream(const QByteArray &Stream);
    // The raw data becomes these bytes when there are any.
    void GetCertificateRawDataFromCertContext(QByteArrayView SourceBuffer);
    const QByteArray &CertRawData() const { return FCertRawData; }

    QString CertName;
    QString SerialNumber; // upper-case hexadecimal, most significant byte first
    double ValidFrom = 0;
    double ValidTo = 0;
    double SigningTime = 0;
    std::uint32_t ProviderType = 0;
    std::int32_t PublicKeyLength = 0;
    QString PublicKey;
    QString PublicKeySHA1;
    QString SubjectString; // lines OID=value, each ending in CR LF
    QString IssuerString;

    // The list-backed texts: read, each line followed by CR LF; written, split at line breaks.
    QString SubjectOIDString() const { return listText(FSubjectOID); }
    void SetSubjectOIDString(const QString &text) { FSubjectOID = splitLines(text); }
    QString SubjectX500String() const { return listText(FSubjectX500); }
    void SetSubjectX500String(const QString &text) { FSubjectX500 = splitLines(text); }
    QString IssuerOIDString() const { return listText(FIssuerOID); }
    void SetIssuerOIDString(const QString &text) { FIssuerOID = splitLines(text); }
    QString IssuerX500String() const { return listText(FIssuerX500); }
    void SetIssuerX500String(const QString &text) { FIssuerX500 = splitLines(text); }
    QString ExtensionsOIDString() const { return listText(FExtensionsOID); }
    void SetExtensionsOIDString(const QString &text) { FExtensionsOID = splitLines(text); }

    // The value of the first line whose part before the first "=" equals `key` without regard to
    // case; empty when there is none.
    QString GetSubjectFieldByOIDName(const QString &key) const { return field(FSubjectOID, key); }
    QString GetSubjectFieldByX500Name(const QString &key) const { return field(FSubjectX500, key); }
    QString GetIssuerFieldByOIDName(const QString &key) const { return field(FIssuerOID, key); }
    QString GetIssuerFieldByX500Name(const QString &key) const { return field(FIssuerX500, key); }
    QString GetExtensionFieldByOIDName(const QString &key) const { return field(FExtensionsOID, key); }

    // Text lists as the records keep them.
    static QString listText(const QStringList &lines);
    static QStringList splitLines(const QString &text);

private:
    static QString field(const QStringList &lines, const QString &key);

    QByteArray FCertRawData;
    QStringList FSubjectOID;
    QStringList FSubjectX500;
    QStringList FIssuerOID;
    QStringList FIssuerX500;
    QStringList FExtensionsOID;
};

// Which containers GetContainerList returns.
enum TSignContainerList
{
    coListWithCert,
    coListWithoutCert,
    coListAll,
    coListOnlyContainerCert
};

// Provider types the login relies on.
constexpr std::int32_t kCryptoServiceProviderType = 99999;
constexpr std::int32_t kIdCardProviderType = 424;

class ISimpleSignVerify
{
public:
    virtual ~ISimpleSignVerify() = default;

    // Where the local signing service and the ID-card service are.
    QString CryptoServer = QStringLiteral("127.0.0.1");
    std::int32_t CryptoPort = 49018;
    std::int32_t CryptoSendTimeOut = 300;   // seconds
    std::int32_t CryptoReciveTimeOut = 600; // seconds
    QString IdCardReaderURL;

    // Replaces the list's entries with the containers that `signCont` selects.
    virtual void GetContainerList(TContainerList &slContainerList, TSignContainerList signCont) = 0;
    // Fills `ContainerInfo` from the container of that fully qualified name and provider type.
    virtual void GetContainerInfo(const QString &sContainerNameUnique, TContainerInfo &ContainerInfo,
                                  std::uint32_t iProviderType) = 0;
    // A detached signature of `ATextStream` made with the container; `ACertificateInfo`, when
    // given, receives the signer's certificate. `ASigningTime` 0 signs the current local time.
    virtual void SignByCont(const TContainerInfo &AContainerInfo, const QString &APassword,
                            const QByteArray &ATextStream, QByteArray &ASignatureStream,
                            TCertInfo *ACertificateInfo, double ASigningTime) = 0;
    // The ID card's signature text of `ATextStream` and the card's provider type (424).
    virtual void SignByIDCard(const QByteArray &ATextStream, QString &AEncodedSignature,
                              std::int32_t &AProviderType, double ASigningTime) = 0;
};

// Creates the signing component for a login worker or the dialog's container list; null while
// none is available.
using TSimpleSignVerifyFactory = std::function<std::unique_ptr<ISimpleSignVerify>()>;
void SetSimpleSignVerifyFactory(TSimpleSignVerifyFactory factory);
std::unique_ptr<ISimpleSignVerify> CreateSimpleSignVerify();

// Standard Base64 of the whole content, without line breaks; false (and an empty text) on failure.
bool EncodeMIME(const QByteArray &InStream, QString &Str64);
// The signature text: the provider type in decimal, "!!!", then the text as it was.
void AddProviderTypePrefix(QString &Signature, std::int32_t ProviderType);

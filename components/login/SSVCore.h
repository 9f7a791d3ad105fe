#pragma once

#include "components/login/SSVAvest.h"
#include "components/login/SignerIntf.h"
#include "components/login/Wcrypt2Errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TCertificateInfo;
class TVerifyInfo;

namespace zd::crypto {
class Certificate;
}

// Which certificate chain engine verification uses.
enum TChainEngine
{
    ceCurrentUser,
    ceLocalMachine
};

// Where revocation lists come from during verification: the chain engine's own checking, or the
// "*.crl" files of DirectoryCRL.
enum TSiteCRL
{
    scStore,
    scFile
};

using ArrayofProvidersType = std::vector<std::uint32_t>;

// The result of a verification.
struct TEDInfo
{
    bool Valid = false;
    bool SignValid = false;
    bool CertValid = false;
    QString CertTrustStatusErrorDescription;
    QString CertTrustStatusInfoDescription;
    QString SignatureValue;
};

// Provider types with a fixed meaning here.
constexpr std::uint32_t kLastSystemProviderType = 24; // 1 to 24 are never listed
constexpr std::uint32_t kAvestFirstProviderType = 420;
constexpr std::uint32_t kAvestLastProviderType = 424;
constexpr std::uint32_t kAvestSkippedProviderType = 422; // not listed while a 423 is installed
constexpr std::uint32_t kAvestBelProProviderType = 423;

// The signing component. It hides four kinds of signing media behind one container list and one
// signing call: key containers of the cryptographic providers, containers of the vendor's
// provider (signed through the vendor's library when it is there), certificates of the local
// signing service (provider type 99999, "Contact") and the ID card (424). An instance is used by
// one thread at a time; instances on different threads share only the vendor library's entry
// points, by reference count. Every failure is thrown (see SignerIntf.h); nothing is shown.
class TSimpleSignVerify : public ISimpleSignVerify
{
public:
    TSimpleSignVerify();
    ~TSimpleSignVerify() override;
    TSimpleSignVerify(const TSimpleSignVerify &) = delete;
    TSimpleSignVerify &operator=(const TSimpleSignVerify &) = delete;

    // A fixed text naming the component and its version; writing it changes nothing.
    static QString About();

    QString Name; // the component's name, in its own failure texts
    TChainEngine ChainEngine = ceCurrentUser;
    TSiteCRL SiteCRL = scStore;
    QString DirectoryCRL;

    // The types of the installed providers above 24, in enumeration order (duplicates kept);
    // loads the vendor's library for this instance when one of them is the vendor's.
    ArrayofProvidersType GetCryptoProvidersType();

    void GetContainerList(TContainerList &slContainerList, TSignContainerList signCont) override;
    void GetContainerInfo(const QString &sContainerNameUnique, TContainerInfo &ContainerInfo,
                          std::uint32_t iProviderType) override;
    void SignByCont(const TContainerInfo &AContainerInfo, const QString &APassword,
                    const QByteArray &ATextStream, QByteArray &ASignatureStream, TCertInfo *ACertificateInfo,
                    double ASigningTime) override;
    void SignByIDCard(const QByteArray &ATextStream, QString &AEncodedSignature, std::int32_t &AProviderType,
                      double ASigningTime) override;

    // Batch signing: items joined by "@!@!@!", Base64 or windows-1251 text; the signature texts
    // come back joined the same way. Only the signing service's certificates and the vendor's
    // containers (with its library) sign batches.
    void SignStringArrayByCont(const TContainerInfo &AContainerInfo, const QString &APassword,
                               const QString &AEncodedFilesList, QString &AEncodedSignaturesList,
                               TCertInfo *ACertificateInfo, double ASigningTime, bool ISStringInBASE64);
    void SignStringArrayByIDCRD(const QString &aEncodedFilesList, QString &aEncodedSignaturesList,
                                bool ISStringInBASE64);
    // Signs with the first personal certificate whose subject contains the text.
    void SignByCert(const QString &sSignerNameAsCertId, const QString &sPassword, const QByteArray &msText,
                    QByteArray &msSignature, TCertInfo *CertificateInfo);

    // Verification. The first form checks through the signing service's defaults with provider
    // type 421, the second with this component's signing-service settings.
    void Verify(const QByteArray &msText, const QByteArray &msSignature, TEDInfo &EDInfo,
                TCertInfo *CertificateInfo, double RevocationCheckingTime);
    void Verify(const QByteArray &msText, const QByteArray &msSignature, TEDInfo &EDInfo,
                TCertInfo *CertificateInfo, std::uint32_t iProviderType, double RevocationCheckingTime);
    void Verify(const QByteArray &msText, const QByteArray &msSignature, TEDInfo &EDInfo,
                TCertInfo *CertificateInfo, std::uint32_t iProviderType, const QByteArray &ipAddressCS,
                std::int32_t portCS, std::int32_t sendTimeoutCS, std::int32_t reciveTimeoutCS,
                double RevocationCheckingTime);

    void GenerateContactKeys(const QByteArray &ASubscriberInfo, QByteArray &ACertificateRequest,
                             QByteArray &ASignPublicKey, QByteArray &ACrptPublicKey);
    void ImportAvestAttrCertifite(const QByteArray &ACertificate);
    void CheckIsCryptoServiceLive(bool &AIsCryptoSErviceLive, QString &ACheckMessage);
    void GetCertificateInfoFromStream(const QByteArray &msCertificate, TCertInfo &CertificateInfo);
    void GetCertificateInfoFromFile(const QString &sCertFileName, TCertInfo &CertificateInfo);
    // The subjects of the personal store's certificates, in the simple form.
    void GetCertificateList(QStringList &slCertificateList);

    // Certificate information (see SSVCertInfo.cpp).
    static void FillCertInfo(const zd::crypto::Certificate &certificate, TCertInfo &info);
    static void FillCertInfoFromCryptoService(TCertInfo &info, const TCertificateInfo &certificate,
                                              const TVerifyInfo *verifyInfo);
    static void ApplyAvestAttributes(const TAvestEntryPoints &avest, TAvCmHandle session,
                                     TAvCmHandle attrCert, TCertInfo &info);
    static QString NormalizeOID(const QString &oid);
    // Removes every subject line of that OID; AppendSubjectLine adds one when OID or value is
    // not empty.
    static void RemoveSubjectLine(TCertInfo &info, const QString &oid);
    static void AppendSubjectLine(TCertInfo &info, const QString &oid, const QString &value);
    // Revocation against the "*.crl" files of a folder (and of its subfolders named "*.crl").
    static void CheckRevocationInCRLFolder(const zd::crypto::Certificate &certificate, const QString &folder,
                                           TEDInfo &EDInfo);
    static QStringList CollectCRLFiles(const QString &folder);

    // Whether this instance holds the vendor library (tests).
    bool HoldsAvestLibrary() const { return FAvestDLLHandle != nullptr; }

private:
    void SignByCryptoService(const TContainerInfo &container, const QString &password, const QByteArray &text,
                             QByteArray &signature, TCertInfo *certificateInfo, double signingTime);
    void SignByAvest(const TContainerInfo &container, const QByteArray &text, QByteArray &signature,
                     TCertInfo *certificateInfo);
    void SignByCryptoAPI(const TContainerInfo &container, const QString &password, const QByteArray &text,
                         QByteArray &signature, TCertInfo *certificateInfo, double signingTime);
    // One vendor message signed in an open session; attribute certificates are added when asked.
    void AvestSignMessage(TAvCmHandle session, const QByteArray &text, QByteArray &signature,
                          TCertInfo *certificateInfo, bool withAttributes);
    void VerifyByAvest(const QByteArray &text, const QByteArray &signature, TEDInfo &EDInfo,
                       TCertInfo *CertificateInfo, double RevocationCheckingTime);
    void VerifyByCryptoAPI(const QByteArray &text, const QByteArray &signature, TEDInfo &EDInfo,
                           TCertInfo *CertificateInfo, std::uint32_t providerType);
    void CheckDirectoryCRL() const;
    bool IsAvestContainer(const TContainerInfo &container) const;
    QByteArray CryptoHost() const;

    bool FIsAvestChecked = false;
    bool FIsAvestExists = false;
    bool FIsAvestBelProExists = false;
    // The vendor library's entry points while this instance holds them (null: it holds none).
    const TAvestEntryPoints *FAvestDLLHandle = nullptr;
};

// A detached CMS signature of `text` with the certificate (whose key-provider property names
// its container) and the signing time (a day count; 0: now, local time). The hash is the one
// that belongs to the certificate's signature algorithm. Failures raise ECryptoError.
QByteArray SignMessageDetached(const zd::crypto::Certificate &certificate, const QByteArray &text,
                               double signingTime);

// Base64 to bytes; false on anything that is not Base64.
bool DecodeMIME(const QString &Str64, QByteArray &OutStream);
void AnsiStringToMemoryStream(const QByteArray &InStr, QByteArray &OutStream);
// Windows-1251 is the only 8-bit code page here.
QByteArray TextToCodePage(const QString &text);
// A day count as the date and time fields a signing time is written with (no time-zone
// conversion; 0 gives the current local time).
QDateTime DateTimeToFileTime(double dateTime);
// The date and time fields of a signed or listed time as a day count, without conversion.
double FileTimeToDateTime(const QDateTime &fileTime);
// A file that cannot be opened.
class EFOpenError : public zd::Exception
{
public:
    using zd::Exception::Exception;
};

// The file's bytes, read a second time when the first try fails; a file that cannot be opened
// raises EFOpenError.
void LoadMemoryStreamFromFile(QByteArray &PMStream, const QString &FileName);
// "Выполнение операции невозможно, т.к. файл %s используется другим процессом." with the name.
QString FileInUseText(const QString &FileName);

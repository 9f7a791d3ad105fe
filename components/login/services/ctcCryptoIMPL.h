#pragma once

#include "components/login/services/ctcCryptoClassesCS.h"
#include "components/login/services/ctcRequestsCreator.h"

#include <QString>
#include <cstdint>
#include <functional>

// The operations of the local signing service (the CryptoService). Each call builds one request,
// exchanges it over one TCP connection on the calling thread (blocking up to the send and
// receive time-outs, in seconds) and reads the reply into the caller's objects. Failures come
// back as false with a Russian text; nothing throws. `host` is the service's IPv4 address in
// dotted-decimal form and, like the password, an 8-bit (windows-1251) string.

// The certificates for signing whose private keys the service holds.
bool CryptoServiceGetCertificateList(TArrayCertificateInfo &ACetificateList, QString &AErrorMessage,
                                     const QByteArray &host, std::int32_t port, std::int32_t sendTimeout,
                                     std::int32_t reciveTimeout);

// A signature of `AContent` made by the service with the certificate `AIDCertificate` (its
// IDCertificate from the list). `ASignature` receives the signature text as the service returned
// it; `ACertificateInfo` the signer's certificate. `ANow` is the signing time (a day count).
bool CryptoServiceSignStream(const QString &AIDCertificate, const QByteArray &APassword, double ANow,
                             const ByteArray &AContent, ByteArray &ASignature,
                             TCertificateInfo &ACertificateInfo, QString &AErrorMessage,
                             const QByteArray &host, std::int32_t port, std::int32_t sendTimeout,
                             std::int32_t reciveTimeout);

// The service's verdict on a signature of `AContent`.
bool CryptoServiceVerifySignature(const ByteArray &AContent, const ByteArray &ASignature,
                                  TVerifyInfo &AVerifyInfo, TCertificateInfo &ACertificateInfo,
                                  QString &AErrorMessage, const QByteArray &host, std::int32_t port,
                                  std::int32_t sendTimeout, std::int32_t reciveTimeout);

// A new IAP for the SOAP data, with the signing and the encryption public key.
bool CryptoServiceCreateIAP(const ByteArray &ASoap, ByteArray &AIap, QByteArray &ASignPublicKey,
                            QByteArray &ACrptPublicKey, QString &AErrorMessage, const QByteArray &host,
                            std::int32_t port, std::int32_t sendTimeout, std::int32_t reciveTimeout);

// One operation of the service; an instance serves one call.
class TCryptoOperation
{
public:
    TCryptoOperation(const QByteArray &hostCriptoservise, std::int32_t portCryptoservise,
                     std::int32_t sendTimeout, std::int32_t reciveTimeout);

    bool GetCertificateList(TArrayCertificateInfo &ACetificateList, QString &AErrorMessage);
    bool SignStream(const QString &AIDCertificate, const QByteArray &APassword, double ANow,
                    const ByteArray &AContent, ByteArray &ASignature, TCertificateInfo &ACertificateInfo,
                    QString &AErrorMessage);
    bool SignFile(const QString &AIDCertificate, const QByteArray &APassword, double ANow,
                  const QByteArray &AFileName, ByteArray &ASignature, TCertificateInfo &ACertificateInfo,
                  QString &AErrorMessage);
    bool VerifySignature(const ByteArray &AContent, const ByteArray &ASignature, TVerifyInfo &AVerifyInfo,
                         TCertificateInfo &ACertificateInfo, QString &AErrorMessage);
    // `ASoap` receives the enveloped data, decoded from Base64.
    bool EnvelopSubscriberStream(const QString &AIDCertificate, const QByteArray &APassword, double ANow,
                                 const ByteArray &ASubscriber, ByteArray &ASoap, QString &AErrorMessage);
    bool EnvelopSubscriberFile(const QString &AIDCertificate, const QByteArray &APassword, double ANow,
                               const QByteArray &ASubscriberFileName, ByteArray &ASoap,
                               QString &AErrorMessage);
    // `AIap` receives the IAP, decoded from Base64.
    bool CreateIAPFromStream(const ByteArray &ASoap, ByteArray &AIap, QByteArray &ASignPublicKey,
                             QByteArray &ACrptPublicKey, QString &AErrorMessage);
    bool CreateIAPFromFile(const QByteArray &ASoapFileName, ByteArray &AIap, QByteArray &ASignPublicKey,
                           QByteArray &ACrptPublicKey, QString &AErrorMessage);

private:
    // Puts the Base64 text of the content to send into its first argument; false with the
    // converter's message in its second.
    using Encoder = std::function<bool(QString &, QString &)>;
    static Encoder fromStream(const ByteArray &content);
    static Encoder fromFile(const QByteArray &fileName);

    // Sends the creator's packet and hands the reply document to `read`; false with the
    // exchange's message when the exchange fails.
    template<class Read> bool exchange(std::uint8_t type, QString &AErrorMessage, Read &&read);
    bool sign(const Encoder &encode, const QString &AIDCertificate, const QByteArray &APassword, double ANow,
              ByteArray &ASignature, TCertificateInfo &ACertificateInfo, QString &AErrorMessage);
    bool envelop(const Encoder &encode, const QString &AIDCertificate, const QByteArray &APassword,
                 double ANow, ByteArray &ASoap, QString &AErrorMessage, const QString &decodePrefix);
    bool createIap(const Encoder &encode, ByteArray &AIap, QByteArray &ASignPublicKey,
                   QByteArray &ACrptPublicKey, QString &AErrorMessage);

    QByteArray m_hostCS;
    std::int32_t m_portCS = 0;
    std::int32_t m_sendTimeout = 0;
    std::int32_t m_reciveTimeout = 0;
    TRequestsCreatorForCS m_requestCreator;
};

/*
 * Runs the signing service's operations from request to result. An operation turns its content
 * into Base64 if it has any, lets m_requestCreator build the packet, sends it through exchange and
 * has TResponseManager read the reply; the envelope and IAP paths then decode the returned Base64.
 * The free functions at the end make a temporary TCryptoOperation per call. Errors travel in two
 * ways: a step that returns false has set its own message, while a thrown exception is turned into
 * false by guarded inside the operation or by entry around it. Since the creator's document is
 * never reset, an instance must not run a second operation.
 */
#include "components/login/services/ctcCryptoIMPL.h"

#include "components/login/services/ctcBase64Converter.h"
#include "components/login/services/ctcResponseManager.h"
#include "components/login/services/ctcWinsockNetworkManager.h"

namespace {

// Steps that fail by throwing leave the operation with its prefix in front of the message set
// so far.
template<class F> bool guarded(const QString &prefix, QString &AErrorMessage, F &&f)
{
    // A plain false from `f` passes through with its message untouched; the prefix is added for
    // exceptions alone.
    try {
        return f();
    } catch (...) {
        // The exception's own text is dropped. If nothing had been set before the throw, the
        // caller sees just the prefix.
        AErrorMessage = prefix + AErrorMessage;
        return false;
    }
}

// An entry function: a failure that escapes the operation gives the function's own message.
template<class F> bool entry(const QString &message, QString &AErrorMessage, F &&f)
{
    try {
        return f();
    } catch (...) {
        // The message is replaced here, not prefixed. Exceptions from building, exchanging and
        // decoding are already caught by guarded, so what arrives is chiefly a throw from the
        // constructor or from an encoder, both of which run outside it.
        AErrorMessage = message;
        return false;
    }
}

// These prefixes end in a blank because guarded joins the earlier message directly behind them.
const QString kSignPrefix = QStringLiteral("Ошибка подписи. ");
const QString kEnvelopPrefix = QStringLiteral("Ошибка envelop subscriber. ");
const QString kIapPrefix = QStringLiteral("Ошибка iap. ");

} // namespace

// Nothing is connected yet: the address and time-outs are kept until exchange needs them, while
// the default-built m_requestCreator already holds an empty request document.
TCryptoOperation::TCryptoOperation(const QByteArray &hostCriptoservise, std::int32_t portCryptoservise,
                                   std::int32_t sendTimeout, std::int32_t reciveTimeout)
    : m_hostCS(hostCriptoservise), m_portCS(portCryptoservise), m_sendTimeout(sendTimeout),
      m_reciveTimeout(reciveTimeout)
{}

// The request must have been built before this call, with the same packet constant as `type`,
// because the creator has already written that byte at the front of the packet.
template<class Read> bool TCryptoOperation::exchange(std::uint8_t type, QString &AErrorMessage, Read &&read)
{
    // The manager is local and outlives the call of `read`, so a reader may use the reply buffer
    // while it runs but must copy out whatever it wants to keep.
    TWinsockNetworkManager network(m_hostCS, m_portCS, m_sendTimeout, m_reciveTimeout);
    if (!network.SendRequstAndReciveResponse(type, m_requestCreator.BufferForPackage(),
                                             m_requestCreator.SizeBufferForPackage(), AErrorMessage))
        return false;
    // The reader's verdict becomes the result of the exchange, so a reply that arrives but cannot
    // be used also counts as a failure, with the reader's message.
    return read(network.XmlBufferFromCS(), qint64(network.SizeXmlBufferFromCS()));
}

bool TCryptoOperation::GetCertificateList(TArrayCertificateInfo &ACetificateList, QString &AErrorMessage)
{
    // Clearing comes first so that a failure before the reply is read cannot leave an older list
    // behind.
    ACetificateList.clear();
    AErrorMessage.clear();
    return guarded(QStringLiteral("Ошибка при выполнении криптооперации"), AErrorMessage, [&] {
        // The build methods return true whenever they return, so the result is not tested; a build
        // that goes wrong can show itself only by throwing into guarded.
        m_requestCreator.CreateBufForSignCertificateList();
        return exchange(cryptoservice::kCertificateListPacket, AErrorMessage,
                        [&](const ByteArray &xml, qint64 size) {
                            return TResponseManager().XmlBufWithCertificatesToCertificateList(
                                xml, size, ACetificateList, AErrorMessage);
                        });
    });
}

TCryptoOperation::Encoder TCryptoOperation::fromStream(const ByteArray &content)
{
    // The content is captured by reference to avoid a copy, so the encoder must not outlive it.
    // The callers here use it up within the same full expression.
    return [&content](QString &text, QString &error) {
        return TBase64Converter().EncodeMemoryStreamToBase64(content, text, error);
    };
}

TCryptoOperation::Encoder TCryptoOperation::fromFile(const QByteArray &fileName)
{
    // The name is captured by reference, as in fromStream, and the file is not touched until the
    // encoder is called.
    return [&fileName](QString &text, QString &error) {
        return TBase64Converter().EncodeFileToBase64(fileName, text, error);
    };
}

// Shared by SignStream and SignFile, which differ in the encoder alone. ACertificateInfo is not
// cleared, and the reader fills it before it checks the signature, so it has meaning only when the
// result is true.
bool TCryptoOperation::sign(const Encoder &encode, const QString &AIDCertificate, const QByteArray &APassword,
                            double ANow, ByteArray &ASignature, TCertificateInfo &ACertificateInfo,
                            QString &AErrorMessage)
{
    // The output is emptied before the content is encoded. A caller must therefore not pass one
    // object as both content and signature, or the content would be gone by then.
    ASignature.clear();
    AErrorMessage.clear();
    QString content;
    // Encoding runs outside guarded, so a converter failure reports its own message without the
    // signing prefix.
    if (!encode(content, AErrorMessage))
        return false;
    return guarded(kSignPrefix, AErrorMessage, [&] {
        m_requestCreator.CreateBufForSignString(AIDCertificate, APassword, ANow, content);
        return exchange(cryptoservice::kSignPacket, AErrorMessage, [&](const ByteArray &xml, qint64 size) {
            return TResponseManager().GetSignatureAndCertificateInfoFromXmlBuff(
                xml, size, ASignature, ACertificateInfo, AErrorMessage);
        });
    });
}

bool TCryptoOperation::SignStream(const QString &AIDCertificate, const QByteArray &APassword, double ANow,
                                  const ByteArray &AContent, ByteArray &ASignature,
                                  TCertificateInfo &ACertificateInfo, QString &AErrorMessage)
{
    return sign(fromStream(AContent), AIDCertificate, APassword, ANow, ASignature, ACertificateInfo,
                AErrorMessage);
}

bool TCryptoOperation::SignFile(const QString &AIDCertificate, const QByteArray &APassword, double ANow,
                                const QByteArray &AFileName, ByteArray &ASignature,
                                TCertificateInfo &ACertificateInfo, QString &AErrorMessage)
{
    return sign(fromFile(AFileName), AIDCertificate, APassword, ANow, ASignature, ACertificateInfo,
                AErrorMessage);
}

// True means that the service's answer was read, not that the signature is good; the verdict
// itself is in AVerifyInfo. The two output structures are not reset here, so they must be ignored
// after false.
bool TCryptoOperation::VerifySignature(const ByteArray &AContent, const ByteArray &ASignature,
                                       TVerifyInfo &AVerifyInfo, TCertificateInfo &ACertificateInfo,
                                       QString &AErrorMessage)
{
    AErrorMessage.clear();
    QString content;
    if (!fromStream(AContent)(content, AErrorMessage))
        return false;
    return guarded(QStringLiteral("Ошибка при проверке подписи. "), AErrorMessage, [&] {
        // The content goes in as Base64 but the signature as raw bytes, since the creator decides
        // whether the signature needs encoding.
        m_requestCreator.CreateBufForVerifySignature(content, ASignature);
        return exchange(cryptoservice::kVerifyPacket, AErrorMessage, [&](const ByteArray &xml, qint64 size) {
            return TResponseManager().GetVerifyInfoAndCertificateInfoFromXmlBuff(
                xml, size, AVerifyInfo, ACertificateInfo, AErrorMessage);
        });
    });
}

// Works in two stages with separate prefixes: kEnvelopPrefix covers building and exchange,
// `decodePrefix` covers turning the reply into bytes and so tells the stream call from the file
// call.
bool TCryptoOperation::envelop(const Encoder &encode, const QString &AIDCertificate,
                               const QByteArray &APassword, double ANow, ByteArray &ASoap,
                               QString &AErrorMessage, const QString &decodePrefix)
{
    ASoap.clear();
    AErrorMessage.clear();
    QString content;
    if (!encode(content, AErrorMessage))
        return false;
    // Holds the reply's Base64 text between the two stages, so ASoap never receives undecoded
    // text.
    ByteArray encoded;
    const bool exchanged = guarded(kEnvelopPrefix, AErrorMessage, [&] {
        m_requestCreator.CreateBufForEnvelopSubscriberString(AIDCertificate, APassword, ANow, content);
        return exchange(cryptoservice::kEnvelopSubscriberPacket, AErrorMessage,
                        [&](const ByteArray &xml, qint64 size) {
                            return TResponseManager().GetSoapFromXmlBuff(xml, size, &encoded, AErrorMessage);
                        });
    });
    // Leaving here keeps the message of the exchange; decoding an empty buffer could replace it.
    if (!exchanged)
        return false;
    return guarded(decodePrefix, AErrorMessage, [&] {
        return TBase64Converter().DecodeMemoryStreamFromBase64(encoded, ASoap, AErrorMessage);
    });
}

bool TCryptoOperation::EnvelopSubscriberStream(const QString &AIDCertificate, const QByteArray &APassword,
                                               double ANow, const ByteArray &ASubscriber, ByteArray &ASoap,
                                               QString &AErrorMessage)
{
    return envelop(fromStream(ASubscriber), AIDCertificate, APassword, ANow, ASoap, AErrorMessage,
                   QStringLiteral("Ошибка EnvelopSubscriberStream. "));
}

bool TCryptoOperation::EnvelopSubscriberFile(const QString &AIDCertificate, const QByteArray &APassword,
                                             double ANow, const QByteArray &ASubscriberFileName,
                                             ByteArray &ASoap, QString &AErrorMessage)
{
    return envelop(fromFile(ASubscriberFileName), AIDCertificate, APassword, ANow, ASoap, AErrorMessage,
                   QStringLiteral("Ошибка EnvelopSubscriberFile. "));
}

// Unlike envelop, decoding happens under the same guard as the exchange, so one prefix serves
// both. The reader stores the keys before the IAP is decoded, so after false they may be filled
// although AIap is not usable.
bool TCryptoOperation::createIap(const Encoder &encode, ByteArray &AIap, QByteArray &ASignPublicKey,
                                 QByteArray &ACrptPublicKey, QString &AErrorMessage)
{
    AIap.clear();
    ASignPublicKey.clear();
    ACrptPublicKey.clear();
    AErrorMessage.clear();
    QString content;
    if (!encode(content, AErrorMessage))
        return false;
    return guarded(kIapPrefix, AErrorMessage, [&] {
        m_requestCreator.CreateBufForCreateIapString(content);
        ByteArray encoded;
        const bool read =
            exchange(cryptoservice::kCreateIapPacket, AErrorMessage, [&](const ByteArray &xml, qint64 size) {
                return TResponseManager().GetIapFromXmlBuff(xml, size, &encoded, ASignPublicKey,
                                                            ACrptPublicKey, AErrorMessage);
            });
        // The short circuit skips decoding after a failed exchange, which preserves that failure's
        // message.
        return read && TBase64Converter().DecodeMemoryStreamFromBase64(encoded, AIap, AErrorMessage);
    });
}

bool TCryptoOperation::CreateIAPFromStream(const ByteArray &ASoap, ByteArray &AIap,
                                           QByteArray &ASignPublicKey, QByteArray &ACrptPublicKey,
                                           QString &AErrorMessage)
{
    return createIap(fromStream(ASoap), AIap, ASignPublicKey, ACrptPublicKey, AErrorMessage);
}

bool TCryptoOperation::CreateIAPFromFile(const QByteArray &ASoapFileName, ByteArray &AIap,
                                         QByteArray &ASignPublicKey, QByteArray &ACrptPublicKey,
                                         QString &AErrorMessage)
{
    return createIap(fromFile(ASoapFileName), AIap, ASignPublicKey, ACrptPublicKey, AErrorMessage);
}

bool CryptoServiceGetCertificateList(TArrayCertificateInfo &ACetificateList, QString &AErrorMessage,
                                     const QByteArray &host, std::int32_t port, std::int32_t sendTimeout,
                                     std::int32_t reciveTimeout)
{
    return entry(QStringLiteral("Ошибка при получении списка сертификатов"), AErrorMessage, [&] {
        // The temporary operation lives to the end of this statement, long enough for the whole
        // exchange, and gives every call a fresh request document.
        return TCryptoOperation(host, port, sendTimeout, reciveTimeout)
            .GetCertificateList(ACetificateList, AErrorMessage);
    });
}

bool CryptoServiceSignStream(const QString &AIDCertificate, const QByteArray &APassword, double ANow,
                             const ByteArray &AContent, ByteArray &ASignature,
                             TCertificateInfo &ACertificateInfo, QString &AErrorMessage,
                             const QByteArray &host, std::int32_t port, std::int32_t sendTimeout,
                             std::int32_t reciveTimeout)
{
    return entry(QStringLiteral("Ошибка при подписи потока"), AErrorMessage, [&] {
        return TCryptoOperation(host, port, sendTimeout, reciveTimeout)
            .SignStream(AIDCertificate, APassword, ANow, AContent, ASignature, ACertificateInfo,
                        AErrorMessage);
    });
}

// Callers need two checks: the return value for whether an answer was obtained, then the flags in
// AVerifyInfo for what it says.
bool CryptoServiceVerifySignature(const ByteArray &AContent, const ByteArray &ASignature,
                                  TVerifyInfo &AVerifyInfo, TCertificateInfo &ACertificateInfo,
                                  QString &AErrorMessage, const QByteArray &host, std::int32_t port,
                                  std::int32_t sendTimeout, std::int32_t reciveTimeout)
{
    return entry(QStringLiteral("Ошибка при проверки подписи"), AErrorMessage, [&] {
        return TCryptoOperation(host, port, sendTimeout, reciveTimeout)
            .VerifySignature(AContent, ASignature, AVerifyInfo, ACertificateInfo, AErrorMessage);
    });
}

// ACrptPublicKey may be empty after success: a reply with one common PublicKey fills
// ASignPublicKey alone.
bool CryptoServiceCreateIAP(const ByteArray &ASoap, ByteArray &AIap, QByteArray &ASignPublicKey,
                            QByteArray &ACrptPublicKey, QString &AErrorMessage, const QByteArray &host,
                            std::int32_t port, std::int32_t sendTimeout, std::int32_t reciveTimeout)
{
    return entry(QStringLiteral("Ошибка CreateIAP потока"), AErrorMessage, [&] {
        return TCryptoOperation(host, port, sendTimeout, reciveTimeout)
            .CreateIAPFromStream(ASoap, AIap, ASignPublicKey, ACrptPublicKey, AErrorMessage);
    });
}

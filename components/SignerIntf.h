#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What the login needs of the signing component: the container list for the login dialog and
// the two signing calls of the signature logins. The component itself plugs in through
// SetSimpleSignVerifyFactory; until one is set nothing can be listed or signed.

// One signing container as the list shows it: a key container of a cryptographic provider or
// a certificate of the local signing service (provider type 99999).
struct TContainerInfo
{
    QString ContainerName; // what the trader sees
    QString FQCN;          // what opens the container
    QString ProviderName;
    std::uint32_t ProviderType = 0;
    bool IsPasswordSet = false;
};

using TContainerList = std::vector<std::shared_ptr<TContainerInfo>>;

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
    // A detached signature of `ATextStream` made with the container; failures are raised.
    virtual void SignByCont(const TContainerInfo &AContainerInfo, const QString &APassword,
                            const QByteArray &ATextStream, QByteArray &ASignatureStream,
                            double ASigningTime) = 0;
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

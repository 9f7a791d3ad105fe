#pragma once

#include "components/login/services/ctcCryptoClassesCS.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <cstdint>

// Packets of the CryptoService protocol: one type byte, the length N of the XML document as a
// 32-bit little-endian number, then the N bytes of the UTF-8 document.
namespace cryptoservice {

constexpr std::uint8_t kCertificateListPacket = 'a';
constexpr std::uint8_t kSignPacket = 'b';
constexpr std::uint8_t kVerifyPacket = 'c';
constexpr std::uint8_t kEnvelopSubscriberPacket = 'd';
constexpr std::uint8_t kCreateIapPacket = 'e';
// A reply may carry this type byte whatever the request's was.
constexpr std::uint8_t kAnyReplyPacket = 0x60;

constexpr int kHeaderSize = 5;

// The type byte and the length field of a packet of `documentSize` bytes.
QByteArray packetHeader(std::uint8_t type, std::uint32_t documentSize);

} // namespace cryptoservice

// Writes one request document of the CryptoService and wraps it into its packet. The constructor
// starts the document (declaration, empty OperationRequest root); a build method adds the Type
// attribute and the children, so one creator builds one request.
class TRequestsCreatorForCS
{
public:
    TRequestsCreatorForCS();

    // The certificate list for signing ("0x80"), all certificates ("0xFF") and for encryption
    // ("0x08"); the client asks only for the first.
    bool CreateBufForSignCertificateList();
    bool CreateBufForAllCertificateList();
    bool CreateBufForCryptCertificateList();

    // `APassword` is the key's password in windows-1251; `strForSigned` is the Base64 text of the
    // data.
    bool CreateBufForSignString(const QString &AIDCertificate, const QByteArray &APassword, double ANow,
                                const QString &strForSigned);
    bool CreateBufForVerifySignature(const QString &strContentInBase64, const QByteArray &ASignature);
    bool CreateBufForEnvelopSubscriberString(const QString &AIDCertificate, const QByteArray &APassword,
                                             double ANow, const QString &strForSigned);
    bool CreateBufForCreateIapString(const QString &strForSoap);

    const ByteArray &BufferForPackage() const { return m_bufferForPackage; }
    qint64 SizeBufferForPackage() const { return m_sizeBufferForPackage; }

private:
    bool buildCertificateList(const QString &mask);
    void addChild(const QString &name, const QString &text, bool base64 = false);
    bool finish(std::uint8_t packetType);

    QDomDocument m_xmlDocument;
    QDomElement m_rootNode;
    ByteArray m_bufferForXml;
    qint64 m_sizeXmlBuffer = 0;
    ByteArray m_bufferForPackage;
    qint64 m_sizeBufferForPackage = 0;
};

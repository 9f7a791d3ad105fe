/*
 * Builds the service's request documents in memory and wraps them into packets. The constructor
 * prepares the declaration and the root, a CreateBuf method sets the root's Type and appends its
 * children, and finish serializes the tree and puts the header in front. The package accessors
 * give an empty buffer and size 0 until a CreateBuf method has run. Nothing removes children
 * again, so a second build on the same object would send the first request's fields along with its
 * own.
 */
#include "components/login/services/ctcRequestsCreator.h"

#include "components/login/services/ctcTimeManager.h"
#include "platform/sys/CodePage.h"

#include <algorithm>

namespace cryptoservice {

// Example: type 'b' with a document of 300 bytes (0x12C) gives the bytes 62 2C 01 00 00.
QByteArray packetHeader(std::uint8_t type, std::uint32_t documentSize)
{
    QByteArray header(kHeaderSize, '\0');
    header[0] = char(type);
    // Shifting takes the lowest byte first, so the result does not depend on the byte order of the
    // machine.
    for (int k = 0; k < 4; ++k)
        header[1 + k] = char((documentSize >> (8 * k)) & 0xFF);
    return header;
}

} // namespace cryptoservice

namespace {

// Bytes that XML 1.0 cannot carry as characters: a signature holding them is binary.
bool isText(const QByteArray &bytes)
{
    // The cast to unsigned matters: where char is signed, a Cyrillic windows-1251 byte such as
    // 0xC0 would be -64 and fail the test against 0x20. An empty array counts as text.
    return std::all_of(bytes.begin(), bytes.end(), [](char ch) {
        const auto c = uchar(ch);
        return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
    });
}

} // namespace

TRequestsCreatorForCS::TRequestsCreatorForCS()
{
    // The declaration has to be appended before the root, because nodes are written in the order
    // in which they were added.
    m_xmlDocument.appendChild(m_xmlDocument.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    // QDomElement is a handle to a shared node, so later changes through m_rootNode appear in
    // m_xmlDocument.
    m_rootNode = m_xmlDocument.createElement(QStringLiteral("OperationRequest"));
    m_xmlDocument.appendChild(m_rootNode);
}

void TRequestsCreatorForCS::addChild(const QString &name, const QString &text, bool base64)
{
    // Children follow the order of the calls. The text goes in unescaped, since serialization
    // turns characters such as & and < into entities.
    QDomElement child = m_xmlDocument.createElement(name);
    if (base64)
        child.setAttribute(QStringLiteral("Encoding"), QStringLiteral("Base64"));
    child.appendChild(m_xmlDocument.createTextNode(text));
    m_rootNode.appendChild(child);
}

bool TRequestsCreatorForCS::finish(std::uint8_t packetType)
{
    // An indent of -1 writes the document without added line breaks or blanks.
    m_bufferForXml = m_xmlDocument.toByteArray(-1);
    m_sizeXmlBuffer = m_bufferForXml.size();
    // The length counts UTF-8 bytes, not characters, so it must be taken after serialization. A
    // document of 200 bytes makes a packet of 205.
    m_bufferForPackage =
        cryptoservice::packetHeader(packetType, std::uint32_t(m_sizeXmlBuffer)) + m_bufferForXml;
    m_sizeBufferForPackage = m_bufferForPackage.size();
    return true;
}

// The three list requests differ in the mask alone, which travels as text, and share one packet
// type.
bool TRequestsCreatorForCS::buildCertificateList(const QString &mask)
{
    m_rootNode.setAttribute(QStringLiteral("Type"), QStringLiteral("privateKeysEnumeration"));
    addChild(QStringLiteral("KeyUsageMask"), mask);
    addChild(QStringLiteral("Restrictions"), QStringLiteral("valid"));
    addChild(QStringLiteral("ReturnCertType"), QStringLiteral("xml"));
    return finish(cryptoservice::kCertificateListPacket);
}

bool TRequestsCreatorForCS::CreateBufForSignCertificateList()
{
    return buildCertificateList(QStringLiteral("0x80"));
}

bool TRequestsCreatorForCS::CreateBufForAllCertificateList()
{
    return buildCertificateList(QStringLiteral("0xFF"));
}

bool TRequestsCreatorForCS::CreateBufForCryptCertificateList()
{
    return buildCertificateList(QStringLiteral("0x08"));
}

bool TRequestsCreatorForCS::CreateBufForSignString(const QString &AIDCertificate, const QByteArray &APassword,
                                                   double ANow, const QString &strForSigned)
{
    m_rootNode.setAttribute(QStringLiteral("Type"), QStringLiteral("sign"));
    addChild(QStringLiteral("CertificateId"), AIDCertificate);
    // The windows-1251 password becomes Unicode here because the document goes out as UTF-8; raw
    // bytes would change any non-ASCII character.
    addChild(QStringLiteral("Password"), zd::fromWindows1251(APassword));
    addChild(QStringLiteral("SigningTime"), TTimeManager().FormattedTimeForCS(ANow));
    addChild(QStringLiteral("Content"), strForSigned);
    addChild(QStringLiteral("ReturnCertType"), QStringLiteral("xml"));
    return finish(cryptoservice::kSignPacket);
}

// Takes the content already in Base64 but the signature as it came, and picks the signature's form
// by its bytes: one containing a zero byte, for instance, is sent as Base64.
bool TRequestsCreatorForCS::CreateBufForVerifySignature(const QString &strContentInBase64,
                                                        const QByteArray &ASignature)
{
    m_rootNode.setAttribute(QStringLiteral("Type"), QStringLiteral("verify"));
    addChild(QStringLiteral("Content"), strContentInBase64);
    // The service's signatures are Base64 text and travel as they are; binary bytes would break
    // the document, so such a signature goes as its Base64.
    addChild(QStringLiteral("Signature"), isText(ASignature) ? zd::fromWindows1251(ASignature)
                                                             : QString::fromLatin1(ASignature.toBase64()));
    addChild(QStringLiteral("ReturnCertType"), QStringLiteral("xml"));
    return finish(cryptoservice::kVerifyPacket);
}

bool TRequestsCreatorForCS::CreateBufForEnvelopSubscriberString(const QString &AIDCertificate,
                                                                const QByteArray &APassword, double ANow,
                                                                const QString &strForSigned)
{
    m_rootNode.setAttribute(QStringLiteral("Type"), QStringLiteral("envelopSubscriber"));
    addChild(QStringLiteral("CertificateId"), AIDCertificate);
    addChild(QStringLiteral("Password"), zd::fromWindows1251(APassword));
    addChild(QStringLiteral("SigningTime"), TTimeManager().FormattedTimeForCS(ANow));
    // Here the Base64 form is announced by the Encoding attribute, whereas the Content of a sign
    // or verify request carries no such mark.
    addChild(QStringLiteral("Subscriber"), strForSigned, true);
    return finish(cryptoservice::kEnvelopSubscriberPacket);
}

bool TRequestsCreatorForCS::CreateBufForCreateIapString(const QString &strForSoap)
{
    m_rootNode.setAttribute(QStringLiteral("Type"), QStringLiteral("createIAP"));
    // The SOAP data is the sole child; no certificate, password or time goes with this request.
    addChild(QStringLiteral("SOAP"), strForSoap, true);
    return finish(cryptoservice::kCreateIapPacket);
}

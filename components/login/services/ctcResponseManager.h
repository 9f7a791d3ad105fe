#pragma once

#include "components/login/services/ctcCryptoClassesCS.h"

#include <QString>

// Reads the reply documents of the CryptoService. Every reader takes the document's bytes and
// their count, fills its outputs and returns true, or returns false with the reason in
// AErrorMessage; none throws. A reply whose Type is "errorReport" fails with the service's own
// text.
class TResponseManager
{
public:
    bool XmlBufWithCertificatesToCertificateList(const ByteArray &xmlBufferWithCertificates,
                                                 qint64 sizeXmlBuffer, TArrayCertificateInfo &ACetificateList,
                                                 QString &AErrorMessage) const;

    // The signature text goes byte for byte into ASignature; the signer's certificate into
    // ACertificateInfo.
    bool GetSignatureAndCertificateInfoFromXmlBuff(const ByteArray &xmlBufferWithSignature,
                                                   qint64 sizeXmlBuffer, ByteArray &ASignature,
                                                   TCertificateInfo &ACertificateInfo,
                                                   QString &AErrorMessage) const;

    // A certificate or signature counts as valid only when the service says "yes".
    bool GetVerifyInfoAndCertificateInfoFromXmlBuff(const ByteArray &xmlBufferWithVerifyData,
                                                    qint64 sizeXmlBuffer, TVerifyInfo &AVerifyInfo,
                                                    TCertificateInfo &ACertificateInfo,
                                                    QString &AErrorMessage) const;

    // The Base64 text of the enveloped data or of the IAP goes into the stream (none given:
    // "Внутренняя ошибка").
    bool GetSoapFromXmlBuff(const ByteArray &xmlBufferWithSoap, qint64 sizeXmlBuffer, ByteArray *ASoap,
                            QString &AErrorMessage) const;
    bool GetIapFromXmlBuff(const ByteArray &xmlBufferWithIap, qint64 sizeXmlBuffer, ByteArray *AIap,
                           QByteArray &ASignPublicKey, QByteArray &ACrptPublicKey,
                           QString &AErrorMessage) const;
};

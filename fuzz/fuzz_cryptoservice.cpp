// libFuzzer target for the CryptoService reply: the reply packet reader fed in uneven pieces and
// every reply document reader. The first input byte chooses: an odd byte makes the rest a packet
// stream (its bits also pick the piece size and the expected type byte), an even one a document
// handed straight to the readers. Any input must end in true or false, never a crash, a hang or
// unbounded memory.

#include "components/login/services/ctcResponseManager.h"
#include "components/login/services/ctcWinsockNetworkManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void readAll(const QByteArray &document)
{
    const TResponseManager reader;
    QString error;
    TArrayCertificateInfo list;
    reader.XmlBufWithCertificatesToCertificateList(document, document.size(), list, error);
    for (const TCertificateInfo &c : list)
        (void)c.CertSubjectName();
    QByteArray signature, soap, iap, signKey, cryptKey;
    TCertificateInfo certificate;
    reader.GetSignatureAndCertificateInfoFromXmlBuff(document, document.size(), signature, certificate,
                                                     error);
    TVerifyInfo verify;
    reader.GetVerifyInfoAndCertificateInfoFromXmlBuff(document, document.size(), verify, certificate, error);
    reader.GetSoapFromXmlBuff(document, document.size(), &soap, error);
    reader.GetIapFromXmlBuff(document, document.size(), &iap, signKey, cryptKey, error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if ((mode & 1) == 0) {
        readAll(rest);
        return 0;
    }
    const qint64 piece = 1 + ((mode >> 1) & 7);
    const std::uint8_t expected = std::uint8_t('a' + ((mode >> 4) % 5));
    qint64 at = 0;
    const cryptoservice::ReadSome read = [&](char *out, qint64 wanted) -> qint64 {
        const qint64 n = std::min({wanted, piece, qint64(rest.size()) - at});
        if (n <= 0)
            return 0; // the peer has closed
        std::memcpy(out, rest.constData() + at, size_t(n));
        at += n;
        return n;
    };
    QByteArray document;
    if (cryptoservice::readReplyPacket(read, expected, document))
        readAll(document);
    return 0;
}

/*
 * Implements the data side of signing: certificate bytes are loaded into a container or
 * certificate record and read back as a bundle or as text lines, and a finished signature is
 * turned into text. Signers come from one process-wide factory, so the setter has to run before
 * the first creation that expects an object.
 */
#include "components/login/SignerIntf.h"

#include <QRegularExpression>

namespace {
TSimpleSignVerifyFactory &factory()
{
    // Built on first use, so a setter called during another unit's static initialisation still
    // finds a constructed object.
    static TSimpleSignVerifyFactory f;
    return f;
}
} // namespace

TCertEncodedData TContainerInfo::CertData() const
{
    TCertEncodedData data;
    const QByteArray *bytes = nullptr;
    if (IsCertInCont()) {
        bytes = &FCertContData;
        data.CertName = CertContName;
    } else if (IsCertInStor()) {
        bytes = &FCertStorData;
        data.CertName = CertStorName;
    }
    if (bytes) {
        data.IsAvailable = true;
        data.CertEncodedData = *bytes;
        data.CertEncodedSize = std::uint32_t(bytes->size());
    }
    return data;
}

void TContainerInfo::LoadCertAsCertCont(QByteArrayView Buffer)
{
    // toByteArray makes a deep copy, so the caller's buffer may be freed right after the call.
    if (!Buffer.isEmpty())
        FCertContData = Buffer.toByteArray();
}

void TContainerInfo::LoadCertAsCertStor(QByteArrayView Buffer)
{
    if (!Buffer.isEmpty())
        FCertStorData = Buffer.toByteArray();
}

void TCertInfo::Clear()
{
    FCertRawData.clear();
    FSubjectOID.clear();
    FSubjectX500.clear();
    FIssuerOID.clear();
    FIssuerX500.clear();
    FExtensionsOID.clear();
    CertName.clear();
    SerialNumber.clear();
    PublicKey.clear();
    PublicKeySHA1.clear();
    PublicKeyLength = 0;
    ValidFrom = 0;
    ValidTo = 0;
}

void TCertInfo::LoadCertFromStream(const QByteArray &Stream)
{
    FCertRawData = Stream;
}

void TCertInfo::GetCertificateRawDataFromCertContext(QByteArrayView SourceBuffer)
{
    if (!SourceBuffer.isEmpty())
        FCertRawData = SourceBuffer.toByteArray();
}

QString TCertInfo::listText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QStringList TCertInfo::splitLines(const QString &text)
{
    // CR LF comes first in the alternation; otherwise "A\r\nB" would split at the CR and again at
    // the LF, with an empty line between.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    // A break at the end closes the last line; it does not open another one.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QString TCertInfo::field(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first "=" divides the line: "CN=a=b" with the key "cn" gives "a=b", and a line
        // without "=" is passed over.
        if (eq >= 0 && QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void SetSimpleSignVerifyFactory(TSimpleSignVerifyFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<ISimpleSignVerify> CreateSimpleSignVerify()
{
    // Calling an empty std::function throws, so it is tested first.
    return factory() ? factory()() : nullptr;
}

bool EncodeMIME(const QByteArray &InStream, QString &Str64)
{
    Str64 = QString::fromLatin1(InStream.toBase64());
    return true;
}

void AddProviderTypePrefix(QString &Signature, std::int32_t ProviderType)
{
    // Type 424 and "abc" give "424!!!abc"; a second call would put another prefix in front.
    Signature = QString::number(ProviderType) + QStringLiteral("!!!") + Signature;
}

/*
 * Computes MD5 digests through a context that owns a Qt hash object: init creates it, updates feed
 * it, final reads the result and destroys it. The one-shot helpers run that sequence on a local
 * context, and the password function chains code-page conversion, hashing and hex formatting.
 */
#include "components/login/md5.h"

#include "components/login/SecretText.h"
#include "platform/sys/CodePage.h"

#include <algorithm>
#include <cstring>

void MD5Init(TMD5Context &Context)
{
    Context.Hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
}

void MD5Update(TMD5Context &Context, const void *Input, std::size_t Length)
{
    // A context never started, or already finished, begins a new digest here instead of
    // dereferencing null.
    if (!Context.Hash)
        MD5Init(Context);
    // Qt takes a signed length: a range beyond it goes in pieces.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    const char *in = static_cast<const char *>(Input);
    // A length of 3 GiB takes three passes of 1 GiB; zero takes none, so Input may then be null.
    while (Length > 0) {
        const std::size_t n = std::min(Length, kPiece);
        Context.Hash->addData(QByteArrayView(in, qsizetype(n)));
        in += n;
        Length -= n;
    }
}

void MD5Final(TMD5Context &Context, TMD5Digest &Digest)
{
    if (!Context.Hash)
        MD5Init(Context);
    const QByteArray result = Context.Hash->result();
    std::memcpy(Digest.data(), result.constData(), Digest.size());
    Context.Hash.reset();
}

TMD5Digest Md5HashBuffer(const void *Buffer, std::size_t Size)
{
    TMD5Context context;
    TMD5Digest digest;
    MD5Init(context);
    MD5Update(context, Buffer, Size);
    MD5Final(context, digest);
    return digest;
}

TMD5Digest Md5HashAnsiString(const QByteArray &S)
{
    return Md5HashBuffer(S.constData(), std::size_t(S.size()));
}

QString Md5DigestToUpperHex(const TMD5Digest &Digest)
{
    const QByteArray bytes(reinterpret_cast<const char *>(Digest.data()), qsizetype(Digest.size()));
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString Md5PasswordHash(const QString &Password)
{
    QByteArray bytes = zd::toWindows1251(Password);
    const QString digest = Md5DigestToUpperHex(Md5HashAnsiString(bytes));
    // Wiped only now because hashing reads these bytes; Password itself stays the caller's to
    // wipe.
    WipeText(bytes);
    return digest;
}

/*
 * Holds the one factory that creates signing components, in a function-local static so that it
 * exists on first use from anywhere, and does the two text steps of a signature.
 */
#include "components/SignerIntf.h"

namespace {
TSimpleSignVerifyFactory &factory()
{
    static TSimpleSignVerifyFactory f;
    return f;
}
} // namespace

void SetSimpleSignVerifyFactory(TSimpleSignVerifyFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<ISimpleSignVerify> CreateSimpleSignVerify()
{
    return factory() ? factory()() : nullptr;
}

bool EncodeMIME(const QByteArray &InStream, QString &Str64)
{
    Str64 = QString::fromLatin1(InStream.toBase64());
    return true;
}

void AddProviderTypePrefix(QString &Signature, std::int32_t ProviderType)
{
    Signature = QString::number(ProviderType) + QStringLiteral("!!!") + Signature;
}

#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// MD5 message digest (RFC 1321) for the password login: the password travels as the upper-case
// hexadecimal text of the digest of its windows-1251 bytes. The digest itself is Qt's.

using TMD5Digest = std::array<std::uint8_t, 16>;

// A running digest: empty before MD5Init and after MD5Final.
struct TMD5Context
{
    std::unique_ptr<QCryptographicHash> Hash;
};

void MD5Init(TMD5Context &Context);
void MD5Update(TMD5Context &Context, const void *Input, std::size_t Length);
// Writes the digest and wipes the context.
void MD5Final(TMD5Context &Context, TMD5Digest &Digest);

// Digest of a byte range: init, one update over the whole range, final.
TMD5Digest Md5HashBuffer(const void *Buffer, std::size_t Size);
// Digest of the bytes of an 8-bit string (no terminator).
TMD5Digest Md5HashAnsiString(const QByteArray &S);
// 32 characters, two upper-case hexadecimal digits per byte, first byte first.
QString Md5DigestToUpperHex(const TMD5Digest &Digest);

// What the password login sends: the upper-case hex digest of the password's windows-1251 bytes
// (characters the code page lacks count as "?").
QString Md5PasswordHash(const QString &Password);

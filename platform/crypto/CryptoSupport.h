#pragma once

// Internal to the cryptographic layer: error reporting, text and time conversions, and the file
// rules of the crypto home. Not for callers of the layer.

#include "platform/crypto/Certificate.h"
#include "platform/crypto/OpenSslPtr.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace zd::crypto::detail {

// Makes sure OpenSSL's providers are loaded (once per process).
void ensureInitialized();

// Sets the thread's last error, drops whatever OpenSSL queued, and returns false.
bool fail(std::uint32_t code);

// The contents octets of a DER element (what follows its tag and length); empty when the bytes
// are not one well-formed element.
QByteArray derContents(QByteArrayView der);

// The text of an ASN.1 character string of any type; false for a non-string type or bytes that
// are not valid in it.
bool stringText(int type, QByteArrayView bytes, QString &text);

// "0A1B": upper-case hexadecimal, no separators.
QString hexUpper(QByteArrayView bytes);
// "0a 1b": byte pairs separated by blanks.
QString hexPairs(QByteArrayView bytes);

// The date and time fields of an ASN.1 time in a Qt::UTC date-time; invalid when they cannot be
// read.
QDateTime fromAsn1Time(const ASN1_TIME *time);

// The dotted form of an object identifier.
QString oidText(const ASN1_OBJECT *object);

// Extensions of a certificate, a revocation list or one of its entries, in their order.
std::vector<Extension> extensionList(const STACK_OF(X509_EXTENSION) * stack);

// Crypto home files. The home's canonical path, or an empty string (with the error set) when the
// home is out of bounds; a home that does not exist gives its cleaned path.
bool resolveHome(QString &home);

enum class FileStatus
{
    Ok,
    Missing,
    OutOfBounds,
    Unreadable
};
// Reads a regular file inside `home` (a canonical path) of at most `limit` bytes. With
// `ownerOnly`, a file that another user could change counts as out of bounds (see
// writableByOthers).
FileStatus readHomeFile(const QString &home, const QString &path, QByteArray &bytes, qint64 limit = 64 << 20,
                        bool ownerOnly = false);
// Whether another user can change a file or folder: it is writable by its group or by everybody,
// or it belongs to someone else than the current user and root. A path that cannot be looked at
// counts as changeable.
bool writableByOthers(const QString &path);
// The canonical path of an existing folder inside `home`; empty when it does not exist or lies
// outside.
QString homeFolder(const QString &home, const QString &path, bool *outOfBounds = nullptr);

} // namespace zd::crypto::detail

namespace zd::crypto::detail {

// The private key that a key-provider property points at, opened with the PIN its container's
// open contexts hold, else (without CRYPT_SILENT in the property) with the PIN the prompt gets.
// False with the error of acquiring the container, NTE_NO_KEY, NTE_KEYSET_ENTRY_BAD (damaged key
// file), SCARD_W_CARD_NOT_AUTHENTICATED (the key has a PIN and none was given or typed),
// SCARD_W_WRONG_CHV (the PIN does not open it) or NTE_BAD_ALGID (the key file's cipher is one no
// loaded provider has).
bool loadPrivateKey(const KeyProvInfo &info, EvpPkeyPtr &key);

// The most work an encrypted key file may ask for to derive its key, far above what real files
// use: iterations of PBKDF2 and of the PKCS #5 v1.5 and PKCS #12 schemes, and scrypt's N * r * p.
inline constexpr std::int64_t kMaxKeyIterations = 10'000'000;
inline constexpr std::uint64_t kMaxScryptWork = std::uint64_t(1) << 23;
// Whether the key derivation of an encrypted key stays within those limits; false too for
// derivation parameters that cannot be read. A scheme no provider knows passes: decryption
// refuses it by itself.
bool keyDerivationBounded(const X509_SIG *encrypted);

} // namespace zd::crypto::detail

namespace zd::crypto::detail {

// A signing time as encodeSigningTime writes it; null with the error set.
Asn1TimePtr makeSigningTime(const QDateTime &time);

// Tests only: called with the store that chain building has just filled, before the chain is
// built from it (to make OpenSSL fail inside). Null: nothing is called.
void setChainStoreHook(void (*hook)(X509_STORE *store));

} // namespace zd::crypto::detail

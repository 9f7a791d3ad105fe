#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace zd::crypto {

// Object identifier groups.
inline constexpr std::uint32_t CRYPT_HASH_ALG_OID_GROUP_ID = 1;
inline constexpr std::uint32_t CRYPT_ENCRYPT_ALG_OID_GROUP_ID = 2;
inline constexpr std::uint32_t CRYPT_PUBKEY_ALG_OID_GROUP_ID = 3;
inline constexpr std::uint32_t CRYPT_SIGN_ALG_OID_GROUP_ID = 4;
inline constexpr std::uint32_t CRYPT_RDN_ATTR_OID_GROUP_ID = 5;
inline constexpr std::uint32_t CRYPT_EXT_OR_ATTR_OID_GROUP_ID = 6;
inline constexpr std::uint32_t CRYPT_ENHKEY_USAGE_OID_GROUP_ID = 7;

struct OidInfo
{
    QString oid;
    QString name;
    std::uint32_t groupId = 0;
    int algId = 0;       // hash: its own id; signature: the id of its hash algorithm
    int pubKeyAlgId = 0; // signature: the id of its public-key algorithm
};

// What the system knows of an object identifier, in a group (0: any group). Empty with
// CRYPT_E_UNKNOWN_ALGO for an unknown algorithm, CRYPT_E_NOT_FOUND for anything else unknown.
std::optional<OidInfo> findOidInfo(const QString &oid, std::uint32_t groupId);
// The same by algorithm id.
std::optional<OidInfo> findOidInfoByAlgId(int algId, std::uint32_t groupId);

// A character string of any ASN.1 string type as text. False with CRYPT_E_NOT_CHAR_STRING for
// another type, CRYPT_E_BAD_ENCODE for bytes that are not one well-formed value.
bool decodeUnicodeAnyString(QByteArrayView der, QString &text);

// An ENUMERATED value (a revocation reason's encoding). False with CRYPT_E_BAD_ENCODE otherwise.
bool decodeEnumerated(QByteArrayView der, int &value);

// A signing time: its date and time fields, with no time-zone conversion, as UTCTime for the
// years 1950 to 2049 and as GeneralizedTime otherwise (whole seconds). False with
// ERROR_INVALID_PARAMETER for an invalid date-time or a year outside 1 to 9999.
bool encodeSigningTime(const QDateTime &time, QByteArray &der);
// A UTCTime or GeneralizedTime as its fields in a Qt::UTC date-time. False with
// CRYPT_E_BAD_ENCODE otherwise.
bool decodeSigningTime(QByteArrayView der, QDateTime &time);

// An extension's or attribute's value as one line of text: our wording for the basic
// constraints, key usage, extended key usage and key identifiers, otherwise (and for a value that
// does not decode) its bytes in hexadecimal pairs ("04 02 01 ff"). Never fails.
QString formatObject(const QString &oid, QByteArrayView der);

} // namespace zd::crypto

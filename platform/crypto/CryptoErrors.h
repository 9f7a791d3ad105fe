/*
 * Gives the cryptographic layer its numeric vocabulary in two kinds that are used differently.
 * Error codes are whole values: a function returns false and sets exactly one, so compare them for
 * equality. Chain status values are single bits that are joined with OR and tested with AND, in
 * two separate sets, one for errors and one for information.
 */
#pragma once

#include <cstdint>

namespace zd::crypto {

// Error codes that the cryptographic layer sets as the thread's last error (zd::lastError()).
// Their names and Russian texts are the business of the error-text unit above this layer.
inline constexpr std::uint32_t NTE_BAD_HASH = 0x80090002;
inline constexpr std::uint32_t NTE_BAD_KEY = 0x80090003;
inline constexpr std::uint32_t NTE_BAD_DATA = 0x80090005;
inline constexpr std::uint32_t NTE_BAD_SIGNATURE = 0x80090006;
inline constexpr std::uint32_t NTE_BAD_ALGID = 0x80090008;
inline constexpr std::uint32_t NTE_BAD_FLAGS = 0x80090009;
inline constexpr std::uint32_t NTE_NO_KEY = 0x8009000D;
// Chain building sets this when OpenSSL objects cannot be allocated or the verification itself
// runs out of memory.
inline constexpr std::uint32_t NTE_NO_MEMORY = 0x8009000E;
inline constexpr std::uint32_t NTE_EXISTS = 0x8009000F;
// Reported for a crypto home whose files or folders are out of bounds, by the provider list and
// the revocation lists alike.
inline constexpr std::uint32_t NTE_PERM = 0x80090010;
inline constexpr std::uint32_t NTE_BAD_PUBLIC_KEY = 0x80090015;
inline constexpr std::uint32_t NTE_BAD_KEYSET = 0x80090016;
inline constexpr std::uint32_t NTE_PROV_TYPE_NOT_DEF = 0x80090017;
// One malformed line, or text that is not UTF-8, in the provider file is enough for this.
inline constexpr std::uint32_t NTE_PROV_TYPE_ENTRY_BAD = 0x80090018;
inline constexpr std::uint32_t NTE_KEYSET_NOT_DEF = 0x80090019;
inline constexpr std::uint32_t NTE_KEYSET_ENTRY_BAD = 0x8009001A;
inline constexpr std::uint32_t NTE_PROV_TYPE_NO_MATCH = 0x8009001B;
// In chain building this means that OpenSSL failed inside, so there is no verdict on the
// certificate.
inline constexpr std::uint32_t NTE_FAIL = 0x80090020;

inline constexpr std::uint32_t CRYPT_E_MSG_ERROR = 0x80091001;
inline constexpr std::uint32_t CRYPT_E_UNKNOWN_ALGO = 0x80091002;
inline constexpr std::uint32_t CRYPT_E_OID_FORMAT = 0x80091003;
inline constexpr std::uint32_t CRYPT_E_HASH_VALUE = 0x80091007;
inline constexpr std::uint32_t CRYPT_E_INVALID_INDEX = 0x80091008;
inline constexpr std::uint32_t CRYPT_E_SIGNER_NOT_FOUND = 0x8009100E;
inline constexpr std::uint32_t CRYPT_E_BAD_ENCODE = 0x80092002;
// For the provider file this means that it exists but cannot be read; a missing one is no error.
inline constexpr std::uint32_t CRYPT_E_FILE_ERROR = 0x80092003;
inline constexpr std::uint32_t CRYPT_E_NOT_FOUND = 0x80092004;
inline constexpr std::uint32_t CRYPT_E_EXISTS = 0x80092005;
inline constexpr std::uint32_t CRYPT_E_NO_KEY_PROPERTY = 0x8009200B;
inline constexpr std::uint32_t CRYPT_E_BAD_MSG = 0x8009200D;
inline constexpr std::uint32_t CRYPT_E_NO_SIGNER = 0x8009200E;
inline constexpr std::uint32_t CRYPT_E_NOT_CHAR_STRING = 0x80092024;

// The upper half of these two is 0x8010, not 0x8009, so a test for 0x8009xxxx does not cover them.
inline constexpr std::uint32_t SCARD_W_WRONG_CHV = 0x8010006B;
inline constexpr std::uint32_t SCARD_W_CARD_NOT_AUTHENTICATED = 0x8010006F;

// Status bits of a certificate chain and of its elements.
inline constexpr std::uint32_t CERT_TRUST_NO_ERROR = 0x00000000;
// From here on the bits belong in errorStatus. An expired certificate with an unknown revocation
// status gives 0x01 | 0x40 | 0x01000000 = 0x01000041.
inline constexpr std::uint32_t CERT_TRUST_IS_NOT_TIME_VALID = 0x00000001;
inline constexpr std::uint32_t CERT_TRUST_IS_REVOKED = 0x00000004;
inline constexpr std::uint32_t CERT_TRUST_IS_NOT_SIGNATURE_VALID = 0x00000008;
inline constexpr std::uint32_t CERT_TRUST_IS_NOT_VALID_FOR_USAGE = 0x00000010;
inline constexpr std::uint32_t CERT_TRUST_IS_UNTRUSTED_ROOT = 0x00000020;
inline constexpr std::uint32_t CERT_TRUST_REVOCATION_STATUS_UNKNOWN = 0x00000040;
// Also the catch-all of the chain building for OpenSSL errors without a bit of their own, so it
// need not mean a bad extension.
inline constexpr std::uint32_t CERT_TRUST_INVALID_EXTENSION = 0x00000100;
inline constexpr std::uint32_t CERT_TRUST_INVALID_POLICY_CONSTRAINTS = 0x00000200;
inline constexpr std::uint32_t CERT_TRUST_INVALID_BASIC_CONSTRAINTS = 0x00000400;
inline constexpr std::uint32_t CERT_TRUST_INVALID_NAME_CONSTRAINTS = 0x00000800;
inline constexpr std::uint32_t CERT_TRUST_HAS_NOT_SUPPORTED_NAME_CONSTRAINT = 0x00001000;
inline constexpr std::uint32_t CERT_TRUST_HAS_NOT_PERMITTED_NAME_CONSTRAINT = 0x00004000;
inline constexpr std::uint32_t CERT_TRUST_HAS_EXCLUDED_NAME_CONSTRAINT = 0x00008000;
inline constexpr std::uint32_t CERT_TRUST_IS_PARTIAL_CHAIN = 0x00010000;
inline constexpr std::uint32_t CERT_TRUST_IS_OFFLINE_REVOCATION = 0x01000000;
inline constexpr std::uint32_t CERT_TRUST_NO_ISSUANCE_CHAIN_POLICY = 0x02000000;
inline constexpr std::uint32_t CERT_TRUST_IS_EXPLICIT_DISTRUST = 0x04000000;
inline constexpr std::uint32_t CERT_TRUST_HAS_NOT_SUPPORTED_CRITICAL_EXT = 0x08000000;

// From here on the bits belong in infoStatus and reuse the numbers above: 0x4 is a revoked
// certificate in errorStatus but a match by name here. Never join the two sets or test one with
// the other's constants.
inline constexpr std::uint32_t CERT_TRUST_HAS_EXACT_MATCH_ISSUER = 0x00000001;
inline constexpr std::uint32_t CERT_TRUST_HAS_KEY_MATCH_ISSUER = 0x00000002;
inline constexpr std::uint32_t CERT_TRUST_HAS_NAME_MATCH_ISSUER = 0x00000004;
inline constexpr std::uint32_t CERT_TRUST_IS_SELF_SIGNED = 0x00000008;
inline constexpr std::uint32_t CERT_TRUST_HAS_PREFERRED_ISSUER = 0x00000100;
inline constexpr std::uint32_t CERT_TRUST_IS_COMPLETE_SET = 0x00010000;

} // namespace zd::crypto

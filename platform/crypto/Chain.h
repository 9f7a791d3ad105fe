#pragma once

#include "platform/crypto/Certificate.h"

#include <QDateTime>
#include <cstdint>
#include <vector>

namespace zd::crypto {

// Revocation checking while a chain is built. The lists come from the crypto home's CRL folder,
// never from the network; "cache only" is therefore what every check does.
inline constexpr std::uint32_t CERT_CHAIN_REVOCATION_CHECK_END_CERT = 0x10000000;
inline constexpr std::uint32_t CERT_CHAIN_REVOCATION_CHECK_CHAIN = 0x20000000;
inline constexpr std::uint32_t CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT = 0x40000000;
inline constexpr std::uint32_t CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY = 0x80000000;

struct ChainElement
{
    Certificate certificate;
    std::uint32_t errorStatus = 0; // CERT_TRUST_* error bits of this certificate
    std::uint32_t infoStatus = 0;  // how its issuer was matched, whether it is self-signed
};

struct ChainContext
{
    std::uint32_t errorStatus = 0;      // all elements' error bits and the chain's own
    std::uint32_t infoStatus = 0;       // CERT_TRUST_HAS_PREFERRED_ISSUER for a chain to a trusted root
    std::vector<ChainElement> elements; // from the certificate up to the last one found
};

// Builds the chain of `certificate` at `time` (UTC) from the crypto home's stores: "ROOT" as the
// trusted roots, "CA" and "MY" as the certificates to build through. OpenSSL's verification
// errors map to the status bits: expired or not yet valid -> IS_NOT_TIME_VALID; revoked ->
// IS_REVOKED; bad signature -> IS_NOT_SIGNATURE_VALID; no issuer found -> IS_PARTIAL_CHAIN; a
// root that is not trusted -> IS_UNTRUSTED_ROOT; no list or a stale one -> REVOCATION_STATUS_UNKNOWN
// and IS_OFFLINE_REVOCATION; broken basic constraints, name constraints, policies, unsupported
// critical extensions and rejected certificates -> their bits. False with the errors of reading
// the home (NTE_PERM), ERROR_INVALID_PARAMETER, or NTE_NO_MEMORY or NTE_FAIL when OpenSSL fails
// inside (the chain is then unchecked, never valid); a chain with errors is a success with its
// status set.
bool getCertificateChain(const Certificate &certificate, const QDateTime &time, std::uint32_t flags,
                         ChainContext &chain);

} // namespace zd::crypto

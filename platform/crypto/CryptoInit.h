#pragma once

namespace zd::crypto {

// Loads OpenSSL's "default" and "legacy" providers, once per process (legacy-encrypted key files
// need the second). Every call of this layer makes sure of it first, so the providers load at
// the first signing or verification and a program that never signs never loads them. False when
// the default provider could not be loaded; a missing legacy provider only disables the legacy
// algorithms.
bool initialize();

// Whether the legacy provider is available (after initialize()).
bool legacyProviderLoaded();

} // namespace zd::crypto

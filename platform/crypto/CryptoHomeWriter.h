#pragma once

#include "platform/crypto/Certificate.h"
#include "platform/crypto/CryptoHome.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace zd::crypto {

// Installs content into the crypto home (set-up tools, tests, the demo). Folders are created
// 0700 and key files 0600; files are replaced atomically. A home out of bounds is refused with
// NTE_PERM, an unwritable one with CRYPT_E_FILE_ERROR.

// Replaces the providers file.
bool writeProviders(const std::vector<ProviderInfo> &providers);

// A new, empty key container of a provider; NTE_EXISTS when one of that name (in any letter
// case) exists, NTE_BAD_KEYSET for a name that cannot name a folder.
bool createKeyContainer(const QString &providerName, const QString &containerName);

// Stores a private key (unencrypted PKCS#8 DER) as the container's key of that kind,
// encrypted under `pin` (windows-1251 bytes) unless the PIN is empty. NTE_BAD_KEY for bytes that
// are not a key, NTE_BAD_KEYSET when the container does not exist.
bool importKey(const QString &providerName, const QString &containerName, std::uint32_t keySpec,
               QByteArrayView pkcs8Der, const QString &pin);

// Stores the certificate of the container's key of that kind.
bool setKeyCertificate(const QString &providerName, const QString &containerName, std::uint32_t keySpec,
                       QByteArrayView certificateDer);

// Adds a certificate to a store ("MY", "ROOT", "CA"), with its key-provider property when given.
// CRYPT_E_BAD_ENCODE for bytes that are not a certificate.
bool addCertificateToStore(const QString &storeName, QByteArrayView certificateDer,
                           const KeyProvInfo *keyProvInfo = nullptr);

// Adds a revocation list to the CRL folder under `fileName` (which should end in ".crl"); the
// bytes are stored as they are, so tests can place damaged lists too.
bool addCrlFile(const QString &fileName, QByteArrayView bytes);

} // namespace zd::crypto

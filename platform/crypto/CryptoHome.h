#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace zd::crypto {

// The crypto home: the folder that holds what a system-wide cryptographic installation would hold
// for the user:
//
//   providers                     the installed providers, in order: one "<type> <name>" a line;
//                                 blank lines and lines starting with "#" are ignored
//   keys/<provider>/<container>/  one key container: signature.key and exchange.key (PKCS#8 DER,
//                                 encrypted under the PIN when it has one), signature.cer and
//                                 exchange.cer (the key's certificate, DER)
//   stores/<name>/*.cer           certificate stores: "MY" (personal; *.keyprov beside a
//                                 certificate names its key container), "ROOT" (trusted roots),
//                                 "CA" (intermediates)
//   crl/*.crl                     revocation lists (DER) that chain building uses
//
// Folders are created 0700 and key files 0600. A home that does not exist is an empty
// installation. A home that resolves through a symbolic link to a place outside the user's
// folders (home folder, data home) is refused with NTE_PERM, and so is any file inside the home
// that resolves to a place outside the home, and a key container folder or a file of it that
// another user could change (writable by group or others, or owned by someone else).

// The home in use: the one set by setCryptoHome, else $ZD_CRYPTO_HOME, else
// <data home>/ZERNO/crypto.
QString cryptoHome();
// Process-wide (tests, the demo); an empty folder goes back to the default.
void setCryptoHome(const QString &folder);

struct ProviderInfo
{
    QString name;
    std::uint32_t type = 0;

    bool operator==(const ProviderInfo &) const = default;
};

// The installed providers in file order. False with NTE_PROV_TYPE_ENTRY_BAD when a line of the
// file is neither blank, a comment nor "<type> <name>" with a usable name, NTE_PERM for a home
// out of bounds, CRYPT_E_FILE_ERROR when the file exists but cannot be read. No file: no
// providers.
bool readProviders(std::vector<ProviderInfo> &providers);

// The provider at `index` of that list; false with ERROR_NO_MORE_ITEMS past the last one (or the
// error of readProviders).
bool enumProviders(std::uint32_t index, ProviderInfo &provider);

} // namespace zd::crypto

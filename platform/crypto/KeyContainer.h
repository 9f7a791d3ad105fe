#pragma once

#include "platform/crypto/CryptoHome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace zd::crypto {

// Flags of ProviderContext::acquire.
inline constexpr std::uint32_t CRYPT_VERIFYCONTEXT = 0xF0000000;  // no container: enumeration only
inline constexpr std::uint32_t CRYPT_MACHINE_KEYSET = 0x00000020; // accepted; there is one key set
inline constexpr std::uint32_t CRYPT_SILENT = 0x00000040;         // never ask the user (see PinPrompt)

// Key kinds (a container holds at most one of each).
inline constexpr std::uint32_t AT_KEYEXCHANGE = 1;
inline constexpr std::uint32_t AT_SIGNATURE = 2;

class KeyHandle;

// A key that is encrypted under a PIN is opened with the PIN that a context of its container was
// given. When none was given and the key is used through a key-provider property without
// CRYPT_SILENT, the provider asks for it, as a provider with its own PIN window would: through
// the prompt the application hands over here (the layer itself shows nothing).
struct PinRequest
{
    QString containerName; // the container's short name
    QString providerName;
};
// Runs on the thread that uses the key; true with the PIN typed, false when the user declined.
using PinPrompt = std::function<bool(const PinRequest &request, QString &pin)>;
// Process-wide; an empty prompt (the default) asks nobody.
void setPinPrompt(PinPrompt prompt);

// A context of one provider, opened on one key container or (CRYPT_VERIFYCONTEXT) on none.
//
// A fully qualified container name is "\\.\<provider name>\<container name>"; container names
// match without regard to letter case. Without a provider name the provider is the one the
// fully qualified name names, else the first installed provider of the type.
//
// A PIN set on a context serves every context of the same container in the process for as long
// as one of them is open (the key-provider property of a certificate reaches the container that
// way when a message is signed); it is wiped when the last one closes.
class ProviderContext
{
public:
    ProviderContext() = default;

    // A null context on failure, with: NTE_PROV_TYPE_NOT_DEF (no provider of the type),
    // NTE_KEYSET_NOT_DEF (no provider of that name), NTE_PROV_TYPE_NO_MATCH (the named provider
    // has another type), NTE_BAD_KEYSET (no such container), NTE_BAD_FLAGS, NTE_PERM (out of
    // bounds, or a container folder that another user could change), or the error of
    // readProviders.
    static ProviderContext acquire(const QString &container, const QString &providerName,
                                   std::uint32_t providerType, std::uint32_t flags);

    bool isNull() const { return !m_impl; }

    QString providerName() const;
    std::uint32_t providerType() const;
    // The container's short and fully qualified names (empty for a verification context).
    QString containerName() const;
    QString fullyQualifiedName() const;

    // The provider's containers, by fully qualified or short name, sorted without regard to case;
    // folders that lead out of the home or that another user could change are no containers.
    // False with CRYPT_E_FILE_ERROR when the provider's key folder cannot be listed.
    bool enumContainers(QStringList &names, bool fullyQualified) const;

    // The signature PIN, as windows-1251 bytes; an empty PIN means no PIN.
    bool setSignaturePin(const QString &pin);

    // The key of that kind: a null handle with NTE_NO_KEY when the container has none,
    // NTE_KEYSET_ENTRY_BAD when its file is damaged, NTE_PERM when it lies out of bounds or
    // another user could change it.
    KeyHandle userKey(std::uint32_t keySpec) const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
    friend class KeyHandle;
    friend struct ProviderContextAccess;
};

// One key of a container.
class KeyHandle
{
public:
    KeyHandle() = default;
    bool isNull() const { return !m_context; }
    std::uint32_t keySpec() const { return m_keySpec; }
    // Whether the key file is encrypted under a PIN.
    bool hasPin() const { return m_hasPin; }

    // The key's certificate (DER); empty when the key has none. False with NTE_PERM (out of
    // bounds, or changeable by another user) or CRYPT_E_FILE_ERROR when its file cannot be read.
    bool certificate(QByteArray &der) const;

private:
    friend class ProviderContext;
    std::shared_ptr<ProviderContext::Impl> m_context;
    std::uint32_t m_keySpec = 0;
    bool m_hasPin = false;
};

} // namespace zd::crypto

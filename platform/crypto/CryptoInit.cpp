#include "platform/crypto/CryptoInit.h"

#include "platform/crypto/CryptoSupport.h"

#include <mutex>
#include <openssl/err.h>
#include <openssl/provider.h>

namespace zd::crypto {

namespace {

// The handles stay referenced for the life of the process: the providers are never unloaded.
struct Providers
{
    OSSL_PROVIDER *defaultProvider = nullptr;
    OSSL_PROVIDER *legacyProvider = nullptr;
};

const Providers &providers()
{
    static Providers loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading any provider explicitly switches off the implicit default one: load both.
        loaded.defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
        loaded.legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
        ERR_clear_error();
    });
    return loaded;
}

} // namespace

bool initialize()
{
    return providers().defaultProvider != nullptr;
}

bool legacyProviderLoaded()
{
    return providers().legacyProvider != nullptr;
}

namespace detail {
void ensureInitialized()
{
    providers();
}
} // namespace detail

} // namespace zd::crypto

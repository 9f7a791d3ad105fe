#include "platform/crypto/CryptoInit.h"

#include "platform/crypto/CryptoSupport.h"

#include <openssl/err.h>
#include <openssl/provider.h>

#include <mutex>

namespace zd::crypto {

namespace {

struct Providers
{
    bool defaultLoaded = false;
    bool legacyLoaded = false;
};

const Providers &providers()
{
    static Providers loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading any provider explicitly switches off the implicit default one: load both.
        loaded.defaultLoaded = OSSL_PROVIDER_load(nullptr, "default") != nullptr;
        loaded.legacyLoaded = OSSL_PROVIDER_load(nullptr, "legacy") != nullptr;
        ERR_clear_error();
    });
    return loaded;
}

} // namespace

bool initialize()
{
    return providers().defaultLoaded;
}

bool legacyProviderLoaded()
{
    return providers().legacyLoaded;
}

namespace detail {
void ensureInitialized()
{
    providers();
}
} // namespace detail

} // namespace zd::crypto

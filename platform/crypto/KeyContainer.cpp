/*
 * Opens key containers in the crypto home and loads private keys from them.
 * ProviderContext::acquire picks a provider, finds the container folder and attaches a session
 * that open contexts of the same folder share; setSignaturePin puts the PIN there. loadPrivateKey
 * acquires the container again from a KeyProvInfo, finds that PIN through the shared session,
 * decrypts the key file and gives an OpenSSL key. userKey hands out a KeyHandle that notes only
 * which key exists and whether it is encrypted. A PIN that was set is found only while a context
 * or handle of the container is still open.
 */
#include "platform/crypto/KeyContainer.h"

#include "platform/crypto/Certificate.h"
#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoSupport.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SystemError.h"

#include <QDir>
#include <map>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evperr.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace zd::crypto {

using namespace detail;

namespace {

// What all open contexts of one container share.
struct ContainerSession
{
    // Guards pin, which contexts on different threads may set and read.
    std::mutex mutex;
    QByteArray pin;

    // Runs when the last context or key handle of the container goes, so the session's PIN does
    // not outlive them.
    ~ContainerSession() { pin.fill('\0'); }
};

std::shared_ptr<ContainerSession> sessionFor(const QString &containerFolder)
{
    static std::mutex mutex;
    // Weak references: the map finds a session but does not keep it alive. The keys are canonical
    // folders, so two spellings of one container meet in the same session. Each call first drops
    // the entries whose session is gone.
    static std::map<QString, std::weak_ptr<ContainerSession>> sessions;
    std::lock_guard lock(mutex);
    for (auto it = sessions.begin(); it != sessions.end();)
        it = it->second.expired() ? sessions.erase(it) : std::next(it);
    auto &slot = sessions[containerFolder];
    auto session = slot.lock();
    if (!session) {
        session = std::make_shared<ContainerSession>();
        slot = session;
    }
    return session;
}

// Starts a name that carries its provider: \\.\Demo\box is the container box of the provider Demo.
const QString kFullyQualifiedPrefix = QStringLiteral("\\\\.\\");

std::mutex g_promptMutex;
PinPrompt g_prompt;

// Asks the application's prompt for a container's PIN; the typed text is wiped once converted.
QByteArray askPin(const PinRequest &request)
{
    PinPrompt prompt;
    {
        // Copied under the lock and called outside it: a prompt can stay open for long, and one
        // that calls setPinPrompt would otherwise deadlock.
        std::lock_guard lock(g_promptMutex);
        prompt = g_prompt;
    }
    if (!prompt)
        return {};
    QString typed;
    const bool given = prompt(request, typed);
    QByteArray pin = given ? toWindows1251(typed) : QByteArray();
    // On a shared string data() would make a copy first and the wipe would hit only that copy, so
    // it is done only when typed owns its buffer alone.
    if (!typed.isEmpty() && typed.isDetached())
        OPENSSL_cleanse(typed.data(), size_t(typed.size()) * sizeof(QChar));
    return pin;
}

// A derivation's parameters, when they are the given ASN.1 type.
template<typename T, auto Free>
std::unique_ptr<T, Deleter<Free>> unpackParameters(const X509_ALGOR *algorithm, const ASN1_ITEM *item)
{
    int type = 0;
    const void *value = nullptr;
    // For a SEQUENCE, value is a string with its DER encoding, still owned by algorithm. Unpacking
    // makes a separate object that the returned pointer frees, or null when the bytes do not
    // parse.
    X509_ALGOR_get0(nullptr, &type, &value, algorithm);
    if (type != V_ASN1_SEQUENCE || !value)
        return nullptr;
    return std::unique_ptr<T, Deleter<Free>>(
        static_cast<T *>(ASN1_item_unpack(static_cast<const ASN1_STRING *>(value), item)));
}

bool countWithin(const ASN1_INTEGER *count, std::int64_t most)
{
    std::int64_t value = 0;
    // Zero, negative numbers and those too large for 64 bits are refused. With most at 10,000,000,
    // that value passes and 10,000,001 does not.
    return count && ASN1_INTEGER_get_int64(&value, count) == 1 && value >= 1 && value <= most;
}

bool scryptWithin(const SCRYPT_PARAMS &parameters)
{
    // N 16,384 with r 8 and p 1 makes 131,072 of the 8,388,608 allowed. N 1,048,576 with r 8 and p
    // 1 just reaches the limit, and p 2 goes over it.
    std::uint64_t n = 0;
    std::uint64_t r = 0;
    std::uint64_t p = 0;
    if (!parameters.costParameter || !parameters.blockSize || !parameters.parallelizationParameter ||
        ASN1_INTEGER_get_uint64(&n, parameters.costParameter) != 1 ||
        ASN1_INTEGER_get_uint64(&r, parameters.blockSize) != 1 ||
        ASN1_INTEGER_get_uint64(&p, parameters.parallelizationParameter) != 1 || n == 0 || r == 0 || p == 0)
        return false;
    // Each factor is at most the limit, so the products cannot overflow before they are compared.
    return n <= kMaxScryptWork && r <= kMaxScryptWork && p <= kMaxScryptWork && n * r <= kMaxScryptWork &&
           n * r * p <= kMaxScryptWork;
}

const ProviderInfo *findByName(const std::vector<ProviderInfo> &providers, const QString &name)
{
    for (const ProviderInfo &provider : providers) {
        if (provider.name.compare(name, Qt::CaseInsensitive) == 0)
            return &provider;
    }
    return nullptr;
}

QString keyFileName(std::uint32_t keySpec, const char *extension)
{
    return QLatin1String(keySpec == AT_SIGNATURE ? "signature" : "exchange") + QLatin1String(extension);
}

enum class KeyKind
{
    Plain,
    Encrypted,
    Damaged
};

// Whether OpenSSL's queued errors say an algorithm is missing (empties the queue).
bool unsupportedAlgorithm()
{
    bool unsupported = false;
    // One failure can queue several errors, so the loop reads on after a match. Reason numbers are
    // per library, so the EVP ones count only in errors from EVP, while ERR_R_UNSUPPORTED is
    // common to all libraries.
    while (const unsigned long error = ERR_get_error()) {
        const int reason = ERR_GET_REASON(error);
        const bool evp = ERR_GET_LIB(error) == ERR_LIB_EVP;
        unsupported = unsupported || reason == ERR_R_UNSUPPORTED ||
                      (evp && (reason == EVP_R_UNKNOWN_PBE_ALGORITHM || reason == EVP_R_UNSUPPORTED_CIPHER ||
                               reason == EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION ||
                               reason == EVP_R_UNSUPPORTED_PRF || reason == EVP_R_UNKNOWN_CIPHER));
    }
    return unsupported;
}

KeyKind keyKind(const QByteArray &der)
{
    // An encrypted key starts with an algorithm identifier and a plain one with a version number,
    // so the bytes of one do not parse as the other. Only the outer form is looked at, which needs
    // no PIN.
    if (parseDer<X509SigPtr>(d2i_X509_SIG, der))
        return KeyKind::Encrypted;
    if (parseDer<Pkcs8Ptr>(d2i_PKCS8_PRIV_KEY_INFO, der))
        return KeyKind::Plain;
    return KeyKind::Damaged;
}

} // namespace

// What a context and its key handles share. A verification context has no container folder, name
// or session, and the methods that need a container test for that.
struct ProviderContext::Impl
{
    QString home;
    ProviderInfo provider;
    QString containerFolder; // canonical; empty for a verification context
    QString containerName;   // as the folder is named
    std::shared_ptr<ContainerSession> session;

    QString providerFolder() const { return home + QStringLiteral("/keys/") + provider.name; }

    // Reads a file of the container; maps its failures to the given codes.
    bool readKeyFile(const QString &name, QByteArray &bytes, std::uint32_t missing, bool &isMissing) const
    {
        isMissing = false;
        // Reads at most 1 MiB, and only if no other user could change the file. isMissing lets
        // KeyHandle::certificate take an absent file for a normal result.
        switch (readHomeFile(home, containerFolder + QLatin1Char('/') + name, bytes, 1 << 20, true)) {
        case FileStatus::Ok:
            return true;
        case FileStatus::Missing:
            isMissing = true;
            return fail(missing);
        case FileStatus::OutOfBounds:
            return fail(NTE_PERM);
        case FileStatus::Unreadable:
            return fail(CRYPT_E_FILE_ERROR);
        }
        return false;
    }
};

ProviderContext ProviderContext::acquire(const QString &container, const QString &providerName,
                                         std::uint32_t providerType, std::uint32_t flags)
{
    ensureInitialized();
    // Stays null until the last step, so each early return hands back a null context with the
    // error set. CRYPT_MACHINE_KEYSET and CRYPT_SILENT are accepted but change nothing in this
    // method.
    ProviderContext context;
    if (flags & ~(CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET | CRYPT_SILENT)) {
        fail(NTE_BAD_FLAGS);
        return context;
    }
    const bool verifyOnly = (flags & CRYPT_VERIFYCONTEXT) == CRYPT_VERIFYCONTEXT;
    if (verifyOnly && !container.isEmpty()) {
        fail(NTE_BAD_FLAGS);
        return context;
    }

    QString home;
    std::vector<ProviderInfo> providers;
    if (!resolveHome(home) || !readProviders(providers))
        return context;

    QString namedProvider;
    QString shortName = container;
    // \\.\Demo\box splits into the provider Demo and the container box. A missing second separator
    // or an empty provider name is refused.
    if (container.startsWith(kFullyQualifiedPrefix)) {
        const QString rest = container.mid(kFullyQualifiedPrefix.size());
        const qsizetype separator = rest.indexOf(QLatin1Char('\\'));
        if (separator <= 0) {
            fail(NTE_BAD_KEYSET);
            return context;
        }
        namedProvider = rest.left(separator);
        shortName = rest.mid(separator + 1);
    }

    // Three ways lead to a provider: the given name, else the one inside the container name, else
    // the first of the wanted type in file order. When both names are there they must agree, and a
    // provider found by name must still have the type asked for.
    const ProviderInfo *provider = nullptr;
    if (!providerName.isEmpty()) {
        provider = findByName(providers, providerName);
        if (!provider) {
            fail(NTE_KEYSET_NOT_DEF);
            return context;
        }
        if (!namedProvider.isEmpty() && namedProvider.compare(provider->name, Qt::CaseInsensitive) != 0) {
            fail(NTE_BAD_KEYSET);
            return context;
        }
    } else if (!namedProvider.isEmpty()) {
        provider = findByName(providers, namedProvider);
        if (!provider) {
            fail(NTE_BAD_KEYSET);
            return context;
        }
    } else {
        for (const ProviderInfo &candidate : providers) {
            if (candidate.type == providerType) {
                provider = &candidate;
                break;
            }
        }
        if (!provider) {
            fail(NTE_PROV_TYPE_NOT_DEF);
            return context;
        }
    }
    if (provider->type != providerType) {
        fail(NTE_PROV_TYPE_NO_MATCH);
        return context;
    }

    auto impl = std::make_shared<Impl>();
    impl->home = home;
    impl->provider = *provider;
    if (!verifyOnly) {
        if (shortName.isEmpty()) {
            fail(NTE_BAD_KEYSET);
            return context;
        }
        bool outOfBounds = false;
        const QString providerFolder = homeFolder(home, impl->providerFolder(), &outOfBounds);
        if (outOfBounds) {
            fail(NTE_PERM);
            return context;
        }
        // The name is matched without regard to case, and match keeps the folder's own spelling.
        // Of two folders that differ only in case, the first one listed wins.
        QString match;
        if (!providerFolder.isEmpty()) {
            const QStringList entries =
                QDir(providerFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString &entry : entries) {
                if (entry.compare(shortName, Qt::CaseInsensitive) == 0) {
                    match = entry;
                    break;
                }
            }
        }
        if (match.isEmpty()) {
            fail(NTE_BAD_KEYSET);
            return context;
        }
        impl->containerFolder = homeFolder(home, providerFolder + QLatin1Char('/') + match, &outOfBounds);
        if (impl->containerFolder.isEmpty()) {
            fail(outOfBounds ? NTE_PERM : NTE_BAD_KEYSET);
            return context;
        }
        // Another user could put a key of his own in it.
        if (writableByOthers(impl->containerFolder)) {
            fail(NTE_PERM);
            return context;
        }
        impl->containerName = match;
        impl->session = sessionFor(impl->containerFolder);
    }
    context.m_impl = std::move(impl);
    return context;
}

QString ProviderContext::providerName() const
{
    return m_impl ? m_impl->provider.name : QString();
}

std::uint32_t ProviderContext::providerType() const
{
    return m_impl ? m_impl->provider.type : 0;
}

QString ProviderContext::containerName() const
{
    return m_impl ? m_impl->containerName : QString();
}

QString ProviderContext::fullyQualifiedName() const
{
    if (!m_impl || m_impl->containerName.isEmpty())
        return {};
    return kFullyQualifiedPrefix + m_impl->provider.name + QLatin1Char('\\') + m_impl->containerName;
}

bool ProviderContext::enumContainers(QStringList &names, bool fullyQualified) const
{
    names.clear();
    if (!m_impl)
        return fail(winerr::ERROR_INVALID_PARAMETER);
    // Works for a verification context too, as only the provider's folder is needed. A provider
    // without a folder has no containers, which is a success with an empty list.
    bool outOfBounds = false;
    const QString folder = homeFolder(m_impl->home, m_impl->providerFolder(), &outOfBounds);
    if (outOfBounds)
        return fail(NTE_PERM);
    if (folder.isEmpty())
        return true;
    const QDir dir(folder);
    if (!dir.isReadable())
        return fail(CRYPT_E_FILE_ERROR);
    const QStringList entries =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString &entry : entries) {
        const QString container = homeFolder(m_impl->home, dir.filePath(entry));
        if (container.isEmpty() || writableByOthers(container))
            continue; // leads out of the home, or is not the user's own
        names << (fullyQualified ? kFullyQualifiedPrefix + m_impl->provider.name + QLatin1Char('\\') + entry
                                 : entry);
    }
    return true;
}

// The PIN is not tried on a key here; a wrong one shows up in loadPrivateKey as SCARD_W_WRONG_CHV.
// It counts for the other open contexts of this container too, and an empty PIN takes the stored
// one away.
bool ProviderContext::setSignaturePin(const QString &pin)
{
    if (!m_impl || !m_impl->session)
        return fail(NTE_BAD_KEYSET);
    QByteArray bytes = toWindows1251(pin);
    std::lock_guard lock(m_impl->session->mutex);
    m_impl->session->pin.fill('\0');
    m_impl->session->pin = bytes;
    bytes.fill('\0');
    return true;
}

// Reads the key file to see that it is there and how it is stored, then wipes the bytes: the
// handle carries no key material.
KeyHandle ProviderContext::userKey(std::uint32_t keySpec) const
{
    KeyHandle key;
    if (!m_impl || m_impl->containerFolder.isEmpty()) {
        fail(NTE_BAD_KEYSET);
        return key;
    }
    if (keySpec != AT_SIGNATURE && keySpec != AT_KEYEXCHANGE) {
        fail(NTE_NO_KEY);
        return key;
    }
    QByteArray der;
    bool missing = false;
    if (!m_impl->readKeyFile(keyFileName(keySpec, ".key"), der, NTE_NO_KEY, missing))
        return key;
    const KeyKind kind = keyKind(der);
    der.fill('\0');
    if (kind == KeyKind::Damaged) {
        fail(NTE_KEYSET_ENTRY_BAD);
        return key;
    }
    // Sharing the Impl keeps the session and its PIN alive after the context itself is gone.
    key.m_context = m_impl;
    key.m_keySpec = keySpec;
    key.m_hasPin = kind == KeyKind::Encrypted;
    return key;
}

bool KeyHandle::certificate(QByteArray &der) const
{
    der.clear();
    if (!m_context)
        return fail(winerr::ERROR_INVALID_PARAMETER);
    bool missing = false;
    if (m_context->readKeyFile(keyFileName(m_keySpec, ".cer"), der, CRYPT_E_NOT_FOUND, missing))
        return true;
    return missing; // no certificate: an empty one
}

void setPinPrompt(PinPrompt prompt)
{
    std::lock_guard lock(g_promptMutex);
    g_prompt = std::move(prompt);
}

struct ProviderContextAccess
{
    static const ProviderContext::Impl *impl(const ProviderContext &context) { return context.m_impl.get(); }
};

namespace detail {

bool loadPrivateKey(const KeyProvInfo &info, EvpPkeyPtr &key)
{
    key.reset();
    // A further context on the same folder joins the existing session, which is how a PIN set
    // elsewhere arrives here. Whether to prompt is decided below by info.flags, not by the flag
    // passed in this call.
    const ProviderContext context =
        ProviderContext::acquire(info.containerName, info.providerName, info.providerType, CRYPT_SILENT);
    if (context.isNull())
        return false;
    const ProviderContext::Impl &impl = *ProviderContextAccess::impl(context);
    const std::uint32_t keySpec = info.keySpec ? info.keySpec : AT_SIGNATURE;
    if (keySpec != AT_SIGNATURE && keySpec != AT_KEYEXCHANGE)
        return fail(NTE_NO_KEY);
    QByteArray der;
    bool missing = false;
    if (!impl.readKeyFile(keyFileName(keySpec, ".key"), der, NTE_NO_KEY, missing))
        return false;

    Pkcs8Ptr plain;
    if (auto encrypted = parseDer<X509SigPtr>(d2i_X509_SIG, der)) {
        // A key that would keep the derivation busy for hours is no key anybody made.
        if (!keyDerivationBounded(encrypted.get())) {
            der.fill('\0');
            return fail(NTE_KEYSET_ENTRY_BAD);
        }
        QByteArray pin;
        {
            // Taking a copy lets the lock go before a prompt or the slow key derivation starts.
            std::lock_guard lock(impl.session->mutex);
            pin = impl.session->pin;
        }
        // A typed PIN is used for this load and not put into the session, so the next load asks
        // again.
        if (pin.isEmpty() && !(info.flags & CRYPT_SILENT))
            pin = askPin({impl.containerName, impl.provider.name});
        if (pin.isEmpty()) {
            der.fill('\0');
            return fail(SCARD_W_CARD_NOT_AUTHENTICATED);
        }
        plain.reset(PKCS8_decrypt(encrypted.get(), pin.constData(), int(pin.size())));
        pin.fill('\0');
        // The error queue has to be read before fail empties it; as part of the argument,
        // unsupportedAlgorithm runs first.
        if (!plain) {
            der.fill('\0');
            // A cipher nobody here knows is not a wrong PIN.
            return fail(unsupportedAlgorithm() ? NTE_BAD_ALGID : SCARD_W_WRONG_CHV);
        }
    } else {
        // The key is not encrypted, so no PIN is asked for and one that was set is ignored. Bytes
        // that are no key leave plain null and end as NTE_KEYSET_ENTRY_BAD below.
        plain = parseDer<Pkcs8Ptr>(d2i_PKCS8_PRIV_KEY_INFO, der);
    }
    der.fill('\0');
    if (plain)
        key.reset(EVP_PKCS82PKEY(plain.get()));
    if (!key)
        return fail(NTE_KEYSET_ENTRY_BAD);
    return true;
}

bool keyDerivationBounded(const X509_SIG *encrypted)
{
    const X509_ALGOR *algorithm = nullptr;
    X509_SIG_get0(encrypted, &algorithm, nullptr);
    if (!algorithm)
        return false;
    const ASN1_OBJECT *oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    const int scheme = OBJ_obj2nid(oid);
    // PBES2 names its derivation inside its own parameters, so the count lies one level deeper. It
    // is handled first because EVP_PBE_find below knows this scheme too, but its parameters are
    // not a PBEPARAM.
    if (scheme == NID_pbes2) {
        const auto pbes2 = unpackParameters<PBE2PARAM, PBE2PARAM_free>(algorithm, ASN1_ITEM_rptr(PBE2PARAM));
        if (!pbes2 || !pbes2->keyfunc)
            return false;
        const int derivation = OBJ_obj2nid(pbes2->keyfunc->algorithm);
        if (derivation == NID_id_pbkdf2) {
            const auto pbkdf2 =
                unpackParameters<PBKDF2PARAM, PBKDF2PARAM_free>(pbes2->keyfunc, ASN1_ITEM_rptr(PBKDF2PARAM));
            return pbkdf2 && countWithin(pbkdf2->iter, kMaxKeyIterations);
        }
        if (derivation == NID_id_scrypt) {
            const auto scrypt = unpackParameters<SCRYPT_PARAMS, SCRYPT_PARAMS_free>(
                pbes2->keyfunc, ASN1_ITEM_rptr(SCRYPT_PARAMS));
            return scrypt && scryptWithin(*scrypt);
        }
        return true;
    }
    // The PKCS #5 v1.5 and PKCS #12 schemes: a salt and an iteration count (1 when left out).
    if (EVP_PBE_find(EVP_PBE_TYPE_OUTER, scheme, nullptr, nullptr, nullptr) == 1) {
        const auto pbe = unpackParameters<PBEPARAM, PBEPARAM_free>(algorithm, ASN1_ITEM_rptr(PBEPARAM));
        return pbe && (!pbe->iter || countWithin(pbe->iter, kMaxKeyIterations));
    }
    return true;
}

} // namespace detail

} // namespace zd::crypto

/*
 * Builds a certificate's chain by running OpenSSL's verification over the crypto home's stores and
 * translating its objections into CERT_TRUST_* bits. getCertificateChain gathers roots,
 * intermediates and, when asked, revocation lists, then verifies with a callback that notes each
 * objection by depth and lets the run go on. Once that has ended, the built chain is copied
 * element by element, and the noted bits are laid over the elements and summed up for the chain.
 * The one state kept between calls is the store hook, an atomic pointer that each call reads once.
 */
#include "platform/crypto/Chain.h"

#include "platform/crypto/CertStore.h"
#include "platform/crypto/Crl.h"
#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoSupport.h"
#include "platform/sys/SystemError.h"

#include <atomic>
#include <map>
#include <openssl/err.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace zd::crypto {

using namespace detail;

namespace {

using X509StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using X509StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX_free>>;
// Frees the stack's array but not the certificates in it: they are pushed without an extra
// reference and still belong to the vector they came from. Popping and freeing them here would
// release them twice.
void freeStackOnly(STACK_OF(X509) * stack)
{
    sk_X509_free(stack);
}
using BorrowedStackPtr = std::unique_ptr<STACK_OF(X509), Deleter<freeStackOnly>>;

// The two bits go together, 0x00000040 | 0x01000000 = 0x01000040. The value is also the mask that
// clears them again for an excluded root.
constexpr std::uint32_t kRevocationUnknown =
    CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;

// Maps one OpenSSL error to its status bits. X509_V_OK has no case and would end in the default,
// so call this only for a reported objection.
std::uint32_t trustBits(int error)
{
    switch (error) {
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    // A date field that cannot be read counts like a date out of range, as the validity cannot be
    // established.
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        return CERT_TRUST_IS_NOT_TIME_VALID;
    case X509_V_ERR_CERT_REVOKED:
        return CERT_TRUST_IS_REVOKED;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
    // Keys that are too small and digests that are too weak raise the same bit as a failed
    // signature, so the status alone does not tell them apart.
    case X509_V_ERR_CA_KEY_TOO_SMALL:
    case X509_V_ERR_CA_MD_TOO_WEAK:
    case X509_V_ERR_EE_KEY_TOO_SMALL:
        return CERT_TRUST_IS_NOT_SIGNATURE_VALID;
    case X509_V_ERR_INVALID_PURPOSE:
        return CERT_TRUST_IS_NOT_VALID_FOR_USAGE;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
        return CERT_TRUST_IS_UNTRUSTED_ROOT;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return CERT_TRUST_IS_PARTIAL_CHAIN;
    // No list, a stale list and a list whose own signature fails all mean that the status is
    // unknown. None of them sets CERT_TRUST_IS_REVOKED.
    case X509_V_ERR_UNABLE_TO_GET_CRL:
    case X509_V_ERR_CRL_NOT_YET_VALID:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CRL_LAST_UPDATE_FIELD:
    case X509_V_ERR_ERROR_IN_CRL_NEXT_UPDATE_FIELD:
    case X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER:
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CRL_SIGNATURE:
    case X509_V_ERR_KEYUSAGE_NO_CRL_SIGN:
    case X509_V_ERR_DIFFERENT_CRL_SCOPE:
    case X509_V_ERR_CRL_PATH_VALIDATION_ERROR:
    case X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION:
        return kRevocationUnknown;
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
    case X509_V_ERR_PROXY_PATH_LENGTH_EXCEEDED:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
    case X509_V_ERR_INVALID_NON_CA:
        return CERT_TRUST_INVALID_BASIC_CONSTRAINTS;
    case X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION:
        return CERT_TRUST_HAS_NOT_SUPPORTED_CRITICAL_EXT;
    case X509_V_ERR_PERMITTED_VIOLATION:
        return CERT_TRUST_HAS_NOT_PERMITTED_NAME_CONSTRAINT;
    case X509_V_ERR_EXCLUDED_VIOLATION:
        return CERT_TRUST_HAS_EXCLUDED_NAME_CONSTRAINT;
    case X509_V_ERR_SUBTREE_MINMAX:
    case X509_V_ERR_UNSUPPORTED_CONSTRAINT_TYPE:
    case X509_V_ERR_UNSUPPORTED_CONSTRAINT_SYNTAX:
    case X509_V_ERR_UNSUPPORTED_NAME_SYNTAX:
        return CERT_TRUST_HAS_NOT_SUPPORTED_NAME_CONSTRAINT;
    case X509_V_ERR_INVALID_POLICY_EXTENSION:
        return CERT_TRUST_INVALID_POLICY_CONSTRAINTS;
    case X509_V_ERR_NO_EXPLICIT_POLICY:
        return CERT_TRUST_NO_ISSUANCE_CHAIN_POLICY;
    case X509_V_ERR_CERT_REJECTED:
        return CERT_TRUST_IS_EXPLICIT_DISTRUST;
    default:
        // Any other objection still fails the chain: never let an error pass unreported.
        return CERT_TRUST_INVALID_EXTENSION;
    }
}

// Verification errors by depth (0: the certificate itself).
using Collected = std::map<int, std::uint32_t>;

// OpenSSL calls this with `ok` 0 for an objection and also with 1 for certificates it accepts; the
// latter leave no record. Bits of one depth are joined: a certificate both expired and revoked
// gives 0x1 | 0x4 = 0x5.
int collectErrors(int ok, X509_STORE_CTX *context)
{
    if (!ok) {
        auto *collected = static_cast<Collected *>(X509_STORE_CTX_get_app_data(context));
        (*collected)[X509_STORE_CTX_get_error_depth(context)] |= trustBits(X509_STORE_CTX_get_error(context));
    }
    return 1; // go on, so that every objection is seen
}

// Tells by what the issuer was matched: by key when both key identifiers exist and are equal,
// otherwise by name. Pass a self-signed certificate as its own issuer.
std::uint32_t issuerMatch(X509 *certificate, X509 *issuer)
{
    const ASN1_OCTET_STRING *authorityKeyId = X509_get0_authority_key_id(certificate);
    const ASN1_OCTET_STRING *subjectKeyId = X509_get0_subject_key_id(issuer);
    if (authorityKeyId && subjectKeyId && ASN1_OCTET_STRING_cmp(authorityKeyId, subjectKeyId) == 0)
        return CERT_TRUST_HAS_KEY_MATCH_ISSUER;
    return CERT_TRUST_HAS_NAME_MATCH_ISSUER;
}

std::atomic<void (*)(X509_STORE *)> g_storeHook{nullptr};

// Appends to `certificates` instead of replacing them, which lets "CA" and "MY" gather in one
// vector. A store that does not open gives false, and no error is set here.
bool addStore(const QString &name, std::vector<Certificate> &certificates)
{
    const CertStore store = CertStore::openSystemStore(name);
    if (store.isNull())
        return false;
    certificates.insert(certificates.end(), store.certificates().begin(), store.certificates().end());
    return true;
}

} // namespace

// The result is emptied first and filled only after the last point of failure, so `chain` holds no
// elements whenever this returns false.
bool getCertificateChain(const Certificate &certificate, const QDateTime &time, std::uint32_t flags,
                         ChainContext &chain)
{
    ensureInitialized();
    chain = ChainContext();
    if (certificate.isNull() || !time.isValid())
        return fail(winerr::ERROR_INVALID_PARAMETER);

    // These vectors keep the certificates alive for the borrowed stack below, so they must be
    // declared before it and outlive the verification.
    std::vector<Certificate> roots;
    std::vector<Certificate> others;
    if (!addStore(QStringLiteral("ROOT"), roots) || !addStore(QStringLiteral("CA"), others) ||
        !addStore(QStringLiteral("MY"), others))
        return false;

    const bool checkEnd = flags & CERT_CHAIN_REVOCATION_CHECK_END_CERT;
    // Excluding the root is a form of checking the whole chain, so that flag alone turns the check
    // on. CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY alone turns on nothing.
    const bool checkChain =
        flags & (CERT_CHAIN_REVOCATION_CHECK_CHAIN | CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT);
    const bool excludeRoot = flags & CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    std::vector<Crl> crls;
    if ((checkEnd || checkChain) && !readHomeCrls(crls))
        return false;

    X509StorePtr store(X509_STORE_new());
    BorrowedStackPtr untrusted(sk_X509_new_null());
    X509StoreCtxPtr context(X509_STORE_CTX_new());
    if (!store || !untrusted || !context)
        return fail(NTE_NO_MEMORY);
    for (const Certificate &root : roots)
        X509_STORE_add_cert(store.get(), root.x509());
    for (const Certificate &other : others)
        sk_X509_push(untrusted.get(), other.x509());
    for (const Crl &crl : crls)
        X509_STORE_add_crl(store.get(), crl.x509Crl());
    ERR_clear_error(); // duplicates in the stores are no error
    // The hook sees the store after it is filled and before the context is initialised from it, so
    // what it changes takes part in this verification.
    if (const auto hook = g_storeHook.load())
        hook(store.get());

    if (!X509_STORE_CTX_init(context.get(), store.get(), certificate.x509(), untrusted.get()))
        return fail(NTE_FAIL);
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(context.get());
    // Without a set time OpenSSL would judge validity by the present clock. Fractions of a second
    // are dropped.
    X509_VERIFY_PARAM_set_time(param, time_t(time.toSecsSinceEpoch()));
    // X509_V_FLAG_CRL_CHECK alone looks at the end certificate only; X509_V_FLAG_CRL_CHECK_ALL has
    // effect only together with it. Checking the chain therefore always includes the end
    // certificate.
    if (checkEnd || checkChain)
        X509_VERIFY_PARAM_set_flags(param,
                                    X509_V_FLAG_CRL_CHECK | (checkChain ? X509_V_FLAG_CRL_CHECK_ALL : 0));
    // Must follow X509_STORE_CTX_init, which resets the application data and takes the callback
    // from the store. `collected` has to live until the verification is over, since the context
    // holds just its address.
    Collected collected;
    X509_STORE_CTX_set_app_data(context.get(), &collected);
    X509_STORE_CTX_set_verify_cb(context.get(), collectErrors);
    // Every objection reaches collectErrors, which lets the build go on, so anything but 1 is a
    // failure inside OpenSSL (memory, a store lookup): the chain was not checked and must not
    // pass for a good one.
    if (X509_verify_cert(context.get()) != 1)
        return fail(X509_STORE_CTX_get_error(context.get()) == X509_V_ERR_OUT_OF_MEM ? NTE_NO_MEMORY
                                                                                     : NTE_FAIL);
    ERR_clear_error();

    // The get1 form hands over a stack with its own references, so here the certificates are
    // released along with the stack, unlike in the borrowed one.
    const X509StackPtr built(X509_STORE_CTX_get1_chain(context.get()));
    const int count = built ? sk_X509_num(built.get()) : 0;
    if (count == 0)
        return fail(NTE_FAIL);
    for (int depth = 0; depth < count; ++depth) {
        X509 *x509 = sk_X509_value(built.get(), depth);
        ChainElement element;
        // Encoding and parsing again gives the element a context of its own, so a key-provider
        // property set on the store's copy does not come along.
        element.certificate = Certificate::fromDer(toDer(x509, i2d_X509));
        // With 0 the signature is not verified, only names and key identifiers are compared. An
        // error gives a negative result, which the comparison with 1 takes as not self-signed.
        const bool selfSigned = X509_self_signed(x509, 0) == 1;
        if (selfSigned)
            element.infoStatus |= CERT_TRUST_IS_SELF_SIGNED;
        // The next element is the issuer. The last one has none but itself, so the end of a
        // partial chain gets no match bit.
        if (depth + 1 < count)
            element.infoStatus |= issuerMatch(x509, sk_X509_value(built.get(), depth + 1));
        else if (selfSigned)
            element.infoStatus |= issuerMatch(x509, x509);
        chain.elements.push_back(std::move(element));
    }
    for (const auto &[depth, bits] : collected) {
        // An objection may name a depth beyond the built chain; it goes to the last element then.
        // With two elements, depth 2 lands on element 1.
        const int at = std::min(depth, count - 1);
        std::uint32_t kept = bits;
        const bool isRoot = at == count - 1 && (chain.elements[at].infoStatus & CERT_TRUST_IS_SELF_SIGNED);
        // OpenSSL has checked the root too, so the exclusion is made here by dropping just the
        // unknown-status bits: 0x01000041 becomes 0x1, while a revoked bit stays. A self-signed
        // certificate that is the whole chain (`at` 0) is the end certificate and keeps them.
        if (excludeRoot && isRoot && at > 0)
            kept &= ~kRevocationUnknown;
        // Joined, not assigned, because two depths can be moved to the same last element.
        chain.elements[at].errorStatus |= kept;
    }
    for (const ChainElement &element : chain.elements)
        chain.errorStatus |= element.errorStatus;
    // Needs the chain's summed errors, so it comes after the loop above. Other errors do not
    // matter here: an expired certificate under a trusted root still gets the info bit.
    const bool toTrustedRoot =
        (chain.elements.back().infoStatus & CERT_TRUST_IS_SELF_SIGNED) &&
        !(chain.errorStatus & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN));
    if (toTrustedRoot)
        chain.infoStatus |= CERT_TRUST_HAS_PREFERRED_ISSUER;
    return true;
}

namespace detail {

void setChainStoreHook(void (*hook)(X509_STORE *store))
{
    // Takes effect from the next chain on that reads it; null removes the hook.
    g_storeHook = hook;
}

} // namespace detail

} // namespace zd::crypto

/*
 * Makes, reads and checks detached CMS signed-data messages with OpenSSL. Signing reaches the
 * private key through the certificate's key-provider property, compares the two, then builds the
 * message in stages so that the caller's signing time is in place before the content is hashed and
 * signed. The two readers and the verifier start from the DER bytes through parseSignedData, so no
 * parsed message is kept between calls. Where one signer is wanted, signerAt checks the index
 * before use.
 */
#include "platform/crypto/Message.h"

#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoSupport.h"
#include "platform/sys/SystemError.h"

#include <openssl/err.h>
#include <openssl/objects.h>

namespace zd::crypto {

using namespace detail;

namespace {

// The BIO reads the caller's bytes in place, so they must outlive it. BIO_new_mem_buf takes an int
// length and treats a negative one as a request for strlen, so an oversized view gives a null BIO
// instead.
BioPtr memoryBio(QByteArrayView bytes)
{
    // An empty view may hold a null pointer, which BIO_new_mem_buf refuses; this byte supplies an
    // address to go with length 0.
    static const char empty = 0;
    if (bytes.size() > INT32_MAX)
        return {};
    return BioPtr(BIO_new_mem_buf(bytes.isEmpty() ? &empty : bytes.data(), int(bytes.size())));
}

// The signed-data message's signer at `index`; null with the error set.
CMS_SignerInfo *signerAt(CMS_ContentInfo *cms, int index)
{
    STACK_OF(CMS_SignerInfo) *signers = CMS_get0_SignerInfos(cms);
    if (!signers) {
        fail(CRYPT_E_BAD_MSG);
        return nullptr;
    }
    if (index < 0 || index >= sk_CMS_SignerInfo_num(signers)) {
        fail(CRYPT_E_INVALID_INDEX);
        return nullptr;
    }
    return sk_CMS_SignerInfo_value(signers, index);
}

CmsPtr parseSignedData(QByteArrayView signature)
{
    ensureInitialized();
    CmsPtr cms = parseDer<CmsPtr>(d2i_CMS_ContentInfo, signature);
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
        !CMS_get0_SignerInfos(cms.get())) {
        fail(CRYPT_E_BAD_MSG);
        return {};
    }
    return cms;
}

} // namespace

bool signMessageDetached(const SignMessagePara &para, QByteArrayView content, QByteArray &signature)
{
    ensureInitialized();
    signature.clear();
    X509 *certificate = para.signingCertificate.x509();
    // The size is tested here too, so that oversized content is reported as a bad parameter before
    // the key is opened; memoryBio's null would come out as NTE_FAIL.
    if (!certificate || content.size() > INT32_MAX)
        return fail(winerr::ERROR_INVALID_PARAMETER);
    KeyProvInfo info;
    if (!para.signingCertificate.keyProvInfo(info))
        return fail(CRYPT_E_NO_KEY_PROPERTY);
    // The final 1 accepts dotted notation alone, so a name such as "SHA256" ends in NTE_BAD_ALGID.
    const Asn1ObjectPtr hashOid(OBJ_txt2obj(para.hashAlgorithmOid.toLatin1().constData(), 1));
    const EVP_MD *md = hashOid ? EVP_get_digestbyobj(hashOid.get()) : nullptr;
    if (!md)
        return fail(NTE_BAD_ALGID);
    const Asn1TimePtr signingTime = makeSigningTime(para.signingTime);
    if (!signingTime)
        return false;
    EvpPkeyPtr key;
    if (!loadPrivateKey(info, key))
        return false;
    // A container can hold a key that does not belong to the certificate; testing it here gives
    // that case its own error.
    if (X509_check_private_key(certificate, key.get()) != 1)
        return fail(NTE_BAD_PUBLIC_KEY);

    // CMS_PARTIAL leaves the message open for the signer and the time attribute until CMS_final.
    // CMS_BINARY hashes the bytes without line-ending conversion, and CMS_NOSMIMECAP keeps out the
    // capabilities attribute.
    constexpr unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
    CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!cms)
        return fail(NTE_FAIL);
    CMS_SignerInfo *signer = CMS_add1_signer(cms.get(), certificate, key.get(), md, flags);
    if (!signer)
        return fail(NTE_BAD_ALGID);
    // Given before the signature is made, so OpenSSL does not add one of its own.
    if (!CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_signingTime, ASN1_STRING_type(signingTime.get()),
                                     signingTime.get(), -1))
        return fail(NTE_FAIL);
    BioPtr data = memoryBio(content);
    if (!data || !CMS_final(cms.get(), data.get(), nullptr, CMS_DETACHED | CMS_BINARY))
        return fail(NTE_FAIL);
    signature = toDer(cms.get(), i2d_CMS_ContentInfo);
    return !signature.isEmpty() || fail(NTE_FAIL);
}

int getMessageSignerCount(QByteArrayView signature)
{
    const CmsPtr cms = parseSignedData(signature);
    return cms ? sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) : -1;
}

bool getSignerAttributes(QByteArrayView signature, int signerIndex, std::vector<Attribute> &attributes)
{
    attributes.clear();
    const CmsPtr cms = parseSignedData(signature);
    if (!cms)
        return false;
    CMS_SignerInfo *signer = signerAt(cms.get(), signerIndex);
    if (!signer)
        return false;
    // The count is -1 when the signer has no signed attributes; the loop is then skipped and the
    // result is an empty list with success.
    const int count = CMS_signed_get_attr_count(signer);
    for (int k = 0; k < count; ++k) {
        X509_ATTRIBUTE *attribute = CMS_signed_get_attr(signer, k);
        Attribute read;
        read.oid = oidText(X509_ATTRIBUTE_get0_object(attribute));
        const int values = X509_ATTRIBUTE_count(attribute);
        for (int v = 0; v < values; ++v)
            read.values.push_back(toDer(X509_ATTRIBUTE_get0_type(attribute, v), i2d_ASN1_TYPE));
        attributes.push_back(std::move(read));
    }
    return true;
}

bool verifyDetachedMessageSignature(QByteArrayView signature, int signerIndex, QByteArrayView content,
                                    Certificate *signer)
{
    if (signer)
        *signer = Certificate();
    const CmsPtr cms = parseSignedData(signature);
    if (!cms)
        return false;
    CMS_SignerInfo *info = signerAt(cms.get(), signerIndex);
    if (!info)
        return false;

    // The stack owns its references and is null when the message carries no certificates. The
    // count is then -1, the loop does not run and the signer is reported as not found.
    const X509StackPtr certificates(CMS_get1_certs(cms.get()));
    X509 *signerCertificate = nullptr;
    for (int k = 0; k < sk_X509_num(certificates.get()); ++k) {
        X509 *candidate = sk_X509_value(certificates.get(), k);
        if (CMS_SignerInfo_cert_cmp(info, candidate) == 0) {
            signerCertificate = candidate;
            break;
        }
    }
    if (!signerCertificate)
        return fail(CRYPT_E_SIGNER_NOT_FOUND);
    if (signer)
        *signer = Certificate::fromDer(toDer(signerCertificate, i2d_X509));
    CMS_SignerInfo_set1_signer_cert(info, signerCertificate);

    // With signed attributes the signature covers the attributes, and the content is tied in
    // through the messageDigest among them, so two checks are needed. Without them (count -1) the
    // signature covers the content's digest directly, and the later content check tests it.
    const bool signedAttributes = CMS_signed_get_attr_count(info) >= 0;
    if (signedAttributes && CMS_SignerInfo_verify(info) != 1)
        return fail(NTE_BAD_SIGNATURE);

    X509_ALGOR *digestAlgorithm = nullptr;
    CMS_SignerInfo_get0_algs(info, nullptr, nullptr, &digestAlgorithm, nullptr);
    const ASN1_OBJECT *digestOid = nullptr;
    X509_ALGOR_get0(&digestOid, nullptr, nullptr, digestAlgorithm);
    const EVP_MD *md = digestOid ? EVP_get_digestbyobj(digestOid) : nullptr;
    if (!md)
        return fail(NTE_BAD_ALGID);
    BioPtr chain(BIO_new(BIO_f_md()));
    BioPtr data = memoryBio(content);
    if (!chain || !data || !BIO_set_md(chain.get(), md))
        return fail(NTE_FAIL);
    // Reading through the digest BIO hashes the content on its way from the memory BIO. release()
    // keeps data from freeing a BIO that the chain still uses.
    BIO_push(chain.get(), data.release());
    char buffer[4096];
    while (BIO_read(chain.get(), buffer, sizeof buffer) > 0) {
    }
    if (CMS_SignerInfo_verify_content(info, chain.get()) != 1)
        return fail(signedAttributes ? CRYPT_E_HASH_VALUE : NTE_BAD_SIGNATURE);
    ERR_clear_error();
    return true;
}

} // namespace zd::crypto

/*
 * Wraps OpenSSL to make or load a certificate with its key, sign data as detached CMS, describe a
 * certificate in XML and verify such signatures. generate(), load() and loadCertificate() each
 * return a complete object or null, and the other methods work on the certificate and key held in
 * Impl. After loadCertificate() there is no private key, so the certificate can be described but
 * signDetached() returns nothing. The Base64 or PEM text seen by clients is built from the byte
 * arrays returned here.
 */
#include "sim/SimCrypto.h"

#include <QXmlStreamWriter>
#include <ctime>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace sim {

namespace {

// Binds an OpenSSL free function into the type, so the smart pointers carry no extra data. The
// function must return void, which is why BIO uses BIO_free_all and not BIO_free.
template<class T, void (*Free)(T *)> struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;
using ObjPtr = std::unique_ptr<ASN1_OBJECT, Deleter<ASN1_OBJECT, ASN1_OBJECT_free>>;
using TimePtr = std::unique_ptr<ASN1_TIME, Deleter<ASN1_TIME, ASN1_TIME_free>>;

QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    // The memory stays with the BIO, so the bytes are copied before the caller frees it.
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? QByteArray(data, qsizetype(size)) : QByteArray();
}

QString oidText(const ASN1_OBJECT *object)
{
    char buffer[128] = {};
    OBJ_obj2txt(buffer, sizeof buffer, object, 1);
    return QString::fromLatin1(buffer);
}

QString stringText(const ASN1_STRING *s)
{
    unsigned char *utf8 = nullptr;
    // Converts whatever string type the certificate uses to UTF-8 in a buffer OpenSSL allocates.
    // On a negative result there is no buffer to free.
    const int n = ASN1_STRING_to_UTF8(&utf8, s);
    if (n < 0)
        return {};
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(utf8), n);
    OPENSSL_free(utf8);
    return text;
}

QString hex(const unsigned char *data, int size)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(data), size).toHex().toUpper());
}

// "yyyy-mm-dd" of a certificate time.
QString dateText(const ASN1_TIME *t)
{
    std::tm tm{};
    if (!ASN1_TIME_to_tm(t, &tm))
        return {};
    // std::tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
    return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).toString(QStringLiteral("yyyy-MM-dd"));
}

bool setTime(ASN1_TIME *field, const QDateTime &when)
{
    return ASN1_TIME_set(field, time_t(when.toSecsSinceEpoch())) != nullptr;
}

// The text of an extension: OpenSSL's own rendering for the ones it knows, else the string held.
QString extensionText(X509_EXTENSION *ext)
{
    BioPtr out(BIO_new(BIO_s_mem()));
    // With flags of 0 the call fails for an extension OpenSSL cannot interpret, and the raw value
    // is examined below.
    if (X509V3_EXT_print(out.get(), ext, 0, 0) == 1)
        return QString::fromUtf8(bioBytes(out.get())).trimmed();
    const ASN1_OCTET_STRING *data = X509_EXTENSION_get_data(ext);
    const unsigned char *p = ASN1_STRING_get0_data(data);
    std::unique_ptr<ASN1_TYPE, Deleter<ASN1_TYPE, ASN1_TYPE_free>> value(
        d2i_ASN1_TYPE(nullptr, &p, ASN1_STRING_length(data)));
    // The excluded types either hold no string (object, boolean, null) or are structures kept in
    // encoded form. They, and values that do not parse, end up as hex.
    if (value && value->type != V_ASN1_OBJECT && value->type != V_ASN1_SEQUENCE &&
        value->type != V_ASN1_SET && value->type != V_ASN1_BOOLEAN && value->type != V_ASN1_NULL)
        return stringText(value->value.asn1_string);
    // Reads the start of the data again, because parsing has moved `p` forward.
    return hex(ASN1_STRING_get0_data(data), ASN1_STRING_length(data));
}

void writeName(QXmlStreamWriter &xml, const char *element, const X509_NAME *name)
{
    xml.writeStartElement(QLatin1String(element));
    for (int k = 0; k < X509_NAME_entry_count(name); ++k) {
        const X509_NAME_ENTRY *e = X509_NAME_get_entry(name, k);
        xml.writeStartElement(QStringLiteral("Attribute"));
        xml.writeAttribute(QStringLiteral("Oid"), oidText(X509_NAME_ENTRY_get_object(e)));
        xml.writeCharacters(stringText(X509_NAME_ENTRY_get_data(e)));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

// `key` is null when the object came from loadCertificate().
struct SimKey::Impl
{
    X509Ptr certificate;
    KeyPtr key;
};

SimKey::SimKey(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}
SimKey::~SimKey() = default;

// Builds a self-signed P-256 certificate, and the order of the steps matters. The subject must be
// complete before it is copied as issuer, the public key must be set before the key identifier is
// hashed from it, and the signature comes last because it covers everything else. Any failure in
// the spec's names, dates or extensions returns null.
std::unique_ptr<SimKey> SimKey::generate(const CertificateSpec &spec)
{
    auto impl = std::make_unique<Impl>();
    impl->key.reset(EVP_EC_gen("P-256"));
    impl->certificate.reset(X509_new());
    X509 *cert = impl->certificate.get();
    if (!impl->key || !cert)
        return nullptr;

    // With no dates given, the certificate has been valid for 30 days and expires ten years after
    // that start. A given start alone also gets ten years.
    const QDateTime from =
        spec.notBefore.isValid() ? spec.notBefore : QDateTime::currentDateTimeUtc().addDays(-30);
    const QDateTime to = spec.notAfter.isValid() ? spec.notAfter : from.addYears(10);
    X509_set_version(cert, X509_VERSION_3);
    // The serial number is the current time in milliseconds, so certificates made at different
    // moments differ.
    ASN1_INTEGER_set_int64(X509_get_serialNumber(cert), QDateTime::currentMSecsSinceEpoch());
    if (!setTime(X509_getm_notBefore(cert), from) || !setTime(X509_getm_notAfter(cert), to))
        return nullptr;

    X509_NAME *name = X509_get_subject_name(cert);
    for (const auto &[oid, value] : spec.subject) {
        ObjPtr object(OBJ_txt2obj(oid.toLatin1().constData(), 1));
        const QByteArray utf8 = value.toUtf8();
        if (!object || !X509_NAME_add_entry_by_OBJ(name, object.get(), MBSTRING_UTF8,
                                                   reinterpret_cast<const unsigned char *>(utf8.constData()),
                                                   int(utf8.size()), -1, 0))
            return nullptr;
    }
    // Copies the name, so entries added to the subject afterwards would not reach the issuer.
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, impl->key.get());

    X509V3_CTX ctx;
    // The certificate stands as both issuer and subject, since it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The order counts: "keyid" copies the issuer's subject key identifier, which here is the one
    // added just before it.
    const std::pair<const char *, const char *> standard[] = {
        {"basicConstraints", "critical,CA:FALSE"},
        {"keyUsage", "critical,digitalSignature,nonRepudiation"},
        {"subjectKeyIdentifier", "hash"},
        {"authorityKeyIdentifier", "keyid"},
    };
    for (const auto &[extName, extValue] : standard) {
        ExtPtr ext(X509V3_EXT_conf(nullptr, &ctx, extName, extValue));
        // X509_add_ext() stores a copy, so `ext` still owns its object and frees it.
        if (!ext || !X509_add_ext(cert, ext.get(), -1))
            return nullptr;
    }
    for (const auto &[oid, value] : spec.extensions) {
        ObjPtr object(OBJ_txt2obj(oid.toLatin1().constData(), 1));
        std::unique_ptr<ASN1_UTF8STRING, Deleter<ASN1_UTF8STRING, ASN1_UTF8STRING_free>> text(
            ASN1_UTF8STRING_new());
        const QByteArray utf8 = value.toUtf8();
        if (!object || !text || !ASN1_STRING_set(text.get(), utf8.constData(), int(utf8.size())))
            return nullptr;
        // The value is encoded as a UTF8String and those bytes become the extension's content.
        // "AB" becomes 0C 02 41 42. extensionText() undoes this when the certificate is described.
        unsigned char *der = nullptr;
        const int derSize = i2d_ASN1_UTF8STRING(text.get(), &der);
        if (derSize <= 0)
            return nullptr;
        std::unique_ptr<ASN1_OCTET_STRING, Deleter<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>> octets(
            ASN1_OCTET_STRING_new());
        const bool set = octets && ASN1_OCTET_STRING_set(octets.get(), der, derSize);
        // The octet string has its own copy by now. Freeing before the result is tested covers the
        // failure path as well.
        OPENSSL_free(der);
        ExtPtr ext(set ? X509_EXTENSION_create_by_OBJ(nullptr, object.get(), 0, octets.get()) : nullptr);
        if (!ext || !X509_add_ext(cert, ext.get(), -1))
            return nullptr;
    }
    if (X509_sign(cert, impl->key.get(), EVP_sha256()) <= 0)
        return nullptr;
    return std::unique_ptr<SimKey>(new SimKey(std::move(impl)));
}

std::unique_ptr<SimKey> SimKey::load(const QString &certificatePath, const QString &keyPath,
                                     const QByteArray &password)
{
    auto impl = std::make_unique<Impl>();
    BioPtr certBio(BIO_new_file(certificatePath.toLocal8Bit().constData(), "r"));
    BioPtr keyBio(BIO_new_file(keyPath.toLocal8Bit().constData(), "r"));
    if (!certBio || !keyBio)
        return nullptr;
    impl->certificate.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    QByteArray pass = password; // OpenSSL wants a writable, NUL-terminated buffer
    // With no callback, the last argument is taken as the password. It is non-null even for an
    // empty password, which keeps OpenSSL from prompting on the terminal.
    impl->key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, pass.data()));
    // Both files may be readable and still not belong together. Such a pair is rejected here,
    // since signatures made with it would not verify against the certificate.
    if (!impl->certificate || !impl->key ||
        X509_check_private_key(impl->certificate.get(), impl->key.get()) != 1)
        return nullptr;
    return std::unique_ptr<SimKey>(new SimKey(std::move(impl)));
}

std::unique_ptr<SimKey> SimKey::loadCertificate(const QString &certificatePath)
{
    auto impl = std::make_unique<Impl>();
    BioPtr certBio(BIO_new_file(certificatePath.toLocal8Bit().constData(), "r"));
    if (!certBio)
        return nullptr;
    impl->certificate.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    if (!impl->certificate)
        return nullptr;
    return std::unique_ptr<SimKey>(new SimKey(std::move(impl)));
}

bool SimKey::save(const QString &certificatePath, const QString &keyPath, const QByteArray &password) const
{
    BioPtr certBio(BIO_new_file(certificatePath.toLocal8Bit().constData(), "w"));
    BioPtr keyBio(BIO_new_file(keyPath.toLocal8Bit().constData(), "w"));
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), m->certificate.get()) != 1)
        return false;
    // An empty password writes the key unencrypted; otherwise it is encrypted with AES-256.
    const EVP_CIPHER *cipher = password.isEmpty() ? nullptr : EVP_aes_256_cbc();
    QByteArray pass = password;
    return PEM_write_bio_PKCS8PrivateKey(keyBio.get(), m->key.get(), cipher,
                                         pass.isEmpty() ? nullptr : pass.data(), int(pass.size()), nullptr,
                                         nullptr) == 1;
}

QByteArray SimKey::certificatePem() const
{
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_X509(out.get(), m->certificate.get()) != 1)
        return {};
    return bioBytes(out.get());
}

QByteArray SimKey::signDetached(const QByteArray &data, const std::optional<QDateTime> &signingTime) const
{
    if (!m->key)
        return {};
    // CMS_PARTIAL postpones the signing until CMS_final(), leaving room to add a signer and
    // attributes. CMS_BINARY keeps line endings from being translated, and CMS_DETACHED leaves the
    // data out of the result.
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
    CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!cms)
        return {};
    // Also embeds the certificate, which verifyDetachedCms() needs to find the signer's key. The
    // returned signer belongs to `cms` and must not be freed.
    CMS_SignerInfo *si = CMS_add1_signer(cms.get(), m->certificate.get(), m->key.get(), EVP_sha256(), flags);
    if (!si)
        return {};
    // Has to precede CMS_final(), because the signature covers the attributes. Without an explicit
    // time OpenSSL inserts the current one.
    if (signingTime) {
        TimePtr when(ASN1_TIME_set(nullptr, time_t(signingTime->toSecsSinceEpoch())));
        if (!when || CMS_signed_add1_attr_by_NID(si, NID_pkcs9_signingTime, when->type, when.get(), -1) != 1)
            return {};
    }
    // The BIO reads `data` in place, without a copy.
    BioPtr content(BIO_new_mem_buf(data.constData(), int(data.size())));
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!content || !out || CMS_final(cms.get(), content.get(), nullptr, flags) != 1 ||
        i2d_CMS_bio(out.get(), cms.get()) != 1)
        return {};
    return bioBytes(out.get());
}

QString SimKey::keyIdentifier() const
{
    // Prefers the identifier stored in the certificate. Otherwise it is the SHA-1 of the public
    // key, 20 bytes or 40 upper-case hex digits, which is also how "hash" in generate() derives
    // it.
    const ASN1_OCTET_STRING *id = X509_get0_subject_key_id(m->certificate.get());
    if (id)
        return hex(ASN1_STRING_get0_data(id), ASN1_STRING_length(id));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    X509_pubkey_digest(m->certificate.get(), EVP_sha1(), digest, &size);
    return hex(digest, int(size));
}

// Writes one balanced Certificate element into the caller's document, so several certificates can
// be listed with the same writer.
void SimKey::describe(QXmlStreamWriter &xml) const
{
    X509 *cert = m->certificate.get();
    xml.writeStartElement(QStringLiteral("Certificate"));

    xml.writeStartElement(QStringLiteral("CertificateValidity"));
    xml.writeTextElement(QStringLiteral("NotBefore"), dateText(X509_get0_notBefore(cert)));
    xml.writeTextElement(QStringLiteral("NotAfter"), dateText(X509_get0_notAfter(cert)));
    xml.writeEndElement();

    writeName(xml, "Subject", X509_get_subject_name(cert));
    writeName(xml, "Issuer", X509_get_issuer_name(cert));

    xml.writeStartElement(QStringLiteral("Extensions"));
    for (int k = 0; k < X509_get_ext_count(cert); ++k) {
        X509_EXTENSION *ext = X509_get_ext(cert, k);
        const QString oid = oidText(X509_EXTENSION_get_object(ext));
        xml.writeStartElement(QStringLiteral("Extension"));
        xml.writeAttribute(QStringLiteral("Oid"), oid);
        // The key identifier is written as plain hex, because OpenSSL's own rendering puts colons
        // between the bytes. The text thus equals what keyIdentifier() returns.
        xml.writeCharacters(oid == QLatin1String("2.5.29.14") ? keyIdentifier() : extensionText(ext));
        xml.writeEndElement();
    }
    if (!X509_get0_subject_key_id(cert)) { // every listed certificate needs a name to be asked by
        xml.writeStartElement(QStringLiteral("Extension"));
        xml.writeAttribute(QStringLiteral("Oid"), QStringLiteral("2.5.29.14"));
        xml.writeCharacters(keyIdentifier());
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("SubjectPublicKeyInfo"));
    unsigned char *der = nullptr;
    // Encodes the whole public key structure, algorithm included, not just the key bits. On
    // failure `der` stays null, which OPENSSL_free() accepts.
    const int size = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &der);
    xml.writeTextElement(QStringLiteral("PublicKey"), size > 0 ? hex(der, size) : QString());
    OPENSSL_free(der);
    xml.writeEndElement();

    xml.writeEndElement();
}

bool SimKey::isValidAt(const QDateTime &when) const
{
    time_t t = time_t(when.toSecsSinceEpoch());
    // X509_cmp_time() reports equal times as "earlier", so the second of notBefore is inside the
    // range and the second of notAfter is outside.
    return X509_cmp_time(X509_get0_notBefore(m->certificate.get()), &t) <= 0 &&
           X509_cmp_time(X509_get0_notAfter(m->certificate.get()), &t) >= 0;
}

bool verifyDetachedCms(const QByteArray &cmsDer, const QByteArray &data)
{
    // The memory BIOs take an int length, so larger inputs are refused before the casts.
    if (cmsDer.isEmpty() || cmsDer.size() > INT32_MAX || data.size() > INT32_MAX)
        return false;
    BioPtr in(BIO_new_mem_buf(cmsDer.constData(), int(cmsDer.size())));
    CmsPtr cms(in ? d2i_CMS_bio(in.get(), nullptr) : nullptr);
    // Other CMS types, such as enveloped data, are turned away before verification.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        return false;
    BioPtr content(BIO_new_mem_buf(data.isEmpty() ? "" : data.constData(), int(data.size())));
    // The signature is checked with the embedded certificate, but no chain or trusted issuer is
    // required. Without CMS_NO_SIGNER_CERT_VERIFY the self-signed certificates of generate() would
    // fail, as no trust store is passed.
    const unsigned flags = CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY | CMS_DETACHED;
    const bool ok = content && CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr, flags) == 1;
    // A failed verification leaves entries in the thread's OpenSSL error queue, where later code
    // could mistake them for its own.
    ERR_clear_error();
    return ok;
}

} // namespace sim

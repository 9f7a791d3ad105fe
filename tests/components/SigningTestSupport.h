#pragma once

#include "platform/sys/Exception.h"
#include "tests/support/QtPrinters.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <ctime>
#include <memory>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <ostream>

namespace zdtest {

// The message of the system's failure that `f` ends with, or "<no failure>".
template<class F> QString failureMessage(F &&f)
{
    try {
        f();
    } catch (const zd::Exception &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

// Checks with OpenSSL that `signatureDer` is a detached CMS signature of `data` made with the
// key of the PEM certificate (and carrying that certificate); `signingTime` receives the signed
// signing-time attribute.
inline bool verifyDetachedSignature(const QByteArray &certificatePem, const QByteArray &signatureDer,
                                    const QByteArray &data, QDateTime *signingTime)
{
    const auto bio = [](const QByteArray &bytes) {
        return std::unique_ptr<BIO, decltype(&BIO_free)>(
            BIO_new_mem_buf(bytes.constData(), int(bytes.size())), &BIO_free);
    };
    auto certBio = bio(certificatePem);
    std::unique_ptr<X509, decltype(&X509_free)> cert(
        PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr), &X509_free);
    auto sigBio = bio(signatureDer);
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(d2i_CMS_bio(sigBio.get(), nullptr),
                                                                          &CMS_ContentInfo_free);
    if (!cert || !cms)
        return false;
    // The certificate is self-signed: trust it as given and check the signature and the signer.
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509) *)> certs(
        sk_X509_new_null(), [](STACK_OF(X509) * s) { sk_X509_free(s); });
    sk_X509_push(certs.get(), cert.get());
    auto content = bio(data);
    if (CMS_verify(cms.get(), certs.get(), nullptr, content.get(), nullptr,
                   CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY | CMS_DETACHED) != 1)
        return false;
    STACK_OF(X509) *signers = CMS_get0_signers(cms.get());
    const bool bySigner =
        signers && sk_X509_num(signers) == 1 && X509_cmp(sk_X509_value(signers, 0), cert.get()) == 0;
    sk_X509_free(signers);
    if (!bySigner)
        return false;
    if (signingTime) {
        CMS_SignerInfo *si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0);
        const int index = CMS_signed_get_attr_by_NID(si, NID_pkcs9_signingTime, -1);
        X509_ATTRIBUTE *attribute = index >= 0 ? CMS_signed_get_attr(si, index) : nullptr;
        const ASN1_TYPE *value = attribute ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
        std::tm tm{};
        if (!value || !ASN1_TIME_to_tm(value->value.utctime, &tm))
            return false;
        *signingTime = QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                                 QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
    }
    return true;
}

} // namespace zdtest

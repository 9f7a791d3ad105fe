#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

class QXmlStreamWriter;

#include <memory>
#include <optional>

// Certificates and signatures for the signing simulators, made with OpenSSL directly (never
// through the client's own code, so a fault there cannot hide behind a matching one here).

namespace sim {

// What a new self-signed certificate says about its holder. Subject entries are given by OID in
// dotted form ("2.5.4.3" common name, "2.5.4.10" organisation, ...); extra extensions carry a
// UTF8String value (e.g. a taxpayer number under "1.2.112.1.3.1.1.1.4.1").
struct CertificateSpec
{
    QList<QPair<QString, QString>> subject;
    QList<QPair<QString, QString>> extensions;
    QDateTime notBefore; // default: 30 days ago
    QDateTime notAfter;  // default: ten years after notBefore
};

// A certificate with its private key (EC P-256).
class SimKey
{
public:
    ~SimKey();
    SimKey(const SimKey &) = delete;
    SimKey &operator=(const SimKey &) = delete;

    static std::unique_ptr<SimKey> generate(const CertificateSpec &spec);
    // The certificate from a PEM file and the key from a PEM file, decrypted with `password`
    // when it is encrypted; null when either does not load (a wrong password included).
    static std::unique_ptr<SimKey> load(const QString &certificatePath, const QString &keyPath,
                                        const QByteArray &password);
    // The certificate alone: it can be described but signs nothing.
    static std::unique_ptr<SimKey> loadCertificate(const QString &certificatePath);

    // Writes the certificate and the key as PEM; the key is encrypted (AES-256) with `password`
    // unless that is empty.
    bool save(const QString &certificatePath, const QString &keyPath, const QByteArray &password) const;

    QByteArray certificatePem() const;
    // A detached CMS signature (DER) of `data` with SHA-256; the signing-time attribute holds
    // `signingTime` when given, else the current time. Empty on failure.
    QByteArray signDetached(const QByteArray &data, const std::optional<QDateTime> &signingTime = {}) const;

    // The certificate as the CryptoService describes it: a <Certificate> element.
    void describe(QXmlStreamWriter &xml) const;
    // Whether the certificate is valid at `when`.
    bool isValidAt(const QDateTime &when) const;
    // The subject key identifier in upper-case hexadecimal: how the service names a certificate.
    QString keyIdentifier() const;

private:
    struct Impl;
    explicit SimKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

// Whether `cmsDer` is a detached CMS signature of `data` whose signers' certificates travel in it
// and whose signatures match (the certificates themselves are not judged).
bool verifyDetachedCms(const QByteArray &cmsDer, const QByteArray &data);

} // namespace sim

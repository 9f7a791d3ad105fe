/*
 * Wraps a parsed X.509 certificate in a shared handle and turns its parts into DER bytes, OIDs,
 * dates and text. Certificate::fromDer builds the shared state; the accessors read from it and
 * give empty results for a null handle. The key-provider data is attached afterwards and is the
 * part that changes, so a mutex guards it. nameToString works on an encoded name, such as
 * subjectName or issuerName returns, and not on the handle itself. Operations that report failure
 * do so through fail, which takes the error code.
 */
#include "platform/crypto/Certificate.h"

#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoSupport.h"
#include "platform/sys/SystemError.h"

#include <QCryptographicHash>
#include <mutex>
#include <optional>

namespace zd::crypto {

using namespace detail;

struct Certificate::Impl
{
    X509Ptr x509;
    QByteArray der;
    // Guards keyProvInfo alone; x509 and der are set in fromDer before the handle is returned.
    mutable std::mutex mutex;
    std::optional<KeyProvInfo> keyProvInfo;
};

Certificate Certificate::fromDer(QByteArrayView der)
{
    ensureInitialized();
    Certificate certificate;
    auto x509 = parseDer<X509Ptr>(d2i_X509, der);
    if (!x509) {
        fail(CRYPT_E_BAD_ENCODE);
        return certificate;
    }
    certificate.m_impl = std::make_shared<Impl>();
    certificate.m_impl->x509 = std::move(x509);
    // A deep copy, since the view's buffer belongs to the caller. encoded() returns these bytes as
    // they came, with no second encoding.
    certificate.m_impl->der = QByteArray(der.data(), der.size());
    return certificate;
}

bool Certificate::operator==(const Certificate &other) const
{
    // Two null handles are equal, a null and a real one are not. Key-provider data takes no part
    // in the comparison.
    if (!m_impl || !other.m_impl)
        return !m_impl && !other.m_impl;
    return m_impl->der == other.m_impl->der;
}

X509 *Certificate::x509() const
{
    return m_impl ? m_impl->x509.get() : nullptr;
}

QByteArray Certificate::encoded() const
{
    return m_impl ? m_impl->der : QByteArray();
}

QByteArray Certificate::serialNumber() const
{
    if (!m_impl)
        return {};
    // The DER form carries the sign padding that OpenSSL's own magnitude bytes lack: 128 is held
    // as 80 but encoded with the contents 00 80.
    return derContents(toDer(X509_get0_serialNumber(x509()), i2d_ASN1_INTEGER));
}

QByteArray Certificate::subjectName() const
{
    return m_impl ? toDer(X509_get_subject_name(x509()), i2d_X509_NAME) : QByteArray();
}

QByteArray Certificate::issuerName() const
{
    return m_impl ? toDer(X509_get_issuer_name(x509()), i2d_X509_NAME) : QByteArray();
}

QByteArray Certificate::publicKeyInfo() const
{
    // The whole SubjectPublicKeyInfo, algorithm included; hashPublicKeyInfo depends on this.
    // publicKeyBits gives just the key's bit string.
    return m_impl ? toDer(X509_get_X509_PUBKEY(x509()), i2d_X509_PUBKEY) : QByteArray();
}

QByteArray Certificate::publicKeyBits() const
{
    if (!m_impl)
        return {};
    const ASN1_BIT_STRING *bits = X509_get0_pubkey_bitstr(x509());
    if (!bits)
        return {};
    return QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(bits)), ASN1_STRING_length(bits));
}

QString Certificate::signatureAlgorithmOid() const
{
    if (!m_impl)
        return {};
    const ASN1_OBJECT *object = nullptr;
    // Reads the algorithm from the signed part of the certificate, not the outer field beside the
    // signature. The object is borrowed from the certificate and must not be freed.
    X509_ALGOR_get0(&object, nullptr, nullptr, X509_get0_tbs_sigalg(x509()));
    return oidText(object);
}

QDateTime Certificate::notBefore() const
{
    return m_impl ? fromAsn1Time(X509_get0_notBefore(x509())) : QDateTime();
}

QDateTime Certificate::notAfter() const
{
    return m_impl ? fromAsn1Time(X509_get0_notAfter(x509())) : QDateTime();
}

std::vector<Extension> Certificate::extensions() const
{
    return m_impl ? extensionList(X509_get0_extensions(x509())) : std::vector<Extension>();
}

bool Certificate::keyProvInfo(KeyProvInfo &info) const
{
    if (!m_impl)
        return fail(winerr::ERROR_INVALID_PARAMETER);
    // The copy is made under the lock, so a concurrent setKeyProvInfo cannot be seen half done. On
    // failure `info` keeps its old contents.
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->keyProvInfo)
        return fail(CRYPT_E_NOT_FOUND);
    info = *m_impl->keyProvInfo;
    return true;
}

bool Certificate::setKeyProvInfo(const KeyProvInfo &info)
{
    if (!m_impl)
        return fail(winerr::ERROR_INVALID_PARAMETER);
    std::lock_guard lock(m_impl->mutex);
    // Replaces any earlier value as a whole, and handles sharing this Impl see the change.
    m_impl->keyProvInfo = info;
    return true;
}

namespace {

QString x500Key(const QString &oid)
{
    static const std::pair<const char *, const char *> keys[] = {
        {"2.5.4.3", "CN"},
        {"2.5.4.4", "SN"},
        {"2.5.4.5", "SERIALNUMBER"},
        {"2.5.4.6", "C"},
        {"2.5.4.7", "L"},
        {"2.5.4.8", "S"},
        {"2.5.4.9", "STREET"},
        {"2.5.4.10", "O"},
        {"2.5.4.11", "OU"},
        {"2.5.4.12", "T"},
        {"2.5.4.42", "G"},
        {"2.5.4.43", "I"},
        {"1.2.840.113549.1.9.1", "E"},
        {"0.9.2342.19200300.100.1.25", "DC"},
    };
    for (const auto &[dotted, key] : keys) {
        if (oid == QLatin1String(dotted))
            return QString::fromLatin1(key);
    }
    return oid;
}

QString entryValue(const X509_NAME_ENTRY *entry)
{
    const ASN1_STRING *data = X509_NAME_ENTRY_get_data(entry);
    const QByteArrayView bytes(reinterpret_cast<const char *>(ASN1_STRING_get0_data(data)),
                               ASN1_STRING_length(data));
    QString text;
    if (stringText(ASN1_STRING_type(data), bytes, text))
        return text;
    // Not a character string: its whole encoding in hexadecimal.
    Asn1TypePtr any(ASN1_TYPE_new());
    // ASN1_TYPE_set1 copies the string, so `any` can free its own copy while the entry stays
    // intact. An OCTET STRING holding the byte 0A encodes as 04 01 0A and gives "#04010A".
    if (!any || !ASN1_TYPE_set1(any.get(), ASN1_STRING_type(data), data))
        return QStringLiteral("#");
    return QLatin1Char('#') + hexUpper(toDer(any.get(), i2d_ASN1_TYPE));
}

bool needsQuotes(const QString &value)
{
    // The empty test must come first, because front() and back() need at least one character. An
    // empty value is therefore written as a pair of quotes.
    if (value.isEmpty() || value.front().isSpace() || value.back().isSpace())
        return true;
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case ',':
        case '+':
        case '=':
        case '"':
        case '<':
        case '>':
        case '#':
        case ';':
        case '\r':
        case '\n':
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

bool nameToString(QByteArrayView encodedName, std::uint32_t strType, QString &text)
{
    ensureInitialized();
    text.clear();
    constexpr std::uint32_t knownFlags = CERT_NAME_STR_CRLF_FLAG | CERT_NAME_STR_NO_QUOTING_FLAG;
    // Only the two known flags are masked out, so any other flag bit stays in `form`, lifts it
    // above the highest form and is rejected below.
    const std::uint32_t form = strType & ~knownFlags;
    if (form < CERT_SIMPLE_NAME_STR || form > CERT_X500_NAME_STR)
        return fail(winerr::ERROR_INVALID_PARAMETER);
    const bool crlf = strType & CERT_NAME_STR_CRLF_FLAG;
    const bool quoting = !(strType & CERT_NAME_STR_NO_QUOTING_FLAG);

    auto name = parseDer<X509NamePtr>(d2i_X509_NAME, encodedName);
    if (!name)
        return fail(CRYPT_E_BAD_ENCODE);

    QString out;
    // Entries with the same set number belong to one relative name and are joined by " + ". Sets
    // 0, 0, 1 with CN=A, OU=B, O=C give "CN=A + OU=B, O=C", in encoded order.
    int previousSet = -1;
    const int count = X509_NAME_entry_count(name.get());
    for (int k = 0; k < count; ++k) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name.get(), k);
        const int set = X509_NAME_ENTRY_set(entry);
        if (k > 0)
            out += set == previousSet ? QStringLiteral(" + ")
                                      : (crlf ? QStringLiteral("\r\n") : QStringLiteral(", "));
        previousSet = set;

        const QString oid = oidText(X509_NAME_ENTRY_get_object(entry));
        if (form == CERT_OID_NAME_STR)
            out += oid + QLatin1Char('=');
        else if (form == CERT_X500_NAME_STR)
            out += x500Key(oid) + QLatin1Char('=');

        QString value = entryValue(entry);
        // With CRLF as the separator, a break inside a value would look like a new entry.
        // Replacing breaks before the quoting test also means they no longer cause quotes.
        if (crlf) {
            value.replace(QLatin1Char('\r'), QLatin1Char(' '));
            value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        if (quoting && needsQuotes(value)) {
            // Inner quotes are doubled before the outer pair is added, or the outer pair would be
            // doubled too: A"B becomes "A""B".
            value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            value = QLatin1Char('"') + value + QLatin1Char('"');
        }
        out += value;
    }
    // Assigned at the end, so a failure leaves `text` empty. A name with no entries succeeds with
    // an empty text.
    text = out;
    return true;
}

bool hashPublicKeyInfo(const Certificate &certificate, QByteArray &sha1)
{
    sha1.clear();
    if (certificate.isNull())
        return fail(winerr::ERROR_INVALID_PARAMETER);
    const QByteArray info = certificate.publicKeyInfo();
    if (info.isEmpty())
        return fail(CRYPT_E_BAD_ENCODE);
    // The digest covers the algorithm identifier as well as the key, so it differs from a hash of
    // publicKeyBits. The result is 20 bytes.
    sha1 = QCryptographicHash::hash(info, QCryptographicHash::Sha1);
    return true;
}

} // namespace zd::crypto

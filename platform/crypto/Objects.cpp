/*
 * Translates between ASN.1 objects and values the application can use: algorithm descriptions,
 * strings, numbers, times and display text. Lookups turn an OID or algorithm number into an
 * OpenSSL NID, which infoOfNid describes and groupOf classifies. The decoders reset their output
 * first and report failure through the error code. formatObject instead picks a formatter by
 * extension OID and treats an empty result as a signal to show the raw bytes in hex.
 * makeSigningTime is shared with message signing, so a separately encoded time and a signed one
 * follow the same rules.
 */
#include "platform/crypto/Objects.h"

#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoSupport.h"
#include "platform/sys/SystemError.h"

#include <QStringList>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

namespace zd::crypto {

using namespace detail;

namespace {

// The trailing dot keeps a neighbouring arc such as 2.5.40 from matching. The e-mail address and
// domain component attributes lie outside 2.5.4 and are compared whole.
bool isRdnAttribute(const QString &oid)
{
    return oid.startsWith(QLatin1String("2.5.4.")) || oid == QLatin1String("1.2.840.113549.1.9.1") ||
           oid == QLatin1String("0.9.2342.19200300.100.1.25");
}

// The order of the tests decides the group. Signature algorithms come first because OpenSSL's
// digest lookup also answers to some of their names: sha256WithRSAEncryption would otherwise be
// classed as a hash. For it, algId becomes the NID of SHA-256 and pubKeyAlgId that of
// rsaEncryption. Both stay 0 for objects that are not algorithms.
std::uint32_t groupOf(int nid, const QString &oid, int &algId, int &pubKeyAlgId)
{
    algId = 0;
    pubKeyAlgId = 0;
    int digest = NID_undef;
    int publicKey = NID_undef;
    if (OBJ_find_sigid_algs(nid, &digest, &publicKey)) {
        algId = digest;
        pubKeyAlgId = publicKey;
        return CRYPT_SIGN_ALG_OID_GROUP_ID;
    }
    if (EVP_get_digestbynid(nid)) {
        algId = nid;
        return CRYPT_HASH_ALG_OID_GROUP_ID;
    }
    if (EVP_PKEY_asn1_find(nullptr, nid)) {
        algId = nid;
        return CRYPT_PUBKEY_ALG_OID_GROUP_ID;
    }
    if (EVP_get_cipherbynid(nid)) {
        algId = nid;
        return CRYPT_ENCRYPT_ALG_OID_GROUP_ID;
    }
    if (oid.startsWith(QLatin1String("1.3.6.1.5.5.7.3.")))
        return CRYPT_ENHKEY_USAGE_OID_GROUP_ID;
    if (isRdnAttribute(oid))
        return CRYPT_RDN_ATTR_OID_GROUP_ID;
    return CRYPT_EXT_OR_ATTR_OID_GROUP_ID;
}

// Group 0 accepts an object of any group; another value must equal the group that groupOf finds.
// Whether the requested group is an algorithm group affects just the error code, not the match.
std::optional<OidInfo> infoOfNid(int nid, std::uint32_t groupId)
{
    const bool algorithmGroup =
        groupId >= CRYPT_HASH_ALG_OID_GROUP_ID && groupId <= CRYPT_SIGN_ALG_OID_GROUP_ID;
    if (nid == NID_undef) {
        fail(algorithmGroup ? CRYPT_E_UNKNOWN_ALGO : CRYPT_E_NOT_FOUND);
        return std::nullopt;
    }
    OidInfo info;
    info.oid = oidText(OBJ_nid2obj(nid));
    info.name = QString::fromLatin1(OBJ_nid2sn(nid));
    info.groupId = groupOf(nid, info.oid, info.algId, info.pubKeyAlgId);
    if (info.oid.isEmpty() || (groupId != 0 && info.groupId != groupId)) {
        fail(algorithmGroup ? CRYPT_E_UNKNOWN_ALGO : CRYPT_E_NOT_FOUND);
        return std::nullopt;
    }
    return info;
}

// Numbers that fit 64 bits are written in decimal; larger ones are shown as hex. The failed
// conversion may leave an OpenSSL error behind, which formatObject clears.
QString integerText(const ASN1_INTEGER *value)
{
    std::int64_t number = 0;
    if (ASN1_INTEGER_get_int64(&number, value) == 1)
        return QString::number(number);
    return hexPairs(derContents(toDer(value, i2d_ASN1_INTEGER)));
}

QString formatBasicConstraints(QByteArrayView der)
{
    using Ptr = std::unique_ptr<BASIC_CONSTRAINTS, Deleter<BASIC_CONSTRAINTS_free>>;
    const auto value = parseDer<Ptr>(d2i_BASIC_CONSTRAINTS, der);
    if (!value)
        return {};
    return QStringLiteral("Тип субъекта=%1, Ограничение длины пути=%2")
        .arg(value->ca ? QStringLiteral("ЦС") : QStringLiteral("Конечный субъект"),
             value->pathlen ? integerText(value->pathlen) : QStringLiteral("Отсутствует"));
}

QString formatKeyUsage(QByteArrayView der)
{
    using Ptr = std::unique_ptr<ASN1_BIT_STRING, Deleter<ASN1_BIT_STRING_free>>;
    const auto value = parseDer<Ptr>(d2i_ASN1_BIT_STRING, der);
    if (!value)
        return {};
    // The position in this table is the bit number of the key usage, counted from the top bit of
    // the first byte. A first byte of A0 (1010 0000) therefore selects entries 0 and 2, digital
    // signature and key encipherment.
    static const char *const names[] = {
        "Цифровая подпись",
        "Неотрекаемость",
        "Шифрование ключей",
        "Шифрование данных",
        "Согласование ключей",
        "Подписывание сертификатов",
        "Подписывание списка отзыва (CRL)",
        "Только шифрование",
        "Только расшифровка",
    };
    QStringList set;
    for (int bit = 0; bit < int(std::size(names)); ++bit) {
        if (ASN1_BIT_STRING_get_bit(value.get(), bit))
            set << QString::fromUtf8(names[bit]);
    }
    // The raw bytes follow the names, so bits beyond the table still show up in the text.
    const QByteArrayView bits(ASN1_STRING_get0_data(value.get()), ASN1_STRING_length(value.get()));
    if (set.isEmpty())
        return QStringLiteral("Нет (%1)").arg(hexPairs(bits));
    return QStringLiteral("%1 (%2)").arg(set.join(QStringLiteral(", ")), hexPairs(bits));
}

QString formatExtendedKeyUsage(QByteArrayView der)
{
    using Ptr = std::unique_ptr<EXTENDED_KEY_USAGE, Deleter<EXTENDED_KEY_USAGE_free>>;
    const auto value = parseDer<Ptr>(d2i_EXTENDED_KEY_USAGE, der);
    if (!value)
        return {};
    static const std::pair<const char *, const char *> names[] = {
        {"1.3.6.1.5.5.7.3.1", "Проверка подлинности сервера"},
        {"1.3.6.1.5.5.7.3.2", "Проверка подлинности клиента"},
        {"1.3.6.1.5.5.7.3.3", "Подписывание кода"},
        {"1.3.6.1.5.5.7.3.4", "Защищенная электронная почта"},
        {"1.3.6.1.5.5.7.3.8", "Установка штампа времени"},
        {"1.3.6.1.5.5.7.3.9", "Подписывание ответа OCSP"},
    };
    QStringList usages;
    for (int k = 0; k < sk_ASN1_OBJECT_num(value.get()); ++k) {
        const QString oid = oidText(sk_ASN1_OBJECT_value(value.get(), k));
        // A purpose missing from the table keeps its dotted OID, so it is listed rather than
        // dropped.
        QString text = oid;
        for (const auto &[dotted, name] : names) {
            if (oid == QLatin1String(dotted))
                text = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(name), oid);
        }
        usages << text;
    }
    return usages.join(QStringLiteral(", "));
}

QString formatKeyIdentifier(QByteArrayView der)
{
    using Ptr = std::unique_ptr<ASN1_OCTET_STRING, Deleter<ASN1_OCTET_STRING_free>>;
    const auto value = parseDer<Ptr>(d2i_ASN1_OCTET_STRING, der);
    if (!value)
        return {};
    return hexPairs(QByteArrayView(ASN1_STRING_get0_data(value.get()), ASN1_STRING_length(value.get())));
}

// Both parts are optional. When neither is present, for example with an issuer name alone, the
// text is empty and formatObject shows the whole value in hex.
QString formatAuthorityKeyIdentifier(QByteArrayView der)
{
    using Ptr = std::unique_ptr<AUTHORITY_KEYID, Deleter<AUTHORITY_KEYID_free>>;
    const auto value = parseDer<Ptr>(d2i_AUTHORITY_KEYID, der);
    if (!value)
        return {};
    QStringList parts;
    if (value->keyid)
        parts << QStringLiteral("Идентификатор ключа=") +
                     hexPairs(QByteArrayView(ASN1_STRING_get0_data(value->keyid),
                                             ASN1_STRING_length(value->keyid)));
    if (value->serial)
        parts << QStringLiteral("Серийный номер сертификата=") +
                     hexPairs(derContents(toDer(value->serial, i2d_ASN1_INTEGER)));
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Text that is not a dotted OID and an OID unknown to OpenSSL both become NID_undef, so they fail
// with the same error.
std::optional<OidInfo> findOidInfo(const QString &oid, std::uint32_t groupId)
{
    ensureInitialized();
    Asn1ObjectPtr object(OBJ_txt2obj(oid.toLatin1().constData(), 1));
    return infoOfNid(object ? OBJ_obj2nid(object.get()) : NID_undef, groupId);
}

std::optional<OidInfo> findOidInfoByAlgId(int algId, std::uint32_t groupId)
{
    ensureInitialized();
    auto info = infoOfNid(algId, groupId);
    // A signature algorithm's info carries the digest's NID in algId, so looking one up by its own
    // NID normally fails here, even though findOidInfo finds it by OID. Objects that are not
    // algorithms have algId 0 and fail as well.
    if (info && info->algId != algId) {
        fail(CRYPT_E_UNKNOWN_ALGO);
        return std::nullopt;
    }
    return info;
}

bool decodeUnicodeAnyString(QByteArrayView der, QString &text)
{
    ensureInitialized();
    text.clear();
    const auto value = parseDer<Asn1TypePtr>(d2i_ASN1_TYPE, der);
    if (!value)
        return fail(CRYPT_E_BAD_ENCODE);
    const int type = ASN1_TYPE_get(value.get());
    // These three types do not store an ASN1_STRING in the value union, so they must be turned
    // away before asn1_string is read.
    if (type == V_ASN1_BOOLEAN || type == V_ASN1_NULL || type == V_ASN1_OBJECT)
        return fail(CRYPT_E_NOT_CHAR_STRING);
    const ASN1_STRING *string = value->value.asn1_string;
    QString decoded;
    QString ignored;
    // The second call, with no bytes, asks whether the type is a supported string type at all. If
    // it succeeds, the contents were at fault; otherwise the type was.
    if (!stringText(type, QByteArrayView(ASN1_STRING_get0_data(string), ASN1_STRING_length(string)), decoded))
        return fail(stringText(type, {}, ignored) ? CRYPT_E_BAD_ENCODE : CRYPT_E_NOT_CHAR_STRING);
    text = decoded;
    return true;
}

bool decodeEnumerated(QByteArrayView der, int &value)
{
    ensureInitialized();
    value = 0;
    using Ptr = std::unique_ptr<ASN1_ENUMERATED, Deleter<ASN1_ENUMERATED_free>>;
    const auto decoded = parseDer<Ptr>(d2i_ASN1_ENUMERATED, der);
    std::int64_t wide = 0;
    // The value is read as 64 bits and range-checked before it is narrowed to int. On failure the
    // output is 0, which is also a possible value, so callers must look at the result.
    if (!decoded || ASN1_ENUMERATED_get_int64(&wide, decoded.get()) != 1 || wide < INT32_MIN ||
        wide > INT32_MAX)
        return fail(CRYPT_E_BAD_ENCODE);
    value = int(wide);
    return true;
}

namespace detail {

// The callers have already run ensureInitialized. Fractions of a second are dropped, since the
// text has no place for them.
Asn1TimePtr makeSigningTime(const QDateTime &time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    if (!time.isValid() || date.year() < 1 || date.year() > 9999) {
        fail(winerr::ERROR_INVALID_PARAMETER);
        return {};
    }
    // CMS calls for UTCTime with a two-digit year from 1950 to 2049 and GeneralizedTime with four
    // digits outside that span. So 2025-03-07 09:05:02 becomes 250307090502Z, and the same moment
    // in 2050 becomes 20500307090502Z.
    const bool utcTime = date.year() >= 1950 && date.year() <= 2049;
    const QByteArray text =
        QStringLiteral("%1%2%3%4%5%6Z")
            .arg(utcTime ? date.year() % 100 : date.year(), utcTime ? 2 : 4, 10, QLatin1Char('0'))
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(date.day(), 2, 10, QLatin1Char('0'))
            .arg(clock.hour(), 2, 10, QLatin1Char('0'))
            .arg(clock.minute(), 2, 10, QLatin1Char('0'))
            .arg(clock.second(), 2, 10, QLatin1Char('0'))
            .toLatin1();
    Asn1TimePtr encoded(ASN1_TIME_new());
    const int ok = !encoded  ? 0
                   : utcTime ? ASN1_UTCTIME_set_string(encoded.get(), text.constData())
                             : ASN1_GENERALIZEDTIME_set_string(encoded.get(), text.constData());
    if (!ok) {
        fail(winerr::ERROR_INVALID_PARAMETER);
        return {};
    }
    return encoded;
}

} // namespace detail

bool encodeSigningTime(const QDateTime &time, QByteArray &der)
{
    ensureInitialized();
    der.clear();
    const Asn1TimePtr encoded = makeSigningTime(time);
    if (!encoded)
        return false;
    // i2d_ASN1_TIME writes the tag of whichever of the two time types the value holds.
    der = toDer(encoded.get(), i2d_ASN1_TIME);
    return !der.isEmpty() || fail(NTE_FAIL);
}

bool decodeSigningTime(QByteArrayView der, QDateTime &time)
{
    ensureInitialized();
    time = QDateTime();
    const auto decoded = parseDer<Asn1TimePtr>(d2i_ASN1_TIME, der);
    // A failed parse leaves the time invalid, so the validity test below covers both bad DER and a
    // time that cannot be converted.
    if (decoded)
        time = fromAsn1Time(decoded.get());
    return time.isValid() || fail(CRYPT_E_BAD_ENCODE);
}

QString formatObject(const QString &oid, QByteArrayView der)
{
    ensureInitialized();
    QString text;
    if (oid == QLatin1String("2.5.29.19"))
        text = formatBasicConstraints(der);
    else if (oid == QLatin1String("2.5.29.15"))
        text = formatKeyUsage(der);
    else if (oid == QLatin1String("2.5.29.37"))
        text = formatExtendedKeyUsage(der);
    else if (oid == QLatin1String("2.5.29.14"))
        text = formatKeyIdentifier(der);
    else if (oid == QLatin1String("2.5.29.35"))
        text = formatAuthorityKeyIdentifier(der);
    // A value that does not parse is still displayed, so OpenSSL's errors from the attempt are
    // dropped and cannot be mistaken for those of a later call.
    ERR_clear_error();
    return text.isEmpty() ? hexPairs(der) : text;
}

} // namespace zd::crypto

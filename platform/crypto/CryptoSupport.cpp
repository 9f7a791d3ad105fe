/*
 * Shared helpers of the crypto layer: error reporting, conversion of ASN.1 data to Qt types, and
 * the file rules of the crypto home. The conversions keep no state between calls. For files,
 * resolveHome comes first; the home it gives goes into readHomeFile and homeFolder, which resolve
 * the links in a path and accept it only when the result still lies inside. They compare canonical
 * paths, so the home passed in must be canonical too.
 */
#include "platform/crypto/CryptoSupport.h"

#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoHome.h"
#include "platform/sys/AppPaths.h"
#include "platform/sys/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <ctime>
#include <openssl/err.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zd::crypto::detail {

bool fail(std::uint32_t code)
{
    // OpenSSL's error queue belongs to the thread. Left filled, it could be taken for the cause of
    // a later failure, since unsupportedAlgorithm reads it.
    ERR_clear_error();
    setLastError(code);
    return false;
}

QByteArray derContents(QByteArrayView der)
{
    if (der.isEmpty() || der.size() > (1 << 30))
        return {};
    // ASN1_get_object moves p past the tag and length. For 04 02 AA BB it stops at AA with length
    // 2, so p + length is the end and AA BB comes back. An element without contents, such as 05
    // 00, gives an empty array too.
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    const unsigned char *end = p + der.size();
    long length = 0;
    int tag = 0;
    int cls = 0;
    const int flags = ASN1_get_object(&p, &length, &tag, &cls, long(der.size()));
    // 0x80: malformed; 0x21: constructed with indefinite length (not DER).
    if ((flags & 0x80) || flags == 0x21 || p + length != end) {
        ERR_clear_error();
        return {};
    }
    return QByteArray(reinterpret_cast<const char *>(p), length);
}

bool stringText(int type, QByteArrayView bytes, QString &text)
{
    text.clear();
    switch (type) {
    case V_ASN1_UTF8STRING: {
        // Stateless makes a sequence cut off at the end count as an error instead of being kept
        // for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder(bytes);
        return !decoder.hasError();
    }
    case V_ASN1_BMPSTRING:
        if (bytes.size() % 2)
            return false;
        text.reserve(bytes.size() / 2);
        // Two bytes a character, high byte first: 04 1F gives U+041F.
        for (qsizetype k = 0; k < bytes.size(); k += 2)
            text.append(QChar(char16_t((uchar(bytes[k]) << 8) | uchar(bytes[k + 1]))));
        return true;
    case V_ASN1_UNIVERSALSTRING:
        if (bytes.size() % 4)
            return false;
        for (qsizetype k = 0; k < bytes.size(); k += 4) {
            const char32_t c = (char32_t(uchar(bytes[k])) << 24) | (char32_t(uchar(bytes[k + 1])) << 16) |
                               (char32_t(uchar(bytes[k + 2])) << 8) | char32_t(uchar(bytes[k + 3]));
            // Values past the last code point and surrogates are not characters. A valid one above
            // U+FFFF becomes a surrogate pair in the text.
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                return false;
            text.append(QString::fromUcs4(&c, 1));
        }
        return true;
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_VIDEOTEXSTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_GRAPHICSTRING:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_GENERALSTRING:
        // One byte a character; the 8-bit ones read as Latin-1.
        text = QString::fromLatin1(bytes.data(), bytes.size());
        return true;
    default:
        return false;
    }
}

QString hexUpper(QByteArrayView bytes)
{
    return QString::fromLatin1(QByteArray(bytes.data(), bytes.size()).toHex().toUpper());
}

QString hexPairs(QByteArrayView bytes)
{
    return QString::fromLatin1(QByteArray(bytes.data(), bytes.size()).toHex(' '));
}

QDateTime fromAsn1Time(const ASN1_TIME *time)
{
    std::tm fields{};
    // ASN1_TIME_to_tm takes a null time as the current time, so null has to be caught first.
    if (!time || ASN1_TIME_to_tm(time, &fields) != 1) {
        ERR_clear_error();
        return {};
    }
    // A tm counts years from 1900 and months from 0: March 2024 is 124 and 2.
    const QDate date(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
    const QTime clock(fields.tm_hour, fields.tm_min, fields.tm_sec);
    if (!date.isValid() || !clock.isValid())
        return {};
    return QDateTime(date, clock, Qt::UTC);
}

QString oidText(const ASN1_OBJECT *object)
{
    if (!object)
        return {};
    char buffer[128];
    // OBJ_obj2txt returns the full length even when the buffer is too small. Up to 127 characters
    // fit with the closing null; a longer text is written again into an array of the right size.
    const int length = OBJ_obj2txt(buffer, sizeof buffer, object, 1);
    if (length <= 0)
        return {};
    if (length < int(sizeof buffer))
        return QString::fromLatin1(buffer, length);
    QByteArray big(length + 1, '\0');
    OBJ_obj2txt(big.data(), length + 1, object, 1);
    return QString::fromLatin1(big.constData(), length);
}

std::vector<Extension> extensionList(const STACK_OF(X509_EXTENSION) * stack)
{
    std::vector<Extension> list;
    // A null stack counts as -1, so it gives an empty list.
    const int count = sk_X509_EXTENSION_num(stack);
    for (int k = 0; k < count; ++k) {
        X509_EXTENSION *extension = sk_X509_EXTENSION_value(stack, k);
        const ASN1_OCTET_STRING *data = X509_EXTENSION_get_data(extension);
        list.push_back({oidText(X509_EXTENSION_get_object(extension)),
                        X509_EXTENSION_get_critical(extension) > 0,
                        QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(data)),
                                   ASN1_STRING_length(data))});
    }
    return list;
}

namespace {

bool isInside(const QString &path, const QString &root)
{
    // The added slash keeps /data/home2 from counting as inside /data/home. An empty root, which
    // canonical gives for a missing folder, contains nothing.
    return !root.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/')));
}

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

bool resolveHome(QString &home)
{
    home.clear();
    const QString cleaned = QDir::cleanPath(QFileInfo(cryptoHome()).absoluteFilePath());
    const QFileInfo info(cleaned);
    if (!info.exists()) {
        if (info.isSymLink()) // a link to nowhere: where it points cannot be checked
            return fail(NTE_PERM);
        home = cleaned;
        return true;
    }
    const QString resolved = info.canonicalFilePath();
    // A home reached without any link may lie anywhere. Only when resolving changed the path must
    // the result be inside the home folder or the data home.
    if (resolved != cleaned && !isInside(resolved, canonical(QDir::homePath())) &&
        !isInside(resolved, canonical(userDataHome())))
        return fail(NTE_PERM);
    home = resolved;
    return true;
}

namespace {

bool changeableByOthers(const struct stat &info)
{
    const uid_t owner = info.st_uid;
    // Mode 0755 passes and 0775 does not. Root may be the owner, since root can change the file
    // anyway.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (owner != ::geteuid() && owner != 0);
}

} // namespace

bool writableByOthers(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) != 0 || changeableByOthers(info);
}

FileStatus readHomeFile(const QString &home, const QString &path, QByteArray &bytes, qint64 limit,
                        bool ownerOnly)
{
    bytes.clear();
    const QFileInfo info(path);
    if (!info.exists())
        return info.isSymLink() ? FileStatus::OutOfBounds : FileStatus::Missing;
    const QString resolved = info.canonicalFilePath();
    if (!isInside(resolved, home))
        return FileStatus::OutOfBounds;
    QFile file(resolved);
    if (!QFileInfo(resolved).isFile() || !file.open(QIODevice::ReadOnly) || file.size() > limit)
        return FileStatus::Unreadable;
    if (ownerOnly) {
        // The file as opened, so that it cannot be swapped between the look and the read.
        struct stat opened
        {
        };
        if (::fstat(file.handle(), &opened) != 0 || changeableByOthers(opened))
            return FileStatus::OutOfBounds;
    }
    // One byte past the limit is asked for, so that a file that grew after the size check is
    // noticed.
    bytes = file.read(limit + 1);
    if (bytes.size() > limit || file.error() != QFileDevice::NoError) {
        bytes.clear();
        return FileStatus::Unreadable;
    }
    return FileStatus::Ok;
}

QString homeFolder(const QString &home, const QString &path, bool *outOfBounds)
{
    if (outOfBounds)
        *outOfBounds = false;
    const QFileInfo info(path);
    if (!info.exists()) {
        if (outOfBounds)
            *outOfBounds = info.isSymLink();
        return {};
    }
    const QString resolved = info.canonicalFilePath();
    if (!isInside(resolved, home)) {
        if (outOfBounds)
            *outOfBounds = true;
        return {};
    }
    // An existing path that is no folder gives an empty result with outOfBounds left false;
    // callers use the flag to tell NTE_PERM from not found.
    return QFileInfo(resolved).isDir() ? resolved : QString();
}

} // namespace zd::crypto::detail

/*
 * Loads a folder of the crypto home into memory as a list of certificates and searches it by
 * subject text. Opening checks the name, resolves the home and the folder, then parses the .cer
 * files in name order, attaching key-provider data from a .keyprov file beside a certificate when
 * that file reads and parses. Searches work on this snapshot, so files changed later are not seen
 * until the store is opened again. A null store means the open failed; an open one may still be
 * empty.
 */
#include "platform/crypto/CertStore.h"

#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoSupport.h"
#include "platform/sys/SystemError.h"

#include <QDir>
#include <QStringDecoder>

namespace zd::crypto {

using namespace detail;

namespace {

// "Key=Value" lines of a certificate's key-provider file.
bool parseKeyProvInfo(const QByteArray &bytes, KeyProvInfo &info)
{
    // Stateless decoding makes a UTF-8 sequence cut off at the end of the file an error, instead
    // of holding it back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return false;
    bool hasContainer = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // The first "=" splits the line, so "Container=a=b" gives the value "a=b". Section headers
        // and lines with no key are skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (line.isEmpty() || line.startsWith(QLatin1Char('[')) || equals <= 0)
            continue;
        const QStringView key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed().toString();
        bool ok = true;
        if (key.compare(QLatin1String("Container"), Qt::CaseInsensitive) == 0) {
            info.containerName = value;
            // A repeated key overwrites the earlier one, so a last "Container=" with no value
            // makes the whole file fail.
            hasContainer = !value.isEmpty();
        } else if (key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0) {
            info.providerName = value;
        } else if (key.compare(QLatin1String("ProviderType"), Qt::CaseInsensitive) == 0) {
            // Numbers are decimal: "75" is read, while "0x4B" or an empty value rejects the file.
            info.providerType = value.toUInt(&ok);
        } else if (key.compare(QLatin1String("KeySpec"), Qt::CaseInsensitive) == 0) {
            info.keySpec = value.toUInt(&ok);
        } else if (key.compare(QLatin1String("Flags"), Qt::CaseInsensitive) == 0) {
            info.flags = value.toUInt(&ok);
        }
        if (!ok)
            return false;
    }
    return hasContainer;
}

// The subject in its simple form ("BY, Минск, ..."), searched without regard to case.
bool subjectContains(const Certificate &certificate, const QString &text)
{
    QString subject;
    return nameToString(certificate.subjectName(), CERT_SIMPLE_NAME_STR, subject) &&
           subject.contains(text, Qt::CaseInsensitive);
}

} // namespace

CertStore CertStore::openSystemStore(const QString &name)
{
    ensureInitialized();
    CertStore store;
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.'))) {
        fail(winerr::ERROR_INVALID_PARAMETER);
        return store;
    }
    QString home;
    if (!resolveHome(home))
        return store;
    bool outOfBounds = false;
    const QString folder = homeFolder(home, home + QStringLiteral("/stores/") + name, &outOfBounds);
    if (outOfBounds) {
        fail(NTE_PERM);
        return store;
    }
    // Set before the folder is tested, so that a missing folder gives an open, empty store and not
    // a null one.
    store.m_open = true;
    if (folder.isEmpty())
        return store;
    const QDir dir(folder);
    // Sorting by name fixes the order of the certificates, and with it which of several matches a
    // search returns.
    const QStringList files =
        dir.entryList({QStringLiteral("*.cer")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &file : files) {
        QByteArray der;
        if (readHomeFile(home, dir.filePath(file), der) != FileStatus::Ok)
            continue;
        Certificate certificate = Certificate::fromDer(der);
        if (certificate.isNull())
            continue;
        QByteArray prop;
        KeyProvInfo info;
        // Dropping the four characters of ".cer" turns "a.cer" into "a.keyprov". A failure here
        // leaves the certificate in the store without the property.
        const QString propFile = dir.filePath(file.chopped(4) + QStringLiteral(".keyprov"));
        if (readHomeFile(home, propFile, prop, 1 << 16) == FileStatus::Ok && parseKeyProvInfo(prop, info))
            certificate.setKeyProvInfo(info);
        store.m_certificates.push_back(std::move(certificate));
    }
    return store;
}

Certificate CertStore::findBySubjectText(const QString &text) const
{
    // An empty text matches the first subject that converts. Values are searched in their quoted
    // form, with inner quotes doubled.
    for (const Certificate &certificate : m_certificates) {
        if (subjectContains(certificate, text))
            return certificate;
    }
    fail(CRYPT_E_NOT_FOUND);
    return {};
}

} // namespace zd::crypto

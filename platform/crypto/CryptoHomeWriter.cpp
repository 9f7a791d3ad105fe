/*
 * Puts content into the crypto home: the providers list, key containers with keys and
 * certificates, certificate stores and revocation lists. The public functions check their
 * arguments, find or make the target folder through homeFolder, which keeps it inside the resolved
 * home, and hand the bytes to writeFile. createKeyContainer has to come before importKey and
 * setKeyCertificate, which accept only an existing container. No state stays in memory; failures
 * go to the thread's last error.
 */
#include "platform/crypto/CryptoHomeWriter.h"

#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoSupport.h"
#include "platform/crypto/KeyContainer.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SystemError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zd::crypto {

using namespace detail;

namespace {

// Whether a name can be a single path component. Names are joined into paths, so a separator or
// ".." would lead out of the folder, and a null character would cut the path short in the system
// calls.
bool plainName(const QString &name)
{
    return !name.isEmpty() && name.size() <= 255 && name != QLatin1String(".") &&
           name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The home, created when missing (0700).
bool writableHome(QString &home)
{
    // A missing home comes back as its cleaned path, which may still run through links. It is
    // resolved again once it exists, because homeFolder compares against a canonical path.
    if (!resolveHome(home))
        return false;
    if (!QFileInfo::exists(home)) {
        if (!QDir().mkpath(home) ||
            !QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return fail(CRYPT_E_FILE_ERROR);
        if (!resolveHome(home))
            return false;
    }
    return true;
}

// `relative` below the home, each missing folder created 0700; the canonical result.
bool makeFolder(const QString &home, const QStringList &relative, QString &folder)
{
    folder = home;
    // Goes down one level at a time on the resolved path, so a link in the middle is checked
    // before anything is created below it. A link to nowhere also gives EEXIST, and homeFolder
    // then reports it as out of bounds.
    for (const QString &part : relative) {
        const QString next = folder + QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(next).constData(), 0700) != 0 && errno != EEXIST)
            return fail(CRYPT_E_FILE_ERROR);
        bool outOfBounds = false;
        folder = homeFolder(home, next, &outOfBounds);
        if (folder.isEmpty())
            return fail(outOfBounds ? NTE_PERM : CRYPT_E_FILE_ERROR);
    }
    return true;
}

// Writes through a new file of the given mode, then renames it into place.
bool writeFile(const QString &path, QByteArrayView bytes, mode_t mode)
{
    if (QFileInfo(path).isSymLink())
        return fail(NTE_PERM);
    const QByteArray target = QFile::encodeName(path);
    // The temporary file lies beside the target, since rename works only within one file system. A
    // leftover is removed first, because O_EXCL refuses a name that exists.
    const QByteArray temporary = target + ".tmp";
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return fail(CRYPT_E_FILE_ERROR);
    qsizetype written = 0;
    // write may take fewer bytes than asked: if 6 of 10 go out, the next round asks for the last
    // 4. Any failure but an interruption ends the loop short of the full size.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file. On failure the old target stays.
    const bool ok = written == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return fail(CRYPT_E_FILE_ERROR);
    }
    return true;
}

// The existing container folder of a provider (any letter case).
bool containerFolder(const QString &providerName, const QString &containerName, QString &folder)
{
    folder.clear();
    if (!plainName(providerName) || !plainName(containerName))
        return fail(NTE_BAD_KEYSET);
    QString home;
    if (!resolveHome(home))
        return false;
    bool outOfBounds = false;
    // The provider folder is looked up under the name as given; only the container name is
    // compared without regard to case.
    const QString providerFolder =
        homeFolder(home, home + QStringLiteral("/keys/") + providerName, &outOfBounds);
    if (outOfBounds)
        return fail(NTE_PERM);
    if (providerFolder.isEmpty())
        return fail(NTE_BAD_KEYSET);
    for (const QString &entry :
         QDir(providerFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.compare(containerName, Qt::CaseInsensitive) == 0) {
            folder = homeFolder(home, providerFolder + QLatin1Char('/') + entry, &outOfBounds);
            if (folder.isEmpty())
                return fail(outOfBounds ? NTE_PERM : NTE_BAD_KEYSET);
            return true;
        }
    }
    return fail(NTE_BAD_KEYSET);
}

// Any value but AT_SIGNATURE gives the exchange name, so callers check keySpec first.
QString keyFile(std::uint32_t keySpec, const char *extension)
{
    return QLatin1String(keySpec == AT_SIGNATURE ? "signature" : "exchange") + QLatin1String(extension);
}

} // namespace

bool writeProviders(const std::vector<ProviderInfo> &providers)
{
    ensureInitialized();
    QString text;
    // The whole text is built before the disk is touched, so one bad name leaves the old list in
    // place. Type 75 with the name Demo becomes the line "75 Demo".
    for (const ProviderInfo &provider : providers) {
        if (!plainName(provider.name))
            return fail(NTE_PROV_TYPE_ENTRY_BAD);
        text += QString::number(provider.type) + QLatin1Char(' ') + provider.name + QLatin1Char('\n');
    }
    QString home;
    if (!writableHome(home))
        return false;
    return writeFile(home + QStringLiteral("/providers"), text.toUtf8(), 0600);
}

bool createKeyContainer(const QString &providerName, const QString &containerName)
{
    ensureInitialized();
    if (!plainName(providerName) || !plainName(containerName))
        return fail(NTE_BAD_KEYSET);
    QString existing;
    // Not finding the container is the good case here. It still sets an error code, so only the
    // return value tells the outcome.
    if (containerFolder(providerName, containerName, existing))
        return fail(NTE_EXISTS);
    QString home;
    QString folder;
    return writableHome(home) &&
           makeFolder(home, {QStringLiteral("keys"), providerName, containerName}, folder);
}

bool importKey(const QString &providerName, const QString &containerName, std::uint32_t keySpec,
               QByteArrayView pkcs8Der, const QString &pin)
{
    ensureInitialized();
    if (keySpec != AT_SIGNATURE && keySpec != AT_KEYEXCHANGE)
        return fail(NTE_BAD_KEY);
    // The bytes must parse as PKCS#8 and also convert to a key OpenSSL can use. The converted key
    // serves only as this test and is not what gets stored.
    const Pkcs8Ptr plain = parseDer<Pkcs8Ptr>(d2i_PKCS8_PRIV_KEY_INFO, pkcs8Der);
    const EvpPkeyPtr key(plain ? EVP_PKCS82PKEY(plain.get()) : nullptr);
    if (!key)
        return fail(NTE_BAD_KEY);
    QString folder;
    if (!containerFolder(providerName, containerName, folder))
        return false;
    QByteArray stored;
    if (pin.isEmpty()) {
        stored = QByteArray(pkcs8Der.data(), pkcs8Der.size());
    } else {
        // The PIN has to become bytes the same way as in setSignaturePin and askPin, or the key
        // would not open. With -1 and a cipher OpenSSL uses PBES2, and the null salt makes it draw
        // a random one.
        QByteArray pinBytes = toWindows1251(pin);
        const X509SigPtr encrypted(PKCS8_encrypt(-1, EVP_aes_256_cbc(), pinBytes.constData(),
                                                 int(pinBytes.size()), nullptr, 0, PKCS5_DEFAULT_ITER,
                                                 plain.get()));
        pinBytes.fill('\0');
        if (!encrypted)
            return fail(NTE_FAIL);
        stored = toDer(encrypted.get(), i2d_X509_SIG);
    }
    const bool written = writeFile(folder + QLatin1Char('/') + keyFile(keySpec, ".key"), stored, 0600);
    stored.fill('\0');
    return written;
}

bool setKeyCertificate(const QString &providerName, const QString &containerName, std::uint32_t keySpec,
                       QByteArrayView certificateDer)
{
    ensureInitialized();
    if (keySpec != AT_SIGNATURE && keySpec != AT_KEYEXCHANGE)
        return fail(NTE_BAD_KEY);
    if (Certificate::fromDer(certificateDer).isNull())
        return false;
    QString folder;
    return containerFolder(providerName, containerName, folder) &&
           writeFile(folder + QLatin1Char('/') + keyFile(keySpec, ".cer"), certificateDer, 0600);
}

bool addCertificateToStore(const QString &storeName, QByteArrayView certificateDer,
                           const KeyProvInfo *keyProvInfo)
{
    ensureInitialized();
    if (!plainName(storeName) || storeName.startsWith(QLatin1Char('.')))
        return fail(winerr::ERROR_INVALID_PARAMETER);
    if (Certificate::fromDer(certificateDer).isNull())
        return false;
    QString home;
    QString folder;
    if (!writableHome(home) || !makeFolder(home, {QStringLiteral("stores"), storeName}, folder))
        return false;
    // The SHA-1 of the certificate names its files, so adding the same certificate again replaces
    // them instead of making a second copy.
    const QString base =
        folder + QLatin1Char('/') +
        QString::fromLatin1(
            QCryptographicHash::hash(certificateDer, QCryptographicHash::Sha1).toHex().toUpper());
    if (keyProvInfo) {
        const QString fields[] = {keyProvInfo->containerName, keyProvInfo->providerName};
        // The property file holds one field a line; a line break inside a name would start a field
        // of its own.
        for (const QString &field : fields) {
            if (field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')))
                return fail(winerr::ERROR_INVALID_PARAMETER);
        }
        const QString text = QStringLiteral("Container=") + keyProvInfo->containerName +
                             QStringLiteral("\nProvider=") + keyProvInfo->providerName +
                             QStringLiteral("\nProviderType=") + QString::number(keyProvInfo->providerType) +
                             QStringLiteral("\nKeySpec=") + QString::number(keyProvInfo->keySpec) +
                             QStringLiteral("\nFlags=") + QString::number(keyProvInfo->flags) +
                             QLatin1Char('\n');
        // Written first, so that a newly added certificate does not appear before its property.
        // Without keyProvInfo, a .keyprov file from an earlier call stays.
        if (!writeFile(base + QStringLiteral(".keyprov"), text.toUtf8(), 0600))
            return false;
    }
    return writeFile(base + QStringLiteral(".cer"), certificateDer, 0600);
}

bool addCrlFile(const QString &fileName, QByteArrayView bytes)
{
    ensureInitialized();
    if (!plainName(fileName))
        return fail(winerr::ERROR_INVALID_PARAMETER);
    QString home;
    QString folder;
    return writableHome(home) && makeFolder(home, {QStringLiteral("crl")}, folder) &&
           writeFile(folder + QLatin1Char('/') + fileName, bytes, 0600);
}

} // namespace zd::crypto

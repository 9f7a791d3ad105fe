/*
 * Finds the crypto home folder and reads the providers listed in it. The folder comes from
 * setCryptoHome, else from the environment, else from the user's data folder, and is determined
 * anew on each call. readProviders parses the text file into a list in one go, and enumProviders
 * serves single entries by reading that list again. The folder set by the program is the only
 * shared state and is guarded by a mutex.
 */
#include "platform/crypto/CryptoHome.h"

#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoSupport.h"
#include "platform/sys/AppPaths.h"
#include "platform/sys/SystemError.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

namespace zd::crypto {

namespace {

// Held for every access to g_home, since a QString must not be read while another thread assigns
// it.
QMutex g_homeMutex;
QString g_home;

// A provider's name names its key folder too.
bool usableProviderName(const QString &name)
{
    // A name of "." or ".." or one with a separator would lead to a folder other than its own.
    if (name.isEmpty() || name.size() > 255 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar ch : name) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// Takes a line of a decimal type, a blank and a name, which may hold blanks itself: "75 My
// Provider" gives 75 and "My Provider".
bool parseProviderLine(QStringView line, ProviderInfo &provider)
{
    qsizetype k = 0;
    // isDigit also accepts digits of other scripts; the bound keeps to ASCII.
    while (k < line.size() && line[k].isDigit() && line[k].unicode() < 0x80)
        ++k;
    // Ten digits are enough for 4294967295, the largest type. Ten digits can still exceed it, as
    // 9999999999 does, hence the range check below.
    if (k == 0 || k > 10 || k == line.size() || !line[k].isSpace())
        return false;
    bool ok = false;
    const qulonglong type = line.left(k).toULongLong(&ok);
    if (!ok || type > 0xFFFFFFFFull)
        return false;
    provider.type = std::uint32_t(type);
    provider.name = line.mid(k).trimmed().toString();
    return usableProviderName(provider.name);
}

} // namespace

QString cryptoHome()
{
    {
        QMutexLocker lock(&g_homeMutex);
        if (!g_home.isEmpty())
            return g_home;
    }
    const QString fromEnvironment = qEnvironmentVariable("ZD_CRYPTO_HOME");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return userDataHome() + QStringLiteral("/ZERNO/crypto");
}

// An empty folder withdraws the setting, and the environment or the default applies again.
void setCryptoHome(const QString &folder)
{
    QMutexLocker lock(&g_homeMutex);
    g_home = folder;
}

bool readProviders(std::vector<ProviderInfo> &providers)
{
    // A text file: listing the providers (the login dialog does at start) loads nothing of OpenSSL.
    providers.clear();
    QString home;
    if (!detail::resolveHome(home))
        return false;
    QByteArray bytes;
    switch (detail::readHomeFile(home, home + QStringLiteral("/providers"), bytes, 1 << 20)) {
    case detail::FileStatus::Ok:
        break;
    // A home without the file has no providers, which is a success with an empty list.
    case detail::FileStatus::Missing:
        return true;
    case detail::FileStatus::OutOfBounds:
        return detail::fail(NTE_PERM);
    case detail::FileStatus::Unreadable:
        return detail::fail(CRYPT_E_FILE_ERROR);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return detail::fail(NTE_PROV_TYPE_ENTRY_BAD);
    // Collected apart, so that a bad line leaves `providers` empty instead of half filled.
    std::vector<ProviderInfo> read;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        // Also removes the CR of files with CR LF line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        ProviderInfo provider;
        if (!parseProviderLine(line, provider))
            return detail::fail(NTE_PROV_TYPE_ENTRY_BAD);
        read.push_back(std::move(provider));
    }
    providers = std::move(read);
    return true;
}

bool enumProviders(std::uint32_t index, ProviderInfo &provider)
{
    // The file is read on every call, so an index fits an earlier call only while the file is
    // unchanged.
    std::vector<ProviderInfo> providers;
    if (!readProviders(providers))
        return false;
    // Marks the end for a caller that counts up from 0; with an empty list, index 0 already gives
    // it.
    if (index >= providers.size())
        return detail::fail(winerr::ERROR_NO_MORE_ITEMS);
    provider = providers[index];
    return true;
}

} // namespace zd::crypto

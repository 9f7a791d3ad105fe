/*
 * Exercises the folder that holds providers, key containers, certificate stores and CRLs, both as
 * a reader sees it and through the writer calls. Each test starts from the fixture's own home;
 * install() fills whichever home is current, and setCryptoHome() redirects the library to another
 * one. Failures are read as a pair: the call returns false or a null object, and lastError() then
 * names the reason, so the check has to follow the failed call directly. The cases run from the
 * provider list through links and file modes that must be refused, to container lookup, key
 * reading and the writer's own refusals.
 */
#include "platform/crypto/CertStore.h"
#include "platform/crypto/Crl.h"
#include "platform/crypto/CryptoErrors.h"
#include "platform/crypto/CryptoHomeWriter.h"
#include "platform/crypto/KeyContainer.h"
#include "platform/sys/SystemError.h"
#include "tests/platform/CryptoFixture.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using namespace zd::crypto;
using zd::lastError;
using zd::testpki::DemoPki;
using zdtest::CryptoHomeTest;

namespace {

// Replaces the whole provider file with raw bytes, so a test controls line ends and invalid text
// exactly. The folder is made first because the callers have not run install() and the home may
// not exist yet.
bool putProviders(const QString &home, const QByteArray &content)
{
    QDir().mkpath(home);
    return zdtest::writeBytes(home + QStringLiteral("/providers"), content);
}

TEST_F(CryptoHomeTest, ProvidersAreListedInFileOrder)
{
    std::vector<ProviderInfo> providers;
    // A home that does not exist counts as an empty provider list and not as an error, so callers
    // can tell "nothing installed" from a file that cannot be read.
    ASSERT_TRUE(readProviders(providers)); // no home yet: nothing installed
    EXPECT_TRUE(providers.empty());

    // One file mixes a comment, a blank line, padding, a CRLF ending and a non-Latin name. The
    // line " 75  Second CSP \r\n" has to come out as type 75 and name "Second CSP", with the inner
    // space kept and the outer ones dropped.
    ASSERT_TRUE(putProviders(
        home(), "# installed\n\n 75  Second CSP \r\n1 Base\n75 Second CSP\n80 Другой провайдер\n"));
    ASSERT_TRUE(readProviders(providers));
    // The repeated entry stays in the list twice and nothing is sorted, since an index into the
    // list must mean the same entry as the line order of the file.
    const std::vector<ProviderInfo> expected = {{QStringLiteral("Second CSP"), 75},
                                                {QStringLiteral("Base"), 1},
                                                {QStringLiteral("Second CSP"), 75},
                                                {QStringLiteral("Другой провайдер"), 80}};
    EXPECT_EQ(providers, expected);

    ProviderInfo provider;
    // Indexes start at zero: of four entries, 3 is the last one and 4 is already past the end. The
    // end is reported through its own error code, which is how an enumerating caller knows to
    // stop.
    ASSERT_TRUE(enumProviders(3, provider));
    EXPECT_EQ(provider.name, QStringLiteral("Другой провайдер"));
    EXPECT_FALSE(enumProviders(4, provider));
    EXPECT_EQ(lastError(), zd::winerr::ERROR_NO_MORE_ITEMS);
}

TEST_F(CryptoHomeTest, ProviderFileWithGarbageIsAClearError)
{
    // Each sample is a complete provider file. The last one begins with a good line and still
    // fails, so one bad line condemns the file and no partial list is accepted.
    const QByteArray garbage[] = {
        "80\n",             // no name
        "CSP 80\n",         // name first
        "-1 CSP\n",         // negative type
        "4294967296 CSP\n", // type beyond 32 bits
        "80 ../../etc\n",   // a name that leaves the key folder
        "80 a\\b\n",
        "80 ..\n",
        "80 CSP\n\xff\xfe\x00garbage\n",
    };
    for (const QByteArray &content : garbage) {
        ASSERT_TRUE(putProviders(home(), content));
        std::vector<ProviderInfo> providers;
        EXPECT_FALSE(readProviders(providers)) << content.toStdString();
        EXPECT_EQ(lastError(), NTE_PROV_TYPE_ENTRY_BAD) << content.toStdString();
        // Opening a context needs the provider list too, and must pass on the same error.
        // Reporting an unknown provider type here would hide the damaged file from the user.
        EXPECT_TRUE(ProviderContext::acquire({}, {}, 80, CRYPT_VERIFYCONTEXT).isNull());
        EXPECT_EQ(lastError(), NTE_PROV_TYPE_ENTRY_BAD);
    }
}

TEST_F(CryptoHomeTest, HomeLinkedOutOfTheUserFoldersIsRefused)
{
    // A home anywhere, given as a plain folder, is used as it is.
    QTemporaryDir outside; // in the system's temporary folder, not the user's
    ASSERT_TRUE(outside.isValid());
    setCryptoHome(outside.path());
    // The home has already been switched, so this fills the outside folder; the two providers read
    // back below show that a plain path there works. That makes the link the only difference in
    // the second half.
    install();
    std::vector<ProviderInfo> providers;
    ASSERT_TRUE(readProviders(providers));
    EXPECT_EQ(providers.size(), 2u);

    // Reached through a link, it is not.
    const QString link = scratch(QStringLiteral("linked-home"));
    ASSERT_TRUE(QFile::link(outside.path(), link));
    setCryptoHome(link);
    // The target is the very folder that was just read successfully, so the refusal depends on how
    // the home is reached and not on what it contains.
    EXPECT_FALSE(readProviders(providers));
    EXPECT_EQ(lastError(), NTE_PERM);
    // Every entry point used here has to make the check for itself: the provider list, key
    // containers, stores, CRLs and the writer. A new function that reads or writes the home needs
    // the same treatment.
    EXPECT_TRUE(ProviderContext::acquire(QStringLiteral("trader"), {}, DemoPki::kProviderType, 0).isNull());
    EXPECT_EQ(lastError(), NTE_PERM);
    EXPECT_TRUE(CertStore::openSystemStore(QStringLiteral("MY")).isNull());
    EXPECT_EQ(lastError(), NTE_PERM);
    std::vector<Crl> crls;
    EXPECT_FALSE(readHomeCrls(crls));
    EXPECT_FALSE(writeProviders({}));
    EXPECT_EQ(lastError(), NTE_PERM);

    // A link that stays among the user's folders is fine.
    setCryptoHome(home());
    install();
    const QString inside = scratch(QStringLiteral("inside-link"));
    ASSERT_TRUE(QFile::link(home(), inside));
    setCryptoHome(inside);
    EXPECT_TRUE(readProviders(providers));
    EXPECT_FALSE(ProviderContext::acquire(QStringLiteral("trader"), {}, DemoPki::kProviderType, 0).isNull());
}

TEST_F(CryptoHomeTest, FilesLinkedOutOfTheHomeAreNotRead)
{
    install();
    QTemporaryDir outside;
    const QString keyFile = containerPath(QStringLiteral("trader")) + QStringLiteral("/signature.key");
    // QFile::rename falls back to copy and remove when the folders lie on different file systems,
    // so the move works wherever the temporary folder is.
    ASSERT_TRUE(QFile::rename(keyFile, outside.filePath(QStringLiteral("signature.key"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("signature.key")), keyFile));
    const ProviderContext context =
        ProviderContext::acquire(QStringLiteral("trader"), {}, DemoPki::kProviderType, 0);
    // The container folder itself is untouched, so opening the context succeeds. The link is
    // noticed only when the key inside is asked for.
    ASSERT_FALSE(context.isNull());
    EXPECT_TRUE(context.userKey(AT_SIGNATURE).isNull());
    EXPECT_EQ(lastError(), NTE_PERM);

    // A container folder that is a link out of the home is not a container.
    ASSERT_TRUE(QFile::link(outside.path(), containerPath(QStringLiteral("elsewhere"))));
    EXPECT_TRUE(
        ProviderContext::acquire(QStringLiteral("elsewhere"), {}, DemoPki::kProviderType, 0).isNull());
    EXPECT_EQ(lastError(), NTE_PERM);
    QStringList names;
    // Enumeration skips the linked folder and still succeeds; one bad entry must not hide the
    // remaining containers.
    ASSERT_TRUE(context.enumContainers(names, false));
    EXPECT_FALSE(names.contains(QStringLiteral("elsewhere")));

    // Nor is a store certificate.
    const CertStore before = CertStore::openSystemStore(QStringLiteral("ROOT"));
    // The store is known to hold exactly one certificate beforehand; without that, the empty list
    // at the end would prove nothing.
    ASSERT_EQ(before.certificates().size(), 1u);
    QDir roots(home() + QStringLiteral("/stores/ROOT"));
    const QString cer = roots.entryList({QStringLiteral("*.cer")}).value(0);
    ASSERT_TRUE(QFile::rename(roots.filePath(cer), outside.filePath(cer)));
    ASSERT_TRUE(QFile::link(outside.filePath(cer), roots.filePath(cer)));
    EXPECT_TRUE(CertStore::openSystemStore(QStringLiteral("ROOT")).certificates().empty());
}

TEST_F(CryptoHomeTest, KeyMaterialIsPrivateToTheUser)
{
    install();
    // Yields only the permission bits, as the mask drops the file type. A path that cannot be
    // examined gives -1, which equals no expected mode, so a missing file fails the test instead
    // of passing unnoticed.
    auto mode = [](const QString &path) {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    // Folders carry the owner's execute bit as well, since without it the owner could not enter
    // them; the key files get read and write only.
    EXPECT_EQ(mode(home()), 0700);
    EXPECT_EQ(mode(home() + QStringLiteral("/keys")), 0700);
    EXPECT_EQ(mode(containerPath(QStringLiteral("trader-pin"))), 0700);
    EXPECT_EQ(mode(containerPath(QStringLiteral("trader-pin")) + QStringLiteral("/signature.key")), 0600);
    EXPECT_EQ(mode(containerPath(QStringLiteral("trader-exchange")) + QStringLiteral("/exchange.key")), 0600);
    EXPECT_EQ(mode(home() + QStringLiteral("/stores/MY")), 0700);
}

TEST_F(CryptoHomeTest, KeyMaterialOtherUsersCouldChangeIsRefused)
{
    install();
    const QString folder = containerPath(QStringLiteral("trader"));
    const QString keyFile = folder + QStringLiteral("/signature.key");
    const QString certificateFile = folder + QStringLiteral("/signature.cer");
    struct Case
    {
        const char *what;
        QString path;
        mode_t mode;
        // A spoiled file leaves the container in the listing, because only its content is refused.
        // A spoiled folder removes the container from the listing as well.
        bool folderRefused; // else the key and its certificate are
    };
    // Each mode adds a write bit for somebody other than the owner: 0620 for the group, 0602 for
    // everybody. The owner's own access stays complete, so a refusal cannot come from the file
    // being unreadable.
    std::vector<Case> cases = {
        {"key file writable by the group", keyFile, 0620, false},
        {"key file writable by everybody", keyFile, 0602, false},
        {"certificate writable by everybody", certificateFile, 0666, false},
        {"folder writable by the group", folder, 0770, true},
        {"folder writable by everybody", folder, 0707, true},
    };
    // Reads the key and its certificate, since one case spoils only the certificate file. The
    // context is acquired anew on each call, so nothing checked before a mode change is carried
    // over.
    auto opensTheKey = [] {
        const ProviderContext context = ProviderContext::acquire(QStringLiteral("trader"), {}, 80, 0);
        QByteArray der;
        return !context.isNull() && !context.userKey(AT_SIGNATURE).isNull() &&
               context.userKey(AT_SIGNATURE).certificate(der) && !der.isEmpty();
    };
    // Lists through a context that is bound to no container, so the listing works even while
    // "trader" itself is refused.
    auto listed = [] {
        QStringList names;
        EXPECT_TRUE(ProviderContext::acquire({}, {}, 80, CRYPT_VERIFYCONTEXT).enumContainers(names, false));
        return names.contains(QStringLiteral("trader"));
    };
    ASSERT_TRUE(opensTheKey());
    ASSERT_TRUE(listed());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        struct stat before
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(c.path).constData(), &before), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(c.path).constData(), c.mode), 0);
        EXPECT_FALSE(opensTheKey());
        // Has to stay ahead of listed(), whose own library calls could replace the error.
        EXPECT_EQ(lastError(), NTE_PERM);
        EXPECT_EQ(listed(), !c.folderRefused);
        // Puts the old mode back so that the next case starts from a working container. The mask
        // removes the file type bits, which st_mode carries and chmod does not take.
        ASSERT_EQ(::chmod(QFile::encodeName(c.path).constData(), before.st_mode & 07777), 0);
        EXPECT_TRUE(opensTheKey());
    }

    // A key file that belongs to another user (only root can give one away).
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(keyFile).constData(), 65534, 65534), 0);
        EXPECT_FALSE(opensTheKey());
        EXPECT_EQ(lastError(), NTE_PERM);
    }
}

TEST_F(CryptoHomeTest, ContainersAreListedByShortAndQualifiedName)
{
    install();
    const ProviderContext context =
        ProviderContext::acquire({}, {}, DemoPki::kProviderType, CRYPT_VERIFYCONTEXT);
    ASSERT_FALSE(context.isNull());
    EXPECT_EQ(context.providerName(), DemoPki::kProvider);
    EXPECT_TRUE(context.containerName().isEmpty());

    QStringList shortNames;
    QStringList qualified;
    ASSERT_TRUE(context.enumContainers(shortNames, false));
    ASSERT_TRUE(context.enumContainers(qualified, true));
    // The names come back sorted, and "empty" is among them: a container is listed for its folder,
    // whether or not it holds a key.
    const QStringList expected = {QStringLiteral("empty"),           QStringLiteral("trader"),
                                  QStringLiteral("trader-exchange"), QStringLiteral("trader-expired"),
                                  QStringLiteral("trader-pin"),      QStringLiteral("trader-revoked"),
                                  QStringLiteral("trader-store")};
    EXPECT_EQ(shortNames, expected);
    ASSERT_EQ(qualified.size(), expected.size());
    EXPECT_EQ(qualified[1], QStringLiteral("\\\\.\\Zerno Test CSP\\trader"));

    // A provider without a key folder has no containers.
    const ProviderContext system =
        ProviderContext::acquire({}, {}, DemoPki::kSystemProviderType, CRYPT_VERIFYCONTEXT);
    // shortNames still holds the seven names from before, so the empty result also shows that the
    // call replaces the list instead of appending to it.
    ASSERT_TRUE(system.enumContainers(shortNames, true));
    EXPECT_TRUE(shortNames.isEmpty());
}

TEST_F(CryptoHomeTest, AcquireFindsTheProviderAndTheContainer)
{
    install();
    struct Case
    {
        QString container;
        QString provider;
        std::uint32_t type;
        std::uint32_t flags;
        std::uint32_t error; // 0: opens the container "trader"
    };
    // A fully qualified name carries the provider between the prefix and the last backslash, so it
    // can select a provider even when the provider argument is empty.
    const QString fqcn = QStringLiteral("\\\\.\\Zerno Test CSP\\trader");
    // Names match without regard to case. A qualified name that disagrees with the provider
    // argument is a missing keyset, while one whose provider has another type than requested is a
    // type mismatch. CRYPT_VERIFYCONTEXT excludes a container name, and without that flag an empty
    // name is refused.
    const Case cases[] = {
        {fqcn, {}, 80, 0, 0},
        {QStringLiteral("\\\\.\\ZERNO TEST CSP\\TRADER"), {}, 80, CRYPT_SILENT | CRYPT_MACHINE_KEYSET, 0},
        {QStringLiteral("Trader"), {}, 80, CRYPT_SILENT, 0},
        {QStringLiteral("trader"), QStringLiteral("zerno test csp"), 80, 0, 0},
        {QStringLiteral("missing"), {}, 80, 0, NTE_BAD_KEYSET},
        {QStringLiteral("\\\\.\\Zerno Test CSP\\"), {}, 80, 0, NTE_BAD_KEYSET},
        {QStringLiteral("\\\\.\\No Such CSP\\trader"), {}, 80, 0, NTE_BAD_KEYSET},
        {fqcn, QStringLiteral("Zerno Base Provider"), 1, 0, NTE_BAD_KEYSET},
        {QStringLiteral("trader"), {}, 81, 0, NTE_PROV_TYPE_NOT_DEF},
        {QStringLiteral("trader"), QStringLiteral("No Such CSP"), 80, 0, NTE_KEYSET_NOT_DEF},
        {QStringLiteral("trader"), QStringLiteral("Zerno Test CSP"), 75, 0, NTE_PROV_TYPE_NO_MATCH},
        {fqcn, {}, 1, 0, NTE_PROV_TYPE_NO_MATCH},
        {QStringLiteral("trader"), {}, 80, 0x8, NTE_BAD_FLAGS},
        {QStringLiteral("trader"), {}, 80, CRYPT_VERIFYCONTEXT, NTE_BAD_FLAGS},
        {QString(), {}, 80, 0, NTE_BAD_KEYSET},
    };
    for (const Case &c : cases) {
        const ProviderContext context = ProviderContext::acquire(c.container, c.provider, c.type, c.flags);
        if (c.error == 0) {
            ASSERT_FALSE(context.isNull()) << c.container.toStdString();
            EXPECT_EQ(context.containerName(), QStringLiteral("trader"));
            // The context reports the stored spelling and not the caller's: a request for
            // "\\.\ZERNO TEST CSP\TRADER" still answers with the name in its original letter case.
            EXPECT_EQ(context.fullyQualifiedName(), fqcn);
            EXPECT_EQ(context.providerType(), 80u);
        } else {
            EXPECT_TRUE(context.isNull()) << c.container.toStdString();
            EXPECT_EQ(lastError(), c.error) << c.container.toStdString() << " " << std::hex << lastError();
        }
    }
}

TEST_F(CryptoHomeTest, KeysAndTheirCertificates)
{
    install();
    auto open = [](const char *name) {
        return ProviderContext::acquire(QString::fromLatin1(name), {}, DemoPki::kProviderType, CRYPT_SILENT);
    };
    QByteArray der;

    // The context is a temporary that is gone after this statement, so the key handle has to work
    // without it.
    const KeyHandle signature = open("trader").userKey(AT_SIGNATURE);
    ASSERT_FALSE(signature.isNull());
    EXPECT_FALSE(signature.hasPin());
    ASSERT_TRUE(signature.certificate(der));
    EXPECT_EQ(der, pki().trader.certificate);
    EXPECT_TRUE(open("trader").userKey(AT_KEYEXCHANGE).isNull());
    EXPECT_EQ(lastError(), NTE_NO_KEY);

    EXPECT_TRUE(open("trader-exchange").userKey(AT_SIGNATURE).isNull());
    const KeyHandle exchange = open("trader-exchange").userKey(AT_KEYEXCHANGE);
    ASSERT_FALSE(exchange.isNull());
    ASSERT_TRUE(exchange.certificate(der));
    EXPECT_EQ(der, pki().traderExchange.certificate);

    const KeyHandle keyOnly = open("trader-store").userKey(AT_SIGNATURE);
    ASSERT_FALSE(keyOnly.isNull());
    // The buffer still holds the exchange certificate from above, so finding it empty shows that
    // the call clears its output when there is nothing to return.
    ASSERT_TRUE(keyOnly.certificate(der)); // no certificate: empty, not an error
    EXPECT_TRUE(der.isEmpty());

    // Whether a key needs a PIN can be asked without giving one.
    EXPECT_TRUE(open("trader-pin").userKey(AT_SIGNATURE).hasPin());
    EXPECT_TRUE(open("empty").userKey(AT_SIGNATURE).isNull());
    EXPECT_EQ(lastError(), NTE_NO_KEY);
    EXPECT_TRUE(open("empty").userKey(AT_KEYEXCHANGE).isNull());
}

TEST_F(CryptoHomeTest, DamagedKeyFileIsAClearError)
{
    install();
    const QString keyFile = containerPath(QStringLiteral("trader")) + QStringLiteral("/signature.key");
    QFile file(keyFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // The samples are one byte short, cut after five bytes, not a key at all, and one byte too
    // long. The last shows that a key file must be exactly one structure, with nothing trailing.
    for (const QByteArray &damaged :
         {whole.left(whole.size() - 1), whole.left(5), QByteArray("garbage"), whole + QByteArray(1, '\0')}) {
        ASSERT_TRUE(zdtest::writeBytes(keyFile, damaged));
        const ProviderContext context = ProviderContext::acquire(QStringLiteral("trader"), {}, 80, 0);
        EXPECT_TRUE(context.userKey(AT_SIGNATURE).isNull());
        EXPECT_EQ(lastError(), NTE_KEYSET_ENTRY_BAD);
    }
}

TEST_F(CryptoHomeTest, WriterRefusals)
{
    install();
    // Names differing only in letter case would be indistinguishable to the lookup, so the writer
    // treats "TRADER" as the existing "trader".
    EXPECT_FALSE(createKeyContainer(DemoPki::kProvider, QStringLiteral("TRADER")));
    EXPECT_EQ(lastError(), NTE_EXISTS);
    EXPECT_FALSE(createKeyContainer(DemoPki::kProvider, QStringLiteral("../escape")));
    EXPECT_EQ(lastError(), NTE_BAD_KEYSET);
    // The container exists here, so the error can only concern the key bytes. In the next call the
    // key is good and the container is missing: importing does not create one.
    EXPECT_FALSE(importKey(DemoPki::kProvider, QStringLiteral("empty"), AT_SIGNATURE, "not a key", {}));
    EXPECT_EQ(lastError(), NTE_BAD_KEY);
    EXPECT_FALSE(
        importKey(DemoPki::kProvider, QStringLiteral("none"), AT_SIGNATURE, pki().trader.privateKey, {}));
    EXPECT_EQ(lastError(), NTE_BAD_KEYSET);
    EXPECT_FALSE(
        setKeyCertificate(DemoPki::kProvider, QStringLiteral("empty"), AT_SIGNATURE, "not a certificate"));
    EXPECT_EQ(lastError(), CRYPT_E_BAD_ENCODE);
    // A store name becomes part of a path, so a name that climbs out of the stores folder is
    // rejected as a bad argument.
    EXPECT_FALSE(addCertificateToStore(QStringLiteral("../MY"), pki().trader.certificate));
    EXPECT_EQ(lastError(), zd::winerr::ERROR_INVALID_PARAMETER);
}

} // namespace

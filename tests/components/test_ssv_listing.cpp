// The container list: providers, filters, the personal store, the signing service's certificates;
// the login dialog's reader of the list.
#include "components/login/CertificateListThread.h"
#include "components/login/services/ctcCryptoIMPL.h"
#include "platform/crypto/CryptoHome.h"
#include "platform/crypto/KeyContainer.h"
#include "platform/thread/MainThread.h"
#include "platform/thread/Worker.h"
#include "sim/CryptoServiceSim.h"
#include "tests/components/SigningFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace zdtest;
using namespace zd::crypto;

namespace {

// Keeps the order of the list, so comparing the result checks the order of enumeration as well as
// the contents.
QStringList names(const TContainerList &list)
{
    QStringList n;
    for (const auto &c : list)
        n << c->ContainerName;
    return n;
}

class Listing : public SigningTest
{
};

TEST_F(Listing, FiltersKeepWhatTheyPromiseInEnumerationOrder)
{
    struct Case
    {
        TSignContainerList filter;
        QStringList expected;
    };
    // The last two filters look only at the container and split the seven containers into five and
    // two. "trader-store" appears under both coListWithCert and coListWithoutCert, because its
    // certificate is in the store and not in the container.
    const Case cases[] = {
        {coListAll,
         {"empty", "trader", "trader-exchange", "trader-expired", "trader-pin", "trader-revoked",
          "trader-store"}},
        // A container whose certificate lies only in the personal store stays with coListWithCert.
        {coListWithCert,
         {"trader", "trader-exchange", "trader-expired", "trader-pin", "trader-revoked", "trader-store"}},
        {coListOnlyContainerCert,
         {"trader", "trader-exchange", "trader-expired", "trader-pin", "trader-revoked"}},
        {coListWithoutCert, {"empty", "trader-store"}},
    };
    // One component serves all four filters, so a result that depended on the previous call would
    // show up here.
    auto c = component();
    for (const Case &k : cases) {
        SCOPED_TRACE(int(k.filter));
        TContainerList list{std::make_shared<TContainerInfo>()}; // replaced, not added to
        c->GetContainerList(list, k.filter);
        EXPECT_EQ(names(list), k.expected);
    }

    TContainerList list;
    c->GetContainerList(list, coListAll);
    const auto trader = named(list, QStringLiteral("trader"));
    ASSERT_TRUE(trader);
    EXPECT_EQ(trader->FQCN, qualified(DemoPki::kProvider, QStringLiteral("trader")));
    EXPECT_EQ(trader->ProviderName, DemoPki::kProvider);
    EXPECT_EQ(trader->ProviderType, DemoPki::kProviderType);
    // This does not mean that a PIN is needed: "trader" signs with an empty one.
    EXPECT_TRUE(trader->IsPasswordSet);
    EXPECT_EQ(trader->KeySpecification, AT_SIGNATURE);
    EXPECT_TRUE(trader->IsCertInCont());
    EXPECT_FALSE(trader->IsCertInStor());
    EXPECT_EQ(trader->CertContData(), pki().trader.certificate);
    // Only the start is compared: holder, organisation and the words that lead into the period.
    EXPECT_TRUE(
        trader->CertContName.startsWith(QStringLiteral("Иванов Иван Иванович (ООО «Агроторг») на период с ")))
        << trader->CertContName.toStdString();

    // The key specification follows the kind of key in the container; the other container checked
    // here reports AT_SIGNATURE.
    EXPECT_EQ(named(list, QStringLiteral("trader-exchange"))->KeySpecification, AT_KEYEXCHANGE);

    // The store's certificate reaches its container through the key-provider property, whose
    // name differs in letter case.
    const auto store = named(list, QStringLiteral("trader-store"));
    EXPECT_FALSE(store->IsCertInCont());
    EXPECT_TRUE(store->IsCertInStor());
    EXPECT_EQ(store->CertStorData(), pki().traderStore.certificate);
    // The expected name comes from the same filling that describes a certificate elsewhere, so the
    // list and the certificate details must show the same text.
    TCertInfo storeInfo;
    TSimpleSignVerify::FillCertInfo(Certificate::fromDer(pki().traderStore.certificate), storeInfo);
    EXPECT_EQ(store->CertStorName, storeInfo.CertName);
    EXPECT_TRUE(store->CertContName.isEmpty());
    // With nothing in the container, CertData falls back to the store's certificate, and
    // availability, name and size all describe that one.
    const TCertEncodedData data = store->CertData();
    EXPECT_TRUE(data.IsAvailable);
    EXPECT_EQ(data.CertName, store->CertStorName);
    EXPECT_EQ(data.CertEncodedSize, std::uint32_t(pki().traderStore.certificate.size()));

    const auto empty = named(list, QStringLiteral("empty"));
    // With a certificate in neither place CertData still returns a record, but an unavailable one
    // of size 0. Callers have to look at IsAvailable first.
    EXPECT_FALSE(empty->CertData().IsAvailable);
    EXPECT_EQ(empty->CertData().CertEncodedSize, 0u);
}

TEST_F(Listing, ProvidersDecideWhatIsListed)
{
    struct Case
    {
        const char *what;
        std::vector<ProviderInfo> providers;
        QStringList expected;
        std::vector<std::uint32_t> types;
    };
    const ProviderInfo system{DemoPki::kSystemProvider, DemoPki::kSystemProviderType};
    const ProviderInfo test{DemoPki::kProvider, DemoPki::kProviderType};
    const ProviderInfo p422{QStringLiteral("Provider 422"), 422};
    const ProviderInfo p423{QStringLiteral("Provider 423"), 423};
    const QStringList all = {"empty",      "trader",         "trader-exchange", "trader-expired",
                             "trader-pin", "trader-revoked", "trader-store"};
    // The system's provider adds neither a type nor containers. Provider 422 lists its container
    // only while 423 is absent; beside 423 its container disappears, yet its type is still
    // reported, so the types and the list need not agree.
    const Case cases[] = {
        {"only the system's own providers", {system}, {}, {}},
        // Two providers of one type: the type twice, and the first provider's containers twice.
        {"one type twice",
         {system, test, {QStringLiteral("Second CSP"), DemoPki::kProviderType}},
         all + all,
         {80, 80}},
        {"422 without 423", {test, p422}, all + QStringList{"k422"}, {80, 422}},
        {"422 beside 423", {test, p422, p423}, all + QStringList{"k423"}, {80, 422, 423}},
    };
    // Both containers are created once, before the loop, and exist in each of the cases. What is
    // listed therefore depends on the provider list alone and not on which containers are there.
    for (const auto &[provider, container] : {std::pair{p422, "k422"}, std::pair{p423, "k423"}}) {
        ASSERT_TRUE(createKeyContainer(provider.name, QString::fromLatin1(container)));
        ASSERT_TRUE(importKey(provider.name, QString::fromLatin1(container), AT_SIGNATURE,
                              pki().trader.privateKey, {}));
        ASSERT_TRUE(setKeyCertificate(provider.name, QString::fromLatin1(container), AT_SIGNATURE,
                                      pki().trader.certificate));
    }
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Written before the component is made, so that both calls below see this case's
        // providers.
        ASSERT_TRUE(writeProviders(k.providers));
        auto c = component();
        EXPECT_EQ(c->GetCryptoProvidersType(), k.types);
        TContainerList list;
        c->GetContainerList(list, coListAll);
        EXPECT_EQ(names(list), k.expected);
    }
}

// The demo's home: a container that signs without a PIN and one that signs with its PIN.
TEST_F(Listing, TheDemoHomeOffersAContainerWithoutAndOneWithAPin)
{
    // The home has to be switched first: installDemoHome is given no folder, and the fixture's own
    // containers must not mix with the demo's.
    setCryptoHome(scratch(QStringLiteral("demo")));
    zd::testpki::installDemoHome(pki());
    auto c = component();
    TContainerList list;
    c->GetContainerList(list, coListWithCert);
    // The signing below takes front as the container without a PIN and back as the one with it, so
    // a wrong order must stop the test here.
    ASSERT_EQ(names(list), (QStringList{QStringLiteral("trader"), QStringLiteral("trader-pin")}));
    QByteArray signature;
    c->SignByCont(*list.front(), {}, "key", signature, nullptr, 0);
    EXPECT_EQ(opensslVerify(signature, "key"), 0);
    // Both containers sign the same content. Without clearing, the first signature would still
    // verify if the second call left the buffer untouched.
    signature.clear();
    c->SignByCont(*list.back(), zd::testpki::DemoPki::kPin, "key", signature, nullptr, 0);
    EXPECT_EQ(opensslVerify(signature, "key"), 0);
}

TEST_F(Listing, SigningServiceCertificatesComeLastWhateverTheFilter)
{
    QTemporaryDir folder;
    QString id;
    // The certificate goes into the folder before the simulator is created on it. The id filled in
    // here is what the list later shows as FQCN.
    ASSERT_TRUE(sim::CryptoServiceSim::addCertificate(folder.path(), QStringLiteral("demo"),
                                                      sim::CryptoServiceSim::demoCertificate(),
                                                      sim::CryptoServiceSim::kDemoPassword, &id));
    sim::CryptoServiceSim service(folder.path());
    ASSERT_TRUE(service.start());
    TArrayCertificateInfo reported;
    QString error;
    // Asks the service directly, without the component, to get an independent reference for the
    // names expected in the list.
    ASSERT_TRUE(CryptoServiceGetCertificateList(reported, error, sim::CryptoServiceSim::host(),
                                                service.port(), 5, 5));
    ASSERT_EQ(reported.size(), 1u);

    auto c = component();
    // The component finds the simulator only through this port, so it is set before the first
    // listing.
    c->CryptoPort = service.port();
    for (const TSignContainerList filter :
         {coListWithCert, coListWithoutCert, coListAll, coListOnlyContainerCert}) {
        SCOPED_TRACE(int(filter));
        TContainerList list;
        c->GetContainerList(list, filter);
        ASSERT_FALSE(list.empty());
        // Only the last entry is examined, since the provider's containers before it change with
        // the filter.
        const TContainerInfo &last = *list.back();
        EXPECT_EQ(last.ContainerName, reported[0].CertSubjectName());
        // The container's qualified name is the service's certificate id, the value sent back to
        // the service when it signs.
        EXPECT_EQ(last.FQCN, id);
        EXPECT_EQ(last.ProviderType, 99999u);
        EXPECT_EQ(last.ProviderName, QStringLiteral("Contact"));
        EXPECT_TRUE(last.IsPasswordSet);
        // The service's entry carries no encoded certificate and is still listed under
        // coListWithCert and coListOnlyContainerCert: the filters do not apply to it.
        EXPECT_FALSE(last.CertData().IsAvailable);
    }

    // Without any provider the service's certificates are all there is.
    ASSERT_TRUE(writeProviders({{DemoPki::kSystemProvider, DemoPki::kSystemProviderType}}));
    TContainerList list;
    c->GetContainerList(list, coListWithCert);
    EXPECT_EQ(names(list), QStringList{reported[0].CertSubjectName()});
    // The service gone: nothing from it and nothing reported.
    service.stop();
    c->GetContainerList(list, coListWithCert);
    EXPECT_TRUE(list.empty());
}

TEST_F(Listing, ContainerInformationAndItsFailures)
{
    auto c = component();
    TContainerInfo info;
    // The lookup ignores letter case. Two spellings come out of it: ContainerName is the
    // provider's own, while FQCN repeats the name exactly as it was asked for.
    c->GetContainerInfo(qualified(DemoPki::kProvider, QStringLiteral("TRADER-PIN")), info,
                        DemoPki::kProviderType);
    EXPECT_EQ(info.ContainerName, QStringLiteral("trader-pin")); // as the provider names it
    EXPECT_EQ(info.FQCN, qualified(DemoPki::kProvider, QStringLiteral("TRADER-PIN")));
    EXPECT_TRUE(info.IsCertInCont());

    // A key without a certificate leaves a certificate loaded earlier in place.
    c->GetContainerInfo(qualified(DemoPki::kProvider, QStringLiteral("trader-store")), info,
                        DemoPki::kProviderType);
    // The names are replaced but the certificate is not, so a reused record can pair
    // "trader-store" with the certificate of "trader-pin". A new TContainerInfo avoids the mix.
    EXPECT_EQ(info.ContainerName, QStringLiteral("trader-store"));
    EXPECT_EQ(info.CertContData(), pki().traderPin.certificate);

    // Written as try and catch because both the code and the text are examined. FAIL catches the
    // case where nothing is thrown.
    try {
        c->GetContainerInfo(qualified(DemoPki::kProvider, QStringLiteral("missing")), info,
                            DemoPki::kProviderType);
        FAIL() << "no error";
    } catch (const ECryptoError &e) {
        EXPECT_EQ(e.ErrorCode, 0x80090016u);
        EXPECT_EQ(e.message(), QStringLiteral("Ключевой набор не существует"));
    }

    // A personal store that cannot be opened ends the listing with its error, unless the filter
    // does not look at the store.
    const QString storeFolder = home() + QStringLiteral("/stores/MY");
    // The folder has to go before a link can take its name. The link's target is created as well,
    // so the failure comes from the store being a link and not from a dangling one.
    ASSERT_TRUE(QDir(storeFolder).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(scratch(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QFile::link(scratch(QStringLiteral("elsewhere")), storeFolder));
    TContainerList list;
    try {
        c->GetContainerList(list, coListWithCert);
        FAIL() << "no error";
    } catch (const ECryptoError &e) {
        EXPECT_EQ(e.ErrorCode, 0x80090010u);
    }
    // The list that the failed call was given is used again. The five are the containers with a
    // certificate of their own; "trader-store" is missing because the store is not consulted.
    c->GetContainerList(list, coListOnlyContainerCert);
    EXPECT_EQ(list.size(), 5u);
}

} // namespace

namespace {

// The login dialog's list reader with the real signing component, against a signing service that
// takes the connection and never answers.
class CertificateListWorker : public SigningTest
{
protected:
    // The service must be running before its port is read for the factory. The lambda copies the
    // port, so the components made by the reader threads do not reach back into the fixture. The
    // shortened timeouts keep the wait for the silent service well within the test's limits.
    void SetUp() override
    {
        SigningTest::SetUp();
        sim::CryptoReply silent;
        silent.silent = true;
        m_service.script(silent, -1);
        ASSERT_TRUE(m_service.start());
        SetSimpleSignVerifyFactory([port = m_service.port()] {
            auto c = std::make_unique<TSimpleSignVerify>();
            c->CryptoPort = port;
            return c;
        });
        LoginCryptoTimeOuts() = {1, 1};
    }
    // The workers are waited for first, since they may still be using the service and the
    // component from the factory. Only then are the timeouts, the factory and the service taken
    // away, and the base fixture goes last.
    void TearDown() override
    {
        EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10)));
        LoginCryptoTimeOuts() = {};
        SetSimpleSignVerifyFactory({});
        m_service.stop();
        SigningTest::TearDown();
    }

    // Must stay above m_service: members are initialised in the order of declaration, and the
    // service takes its folder's path from this one.
    QTemporaryDir m_folder;
    sim::CryptoServiceSim m_service{m_folder.path()};
};

TEST_F(CertificateListWorker, ReadsOffTheMainThreadAndAnAbandonedOneStaysSilent)
{
    // The callbacks write their outcome here through a reference, so an object of this type has to
    // outlive its worker.
    struct Seen
    {
        bool delivered = false;
        bool onMainThread = false;
        QStringList list;
        QString failure;
    };
    // Returns the worker's handle, which the caller has to keep: a worker is terminated when its
    // handle goes out of scope. One callback takes the finished list, the other the error.
    auto start = [](Seen &seen) {
        return zd::startWorker<TCertificateListThread>(
            [&seen](TContainerList &found) {
                seen.delivered = true;
                seen.onMainThread = zd::isMainThread();
                seen.list = names(found);
            },
            [&seen](const std::exception &e) { seen.failure = QString::fromUtf8(e.what()); });
    };

    // The main thread goes on while the service keeps the reader waiting.
    Seen read;
    Seen abandoned;
    int ticks = 0;
    // Counts turns of the main thread's event loop. Ten ticks of 20 ms mean at least about 200 ms
    // in which the main thread was free; a reader blocking it would leave the count near zero.
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(20);
    const zd::WorkerHandle reader = start(read);
    {
        const zd::WorkerHandle given_up = start(abandoned); // terminated as its handle goes
    }
    // Ends on either outcome, so a failed reader is reported at once by the checks below and does
    // not use up the ten seconds.
    ASSERT_TRUE(waitUntil([&] { return read.delivered || !read.failure.isEmpty(); }, 10000));
    EXPECT_GE(ticks, 10);
    EXPECT_TRUE(read.onMainThread);
    EXPECT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
    // The provider's containers with a certificate; the service's answer never came.
    EXPECT_EQ(read.list, QStringList({"trader", "trader-exchange", "trader-expired", "trader-pin",
                                      "trader-revoked", "trader-store"}));
    // The abandoned worker may still be waiting for the service. Its silence means something only
    // once it has ended.
    EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10)));
    EXPECT_FALSE(abandoned.delivered);
    EXPECT_TRUE(abandoned.failure.isEmpty());
    // Both readers reached the service, so the abandoned one did run and is silent because it was
    // terminated, not because it never started.
    EXPECT_EQ(m_service.requests().size(), 2u);
}

} // namespace

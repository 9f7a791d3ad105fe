// The deals data module and its two workers against the trading server simulator: what they ask,
// what they take from the answers, their retry rules and their end.

#include "client/account/ZDDealsDataModule.h"
#include "client/core/ZDAppSettings.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Exception.h"
#include "platform/thread/Worker.h"
#include "sim/TradingServerSim.h"
#include "tests/account/DealsTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using namespace std::chrono_literals;

class DealsWorkers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        settings.FServerURL = server.url();
        mainClient.url = server.url();
    }
    void TearDown() override
    {
        dm.reset();
        zd::Worker::setSleepHook({});
        EXPECT_TRUE(zd::Worker::waitForAll(10s));
    }

    void create()
    {
        TScreenContext context;
        context.AppSettings = &settings;
        context.SOAPHeader = &header;
        context.HTTPRIO = &mainClient;
        context.SendSOAPHeader = [this] { SendTraderHeader(mainClient, header); };
        dm = std::make_unique<TDealsDataModule>(
            context, [this] { ++refreshes; }, [this] { ++cards; },
            [this](const std::exception &e) {
                errors << zd::messageOf(e);
                httpErrors += dynamic_cast<const soap::HttpError *>(&e) ? 1 : 0;
            });
    }
    // Asks for the list and waits for it.
    void load(std::int32_t type, const QString &currency, const QString &unit)
    {
        const int before = refreshes;
        dm->UpdateDeals(type, currency, unit);
        ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes > before; }));
    }
    std::vector<sim::LoggedCall> calls(const char *op) const
    {
        return server.requests(QString::fromLatin1(op));
    }

    dealstest::PinnedFormats formats;
    sim::TradingServerSim server;
    TAppSettings settings{QCoreApplication::applicationFilePath(), {}};
    TTraderHeader header{101, 11, 1, 8812, 3, 1, QStringLiteral("ключ")};
    soap::SoapClient mainClient;
    std::unique_ptr<TDealsDataModule> dm;
    int refreshes = 0;
    int cards = 0;
    int httpErrors = 0;
    QStringList errors;
};

TEST_F(DealsWorkers, ListAsksWithTheListedCurrencyCodeAndTakesTheUnitsCountAndSums)
{
    create();
    load(0, QStringLiteral("040"), QString());
    // The units, the count and the list, each with the request type and the code as listed.
    ASSERT_EQ(calls("GetDealsEdIzmList").size(), 1u);
    EXPECT_EQ(calls("GetDealsEdIzmList")[0].param(QStringLiteral("p_Own_Sign")).i, 0);
    ASSERT_EQ(calls("GetDealsCount").size(), 1u);
    const sim::LoggedCall count = calls("GetDealsCount")[0];
    EXPECT_EQ(count.param(QStringLiteral("p_Code_Val_Out")).s, QStringLiteral("040"));
    EXPECT_EQ(count.param(QStringLiteral("p_Code_Ed_Izm")).s, QString());
    ASSERT_TRUE(count.header);
    EXPECT_EQ(calls("GetDealsListNew")[0].param(QStringLiteral("v_Code_Val_Out")).s, QStringLiteral("040"));

    EXPECT_EQ(dm->FDealsCount, 7);
    EXPECT_EQ(dm->cdsDeals.recordCount(), 7);
    EXPECT_EQ(dm->cdsDealUnits.recordCount(), 2);
    // No unit asked for and two listed: the first listed is the unit from now on.
    EXPECT_EQ(dm->FDealsUnit, QStringLiteral("168"));

    // "0" means each deal's own currency, sent as "000"; a unit is found by its name.
    load(0, QStringLiteral("0"), QStringLiteral("КГ"));
    EXPECT_EQ(calls("GetDealsCount").back().param(QStringLiteral("p_Code_Val_Out")).s, QStringLiteral("000"));
    EXPECT_EQ(calls("GetDealsCount").back().param(QStringLiteral("p_Code_Ed_Izm")).s, QStringLiteral("166"));
    EXPECT_DOUBLE_EQ(dm->FSumLotValue, 2500);
    const double sum = server.locked([&] {
        double s = 0;
        for (const sim::DealsWorld::Deal &d : server.deals().deals())
            s += sim::DealsWorld::costWithVat(d) * (d.currency == QLatin1String("RUB") ? 0.0345 : 1.0);
        return s;
    });
    EXPECT_NEAR(dm->FSumDeal, sum, 0.05); // summed in BYN
}

TEST_F(DealsWorkers, OneListedUnitIsTheUnitWhateverWasAsked)
{
    create();
    load(0, QStringLiteral("000"), QString());
    ASSERT_EQ(dm->FDealsUnit, QStringLiteral("168"));
    // Own deals for state funds: one deal, in tonnes, though kilograms are asked for.
    load(4, QStringLiteral("000"), QStringLiteral("кг"));
    EXPECT_EQ(calls("GetDealsCount").back().param(QStringLiteral("p_Code_Ed_Izm")).s, QStringLiteral("168"));
    EXPECT_EQ(dm->FDealsCount, 1);
    EXPECT_EQ(dm->FDealsUnit, QStringLiteral("168"));
    EXPECT_DOUBLE_EQ(dm->FSumLotValue, 160);
    // A unit name that is not listed asks with none.
    load(0, QStringLiteral("000"), QStringLiteral("м3"));
    EXPECT_EQ(calls("GetDealsCount").back().param(QStringLiteral("p_Code_Ed_Izm")).s, QString());
}

TEST_F(DealsWorkers, ReloadKeepsTheFocusedDealWhileItIsListed)
{
    create();
    load(0, QStringLiteral("000"), QString());
    ASSERT_TRUE(dm->cdsDeals.locate(QStringLiteral("IdDeal"), {1005}));
    load(0, QStringLiteral("643"), QString());
    EXPECT_EQ(dm->cdsDeals.fieldByName(QStringLiteral("IdDeal")).asInteger(), 1005);
    EXPECT_EQ(dm->cdsDeals.fieldByName(QStringLiteral("Valuta")).asString(), QStringLiteral("RUB"));
    // Own deals only: 1005 is not among them, the first deal is focused.
    load(1, QStringLiteral("000"), QString());
    EXPECT_EQ(dm->cdsDeals.recNo(), 1);
    EXPECT_EQ(dm->cdsDeals.fieldByName(QStringLiteral("IdDeal")).asInteger(), 1001);
}

TEST_F(DealsWorkers, ListTriesFiveHttpFailuresAgainAndReportsTheSixth)
{
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> slept;
    zd::Worker::setSleepHook([&](std::chrono::milliseconds ms) {
        std::lock_guard lock(mutex);
        slept.push_back(ms);
        return 0ms;
    });
    server.script(QStringLiteral("GetDealsEdIzmList"), sim::Outcome::http(503, "busy"), 7);
    create();
    dm->UpdateDeals(0, QStringLiteral("000"), QString());
    ASSERT_TRUE(zdtest::waitUntil([&] { return httpErrors == 1 && dm->FDealsIsRunning == 0; }));
    EXPECT_EQ(calls("GetDealsEdIzmList").size(), 6u);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(slept, std::vector<std::chrono::milliseconds>(5, 5000ms));
    }
    // The seventh in a row is reported again, without trying again.
    dm->UpdateDeals(0, QStringLiteral("000"), QString());
    ASSERT_TRUE(zdtest::waitUntil([&] { return httpErrors == 2; }));
    EXPECT_EQ(calls("GetDealsEdIzmList").size(), 7u);
    // A success delivers and starts the count again.
    load(0, QStringLiteral("000"), QString());
    EXPECT_EQ(dm->cdsDeals.recordCount(), 7);
    EXPECT_EQ(refreshes, 1);

    // Any other failure is reported at once; the list stays as it was.
    server.script(QStringLiteral("GetDealsListNew"), sim::Outcome::error(12, QStringLiteral("Нет доступа")));
    dm->UpdateDeals(1, QStringLiteral("000"), QString());
    ASSERT_TRUE(zdtest::waitUntil([&] { return errors.size() == 3; }));
    EXPECT_EQ(errors.back(), QStringLiteral("Нет доступа"));
    EXPECT_EQ(dm->cdsDeals.recordCount(), 7);
}

TEST_F(DealsWorkers, CardFromAFreshRecordReportsEveryFailureAtOnce)
{
    create();
    load(0, QStringLiteral("000"), QString());
    ASSERT_TRUE(dm->cdsDeals.locate(QStringLiteral("IdDeal"), {1004}));
    dm->UpdateDealInfo();
    ASSERT_TRUE(zdtest::waitUntil([&] { return cards == 1; }));
    EXPECT_EQ(dm->cdsDealInfo.fieldByName(QStringLiteral("NumDeal")).asInteger(), 5004);
    EXPECT_EQ(dm->cdsCombinedDeals.recordCount(), 2); // a combined lot of two goods
    const sim::LoggedCall goods = calls("GetCombDemandInfo").back();
    EXPECT_EQ(goods.param(QStringLiteral("p_ID_Good")).i, 70004);

    // The next card is asked for with nothing of the last one in the record.
    ASSERT_TRUE(dm->cdsDeals.locate(QStringLiteral("IdDeal"), {1002}));
    dm->UpdateDealInfo();
    ASSERT_TRUE(zdtest::waitUntil([&] { return cards == 2; }));
    TDealInfo sent;
    TDealInfo::soapBinding().fromValue(calls("GetDealInfo").back().param(QStringLiteral("p_Deal")), sent);
    TDealInfo expected;
    expected.p_ID_Deal = 1002;
    EXPECT_EQ(sent, expected);

    // No retry of the card.
    zd::Worker::setSleepHook([](std::chrono::milliseconds) { return 0ms; });
    server.script(QStringLiteral("GetDealInfo"), sim::Outcome::http(502, "gateway"));
    dm->UpdateDealInfo();
    ASSERT_TRUE(zdtest::waitUntil([&] { return httpErrors == 1 && dm->FDealInfoIsRunning == 0; }));
    EXPECT_EQ(calls("GetDealInfo").size(), 3u);
    EXPECT_EQ(cards, 2);
    EXPECT_EQ(dm->cdsDealInfo.fieldByName(QStringLiteral("NumDeal")).asInteger(), 5002); // as it was
}

TEST_F(DealsWorkers, NoDealEmptiesTheCardWithoutAskingAndClearingKeepsTheUnits)
{
    create();
    load(0, QStringLiteral("000"), QString());
    dm->UpdateDealInfo();
    ASSERT_TRUE(zdtest::waitUntil([&] { return cards == 1; }));
    const int before = refreshes;
    dm->ClearAllDataSets();
    EXPECT_EQ(refreshes, before + 1);
    EXPECT_TRUE(dm->cdsDeals.isEmpty());
    EXPECT_TRUE(dm->cdsDealInfo.isEmpty());
    EXPECT_TRUE(dm->cdsCombinedDeals.isEmpty());
    EXPECT_EQ(dm->cdsDealUnits.recordCount(), 2);
    EXPECT_EQ(dm->FDealsCount, 0);
    EXPECT_EQ(dm->FSumDeal, 0);
    EXPECT_EQ(dm->FSumLotValue, 0);

    // With no deal the card is emptied here and nothing is asked.
    dm->cdsDealInfo.append();
    dm->cdsDealInfo.fieldByName(QStringLiteral("NumDeal")).setAsInteger(1);
    dm->cdsDealInfo.post();
    const size_t asked = calls("GetDealInfo").size();
    dm->UpdateDealInfo();
    EXPECT_TRUE(dm->cdsDealInfo.isEmpty());
    zdtest::pump(20);
    EXPECT_EQ(calls("GetDealInfo").size(), asked);
}

TEST_F(DealsWorkers, EndingWithARequestInFlightCallsNothingMore)
{
    server.script(QStringLiteral("GetDealsListNew"), sim::Outcome::delay(300));
    create();
    dm->UpdateDeals(0, QStringLiteral("000"), QString());
    ASSERT_TRUE(zdtest::waitUntil([&] { return !calls("GetDealsEdIzmList").empty(); }));
    dm.reset();
    EXPECT_TRUE(zd::Worker::waitForAll(10s));
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace

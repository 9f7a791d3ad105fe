// The simulator's demand world read by the client's own readers: its tables are as wide as the
// readers need, its ids agree across list, card, goods and queue, and its changes show in later
// answers.

#include "client/demands/ZDGetAlterDemandInfoDataModuleThread.h"
#include "client/demands/ZDGetAlterDemandsDataModuleThread.h"
#include "client/demands/ZDGetDemandInfoDataModuleThread.h"
#include "client/demands/ZDGetDemandsDataModuleThread.h"
#include "platform/soap/SoapErrors.h"
#include "sim/TradingServerSim.h"
#include "tests/demands/DemandTestSupport.h"
#include "tests/support/TestEnv.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace demandtest;

namespace {

class DemandsWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        client.url = server.url();
    }
    void header() { SendTraderHeader(client, TTraderHeader{101, 11, 1, 8812, 3, 1, QStringLiteral("k")}); }

    QString listPage(std::int32_t flt = 0, std::int32_t size = 50)
    {
        QString r;
        header();
        srv.GetFilterDemandsNew(size, 1, 0, 0, flt, 0, 0, 0, "%%", "%%", "%%", "%%", "%%", "000", r, msg, code);
        EXPECT_EQ(code, 0) << msg.toStdString();
        return r;
    }
    TDemandInfo demandInfo(std::int32_t id)
    {
        TDemandInfo d;
        TPaymentCondition pc;
        TDeliveryPeriod dp;
        header();
        srv.GetDemandInfo(id, d, pc, dp, msg, code);
        return d;
    }
    QString goods(std::int32_t idGood)
    {
        QString r;
        header();
        srv.GetCombDemandInfo(idGood, r, msg, code);
        return r;
    }

    MoneyEnvironment env;
    sim::TradingServerSim server;
    soap::SoapClient client;
    IPolevod srv{client};
    QString msg;
    std::int32_t code = 0;
};

TEST_F(DemandsWorldTest, TablesReadWholeAndIdsAgreeAcrossListCardGoodsAndQueue)
{
    TGetDemandsDataModuleThread list;
    std::int32_t total = 0;
    list.GetAllDemands(listPage(), 101, total, ServerFormats(), 5.0 / 1440.0, 3);
    ASSERT_EQ(total, 12);
    data::DataSet &rows = list.cdsDemandsThread;
    ASSERT_EQ(rows.recordCount(), 12);
    EXPECT_EQ(list.cdsDatePostThread.recordCount(), 12);

    int queues = 0, combined = 0;
    std::set<int> firms;
    for (rows.first(); !rows.eof(); rows.next()) {
        const std::int32_t idDemand = rows.fieldByName("IdDemand").asInteger();
        const std::int32_t idGood = rows.fieldByName("IdGood").asInteger();
        const TDemandInfo d = demandInfo(idDemand);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(d.p_ID_GOOD, idGood);
        EXPECT_EQ(d.p_NUM_LOT, rows.fieldByName("NumLot").asInteger());
        EXPECT_EQ(d.p_BASE_GOOD, rows.fieldByName("BaseGood").asInteger());
        combined += d.p_BASE_GOOD > 0;
        firms.insert(rows.fieldByName("IdTrader").asInteger());

        TGetDemandInfoDataModuleThread card;
        card.GetOwnDemandInfo(idDemand, 4, 1, 0, 3, d);
        card.GetOwnCombinedDemandInfo(4, goods(idGood), ServerFormats(), false);
        ASSERT_GE(card.cdsCombinedDemandsThread.recordCount(), 1);
        std::set<int> lotGoods;
        for (card.cdsCombinedDemandsThread.first(); !card.cdsCombinedDemandsThread.eof(); card.cdsCombinedDemandsThread.next())
            lotGoods.insert(card.cdsCombinedDemandsThread.fieldByName("IdGood").asInteger());

        if (rows.fieldByName("AlterDemand").asInteger() == 0)
            continue;
        ++queues;
        QString q;
        header();
        srv.GetBuyerDemands(idGood, q, msg, code);
        TGetAlterDemandsDataModuleThread queue;
        queue.GetAlterDemands(q, ServerFormats());
        ASSERT_EQ(queue.cdsAlterDemandsThread.recordCount(), rows.fieldByName("AlterDemand").asInteger());
        const TDemandInfo counter = demandInfo(queue.cdsAlterDemandsThread.fieldByName("IdDemand").asInteger());
        EXPECT_EQ(counter.p_ID_GOOD, queue.cdsAlterDemandsThread.fieldByName("IdGoodAlter").asInteger());
        TGetAlterDemandInfoDataModuleThread counterRows;
        counterRows.GetAlterCombinedDemandInfo(goods(counter.p_ID_GOOD), ServerFormats());
        ASSERT_GE(counterRows.cdsAlterCombinedDemandsThread.recordCount(), 1);
        for (data::DataSet &r = counterRows.cdsAlterCombinedDemandsThread; !r.eof(); r.next())
            EXPECT_TRUE(lotGoods.count(r.fieldByName("IdGood").asInteger())) << "counter rows name the lot's goods";
    }
    EXPECT_GE(queues, 2);
    EXPECT_GE(combined, 1);
    EXPECT_GE(firms.size(), 3u);
    EXPECT_TRUE(firms.count(102)) << "the demo trader's firm sells a lot";

    demandInfo(4242);
    EXPECT_NE(code, 0);
    EXPECT_EQ(msg, "Заявка №4242 не найдена");
}

TEST_F(DemandsWorldTest, ObservingAndPlacingChangeLaterAnswers)
{
    TGetDemandsDataModuleThread list;
    std::int32_t total = 0;
    list.GetAllDemands(listPage(5), 101, total, ServerFormats(), 0, 1);
    EXPECT_EQ(total, 1); // lot 102 is observed at the start

    header();
    srv.SetObservedDemand(5010, 1, msg, code);
    list.GetAllDemands(listPage(5), 101, total, ServerFormats(), 0, 1);
    EXPECT_EQ(total, 2);

    // A demand on lot 110 makes the demo trader its leader; a second one asks first (241).
    TDemandInfo d = demandInfo(5010);
    TGoodInfo g;
    g.p_ID_GOOD = 7010;
    g.p_PRICE = 905;
    g.p_LOT_VALUE = 60;
    d.p_Arr_TGoodInfo = {g};
    std::int32_t newGood = 0, newDemand = 0;
    header();
    srv.AddOppositeDemand(d, newGood, newDemand, msg, code);
    ASSERT_EQ(code, 0) << msg.toStdString();
    EXPECT_GT(newDemand, 0);
    list.GetAllDemands(listPage(), 101, total, ServerFormats(), 0, 1);
    ASSERT_TRUE(list.cdsDemandsThread.locate("NumLot", {110}));
    EXPECT_EQ(list.cdsDemandsThread.fieldByName("IdTraderBuy").asInteger(), 101);
    EXPECT_EQ(list.cdsDemandsThread.fieldByName("IdImage").asInteger(), 0);

    d.p_Arr_TGoodInfo[0].p_PRICE = 910;
    header();
    srv.AddOppositeDemand(d, newGood, newDemand, msg, code);
    EXPECT_EQ(code, 241);
    d.p_Leading = 1;
    header();
    srv.AddOppositeDemand(d, newGood, newDemand, msg, code);
    EXPECT_EQ(code, 0);
    header();
    srv.AddOppositeCombDemand(d, newGood, newDemand, msg, code);
    EXPECT_EQ(code, 22) << "a single-good lot refuses the combined operation";
}

TEST_F(DemandsWorldTest, HeldAnswerWaitsForItsRelease)
{
    const auto hold = server.hold(QStringLiteral("GetDemandInfo"));
    std::atomic<bool> answered{false};
    std::thread t([&] {
        soap::SoapClient c;
        c.url = server.url();
        IPolevod s(c);
        TDemandInfo d;
        TPaymentCondition pc;
        TDeliveryPeriod dp;
        QString m;
        std::int32_t e = 0;
        s.GetDemandInfo(5001, d, pc, dp, m, e);
        answered = true;
    });
    ASSERT_TRUE(zdtest::waitUntil([&] { return server.requests(QStringLiteral("GetDemandInfo")).size() == 1; }));
    // Other calls are served meanwhile.
    EXPECT_FALSE(listPage().isEmpty());
    EXPECT_FALSE(answered.load());
    hold->release();
    t.join();
    EXPECT_TRUE(answered.load());
}

} // namespace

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

// Each test gets its own server and client, since the test framework builds a new fixture for
// every test. Demands placed or lots observed in one test therefore don't show in another. The
// helpers share msg and code, so a result must be checked before the next call overwrites it.
class DemandsWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The address is read after the start has succeeded. A failed ASSERT here also keeps the
        // test body from running.
        ASSERT_TRUE(server.start());
        client.url = server.url();
    }
    // Sent before the fixture's calls through srv. The busy world's test sends a header of its own
    // where it needs another session.
    void header() { SendTraderHeader(client, TTraderHeader{101, 11, 1, 8812, 3, 1, QStringLiteral("k")}); }

    QString listPage(std::int32_t flt = 0, std::int32_t size = 50)
    {
        QString r;
        header();
        srv.GetFilterDemandsNew(size, 1, 0, 0, flt, 0, 0, 0, "%%", "%%", "%%", "%%", "%%", "000", r, msg,
                                code);
        // An EXPECT, because ASSERT can't be used in a function that returns a value. After a
        // failure the caller still gets whatever text arrived.
        EXPECT_EQ(code, 0) << msg.toStdString();
        return r;
    }
    // Doesn't check code itself, so a caller can also ask for an id that doesn't exist and look at
    // the refusal.
    TDemandInfo demandInfo(std::int32_t id)
    {
        TDemandInfo d;
        TPaymentCondition pc;
        TDeliveryPeriod dp;
        header();
        srv.GetDemandInfo(id, d, pc, dp, msg, code);
        return d;
    }
    // Returns the goods table as raw text, which the tests hand to the client's readers or cut up
    // themselves.
    QString goods(std::int32_t idGood)
    {
        QString r;
        header();
        srv.GetCombDemandInfo(idGood, r, msg, code);
        return r;
    }

    // The order matters: srv is built from client, so client has to be declared before it, and it
    // is destroyed after it.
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
    // 5.0 / 1440.0 is five minutes as a fraction of a day.
    list.GetAllDemands(listPage(), 101, total, ServerFormats(), 5.0 / 1440.0, 3);
    ASSERT_EQ(total, 12);
    data::DataSet &rows = list.cdsDemandsThread;
    ASSERT_EQ(rows.recordCount(), 12);
    EXPECT_EQ(list.cdsDatePostThread.recordCount(), 12);

    // Counted in the loop and checked after it, so the test can't pass on a world that has no
    // queues or combined lots to compare.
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
        // The lot's own goods, kept for the counter demand's rows further down, which may name no
        // others.
        std::set<int> lotGoods;
        for (card.cdsCombinedDemandsThread.first(); !card.cdsCombinedDemandsThread.eof();
             card.cdsCombinedDemandsThread.next())
            lotGoods.insert(card.cdsCombinedDemandsThread.fieldByName("IdGood").asInteger());

        // The rest of the loop needs a queue, and this field is the number of counter demands in
        // it; the queue's row count is compared with it below.
        if (rows.fieldByName("AlterDemand").asInteger() == 0)
            continue;
        ++queues;
        QString q;
        header();
        srv.GetBuyerDemands(idGood, q, msg, code);
        TGetAlterDemandsDataModuleThread queue;
        queue.GetAlterDemands(q, ServerFormats());
        ASSERT_EQ(queue.cdsAlterDemandsThread.recordCount(), rows.fieldByName("AlterDemand").asInteger());
        // The queue is read at the row where the reader left it, so one counter demand per lot is
        // followed to its card and goods.
        const TDemandInfo counter =
            demandInfo(queue.cdsAlterDemandsThread.fieldByName("IdDemand").asInteger());
        EXPECT_EQ(counter.p_ID_GOOD, queue.cdsAlterDemandsThread.fieldByName("IdGoodAlter").asInteger());
        TGetAlterDemandInfoDataModuleThread counterRows;
        counterRows.GetAlterCombinedDemandInfo(goods(counter.p_ID_GOOD), ServerFormats());
        ASSERT_GE(counterRows.cdsAlterCombinedDemandsThread.recordCount(), 1);
        // There is no first() here, unlike the loops above: the walk relies on the reader leaving
        // the table at its first row.
        for (data::DataSet &r = counterRows.cdsAlterCombinedDemandsThread; !r.eof(); r.next())
            EXPECT_TRUE(lotGoods.count(r.fieldByName("IdGood").asInteger()))
                << "counter rows name the lot's goods";
    }
    EXPECT_GE(queues, 2);
    EXPECT_GE(combined, 1);
    EXPECT_GE(firms.size(), 3u);
    EXPECT_TRUE(firms.count(102)) << "the demo trader's firm sells a lot";

    // An unknown id must give an error code and a text naming that id; the returned demand is of
    // no interest.
    demandInfo(4242);
    EXPECT_NE(code, 0);
    EXPECT_EQ(msg, "Заявка №4242 не найдена");
}

TEST_F(DemandsWorldTest, ObservingAndPlacingChangeLaterAnswers)
{
    TGetDemandsDataModuleThread list;
    std::int32_t total = 0;
    // Filter 5 asks for the observed lots, so the total is a direct count of them.
    list.GetAllDemands(listPage(5), 101, total, ServerFormats(), 0, 1);
    EXPECT_EQ(total, 1); // lot 102 is observed at the start

    header();
    // Demand 5010 is lot 110. The 1 switches observing on, and the filtered total then goes from 1
    // to 2.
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
    // The list is asked for again, because the change has to show in the server's next answer and
    // not just in the reply to the placing.
    list.GetAllDemands(listPage(), 101, total, ServerFormats(), 0, 1);
    ASSERT_TRUE(list.cdsDemandsThread.locate("NumLot", {110}));
    EXPECT_EQ(list.cdsDemandsThread.fieldByName("IdTraderBuy").asInteger(), 101);
    EXPECT_EQ(list.cdsDemandsThread.fieldByName("IdImage").asInteger(), 0);

    // Now that the trader leads, a raised price brings code 241 instead of a new demand. Sending
    // the same demand again with p_Leading set to 1 answers the question, and it is accepted.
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

// A queue row carries its counter demand's cost with VAT (position 4) and its cost without VAT
// (position 30): the same totals the counter demand's own card makes of its goods, in the demo's
// world and in the busy one.
TEST_F(DemandsWorldTest, QueueRowsCarryTheCounterDemandsTotalsThatItsCardMakes)
{
    for (const auto world : {sim::DemandsWorld::World::Demo, sim::DemandsWorld::World::Busy}) {
        // Direct access to the demand world goes through locked(), since the server may be
        // answering requests at the same time.
        server.locked([&] { server.demands().reset(world); });
        std::vector<std::int32_t> lotGoods;
        // Only the good ids are copied out, so no pointer into the world is used after locked()
        // returns. Lots without counter demands are left out, having no queue rows to compare.
        server.locked([&] {
            for (const sim::DemandsWorld::Demand *l : server.demands().lots())
                if (!server.demands().countersOn(l->id).empty())
                    lotGoods.push_back(l->idGood);
        });
        ASSERT_GE(lotGoods.size(), 2u);
        int rows = 0;
        for (const std::int32_t idGood : lotGoods) {
            QString q;
            header();
            srv.GetBuyerDemands(idGood, q, msg, code);
            ASSERT_EQ(code, 0);
            TGetAlterDemandsDataModuleThread queue;
            queue.GetAlterDemands(q, ServerFormats());
            // rows runs on over all the lots of a world, so the check after the loop can tell that
            // enough rows were compared.
            for (data::DataSet &r = queue.cdsAlterDemandsThread; !r.eof(); r.next(), ++rows) {
                const TDemandInfo counter = demandInfo(r.fieldByName("IdDemand").asInteger());
                ASSERT_EQ(code, 0);
                TGetDemandInfoDataModuleThread card;
                // The counter demand is opened as a card of its own, so its cost comes from the
                // client's calculation over the goods and is independent of the figure in the
                // queue row.
                card.GetOwnDemandInfo(counter.p_ID_Demand, 4, 1, 0, 3, counter);
                card.GetOwnCombinedDemandInfo(4, goods(counter.p_ID_GOOD), ServerFormats(), false);
                const double cost = card.cdsDemandInfoThread.fieldByName("Cost").asFloat();
                EXPECT_GT(cost, 0);
                EXPECT_DOUBLE_EQ(r.fieldByName("Cost").asFloat(), cost)
                    << "counter demand " << counter.p_ID_Demand;
                EXPECT_DOUBLE_EQ(counter.p_PRICE, cost) << "GetDemandInfo's price is the total with VAT";
                // The total without VAT is added up by hand as price times volume over the card's
                // goods.
                double base = 0;
                for (data::DataSet &g = card.cdsCombinedDemandsThread; !g.eof(); g.next())
                    base += g.fieldByName("CurPrice").asFloat() * g.fieldByName("LotValue").asFloat();
                QString withoutVat = r.fieldByName("sum_without_NDS").asString();
                withoutVat.removeIf([](QChar c) { return c.isSpace(); });
                // The tolerance is half a hundredth, enough for a text rounded to two decimals.
                EXPECT_NEAR(withoutVat.replace(u',', u'.').toDouble(), base, 0.005);
                // Keeps the two totals from being mixed up: they would be equal if VAT were left
                // out of one or added to both.
                EXPECT_LT(base, cost);
            }
        }
        EXPECT_GE(rows, 4);
    }
    // The demo's barley counter demand: 150 t at 598,00 with 20 % VAT.
    server.locked([&] { server.demands().reset(sim::DemandsWorld::World::Demo); });
    QString q;
    header();
    srv.GetBuyerDemands(7004, q, msg, code);
    TGetAlterDemandsDataModuleThread queue;
    queue.GetAlterDemands(q, ServerFormats());
    ASSERT_TRUE(queue.cdsAlterDemandsThread.locate("IdDemand", {9001}));
    // 150 * 598 is 89700, and 20 % on top makes 107640.
    EXPECT_DOUBLE_EQ(queue.cdsAlterDemandsThread.fieldByName("Cost").asFloat(), 107640.0);
}

// The busy world: many lots on a page, each with a bid and a running countdown, combined lots,
// own lots and others', queues; in the purchase session own lots with analogue counter demands.
TEST_F(DemandsWorldTest, TheBusyWorldFillsPagesWithCountingDownLots)
{
    server.locked([&] { server.demands().reset(sim::DemandsWorld::World::Busy); });
    TGetDemandsDataModuleThread list;
    std::int32_t total = 0;
    // A page of 100 is larger than the 60 lots, so a single answer holds them all.
    list.GetAllDemands(listPage(0, 100), 101, total, ServerFormats(), 5.0 / 1440.0, 3);
    ASSERT_EQ(total, 60);
    EXPECT_EQ(list.cdsDatePostThread.recordCount(), 60) << "every lot counts down";
    int own = 0, combined = 0, queues = 0;
    std::set<int> others;
    for (data::DataSet &r = list.cdsDemandsThread; !r.eof(); r.next()) {
        EXPECT_GE(r.fieldByName("BuyCount").asInteger(), 1);
        EXPECT_NE(r.fieldByName("Time").asString(), "1/0:00:00");
        combined += r.fieldByName("BaseGood").asInteger() > 0;
        queues += r.fieldByName("AlterDemand").asInteger() > 0;
        if (r.fieldByName("IdTrader").asInteger() == 101)
            ++own;
        else
            others.insert(r.fieldByName("IdTrader").asInteger());
        // Every lot has consignees, of its own first good.
        QString cargo;
        header();
        srv.GetFirmsCargo(r.fieldByName("IdGood").asInteger(), 0, cargo, msg, code);
        // The first column of the first goods row is the good's id, which each consignee row must
        // repeat in its second column.
        const QString firstGood = goods(r.fieldByName("IdGood").asInteger()).section(u'\t', 0, 0);
        // Empty parts are skipped so that a line break at the end doesn't count as a fourth
        // consignee.
        const QStringList consignees = cargo.split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(consignees.size(), 3);
        for (const QString &c : consignees)
            EXPECT_EQ(c.section(u'\t', 1, 1), firstGood);
    }
    EXPECT_GE(own, 36);
    EXPECT_GE(others.size(), 2u);
    EXPECT_GE(combined, 5);
    EXPECT_EQ(queues, 2);

    // Not header(), which would name the other session. The helpers that call it must stay out of
    // the steps from here to the list request, or that request would be answered for the wrong
    // session.
    SendTraderHeader(client,
                     TTraderHeader{101, 11, 1, sim::DemandsWorld::kSessionType4, 3, 1, QStringLiteral("k")});
    QString r;
    srv.GetOwnFilterDemandsNew(100, 101, 1, 0, 0, 0, 0, 0, 0, "%%", "%%", "%%", "%%", "%%", "000", r, msg,
                               code);
    ASSERT_EQ(code, 0) << msg.toStdString();
    list.GetAllDemands(r, 101, total, ServerFormats(), 5.0 / 1440.0, 3);
    EXPECT_GE(total, 30);
    int analogueQueues = 0;
    for (data::DataSet &row = list.cdsDemandsThread; !row.eof(); row.next()) {
        // This request is for the trader's own lots, so a single foreign row is a failure.
        EXPECT_EQ(row.fieldByName("IdTrader").asInteger(), 101);
        if (row.fieldByName("AlterDemand").asInteger() > 0) {
            ++analogueQueues;
            EXPECT_EQ(row.fieldByName("PR_ANALOG").asString(), "1");
        }
    }
    EXPECT_EQ(analogueQueues, 3);
}

TEST_F(DemandsWorldTest, HeldAnswerWaitsForItsRelease)
{
    // Taken before the thread starts, so its request can't be answered before the hold is in
    // place.
    const auto hold = server.hold(QStringLiteral("GetDemandInfo"));
    // Atomic because one thread writes it while the other reads it.
    std::atomic<bool> answered{false};
    std::thread t([&] {
        // The thread has its own client and result variables. The fixture's msg and code are
        // written by listPage() on the main thread in the meantime.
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
    // Waits until the server has recorded the request. Without this, answered could be false
    // simply because the thread hadn't called yet.
    ASSERT_TRUE(
        zdtest::waitUntil([&] { return server.requests(QStringLiteral("GetDemandInfo")).size() == 1; }));
    // Other calls are served meanwhile.
    EXPECT_FALSE(listPage().isEmpty());
    EXPECT_FALSE(answered.load());
    // The release has to come before the join, which would otherwise wait for a thread that is
    // still waiting for its answer.
    hold->release();
    t.join();
    EXPECT_TRUE(answered.load());
}

} // namespace

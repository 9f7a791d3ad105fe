/*
 * Checks the trading server simulator from outside: each test sends SOAP calls through a client
 * and compares what it decodes with what the simulator was set up to answer. The fixture starts
 * one server per test and points one client at it, and the message and result code are shared
 * output fields that each call overwrites. Trader headers travel beside the call, so they are sent
 * before it and read back after it. Time is a replaceable clock counted in days, which lets period
 * changes be tested without waiting. The lifetime test builds its own server because it has to
 * destroy it while a request is running.
 */
#include "platform/soap/SoapErrors.h"
#include "platform/soap/TextTable.h"
#include "sim/TradingServerSim.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>
#include <utility>

namespace {

class TradingSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed start is fatal here, and gtest then skips the test body. The address is read
        // only after the start.
        ASSERT_TRUE(server.start());
        client.url = server.url();
    }

    sim::TradingServerSim server;
    soap::SoapClient client;
    // Bound to the client declared just above, so the client must stay before it in member order.
    // The server comes first and is therefore destroyed last.
    IPolevod srv{client};
    QString msg;
    std::int32_t code = 0;
};

TEST_F(TradingSim, SessionTableOffersEachStageTheChooserTreats)
{
    QString table;
    srv.Get_Sessions(0, code, msg, table);
    ASSERT_EQ(code, 0);
    const soap::TextTable t(table);
    ASSERT_GE(t.rowCount(), 3);
    std::set<std::int32_t> stages;
    for (int r = 0; r < t.rowCount(); ++r) {
        EXPECT_EQ(t.fieldCount(r), 20) << "row " << r;
        // A set makes the check independent of row order and of several sessions sharing one
        // stage.
        stages.insert(t.intField(r, 9));
    }
    EXPECT_TRUE(stages.count(15) && stages.count(14) && stages.count(20));
}

TEST_F(TradingSim, HeaderOfSalerBuyerStateCarriesTheDirection)
{
    // The header goes out with 0 in the third field, so the 2 that comes back can only be the
    // server's; the other fields must return unchanged.
    server.setTraderDirection(2);
    TTraderHeader h{17, 4, 0, 8812, 3, 1, QStringLiteral("k")};
    SendTraderHeader(client, h);
    srv.GetSalerBuyerState(msg, code);
    ASSERT_TRUE(ReceiveTraderHeader(client, h));
    EXPECT_EQ(h, (TTraderHeader{17, 4, 2, 8812, 3, 1, QStringLiteral("k")}));
}

TEST_F(TradingSim, PeriodStateFollowsTheCycleAndTheSessionItsStage)
{
    const double start = 46000.5;
    double now = start;
    // The clock reads the local variable by reference, so assigning to it moves the simulator's
    // time.
    server.setClock([&now] { return now; });
    server.setCycle({{1, 3, 60, QStringLiteral("Первый")}, {3, 2, 30, QStringLiteral("Второй")}}, start);

    struct Step
    {
        double seconds;
        std::int32_t type, state;
        double remaining;
    };
    // The cycle lasts 60 + 30 = 90 seconds. At 75 the second period has run 15 of its 30, leaving
    // 15; at 95 the cycle has wrapped and the first has run 5, leaving 55.
    for (const Step s : {Step{10, 1, 3, 50}, Step{75, 3, 2, 15}, Step{95, 1, 3, 55}}) {
        now = start + s.seconds / 86400.0;
        TPeriodData pd;
        srv.GetPeriodState(pd, msg, code);
        EXPECT_EQ(pd.per_ID_Type_Period, s.type) << s.seconds;
        EXPECT_EQ(pd.per_ID_State, s.state) << s.seconds;
        EXPECT_NEAR(pd.per_Time_Remaind * 86400.0, s.remaining, 1e-3) << s.seconds;
        EXPECT_DOUBLE_EQ(pd.per_Cur_Time, now);
    }

    // The demo's way into a period: the cycle restarts at it, and it lasts as long as asked.
    EXPECT_FALSE(server.startAtPeriod(5, 600));
    // The restart counts from the clock's current value, which the last step above left at 95
    // seconds after the start.
    ASSERT_TRUE(server.startAtPeriod(3, 600));
    // The 600 seconds asked for stay with the period on later rounds: at 601 the other period has
    // run 1 of its 60 seconds, and at 661 this one begins again with 599 left.
    for (const Step s : {Step{1, 3, 2, 599}, Step{601, 1, 3, 59}, Step{661, 3, 2, 599}}) {
        now = start + 95 / 86400.0 + s.seconds / 86400.0;
        TPeriodData pd;
        srv.GetPeriodState(pd, msg, code);
        EXPECT_EQ(pd.per_ID_Type_Period, s.type) << s.seconds;
        EXPECT_NEAR(pd.per_Time_Remaind * 86400.0, s.remaining, 1e-3) << s.seconds;
    }

    TSessionData sd;
    // The state call has only output arguments, so the session has to be named in the header sent
    // before it.
    SendTraderHeader(client, TTraderHeader{1, 1, 1, 8790, 3, 1, QString()});
    srv.GetSessionState(sd, msg, code);
    EXPECT_EQ(sd.s_ID_Stage_Session, 20);
    EXPECT_FALSE(sd.s_NameSession.isEmpty());
}

TEST_F(TradingSim, DictionariesAndScriptedFailures)
{
    QString currencies;
    srv.GetCurrencyListFiltr(currencies, msg, code);
    const soap::TextTable t(currencies);
    ASSERT_GE(t.rowCount(), 2);
    EXPECT_EQ(t.fieldString(0, 0), QStringLiteral("000"));
    EXPECT_EQ(t.fieldCount(0), 4);

    server.setTable(QStringLiteral("GetVolumes"), QStringLiteral("1"));
    QString volumes;
    srv.GetVolumes(volumes, msg, code);
    EXPECT_EQ(volumes, QStringLiteral("1"));

    server.script(QStringLiteral("GetNDS"), sim::Outcome::error(5, QStringLiteral("Нет данных")));
    QString vat;
    srv.GetNDS(vat, msg, code);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(msg, QStringLiteral("Нет данных"));
    srv.GetNDS(vat, msg, code); // the script was for one call only
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(vat.isEmpty());
}

// A request still being answered when the simulator goes is answered while the simulator's own
// state lives: the server stops before that state is destroyed.
TEST(TradingSimLifetime, ARequestInFlightAtShutdownIsAnsweredBeforeTheStateGoes)
{
    auto server = std::make_unique<sim::TradingServerSim>();
    ASSERT_TRUE(server->start());
    // The clock is part of the simulator's state; the sentinel tells when it is destroyed.
    auto stateGone = std::make_shared<std::atomic<bool>>(false);
    struct Sentinel
    {
        explicit Sentinel(std::shared_ptr<std::atomic<bool>> g) : gone(std::move(g)) {}
        ~Sentinel() { gone->store(true); }
        std::shared_ptr<std::atomic<bool>> gone;
    };
    auto sentinel = std::make_shared<Sentinel>(stateGone);
    server->setClock([sentinel] { return 46000.5; });
    // The copy inside the clock is now the last owner, so the sentinel dies exactly when the
    // simulator lets its clock go.
    sentinel.reset();

    std::promise<void> entered;
    std::atomic<bool> answeredAfterTheStateWent{false};
    server->on(QStringLiteral("GetNDS"), [&](sim::Call &) {
        entered.set_value();
        // Long enough for the destructor to get past the state, were it not waiting for us.
        for (int k = 0; k < 50 && !stateGone->load(); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        answeredAfterTheStateWent = stateGone->load();
    });
    // The address is copied on this thread before the caller starts, so the caller never touches
    // the server object.
    std::thread caller([url = server->url()] {
        soap::SoapClient client;
        client.url = url;
        IPolevod srv{client};
        QString vat, msg;
        std::int32_t code = 0;
        try {
            srv.GetNDS(vat, msg, code);
        } catch (const std::exception &) {
            // the connection may end with the server
        }
    });
    // Without this wait the server could be destroyed before the request reached the handler, and
    // nothing would be in flight.
    entered.get_future().wait();
    server.reset();
    caller.join();
    // Shows that the sentinel did fire; otherwise the next check could pass for the wrong reason.
    EXPECT_TRUE(stateGone->load());
    EXPECT_FALSE(answeredAfterTheStateWent.load());
}

} // namespace

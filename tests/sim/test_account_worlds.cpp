// The simulator's deposits and messages: paging and filters, who may switch deposit control and
// how the period state reports it, who reads which message, and the participants' own messages.
#include "platform/soap/SoapErrors.h"
#include "platform/soap/TextTable.h"
#include "sim/TradingServerSim.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own server and a client pointed at its URL. msg and code are overwritten by
// the calls that take them, so check them before the next call.
class AccountWorlds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        client.url = server.url();
    }
    // Sends the header that says who is calling. The tests repeat it before each service call, and
    // its default session equals the 8812 passed as an argument.
    void as(std::int32_t trader, std::int32_t role, std::int32_t session = 8812)
    {
        SendTraderHeader(client, TTraderHeader{trader, 1, 1, session, 3, role, QStringLiteral("k")});
    }

    sim::TradingServerSim server;
    soap::SoapClient client;
    IPolevod srv{client};
    QString msg;
    std::int32_t code = 0;
};

TEST_F(AccountWorlds, DepositsPageAndOnlyStaffSwitchControl)
{
    QString page;
    as(101, 1);
    srv.GetFirmDepositInfo(8812, QString(), QString(), 3, 30, page, msg, code);
    // Page 3 at 30 rows a page starts after 60 rows, so 74 - 60 = 14 remain.
    const soap::TextTable t(page);
    ASSERT_EQ(t.rowCount(), 14); // 74 demo clients
    // Field 9 carries the total before paging, so it reads 74 even on this 14-row page.
    for (int r = 0; r < t.rowCount(); ++r)
        EXPECT_EQ(t.fieldString(r, 9), QStringLiteral("74"));
    as(101, 1);
    srv.GetFirmDepositInfo(8812, QStringLiteral("колос"), QString(), 1, 30, page, msg, code);
    EXPECT_EQ(soap::TextTable(page).rowCount(), 2);

    as(101, 1);
    EXPECT_FALSE(srv.SetControlDeposit(8812, 0, msg, code));
    EXPECT_EQ(code, sim::DepositWorld::kNoRightsCode);
    as(900, 3);
    EXPECT_TRUE(srv.SetControlDeposit(8812, 0, msg, code));
    EXPECT_EQ(code, 0);
    TPeriodData pd;
    as(900, 3);
    srv.GetPeriodState(pd, msg, code);
    EXPECT_EQ(pd.per_NCD_Sign, 0);
    // Only the session in the header differs from the call above, so the flag must be kept per
    // session.
    as(900, 3, 8815);
    srv.GetPeriodState(pd, msg, code);
    EXPECT_EQ(pd.per_NCD_Sign, 1) << "another session keeps its own flag";

    as(900, 4);
    EXPECT_FALSE(srv.SetExcludedDepositFirm(8812, 11, 999, 1, msg, code));
    EXPECT_EQ(code, sim::DepositWorld::kUnknownClientCode);
    as(900, 4);
    EXPECT_TRUE(srv.SetExcludedDepositFirm(8812, 11, 1100, 1, msg, code));
    // The answer reports only success, so the stored flag is read from the simulator itself.
    EXPECT_EQ(server.locked([&] { return server.deposits().find(11, 1100)->excluded; }), 1);
}

TEST_F(AccountWorlds, TradersReadTheirMessagesAndOthersWriteNowAndThen)
{
    // The clock counts in days, so adding n / 86400.0 moves it by n seconds. The server's clock
    // reads this variable by reference.
    double now = 46000.5;
    server.setClock([&now] { return now; });
    server.locked([&] { server.messages().setIncomingEvery(45); });
    const auto receive = [&](std::int32_t trader, std::int32_t role, std::int32_t after) {
        QString rows;
        as(trader, role);
        srv.ReceiveMessage(rows, after, msg, code);
        return soap::TextTable(rows).rowCount();
    };
    // Neither 101 nor 412 takes part in this message. Trader 310 gets it on top of the two for
    // everybody, which makes three.
    server.locked([&] { server.messages().post(205, 310, QStringLiteral("между другими")); });
    const int own = receive(101, 1, 0);
    const int all = receive(900, 3, 0);
    EXPECT_GT(all, own) << "the staff read every message";
    EXPECT_EQ(receive(412, 1, 0), 2) << "a trader reads what is for everybody";
    EXPECT_EQ(receive(310, 1, 0), 3) << "and what is for it";

    // 44 seconds is one short of the 45-second interval, so nothing new may appear until the next
    // step completes it.
    now += 44.0 / 86400.0;
    EXPECT_EQ(receive(101, 1, 0), own);
    now += 1.0 / 86400.0;
    EXPECT_EQ(receive(101, 1, 0), own + 1);
    // 600 seconds span 13 whole intervals, yet only three messages are added to the one already
    // received: own + 1 + 3.
    now += 600.0 / 86400.0;
    EXPECT_EQ(receive(101, 1, 0), own + 4) << "at most three after a quiet spell";

    std::int32_t id = 0;
    as(101, 5);
    EXPECT_TRUE(srv.SendMessage(-2, QStringLiteral("Вопрос маклеру"), id, msg, code));
    EXPECT_GT(id, 0);
    as(101, 5);
    EXPECT_FALSE(srv.SendMessage(4242, QStringLiteral("никому"), id, msg, code));
    EXPECT_EQ(code, sim::MessageWorld::kUnknownRecipientCode);
    // The last stored message must still match id, so the refused send neither stored a message
    // nor changed id.
    const sim::SimMessage last = server.locked([&] { return server.messages().messages().back(); });
    EXPECT_EQ(last.from, 101);
    EXPECT_EQ(last.to, -2);
    EXPECT_EQ(last.id, id);
}

TEST_F(AccountWorlds, ALostAnswerIsAppliedButNeverArrives)
{
    server.script(QStringLiteral("SendMessage"), sim::Outcome::lostAnswer());
    std::int32_t id = 0;
    as(101, 5);
    try {
        srv.SendMessage(-2, QStringLiteral("дошло без ответа"), id, msg, code);
        ADD_FAILURE() << "an answer came";
    } catch (const soap::HttpError &e) {
        EXPECT_EQ(e.status(), 0) << "a transport failure";
    }
    // The message is in the store although the caller got an exception, so a caller cannot take a
    // transport failure as proof that nothing happened.
    EXPECT_EQ(server.locked([&] { return server.messages().messages().back().text; }),
              QStringLiteral("дошло без ответа"));
    as(101, 5);
    EXPECT_TRUE(srv.SendMessage(-2, QStringLiteral("с ответом"), id, msg, code)) << "for one call only";
    EXPECT_EQ(server.locked([&] { return server.messages().messages().back().id; }), id);
}

} // namespace

// The four demand workers against the simulator: the list operation per filter and direction,
// the retry of the list worker only, the card's fund and analogue operations, the queue and a
// counter demand's rows, and termination with a request in flight.

#include "client/demands/ZDGetAlterDemandInfoThread.h"
#include "client/demands/ZDGetAlterDemandsThread.h"
#include "client/demands/ZDGetDemandInfoThread.h"
#include "client/demands/ZDGetDemandsThread.h"
#include "platform/soap/SoapErrors.h"
#include "sim/TradingServerSim.h"
#include "tests/demands/DemandTestSupport.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <mutex>

using namespace demandtest;
using namespace std::chrono_literals;

namespace {

// Checks the two pure functions that pick a list operation and its direction argument, so it needs
// no server or worker. Trader 0 selects the common list whatever the direction, as the rows with
// directions 1 and 0 show. With trader 101 the direction decides, and the screen matters:
// direction 0 yields no operation on Demands but the buy list on Corrections.
TEST(DemandListOperation, ByFilterDirectionAndScreen)
{
    using Op = TDemandListOperation;
    const struct
    {
        TDemandScreen screen;
        std::int32_t trader, direction;
        Op op;
    } cases[] = {
        {TDemandScreen::Demands, 0, 1, Op::GetFilterDemandsNew},
        {TDemandScreen::Demands, 0, 0, Op::GetFilterDemandsNew},
        {TDemandScreen::Demands, 101, 2, Op::GetOwnFilterDemandsNew},
        {TDemandScreen::Demands, 101, 1, Op::GetOwnBuyFilterDemandsNew},
        {TDemandScreen::Demands, 101, 0, Op::None}, // no direction: no own list at all
        {TDemandScreen::Demands, 101, 3, Op::None},
        {TDemandScreen::Corrections, 101, 2, Op::GetOwnFilterDemandsNew},
        {TDemandScreen::Corrections, 101, 0, Op::GetOwnBuyFilterDemandsNew},
        {TDemandScreen::Corrections, 0, 0, Op::GetFilterDemandsNew},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChooseDemandListOperation(c.screen, c.trader, c.direction), c.op)
            << c.trader << ' ' << c.direction;
    // The argument is the session type: the own-list test further down sets SessionType 0 and 4
    // and expects 2 and 1 in v_Naprav.
    EXPECT_EQ(DemandListNaprav(0), 2);
    EXPECT_EQ(DemandListNaprav(4), 1);
    EXPECT_EQ(DemandListNaprav(2), 1);
}

// Workers of one kind against the simulator, with the session values of the demo.
class DemandWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server has to be running before its URL is read into the settings. A failed start is
        // fatal here, so the test body does not run against a dead address.
        ASSERT_TRUE(server.start());
        settings.FServerURL = server.url();
        settings.FFormatSettings = ServerFormats();
        header = TTraderHeader{101, 11, 1, 8812, 3, 1, QStringLiteral("ключ")};
        period.per_ID_State = 3;
        // Times are kept as fractions of a day: 300 of 86400 seconds is five minutes, about
        // 0.0035.
        period.per_Sound_Time_Begin = 300.0 / 86400.0;
        state.DemandsPageSize = 5;
        state.SessionType = 0;
        state.TraderDirection = 1;
        state.OutputCurrencyCode = QStringLiteral("000");
        // The hook notes the pause a worker asked for and answers with 1 ms, so the five 5000 ms
        // pauses of the retry test do not cost 25 seconds. It is set on the class, not on one
        // worker, and captures the fixture, which is why TearDown has to remove it.
        zd::Worker::setSleepHook([this](std::chrono::milliseconds ms) {
            std::lock_guard lock(sleepsMutex);
            sleeps.push_back(ms);
            return 1ms;
        });
    }
    // The order matters: ask the worker to stop, wait until the workers have ended, and then drop
    // the hook. The callbacks and the hook capture this fixture, so no worker may outlive it. The
    // last test has already terminated the handle, so a second terminate has to be harmless.
    void TearDown() override
    {
        handle.terminate();
        EXPECT_TRUE(zd::Worker::waitForAll(10s));
        zd::Worker::setSleepHook({});
    }

    // Starts the list worker, which sends nothing until a test sets the event. The period data
    // goes along for the Demands screen; another screen gets a null pointer instead.
    void StartList(TDemandScreen screen = TDemandScreen::Demands)
    {
        // Settings, header and state stay under the tests' control: changes made to the state
        // after this call show up in the next request. The filter is fetched through the lambda
        // for the same reason, so a test should change these values only while the worker is idle.
        handle = zd::startWorker<TGetDemandsThread>(
            event, settings, header, state, screen == TDemandScreen::Demands ? &period : nullptr,
            [this] { return filter; },
            [this](const TDemandListParameters &, const TDemandListPage &page) {
                // The numbers are taken out of the page inside the callback; the page itself is
                // not kept for later checks.
                ++delivered;
                rows = page.Rows.recordCount();
                datePostRows = page.DatePost.recordCount();
                total = page.Count;
            },
            [this](int n) { counts.push_back(n); },
            [this](const std::exception &e) { errors.push_back(QString::fromUtf8(e.what())); }, screen);
    }
    // The parameters of the last logged call of `op`, by name.
    soap::Value param(const QString &op, const char *name)
    {
        // Without a logged call the result is a default Value, so a check against zero or an empty
        // string proves little unless the request itself is checked too.
        const auto calls = server.requests(op);
        return calls.empty() ? soap::Value() : calls.back().param(QLatin1String(name));
    }
    // True once the given number of requests has ended, well or badly, and the last reported
    // running count is back to 0. The number is a total since the start of the test, not per step:
    // two deliveries and two errors make idle(4) true.
    bool idle(int deliveries)
    {
        return delivered + int(errors.size()) == deliveries && !counts.empty() && counts.back() == 0;
    }

    MoneyEnvironment env;
    sim::TradingServerSim server;
    TAppSettings settings{QCoreApplication::applicationFilePath(), {}};
    TTraderHeader header;
    TSessionState state;
    TPeriodData period;
    // Shared because both the worker and the test hold it: the test sets it, the worker waits on
    // it.
    std::shared_ptr<zd::AutoResetEvent> event = std::make_shared<zd::AutoResetEvent>();
    zd::WorkerHandle handle;
    TDemandListParameters filter;
    // The -1 values tell "no page has arrived" from an empty page, which reports 0.
    int delivered = 0, rows = -1, datePostRows = -1, total = -1;
    std::vector<int> counts;
    std::vector<QString> errors;
    // Guards the recorded pauses, as the hook is called from a worker while the test reads them.
    std::mutex sleepsMutex;
    std::vector<std::chrono::milliseconds> sleeps;
};

TEST_F(DemandWorker, ListRequestCarriesTheCopiedFilterAndSessionValues)
{
    filter.FrameNum = 1;
    filter.Filter.FilterNameGood = QStringLiteral("%Пш%");
    filter.Filter.FilterSort = filter.Filter.FilterUslPost = filter.Filter.FilterUnit =
        filter.Filter.FilterCurrency = QStringLiteral("%%");
    filter.Filter.FilterOrderBy = 3;
    filter.Filter.FilterLotValue = 12.5;
    state.OutputCurrencyCode = QStringLiteral("933");
    StartList();
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return idle(1); }));
    const sim::LoggedCall call = server.requests(QStringLiteral("GetFilterDemandsNew")).back();
    // The whole vector is compared, so a parameter that is added, dropped or moved fails the test,
    // not just a wrong value.
    EXPECT_EQ(call.names, (std::vector<QString>{"v_Size", "v_Frame_Num", "v_Num_Lot", "v_OrderBy", "v_Flt",
                                                "v_FltAnalog", "v_Lot_Value", "v_Price", "v_Name_Good",
                                                "v_Sort", "v_Delivery_Condition", "v_Unit", "v_Currency",
                                                "v_Code_Val_Out", "Response", "ErrMsg", "ErrCode"}));
    EXPECT_EQ(param("GetFilterDemandsNew", "v_Size").i, 5);
    EXPECT_EQ(param("GetFilterDemandsNew", "v_Frame_Num").i, 1);
    EXPECT_EQ(param("GetFilterDemandsNew", "v_OrderBy").i, 3);
    EXPECT_DOUBLE_EQ(param("GetFilterDemandsNew", "v_Lot_Value").d, 12.5);
    EXPECT_EQ(param("GetFilterDemandsNew", "v_Name_Good").s, "%Пш%");
    EXPECT_EQ(param("GetFilterDemandsNew", "v_Code_Val_Out").s, "933");
    ASSERT_TRUE(call.header.has_value());
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(total, 3); // the wheat lots, the combined one with wheat among them
    // One report of 1 when the request begins and one of 0 when it has ended.
    EXPECT_EQ(counts, (std::vector<int>{1, 0}));

    // The values are copied afresh before each request.
    filter.FrameNum = 2;
    filter.Filter.FilterNameGood = QStringLiteral("%%");
    filter.Filter.FilterLotValue = 0;
    state.DemandsPageSize = 7;
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return idle(2); }));
    EXPECT_EQ(param("GetFilterDemandsNew", "v_Size").i, 7);
    EXPECT_EQ(param("GetFilterDemandsNew", "v_Frame_Num").i, 2);
    // Frames count from 1: with 12 lots and a page of 7, frame 1 holds seven and frame 2 the
    // remaining five.
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(total, 12);
    EXPECT_EQ(datePostRows, 5) << "every lot of the page counts down in an active period";
}

// One worker runs through the table, with direction and session type changed between requests. The
// trader in the filter asks for own lists, so the operation depends on the direction and v_Naprav
// on the session type.
TEST_F(DemandWorker, OwnListsByDirectionAndSessionType)
{
    filter.Filter.IdTrader = 101;
    StartList();
    const struct
    {
        std::int32_t direction, sessionType;
        const char *op; // nullptr: none
        // Here 0 means that v_Naprav is not checked for this row.
        std::int32_t naprav;
    } cases[] = {{1, 0, "GetOwnBuyFilterDemandsNew", 2},
                 {1, 4, "GetOwnBuyFilterDemandsNew", 1},
                 {2, 0, "GetOwnFilterDemandsNew", 0},
                 {0, 0, nullptr, 0}};
    int n = 0;
    for (const auto &c : cases) {
        // Emptied for each row, so that the log holds this row's request alone and the size checks
        // below are exact.
        server.clearLog();
        state.TraderDirection = c.direction;
        state.SessionType = c.sessionType;
        event->set();
        // The delivery count runs on over the rows, hence n + 1 rather than 1.
        ASSERT_TRUE(zdtest::waitUntil([&] { return idle(n + 1); }));
        ++n;
        // With no operation to call the worker still delivers: an empty page with a total of 0
        // arrives and no request is sent. The screen can thus clear an earlier list.
        if (!c.op) {
            EXPECT_TRUE(server.requests().empty());
            EXPECT_EQ(rows, 0);
            EXPECT_EQ(total, 0);
            continue;
        }
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].operation, c.op);
        EXPECT_EQ(param(c.op, "v_ID_Trader").i, 101);
        if (c.naprav) {
            EXPECT_EQ(param(c.op, "v_Naprav").i, c.naprav);
        }
    }
    EXPECT_TRUE(errors.empty());
}

// Follows the failure count of one list worker over four wake-ups. The request totals are
// cumulative, as the log is not cleared: 6, then 12, 13 and 14.
TEST_F(DemandWorker, ListRetriesHttpFailuresFiveTimesAndReportsTheSixth)
{
    StartList();
    // Five failures are scripted, so the first request and four retries fail and the fifth retry
    // succeeds: six requests, five pauses, no error shown.
    server.script(QStringLiteral("GetFilterDemandsNew"), sim::Outcome::http(503, "busy"), 5);
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return delivered == 1; }));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(server.requests(QStringLiteral("GetFilterDemandsNew")).size(), 6u);
    {
        // The lock has a block of its own because the hook needs the same mutex; held any longer,
        // it would stall the retries of the next step.
        std::lock_guard lock(sleepsMutex);
        EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(5, 5000ms));
    }

    // After a success the count starts again: six failures in a row, the sixth reported.
    server.script(QStringLiteral("GetFilterDemandsNew"), sim::Outcome::http(503, "busy"), 7);
    // This wake-up uses six of the seven scripted failures: one request and five retries, which
    // takes the total from 6 to 12.
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return errors.size() == 1 && counts.back() == 0; }));
    EXPECT_EQ(server.requests(QStringLiteral("GetFilterDemandsNew")).size(), 12u);
    // The seventh failure in a row is reported at once.
    event->set();
    // Reporting the error does not reset the count, so the last scripted failure is reported after
    // a single request, without a new round of five retries.
    ASSERT_TRUE(zdtest::waitUntil([&] { return errors.size() == 2; }));
    EXPECT_EQ(server.requests(QStringLiteral("GetFilterDemandsNew")).size(), 13u);

    // A server error is never retried.
    server.script(QStringLiteral("GetFilterDemandsNew"),
                  sim::Outcome::error(17, QStringLiteral("Сессия закрыта")));
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return errors.size() == 3; }));
    EXPECT_EQ(errors.back(), "Сессия закрыта");
    EXPECT_EQ(server.requests(QStringLiteral("GetFilterDemandsNew")).size(), 14u);
}

// One card worker answers four wake-ups: a buyer's card, a seller's card in analogue mode, a
// missing demand and an HTTP failure. Request and header are changed in place between them, and
// each is waited for before the next change.
TEST_F(DemandWorker, CardFundAndAnalogueOperations)
{
    struct Card
    {
        int fund = -1;
        int rows = -1;
        QString client;
        QString paymentText;
    } card;
    TDemandCardParameters request{5001, 2, 0, 1};
    handle = zd::startWorker<TGetDemandInfoThread>(
        event, settings, header, 0, [&] { return request; },
        [&](const TDemandCardParameters &asked, data::DataSet &c, data::DataSet &rowsData, data::DataSet &,
            const TPaymentCondition &pc, const TDeliveryPeriod &) {
            ++delivered;
            // The card names the request it answers.
            EXPECT_EQ(asked.IdDemandInfo, request.IdDemandInfo);
            // These comparisons hold because the test leaves the request alone while it is being
            // answered.
            EXPECT_EQ(asked.BtnID, request.BtnID);
            card.fund = c.fieldByName("Fund").asInteger();
            card.rows = rowsData.recordCount();
            card.client = c.fieldByName("IdClient").asString();
            card.paymentText = pc.p_P_C_TEXT;
        },
        [this](int n) { counts.push_back(n); },
        [this](const std::exception &e) { errors.push_back(QString::fromUtf8(e.what())); });

    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return idle(1); }));
    EXPECT_EQ(card.fund, 2); // the buyer's fund as the server gives it
    EXPECT_EQ(card.rows, 1);
    EXPECT_EQ(card.client, "100234");
    EXPECT_EQ(card.paymentText, "предоплата 100 % в течение 5 банковских дней");
    // Operation names in the order they were logged since the last clearLog, so the comparisons
    // below check the sequence of calls as well as their presence.
    const auto ops = [&] {
        QStringList names;
        for (const sim::LoggedCall &c : server.requests())
            names << c.operation;
        return names;
    };
    EXPECT_EQ(ops(), (QStringList{"GetDemandInfo", "GetVal", "GetBuyerFund", "GetCombDemandInfo"}));

    // A seller gets fund 1 without asking; analogue mode uses the analogue operations.
    server.clearLog();
    // The header is changed after the worker has started, and the next card already follows it:
    // GetBuyerFund is missing from the calls below.
    header.ID_Naprav = 2;
    request.AnalogMode = 1;
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return idle(2); }));
    EXPECT_EQ(card.fund, 1);
    EXPECT_EQ(ops(), (QStringList{"GetDemandInfoAnalog", "GetVal", "GetCombDemandInfoAnalog"}));

    // A demand that vanished: the server's message, at once, no retry.
    request.IdDemandInfo = 4242;
    event->set();
    // Errors count towards idle too: two cards and one error make three.
    ASSERT_TRUE(zdtest::waitUntil([&] { return idle(3); }));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Заявка №4242 не найдена");
    server.script(QStringLiteral("GetDemandInfo"), sim::Outcome::http(503, "busy"));
    request.IdDemandInfo = 5001;
    // Analogue mode has to be switched off again; otherwise the worker would call
    // GetDemandInfoAnalog and never meet the failure scripted for GetDemandInfo.
    request.AnalogMode = 0;
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return idle(4); }));
    EXPECT_EQ(errors.size(), 2u);
    std::lock_guard lock(sleepsMutex);
    EXPECT_TRUE(sleeps.empty()) << "the card worker never retries";
}

// Two workers run side by side, one for the queue of a good and one for the rows of a counter
// demand. Both add to the same delivery counter, so the test wakes one at a time and waits for 1,
// 2 and 3 in turn.
TEST_F(DemandWorker, QueueAndCounterDemandRows)
{
    std::vector<int> queueIds;
    std::vector<int> counterGoods;
    QString counterTerms;
    std::int32_t good = 7004;
    // A separate event lets the test wake the queue worker without waking the other one.
    auto queueEvent = std::make_shared<zd::AutoResetEvent>();
    zd::WorkerHandle queue = zd::startWorker<TGetAlterDemandsThread>(
        queueEvent, settings, header, [&] { return good; },
        [&](std::int32_t asked, data::DataSet &q) {
            ++delivered;
            EXPECT_EQ(asked, good);
            // Cleared on each delivery, so the empty queue at the end shows that the two ids from
            // the first delivery were replaced.
            queueIds.clear();
            for (q.first(); !q.eof(); q.next())
                queueIds.push_back(q.fieldByName("IdDemand").asInteger());
        },
        [](int) {}, [this](const std::exception &e) { errors.push_back(QString::fromUtf8(e.what())); });
    // The first id of the queue expected below, as if the user had opened that entry.
    std::int32_t counter = 9001;
    handle = zd::startWorker<TGetAlterDemandInfoThread>(
        event, settings, header, [&] { return counter; },
        [&](std::int32_t asked, data::DataSet &r, const TPaymentCondition &pc, const TDeliveryPeriod &) {
            ++delivered;
            EXPECT_EQ(asked, counter);
            counterGoods.clear();
            for (r.first(); !r.eof(); r.next())
                counterGoods.push_back(r.fieldByName("IdGood").asInteger());
            counterTerms = pc.p_P_C_TEXT;
        },
        [](int) {}, [this](const std::exception &e) { errors.push_back(QString::fromUtf8(e.what())); });

    queueEvent->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return delivered == 1; }));
    EXPECT_EQ(queueIds, (std::vector<int>{9001, 9002}));
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return delivered == 2; }));
    EXPECT_EQ(counterGoods, (std::vector<int>{7004})) << "the counter demand's rows name the lot's good";
    EXPECT_FALSE(counterTerms.isEmpty());
    // The id sent for the rows, 9501, is not the good they name, 7004; the two must not be mixed
    // up.
    EXPECT_EQ(server.requests(QStringLiteral("GetCombDemandInfo")).back().param("p_ID_Good").i, 9501);

    good = 7003; // a lot without counter demands: an empty queue, handed over as such
    queueEvent->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return delivered == 3; }));
    EXPECT_TRUE(queueIds.empty());
    EXPECT_TRUE(errors.empty());
    // TearDown terminates the fixture's handle only, so this second worker has to be told to stop
    // before the wait for the workers there.
    queue.terminate();
}

// Termination has to silence a request that is already on its way. The card, count and error
// callbacks set the same flag, so an unwanted report through one of them is noticed, including an
// error caused by the stop itself.
TEST_F(DemandWorker, TerminatedWhileARequestIsInFlightDeliversNothing)
{
    // Keeps the server's answer back until release, which gives the test a fixed point at which
    // the request is known to be in flight.
    const auto hold = server.hold(QStringLiteral("GetDemandInfo"));
    bool called = false;
    handle = zd::startWorker<TGetDemandInfoThread>(
        event, settings, header, 0,
        [] {
            return TDemandCardParameters{5001, 4, 0, 1};
        },
        [&](const TDemandCardParameters &, data::DataSet &, data::DataSet &, data::DataSet &,
            const TPaymentCondition &, const TDeliveryPeriod &) { called = true; },
        [&](int) { called = true; }, [&](const std::exception &) { called = true; });
    event->set();
    // Waits for the request to appear in the server's log; terminating earlier could stop the
    // worker before it had sent anything, and the test would prove nothing.
    ASSERT_TRUE(
        zdtest::waitUntil([&] { return server.requests(QStringLiteral("GetDemandInfo")).size() == 1; }));
    called = false; // the running count of 1 was reported before the request
    // Terminate comes before release: the other way round, the answer could be delivered quite
    // properly before the worker was told to stop.
    handle.terminate();
    hold->release();
    // The flag is read after the worker has ended, when a late callback can no longer change it.
    EXPECT_TRUE(zd::Worker::waitForAll(10s));
    EXPECT_FALSE(called);
}

} // namespace

/*
 * Checks the workers that query the trading server in the background: first the period arithmetic
 * alone, then the period-state worker and two funds workers against a simulated server. A test
 * sets the shared event to start a cycle; the worker copies the header and its parameters, sends
 * its requests and reports through callbacks that fill the fixture's fields. Tests wait on those
 * fields before they read results or start another cycle. Pauses between retries go through a hook
 * that records them, so long waits can be checked quickly.
 */
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDGetPeriodStateThread.h"
#include "platform/soap/SoapErrors.h"
#include "sim/TradingServerSim.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using namespace std::chrono_literals;

TEST(PeriodStateRules, RemainingTimeAndSpecialFirstPeriod)
{
    struct Case
    {
        std::int32_t state;
        double begin, length, pause, cur, serverRemaining, expected;
    };
    // Where the time is computed, the server's own value is 0.9, so a result that merely passed it
    // through would fail. In the third row the period began at 100.0 and was paused at 100.125,
    // which leaves 0.5 - 0.125 = 0.375; the current time 100.3 must not matter.
    const Case cases[] = {
        {3, 100.0, 0.5, 0, 100.25, 0.9, 0.25},       // active: begin + length - now
        {3, 100.0, 0.5, 0, 0, 0.125, 0.125},         // no server time: its own value stays
        {2, 100.0, 0.5, 100.125, 100.3, 0.9, 0.375}, // pause: length - (pause - begin)
        {2, 100.0, 0.5, 0, 100.3, 0.0625, 0.0625},   // pause without a moment: server's value
        {1, 100.0, 0.5, 0, 100.3, 0.0625, 0.0625},   {4, 100.0, 0.5, 0, 100.3, 0, 0},
    };
    for (const Case &c : cases) {
        TPeriodData p;
        p.per_ID_State = c.state;
        p.per_Time_Begin = c.begin;
        p.per_Time_Length = c.length;
        p.per_Time_Pause = c.pause;
        p.per_Cur_Time = c.cur;
        p.per_Time_Remaind = c.serverRemaining;
        EXPECT_DOUBLE_EQ(TGetPeriodStateThread::RemainingTime(p), c.expected) << c.state << " " << c.cur;
    }

    // Starts from the one accepted combination and then spoils a single field at a time. The
    // number goes back to 1 before the type changes, so the last refusal can come from the type
    // alone.
    TPeriodData p;
    p.per_Is_Special_Trading_Period = 1;
    p.per_Number_Trading_Period = 1;
    p.per_ID_Type_Period = 2;
    EXPECT_TRUE(TGetPeriodStateThread::SpecialFirstPeriod(p));
    p.per_Number_Trading_Period = 2;
    EXPECT_FALSE(TGetPeriodStateThread::SpecialFirstPeriod(p));
    p.per_Number_Trading_Period = 1;
    p.per_ID_Type_Period = 4;
    EXPECT_FALSE(TGetPeriodStateThread::SpecialFirstPeriod(p));
}

// Runs a period-state worker against a local server. The worker sees later changes to the header
// and writes into period, session and state, so these fields must outlive it; TearDown waits for
// that.
class PeriodStateWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        settings.FServerURL = server.url();
        header = TTraderHeader{17, 4, 1, 8812, 3, 1, QStringLiteral("ключ")};
        // The hook is called from the worker, hence the mutex around the log. It notes the pause
        // asked for and returns 1 ms to be slept instead, so a 15 s retry delay costs the test
        // almost nothing.
        zd::Worker::setSleepHook([this](std::chrono::milliseconds ms) {
            std::lock_guard lock(sleepsMutex);
            sleeps.push_back(ms);
            return 1ms;
        });
        handle = zd::startWorker<TGetPeriodStateThread>(
            event, settings, header, period, session, state, [this] { ++delivered; },
            [this](int n) { counts.push_back(n); },
            [this](const std::exception &e) { errors.push_back(QString::fromUtf8(e.what())); });
    }
    void TearDown() override
    {
        // Termination is requested before the wake, so a worker blocked on its event finds the
        // request when it comes round. The other way about, it could go back to waiting and the
        // wait below would time out.
        handle.terminate();
        handle.wake();
        EXPECT_TRUE(zd::Worker::waitForAll(10s));
        // The hook captures this fixture, so it is removed before the fixture goes, but only after
        // the workers that might call it have ended.
        zd::Worker::setSleepHook({});
    }

    sim::TradingServerSim server;
    TAppSettings settings{QCoreApplication::applicationFilePath(), {}};
    TTraderHeader header;
    TPeriodData period;
    TSessionData session;
    TSessionState state;
    std::shared_ptr<zd::AutoResetEvent> event = std::make_shared<zd::AutoResetEvent>();
    zd::WorkerHandle handle;
    int delivered = 0;
    std::vector<int> counts;
    std::vector<QString> errors;
    std::mutex sleepsMutex;
    std::vector<std::chrono::milliseconds> sleeps;
};

TEST_F(PeriodStateWorker, DeliversPeriodAndSessionWithTheGlobalHeader)
{
    const double now = 46000.5;
    server.setClock([now] { return now; });
    // Times are in days, hence the division by 86400. The 600 s period began 100 s ago, so 500 s
    // must remain.
    server.setCycle({{2, 3, 600, QStringLiteral("Закрытый период торгов")}}, now - 100.0 / 86400.0);
    event->set();
    // A cycle reports a count of 1 at its start and 0 at its end. Waiting for both, not just for
    // the delivery, makes sure the first cycle is over.
    ASSERT_TRUE(zdtest::waitUntil([&] { return delivered == 1 && counts.size() == 2; }));
    EXPECT_EQ(period.per_ID_Type_Period, 2);
    EXPECT_NEAR(period.per_Time_Remaind * 86400.0, 500.0, 1e-3);
    EXPECT_EQ(session.s_ID_Stage_Session, 15);
    EXPECT_TRUE(state.IsSpecialFirstPeriod == false);

    // The header is copied afresh before each request: a change on the main thread goes out next.
    header.Session_ID = 8790;
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return delivered == 2; }));
    // The stage changes from 15 to 20 with nothing altered but the header's session, so the server
    // must have received the new one.
    EXPECT_EQ(session.s_ID_Stage_Session, 20);
    const auto calls = server.requests(QStringLiteral("GetSessionState"));
    ASSERT_EQ(calls.size(), 2u);
    TTraderHeader seen;
    TTraderHeader::soapBinding().fromValue(*calls[1].header, seen);
    EXPECT_EQ(seen, header);
    EXPECT_TRUE(server.requests(QStringLiteral("GetPeriodState"))[1].header.has_value());
}

TEST_F(PeriodStateWorker, Code37IsRetriedWithoutLimitAndNeverReported)
{
    server.script(QStringLiteral("GetPeriodState"), sim::Outcome::error(37, QStringLiteral("Подождите")), 7);
    server.script(QStringLiteral("GetSessionState"), sim::Outcome::error(37, QStringLiteral("Подождите")), 1);
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return delivered == 1; }));
    EXPECT_TRUE(errors.empty());
    std::lock_guard lock(sleepsMutex);
    // Seven refusals of the period request and one of the session request make eight pauses of 15
    // s, all within one cycle that still ends in a delivery.
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(8, 15000ms));
}

TEST_F(PeriodStateWorker, OtherCodesAndFaultsAreReportedAtOnce)
{
    server.script(QStringLiteral("GetSessionState"),
                  sim::Outcome::error(38, QStringLiteral("Сессия закрыта")));
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return errors.size() == 1; }));
    EXPECT_EQ(errors[0], QStringLiteral("Сессия закрыта"));
    // No error is scripted for GetPeriodState, yet nothing is delivered: a failed session request
    // holds back the whole result.
    EXPECT_EQ(delivered, 0);
    std::lock_guard lock(sleepsMutex);
    EXPECT_TRUE(sleeps.empty());
}

// A list worker as the trading screens will declare one: its parameter is copied from the owner
// on the main thread at the start of every cycle, together with the header.
class TFundsListThread : public TTradingWorker
{
public:
    TFundsListThread(std::shared_ptr<zd::AutoResetEvent> AEvent, TRetry ARetry, const TAppSettings &s,
                     const TTraderHeader &h, const std::int32_t &ASessionAdr,
                     std::function<void(const QString &)> ACallBackFunds,
                     TCallBackThreadIsRunningProcedure running, TCallBackErrorThreadProcedure error)
        : TTradingWorker(std::move(AEvent), ARetry, s, h, std::move(running), std::move(error)),
          FSessionAdr(ASessionAdr), FCallBackFunds(std::move(ACallBackFunds))
    {}

protected:
    // Requests reads this copy and not the owner's variable, which the main thread may change
    // while a request is under way.
    void SyncCopyParameters() override { FSession = FSessionAdr; }
    void Requests() override
    {
        QString response;
        Request(&IPolevod::GetFunds, FSession, response);
        // The lambda refers to a local string, so this relies on synchronize returning only after
        // the callback has run.
        synchronize([&] { FCallBackFunds(response); });
    }

private:
    // A reference to the owner's variable, read again in each cycle; the owner must keep it alive
    // as long as the worker runs.
    const std::int32_t &FSessionAdr;
    std::int32_t FSession = 0;
    std::function<void(const QString &)> FCallBackFunds;
};

// The inherited SetUp has already started a period-state worker, so each test replaces it with a
// funds worker through start().
class TradingWorker : public PeriodStateWorker
{
protected:
    void start(TTradingWorker::TRetry retry)
    {
        // An auto-reset event releases one waiter per set, so sharing the old event could let the
        // previous worker take the signal.
        event = std::make_shared<zd::AutoResetEvent>(); // the fixture's period-state worker ends
        handle = zd::startWorker<TFundsListThread>(
            event, retry, settings, header, sessionParam, [this](const QString &t) { funds.push_back(t); },
            [this](int n) { counts.push_back(n); },
            [this](const std::exception &e) { errors.push_back(QString::fromUtf8(e.what())); });
    }

    std::int32_t sessionParam = 0;
    std::vector<QString> funds;
};

TEST_F(TradingWorker, EachCycleCopiesHeaderAndParametersOnTheMainThread)
{
    start(TTradingWorker::TRetry::HttpFiveTimes);
    for (const std::int32_t session : {8812, 8790}) {
        sessionParam = session;
        header.Session_ID = session;
        event->set();
        // Totals run across both passes: one answer and two counts after 8812, two answers and
        // four counts after 8790.
        const size_t cycles = session == 8812 ? 1 : 2;
        ASSERT_TRUE(zdtest::waitUntil([&] { return funds.size() == cycles && counts.size() == 2 * cycles; }));
    }
    const auto calls = server.requests(QStringLiteral("GetFunds"));
    ASSERT_EQ(calls.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        ASSERT_TRUE(calls[k].header.has_value());
        TTraderHeader seen;
        TTraderHeader::soapBinding().fromValue(*calls[k].header, seen);
        EXPECT_EQ(seen.Session_ID, k == 0 ? 8812 : 8790);
        EXPECT_EQ(calls[k].param(QStringLiteral("p_ID_session")).i, k == 0 ? 8812 : 8790);
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(TradingWorker, AWorkerThatDoesNotRetryReportsAnHttpFailureAtOnce)
{
    start(TTradingWorker::TRetry::Never);
    server.script(QStringLiteral("GetFunds"), sim::Outcome::http(503, "down"));
    // Scripted outcomes are used up in order, one per request. The first cycle gets the 503 and
    // the second gets error 5; a silent resend would meet error 5 within the first cycle, and the
    // second would then succeed.
    server.script(QStringLiteral("GetFunds"), sim::Outcome::error(5, QStringLiteral("Нет фондов")));
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return errors.size() == 1; }));
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return errors.size() == 2; }));
    EXPECT_EQ(errors[1], QStringLiteral("Нет фондов"));
    EXPECT_EQ(server.requests(QStringLiteral("GetFunds")).size(), 2u);
    EXPECT_TRUE(funds.empty());
    std::lock_guard lock(sleepsMutex);
    EXPECT_TRUE(sleeps.empty());
}

// A worker declared the way the trading screens declare theirs: the funds of the session its
// owner names, handed back with the session they were asked for.
class TFundsThread
    : public TRequestWorker<std::int32_t, void(const QString &AFunds), TTradingWorker::TRetry::Never>
{
public:
    using TRequestWorker::TRequestWorker;

protected:
    // Asked() gives the request as copied for this cycle, and Deliver passes it back with the
    // answer, so the owner's current choice is not consulted here.
    void Requests() override
    {
        QString response;
        Request(&IPolevod::GetFunds, Asked(), response);
        Deliver(response);
    }
};

TEST_F(TradingWorker, AnAnswerComesWithTheRequestItAnswersNotTheOwnersLatest)
{
    std::vector<std::int32_t> asked;
    const auto start = [&](TFundsThread::TDelivery delivery) {
        event = std::make_shared<zd::AutoResetEvent>(); // the worker before ends
        handle = zd::startWorker<TFundsThread>(
            event, settings, header, [this] { return sessionParam; }, std::move(delivery),
            [this](int n) { counts.push_back(n); },
            [this](const std::exception &e) { errors.push_back(QString::fromUtf8(e.what())); });
    };
    start([&](const std::int32_t &session, const QString &) { asked.push_back(session); });
    const auto hold = server.hold(QStringLiteral("GetFunds"));
    sessionParam = 8812;
    event->set();
    // The request must have reached the server before the owner changes its session; otherwise the
    // worker might still copy 8790 and the test would prove nothing.
    ASSERT_TRUE(zdtest::waitUntil([&] { return server.requests(QStringLiteral("GetFunds")).size() == 1; }));
    sessionParam = 8790; // the owner has moved on while the answer is on its way
    hold->release();
    ASSERT_TRUE(zdtest::waitUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0], 8812);
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return asked.size() == 2; }));
    EXPECT_EQ(asked[1], 8790);
    EXPECT_EQ(server.requests(QStringLiteral("GetFunds"))[1].param(QStringLiteral("p_ID_session")).i, 8790);

    // An owner that gave no delivery gets the cycles' counts and nothing else (a failure of the
    // first cycle would be reported before the second cycle starts).
    counts.clear();
    start({});
    for (const size_t cycles : {1u, 2u}) {
        event->set();
        // Each cycle is waited out before the next set, since two sets in a row on an auto-reset
        // event can merge into one.
        ASSERT_TRUE(zdtest::waitUntil([&] { return counts.size() == 2 * cycles; }));
    }
    // Two requests from the worker before and two from this one: a missing delivery does not stop
    // the request from being sent.
    EXPECT_EQ(server.requests(QStringLiteral("GetFunds")).size(), 4u);
    EXPECT_TRUE(errors.empty());
}

} // namespace

// The worker pattern against the trading server simulator: cycles, running counts, the HTTP
// retry rule, termination and owners that go away while a request is in flight.
#include "client/polevod/PolevodIntf.h"
#include "platform/soap/SoapErrors.h"
#include "platform/thread/EventWorker.h"
#include "platform/thread/MainThread.h"
#include "sim/TradingServerSim.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// What an owner sees of its worker; lives on the main thread only.
struct Owner
{
    // The running counts in the order they were reported: a finished cycle adds 1 and then 0.
    std::vector<int> counts;
    std::vector<QString> errors;
    std::vector<QString> results;
};

// One cycle is one GetNDS request. What comes of it goes to the owner's three lists: the counts
// through reportRunning, a failure through reportError and a response through synchronize.
class NdsWorker : public zd::EventWorker
{
public:
    NdsWorker(std::shared_ptr<zd::AutoResetEvent> ev, RetryPredicate retry, QString url, Owner *owner)
        : EventWorker(std::move(ev), std::move(retry)), m_owner(owner)
    {
        m_client.url = std::move(url);
    }

protected:
    void runCycle() override
    {
        QString response, msg;
        std::int32_t code = 0;
        m_api.GetNDS(response, msg, code);
        // Turns an error code in an otherwise successful answer into an exception, so the cycle
        // ends here without a result and the server's message is reported.
        CheckError(code, msg);
        // The owner is used on the main thread only, so the worker must not append to its list
        // directly.
        synchronize([&] { m_owner->results.push_back(response); });
    }
    void reportRunning(int count) override { m_owner->counts.push_back(count); }
    void reportError(const std::exception &e) override
    {
        // zd::Exception carries its text as a QString; for other exceptions what() is read as
        // UTF-8.
        const auto *z = dynamic_cast<const zd::Exception *>(&e);
        m_owner->errors.push_back(z ? z->message() : QString::fromUtf8(e.what()));
    }

private:
    // Not owned. The owner may be deleted once the worker has been terminated, so nothing may use
    // this pointer after that.
    Owner *m_owner;
    // Must be declared before m_api, which is built from it.
    soap::SoapClient m_client;
    IPolevod m_api{m_client};
};

const zd::EventWorker::RetryPredicate kRetryHttp = soap::isHttpError;
// An empty predicate: no failure is retried, not even an HTTP one.
const zd::EventWorker::RetryPredicate kRetryNothing;

class WorkerPattern : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // Records the delay asked for and returns the one to use, so five retries of 5000 ms take
        // milliseconds instead of 25 seconds. The worker calls it from its own thread, hence the
        // lock.
        zd::Worker::setSleepHook([this](std::chrono::milliseconds ms) {
            std::lock_guard lock(sleepsMutex);
            sleeps.push_back(ms);
            return 1ms;
        });
    }
    // The workers must be gone before the hook is removed and the members are destroyed, because
    // they use this fixture's server, owner and list of delays.
    void TearDown() override
    {
        handle.terminate();
        handle.wake();
        EXPECT_TRUE(zd::Worker::waitForAll(10s));
        zd::Worker::setSleepHook({});
    }

    void startWorker(zd::EventWorker::RetryPredicate retry, Owner *o)
    {
        handle = zd::startWorker<NdsWorker>(event, std::move(retry), server.url(), o);
    }
    // Hands over the delays and leaves the list empty, so a later check sees only what was added
    // since.
    std::vector<std::chrono::milliseconds> takeSleeps()
    {
        std::lock_guard lock(sleepsMutex);
        return std::exchange(sleeps, {});
    }

    sim::TradingServerSim server;
    std::shared_ptr<zd::AutoResetEvent> event = std::make_shared<zd::AutoResetEvent>();
    zd::WorkerHandle handle;
    Owner owner;
    std::mutex sleepsMutex;
    std::vector<std::chrono::milliseconds> sleeps;
};

TEST_F(WorkerPattern, OneCycleReportsCountUpResultAndCountDown)
{
    startWorker(kRetryHttp, &owner);
    event->set();
    // Waits for the second count and not for the result, because the count of 0 comes last in a
    // cycle.
    ASSERT_TRUE(zdtest::waitUntil([&] { return owner.counts.size() == 2; }));
    EXPECT_EQ(owner.counts, (std::vector<int>{1, 0}));
    ASSERT_EQ(owner.results.size(), 1u);
    EXPECT_TRUE(owner.errors.empty());
}

TEST_F(WorkerPattern, HttpFailuresAreRetriedFiveTimesThenReportedUntilASuccess)
{
    // Six failures are one first attempt and five retries: six requests with five delays between
    // them, and the sixth failure is the one reported.
    server.script(QStringLiteral("GetNDS"), sim::Outcome::http(503, "down"), 6);
    startWorker(kRetryHttp, &owner);
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return !owner.errors.empty(); }));
    EXPECT_EQ(server.requests(QStringLiteral("GetNDS")).size(), 6u);
    EXPECT_EQ(takeSleeps(), std::vector<std::chrono::milliseconds>(5, 5000ms));
    EXPECT_TRUE(owner.results.empty());

    // The seventh in a row is reported at once, without a retry.
    server.script(QStringLiteral("GetNDS"), sim::Outcome::dropConnection());
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return owner.errors.size() == 2; }));
    EXPECT_TRUE(takeSleeps().empty());
    EXPECT_TRUE(owner.errors[1].startsWith(QStringLiteral("The connection with the server was reset")));

    // A success resets the count: five failures in a row go unreported again.
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return owner.results.size() == 1; }));
    // Five failures use up the retries exactly, and the sixth request succeeds. The cycle
    // therefore ends with a result and the number of errors stays at 2.
    server.script(QStringLiteral("GetNDS"), sim::Outcome::http(502, "bad gateway"), 5);
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return owner.results.size() == 2; }));
    EXPECT_EQ(owner.errors.size(), 2u);
}

TEST_F(WorkerPattern, OtherFailuresAndNonRetryingWorkersReportAtOnce)
{
    // The two outcomes are used up in order, one for each cycle. Neither is an HTTP failure, so no
    // retry comes between them.
    server.script(QStringLiteral("GetNDS"), sim::Outcome::soapFault(QStringLiteral("Ошибка сервера")));
    server.script(QStringLiteral("GetNDS"), sim::Outcome::error(12, QStringLiteral("Нет прав")));
    startWorker(kRetryHttp, &owner);
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return owner.errors.size() == 1; }));
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return owner.errors.size() == 2; }));
    EXPECT_EQ(owner.errors,
              (std::vector<QString>{QStringLiteral("Ошибка сервера"), QStringLiteral("Нет прав")}));

    Owner other;
    handle.terminate();
    handle.wake();
    ASSERT_TRUE(zd::Worker::waitForAll(10s));
    // A separate event, so that no signal meant for the first worker can start a cycle in the
    // second.
    event = std::make_shared<zd::AutoResetEvent>();
    // The other predicate would have this 404 retried; with the empty one it is reported at once
    // and no delay is recorded.
    server.script(QStringLiteral("GetNDS"), sim::Outcome::http(404, "no"));
    startWorker(kRetryNothing, &other);
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return other.errors.size() == 1; }));
    EXPECT_TRUE(takeSleeps().empty());
}

TEST_F(WorkerPattern, TwoSetsDuringACycleGiveExactlyOneMoreCycle)
{
    // The slow answer keeps the first cycle busy while the event is set twice. An auto-reset event
    // holds a single signal, so the two become one.
    server.script(QStringLiteral("GetNDS"), sim::Outcome::delay(300));
    startWorker(kRetryHttp, &owner);
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return owner.counts.size() == 1; })); // the first request runs
    event->set();
    event->set();
    ASSERT_TRUE(zdtest::waitUntil([&] { return owner.results.size() == 2; }));
    // Gives an unwanted third cycle time to show itself before the counts are checked.
    zdtest::pump(200);
    EXPECT_EQ(owner.results.size(), 2u);
    EXPECT_EQ(server.requests(QStringLiteral("GetNDS")).size(), 2u);
}

// The owner goes away right after terminating its worker, while the request is in flight: no
// callback reaches it any more (under ASan a late one would be a use after free).
TEST_F(WorkerPattern, NoCallbackAfterTerminationEvenWithTheOwnerGone)
{
    server.script(QStringLiteral("GetNDS"), sim::Outcome::delay(300));
    // On the heap, so that the test decides when the owner's life ends.
    auto *gone = new Owner;
    startWorker(kRetryHttp, gone);
    event->set();
    // A first count means that the cycle has begun and its delayed request is under way.
    ASSERT_TRUE(zdtest::waitUntil([&] { return gone->counts.size() == 1; }));
    handle.terminate();
    handle.wake();
    // This runs on the main thread, where the callbacks run too, so none can be halfway through
    // while the owner is deleted.
    delete gone;
    EXPECT_TRUE(zd::Worker::waitForAll(10s));
    EXPECT_EQ(zd::Worker::liveCount(), 0);
}

// An owner that only terminates (or only lets its handle go) never leaves a worker waiting on
// its event: terminating wakes it, and it ends by itself.
TEST_F(WorkerPattern, TerminatingOrDroppingTheHandleEndsAWaitingWorker)
{
    startWorker(kRetryHttp, &owner);
    ASSERT_EQ(zd::Worker::liveCount(), 1);
    // Unlike TearDown, this does not call wake() as well: terminate() alone has to end the wait.
    handle.terminate();
    EXPECT_TRUE(zd::Worker::waitForAll(10s));

    event = std::make_shared<zd::AutoResetEvent>();
    {
        const zd::WorkerHandle scoped = zd::startWorker<NdsWorker>(event, kRetryHttp, server.url(), &owner);
        ASSERT_EQ(zd::Worker::liveCount(), 1);
    }
    EXPECT_TRUE(zd::Worker::waitForAll(10s));

    // Replacing a handle terminates the worker it held.
    startWorker(kRetryHttp, &owner);
    handle = {};
    EXPECT_TRUE(zd::Worker::waitForAll(10s));
    // The event was never set for any of the three workers, so ending them must not have started a
    // cycle or sent a request.
    EXPECT_TRUE(owner.counts.empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST(MainThreadCall, ExceptionsKeepTheirKind)
{
    std::exception_ptr seen;
    std::atomic<bool> done{false};
    std::thread t([&] {
        try {
            zd::runOnMainThread([] { throw soap::HttpError(407, QStringLiteral("proxy")); });
        } catch (...) {
            seen = std::current_exception();
        }
        done = true;
    });
    // Waiting comes before join(): joining at once would block the main thread, on which the other
    // thread's call has to run.
    ASSERT_TRUE(zdtest::waitUntil([&] { return done.load(); }));
    t.join();
    ASSERT_NE(seen, nullptr);
    try {
        // Catching the exact type and reading its status shows that the exception crossed both
        // threads without being reduced to a base class.
        std::rethrow_exception(seen);
    } catch (const soap::HttpError &e) {
        EXPECT_EQ(e.status(), 407);
    } catch (...) {
        ADD_FAILURE() << "the kind was lost";
    }
}

} // namespace

/*
 * Runs TThreadDownload inside the test process against the loopback servers and checks three
 * things together: the messages its window gets, the single result and the file on disk. start()
 * launches the worker, pumpUntil() processes the main thread's events so that messages reach the
 * Receiver, and the test then compares what was collected. The collected messages and the result
 * live in the fixture, so a test that downloads repeatedly resets them between runs. Progress is
 * posted, while a failure is sent and must come last.
 */
#include "tests/support/TestEnv.h"
#include "tests/updater/UpdateFixture.h"
#include "updater/unThreadDownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace {

using namespace updtest;

// A copy of what one message carried, since the event itself does not outlive its delivery.
// `download` is 0 when the message was not a posted one.
struct Message
{
    qintptr wParam, lParam;
    bool posted;
    quint64 download;
};

// Takes the place of the window that a download reports to and keeps its messages in order of
// arrival.
class Receiver : public QObject
{
public:
    std::vector<Message> seen;
    bool event(QEvent *e) override
    {
        if (const auto *m = ui::asWindowMessage(e); m && m->message == WM_DOWNLOAD_PROGRESS) {
            // Posted messages are of the derived type and carry the download's number. A sent
            // message is not, so the cast gives null; that is how the tests tell the two apart.
            const auto *posted = dynamic_cast<const TDownloadMessage *>(m);
            seen.push_back({m->wParam, m->lParam, posted != nullptr, posted ? posted->download : 0});
            return true;
        }
        return QObject::event(e);
    }
    int count(qintptr wParam) const
    {
        return int(
            std::count_if(seen.begin(), seen.end(), [&](const Message &m) { return m.wParam == wParam; }));
    }
};

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Varied content
// also reveals lost or swapped blocks, which a constant fill would hide.
QByteArray randomBytes(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    std::mt19937 random(42);
    for (char &c : b)
        c = char(random());
    return b;
}

// Pumps the main thread's events until `f` is ready (a guard of 30 s keeps a hang from blocking).
bool pumpUntil(const std::shared_future<void> &f)
{
    const auto until = std::chrono::steady_clock::now() + 30s;
    // Waits at most 5 ms at a time, so events are handled soon after they arrive while the loop
    // does not spin.
    while (f.wait_for(5ms) != std::future_status::ready) {
        QCoreApplication::processEvents();
        if (std::chrono::steady_clock::now() > until)
            return false;
    }
    // Messages posted just before the worker ended may still be queued when the future becomes
    // ready; this last round delivers them.
    QCoreApplication::processEvents();
    return true;
}

class DownloadTest : public ::testing::Test
{
protected:
    DownloadServer server;
    QString dir = makeTempDir(QStringLiteral("download "));
    Receiver window;
    // Empty means that no result has come, which differs from false, a reported failure. The abort
    // test depends on the difference.
    std::optional<bool> finished;
    std::vector<size_t> finishedAfter; // how many messages had arrived when the result came

    TDownloadParams params(const QByteArray &path)
    {
        TDownloadParams p;
        // The "docs" folder does not exist yet; the download has to create it.
        p.targetFile = dir + QStringLiteral("/docs/Zernodesk");
        p.url = server.url(path);
        p.connectTimeoutMs = 5000;
        p.readTimeoutMs = 5000;
        return p;
    }
    // Starts a download; the caller keeps the handle and the end.
    std::pair<zd::WorkerHandle, std::shared_future<void>> start(const TDownloadParams &p)
    {
        // The number 7 identifies this download and is expected back in its posted messages. The
        // callback writes to the fixture, so the fixture must outlive the worker.
        auto w = std::make_unique<TThreadDownload>(&window, 7, p, [this](bool ok) {
            EXPECT_FALSE(finished.has_value()) << "one result per download";
            finished = ok;
            finishedAfter.push_back(window.seen.size());
        });
        // Taken before the worker is moved away, because `w` is null afterwards.
        auto ended = w->Ended();
        return {zd::startWorker(std::move(w)), ended};
    }
    void run(const TDownloadParams &p)
    {
        const auto [handle, ended] = start(p);
        // Events must be pumped before the blocking wait, since posted messages are delivered only
        // while this thread processes them. A failed ASSERT leaves only this helper; the calling
        // test goes on.
        ASSERT_TRUE(pumpUntil(ended));
        ASSERT_TRUE(zd::Worker::waitForAll(30s));
    }
};

TEST_F(DownloadTest, FileArrivesWithBeginAndProgressAndIsCreatedWithItsFolder)
{
    const QByteArray body = randomBytes(300 * 1024);
    server.route("/setup", {fileAnswer(body)});
    TDownloadParams p = params("/setup");
    // Two folder levels are missing here, so creating just the last one would not be enough.
    p.targetFile = dir + QStringLiteral("/no such/documents/Zernodesk");
    run(p);

    ASSERT_EQ(finished, true);
    EXPECT_TRUE(readFile(p.targetFile) == body);
    ASSERT_GE(window.seen.size(), 2u);
    // The begin message carries the announced size, and the last progress message must reach the
    // same number: 300 * 1024 = 307200.
    EXPECT_EQ(window.seen.front().wParam, dpBegin);
    EXPECT_EQ(window.seen.front().lParam, body.size());
    EXPECT_EQ(window.seen.back().wParam, dpProgress);
    EXPECT_EQ(window.seen.back().lParam, body.size());
    EXPECT_EQ(window.count(dpBegin), 1);
    EXPECT_EQ(window.count(dpFailed), 0);
    // Progress counts total bytes, not pieces, and has to rise strictly from above 0, so repeated
    // values fail too.
    qintptr last = 0;
    for (const Message &m : window.seen) {
        EXPECT_TRUE(m.posted);
        EXPECT_EQ(m.download, 7u);
        if (m.wParam == dpProgress) {
            EXPECT_GT(m.lParam, last);
            last = m.lParam;
        }
    }
    // A list with one entry proves a single result; its value proves that no message came later.
    EXPECT_EQ(finishedAfter, std::vector<size_t>{window.seen.size()})
        << "the result comes after every message";
}

TEST_F(DownloadTest, OtherWaysToServeTheFileSucceed)
{
    const QByteArray body = randomBytes(40 * 1024);
    // 40 KiB in pieces of 8 KiB makes 5 chunks, 20 ms apart. Chunked framing announces no total
    // size.
    sim::HttpResponse chunked = trickleAnswer(body, 8 * 1024, 20);
    chunked.framing = sim::HttpResponse::Framing::Chunked;
    sim::HttpResponse untilClose = fileAnswer(body);
    untilClose.framing = sim::HttpResponse::Framing::UntilClose;
    server.route("/file", {fileAnswer(body)});
    // The first redirect gives only a path and the second a full address, so both forms of
    // location are followed in one download.
    server.route("/moved", {redirectAnswer("/again", 301)});
    server.route("/again", {redirectAnswer(server.url("/file").toUtf8(), 302)});
    server.route("/chunked", {chunked});
    server.route("/no-length", {untilClose});
    server.route("/trickle", {trickleAnswer(body, 10 * 1024, 30)});
    struct Case
    {
        QByteArray path;
        // Zero when the answer announces no length, as with chunked framing or a body that ends
        // when the connection closes.
        qintptr expectedSize; // of the begin message
        int minProgress;
    };
    const Case cases[] = {
        {"/moved", body.size(), 1}, {"/chunked", 0, 2}, {"/no-length", 0, 1}, {"/trickle", body.size(), 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        finished.reset();
        window.seen.clear();
        // All cases write the same content to the same path, so an old file would pass for a new
        // one if it stayed.
        QFile::remove(params(c.path).targetFile);
        run(params(c.path));
        EXPECT_EQ(finished, true);
        EXPECT_TRUE(readFile(params(c.path).targetFile) == body);
        ASSERT_FALSE(window.seen.empty());
        EXPECT_EQ(window.seen.front().wParam, dpBegin) << "one begin, for the final answer only";
        EXPECT_EQ(window.seen.front().lParam, c.expectedSize);
        EXPECT_EQ(window.count(dpBegin), 1);
        EXPECT_GE(window.count(dpProgress), c.minProgress);
    }
    EXPECT_EQ(server.count("/again"), 1);
}

TEST_F(DownloadTest, EveryFailureIsSentOnceThenTheResult)
{
    server.route("/missing", {statusAnswer(404)});
    server.route("/broken", {statusAnswer(500)});
    server.route("/to-missing", {redirectAnswer("/missing")});
    server.route("/stall", {stallAnswer(randomBytes(4096), 1000)});
    server.route("/stall-head", {stallAnswer(randomBytes(100), 0)});
    // The answer is held back for 60 s, far beyond the 300 ms read time-out set in the loop.
    server.route("/silent", {[] {
                     sim::HttpResponse r;
                     r.delayMs = 60000;
                     return r;
                 }()});
    server.route("/drop", {[] {
                     sim::HttpResponse r;
                     r.closeWithoutAnswer = true;
                     return r;
                 }()});
    quint16 deadPort = 0;
    {
        // The inner block destroys the server, so its port has no listener when the cases run.
        DownloadServer gone;
        deadPort = gone.port();
    }
    AuthProxy proxy("trader", "secret");
    struct Case
    {
        const char *name;
        std::function<void(TDownloadParams &)> setUp;
    };
    const Case cases[] = {
        {"404", [&](TDownloadParams &p) { p.url = server.url("/missing"); }},
        {"500", [&](TDownloadParams &p) { p.url = server.url("/broken"); }},
        {"redirect to 404", [&](TDownloadParams &p) { p.url = server.url("/to-missing"); }},
        {"nobody listens",
         [&](TDownloadParams &p) { p.url = QStringLiteral("http://127.0.0.1:%1/x").arg(deadPort); }},
        {"connection dropped", [&](TDownloadParams &p) { p.url = server.url("/drop"); }},
        {"stalls in the body", [&](TDownloadParams &p) { p.url = server.url("/stall"); }},
        {"stalls after the head", [&](TDownloadParams &p) { p.url = server.url("/stall-head"); }},
        {"no answer at all", [&](TDownloadParams &p) { p.url = server.url("/silent"); }},
        {"not http", [&](TDownloadParams &p) { p.url = QStringLiteral("file:///etc/hostname"); }},
        {"redirect to another scheme", [&](TDownloadParams &p) { p.url = server.url("/to-file"); }},
        {"announced size over the cap",
         [&](TDownloadParams &p) {
             p.url = server.url("/setup");
             // The script served here is 10 bytes long and its size is announced, so it can be
             // refused before the body is read.
             p.maxBytes = 4;
         }},
        {"streamed size over the cap",
         [&](TDownloadParams &p) {
             p.url = server.url("/chunked");
             // The limit is 40959 and the body 40960 bytes. No length is announced, so only
             // counting the received bytes reveals the excess, and only at the very last byte.
             p.maxBytes = 40 * 1024 - 1;
         }},
        {"wrong proxy password",
         [&](TDownloadParams &p) {
             p.proxyServer = QStringLiteral("127.0.0.1");
             p.proxyPort = proxy.port();
             p.proxyUser = QStringLiteral("trader");
             p.proxyPass = QStringLiteral("wrong");
         }},
        {"proxy without credentials",
         [&](TDownloadParams &p) {
             p.proxyServer = QStringLiteral("127.0.0.1");
             p.proxyPort = proxy.port();
         }},
        {"target cannot be created",
         [&](TDownloadParams &p) {
             // A plain file in the place of the parent folder makes creating the target fail
             // regardless of permissions.
             writeFile(dir + QStringLiteral("/plain file"), "x");
             p.targetFile = dir + QStringLiteral("/plain file/Zernodesk");
         }},
    };
    // These routes may be added after the table, since the case functions run only in the loop
    // below.
    server.route("/setup", {fileAnswer("#!/bin/sh\n")});
    server.route("/to-file", {redirectAnswer("file:///etc/hostname")});
    sim::HttpResponse chunked = trickleAnswer(randomBytes(40 * 1024), 8 * 1024, 5);
    chunked.framing = sim::HttpResponse::Framing::Chunked;
    server.route("/chunked", {chunked});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        finished.reset();
        window.seen.clear();
        TDownloadParams p = params("/setup");
        // Set before the case's own changes so that a case can override it. The chunked answer
        // sends a piece every 5 ms and stays well below this limit.
        p.readTimeoutMs = 300;
        c.setUp(p);
        run(p);
        EXPECT_EQ(finished, false);
        EXPECT_EQ(window.count(dpFailed), 1);
        ASSERT_FALSE(window.seen.empty());
        EXPECT_EQ(window.seen.back().wParam, dpFailed);
        EXPECT_FALSE(window.seen.back().posted) << "the failure is sent, not posted";
        // `finishedAfter` is not cleared between cases, so only its last entry belongs to this
        // download.
        EXPECT_EQ(finishedAfter.back(), window.seen.size());
        EXPECT_FALSE(QFileInfo::exists(p.targetFile)) << "no part of a failed download stays";
    }
    const QList<AuthProxy::Seen> seen = proxy.seen();
    // Only the two proxy cases reach the proxy, once each and in table order: first the wrong
    // password, then the request without credentials.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].status, 407);
    EXPECT_EQ(seen[1].authorization, QByteArray()) << "no user: no credentials";
}

TEST_F(DownloadTest, GivenProxyIsUsedWithBasicAuthenticationAndNoneMeansTheSystemProxy)
{
    const QByteArray body = randomBytes(10 * 1024);
    server.route("/setup", {fileAnswer(body)});
    // The password holds "@" and a blank, characters that would break an address if they were
    // pasted into it unescaped.
    AuthProxy proxy("trader", "p@ss word");

    // The test environment's NO_PROXY names 127.0.0.1: a given proxy is used all the same.
    TDownloadParams p = params("/setup");
    p.proxyServer = QStringLiteral("127.0.0.1");
    p.proxyPort = proxy.port();
    p.proxyUser = QStringLiteral("trader");
    p.proxyPass = QStringLiteral("p@ss word");
    run(p);
    EXPECT_EQ(finished, true);
    EXPECT_TRUE(readFile(p.targetFile) == body);
    const QList<AuthProxy::Seen> seen = proxy.seen();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, server.url("/setup").toUtf8());
    EXPECT_EQ(seen[0].authorization, "Basic " + QByteArray("trader:p@ss word").toBase64());

    // Without a proxy host the system proxy is used, the one the discovery dialog shows (here the
    // environment's; the proxy user and password still apply), and without one the download goes
    // direct whatever else the environment holds.
    zdtest::ScopedEnv env;
    env.clearProxies();
    // The test environment's list names 127.0.0.1. If it stayed, the system proxy would be
    // bypassed for the loopback server and this part would prove nothing.
    env.unset("NO_PROXY");
    env.unset("no_proxy");
    // Written without a scheme, a form that must be accepted as well.
    env.set("http_proxy", "127.0.0.1:" + QByteArray::number(proxy.port()));
    finished.reset();
    p = params("/setup");
    p.proxyUser = QStringLiteral("trader");
    p.proxyPass = QStringLiteral("p@ss word");
    run(p);
    EXPECT_EQ(finished, true);
    // The proxy's record covers the whole test: one request from the given proxy and one from the
    // system proxy.
    ASSERT_EQ(proxy.seen().size(), 2);
    EXPECT_EQ(proxy.seen().at(1).target, server.url("/setup").toUtf8());
    EXPECT_EQ(proxy.seen().at(1).authorization, "Basic " + QByteArray("trader:p@ss word").toBase64());

    env.unset("http_proxy");
    // Only the general variable names the proxy now. The proxy's count staying at 2 shows that it
    // was not used.
    env.set("ALL_PROXY", "127.0.0.1:" + QByteArray::number(proxy.port()));
    finished.reset();
    run(params("/setup"));
    EXPECT_EQ(finished, true);
    EXPECT_EQ(proxy.seen().size(), 2);
    // Two requests came through the proxy and one directly.
    EXPECT_EQ(server.count("/setup"), 3);
}

TEST_F(DownloadTest, ALinkInPlaceOfTheInstallerIsReplacedNeverWrittenThrough)
{
    const QByteArray body = randomBytes(1024);
    server.route("/setup", {fileAnswer(body)});
    const TDownloadParams p = params("/setup");
    // The folder has to exist before a link can be placed in it; the other tests leave its
    // creation to the download.
    QDir().mkpath(QFileInfo(p.targetFile).absolutePath());
    const QString victim = dir + QStringLiteral("/victim");
    writeFile(victim, "keep me");
    ASSERT_TRUE(QFile::link(victim, p.targetFile));
    run(p);
    EXPECT_EQ(finished, true);
    // Three outcomes are told apart: the link is gone, the new file is complete, and the file it
    // pointed to is unchanged.
    EXPECT_FALSE(QFileInfo(p.targetFile).isSymLink());
    EXPECT_TRUE(readFile(p.targetFile) == body);
    EXPECT_EQ(readFile(victim), QByteArray("keep me"));
}

TEST_F(DownloadTest, AbortEndsAStalledTransferAndNothingMoreArrives)
{
    // 16 of 64 KiB arrive, enough for a progress message and a partial file, and then the server
    // falls silent.
    server.route("/stall", {stallAnswer(randomBytes(64 * 1024), 16 * 1024)});
    TDownloadParams p = params("/stall");
    p.readTimeoutMs = 60000; // only the abort can end it
    // start() is used instead of run() because the test needs the handle while the transfer is
    // still going on.
    auto [handle, ended] = start(p);
    // Wait for the first progress, so the transfer is under way.
    const auto until = std::chrono::steady_clock::now() + 20s;
    // Events are pumped while waiting, because progress is counted only once the window has
    // received it.
    while (window.count(dpProgress) == 0 && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_GT(window.count(dpProgress), 0);

    handle.terminate();
    // Far shorter than the 60 s read time-out, so a worker that ignored the abort would fail here.
    ASSERT_TRUE(pumpUntil(ended));
    ASSERT_TRUE(zd::Worker::waitForAll(30s));
    EXPECT_FALSE(finished.has_value()) << "an aborted download hands over no result";
    EXPECT_EQ(window.count(dpFailed), 0);
    EXPECT_FALSE(QFileInfo::exists(p.targetFile)) << "the part written is removed";
}

} // namespace

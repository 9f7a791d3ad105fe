// The HTTP server's answer framing, pacing and stalls as they appear on the wire, and the
// proxy fixture's refusal.
#include "tests/updater/UpdateFixture.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

using namespace updtest;

// Fetches answers from the fixture's local server with libcurl and compares them byte by byte with
// what each route was told to send. get() makes one request past any proxy and returns curl's
// result, the status, the header block and the undecoded body; collect() fills both buffers. The
// proxy test sets up its own handle, since get() would go around the proxy. Each test has its own
// server, so routes and request counts do not carry over.
struct Wire
{
    CURLcode code = CURLE_OK;
    long status = 0;
    QByteArray head, body; // body as sent, transfer coding not undone
};

// curl may call this many times for one transfer, so it appends. Returning fewer than size * n
// bytes would make curl end the transfer with a write error.
size_t collect(char *p, size_t size, size_t n, void *out)
{
    static_cast<QByteArray *>(out)->append(p, qsizetype(size) * qsizetype(n));
    return size * n;
}

Wire get(const QString &url, long timeoutMs = 20000)
{
    Wire w;
    CURL *c = curl_easy_init();
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    // The asterisk matches each host, so a proxy named in the environment cannot come between the
    // test and the server.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    // With decoding left on, curl would strip the chunk sizes and /chunked would read as plain
    // "hello".
    curl_easy_setopt(c, CURLOPT_HTTP_TRANSFER_DECODING, 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &w.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &w.head);
    w.code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &w.status);
    curl_easy_cleanup(c);
    return w;
}

TEST(UpdateFixture, AnswersAreFramedAsAsked)
{
    DownloadServer server;
    // Pieces of 3 bytes split "hello" into "hel" and "lo", hence the chunks of size 3 and 2 before
    // the closing zero chunk.
    sim::HttpResponse chunked = trickleAnswer("hello", 3, 10);
    chunked.framing = sim::HttpResponse::Framing::Chunked;
    sim::HttpResponse untilClose = fileAnswer("hello");
    untilClose.framing = sim::HttpResponse::Framing::UntilClose;
    // A raw CR LF here would end the Location line and start a second header. The case below
    // expects two blanks in its place.
    sim::HttpResponse moved = redirectAnswer("/elsewhere\r\nInjected: yes", 301);
    server.route("/length", {trickleAnswer("hello", 2, 10)});
    server.route("/chunked", {chunked});
    server.route("/close", {untilClose});
    server.route("/moved", {moved});
    struct Case
    {
        QByteArray path, body;
        QList<QByteArray> present, absent; // header lines
    };
    const Case cases[] = {
        {"/length", "hello", {"Content-Length: 5", "Connection: keep-alive"}, {"Transfer-Encoding"}},
        {"/chunked", "3\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n", {"Transfer-Encoding: chunked"}, {"Content-Length"}},
        {"/close", "hello", {"Connection: close"}, {"Content-Length", "Transfer-Encoding"}},
        {"/moved", "status 301\n", {"Location: /elsewhere  Injected: yes"}, {"\nInjected"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const Wire w = get(server.url(c.path));
        EXPECT_EQ(w.code, CURLE_OK);
        EXPECT_EQ(w.body, c.body);
        for (const QByteArray &h : c.present)
            EXPECT_TRUE(w.head.contains(h)) << w.head.toStdString();
        for (const QByteArray &h : c.absent)
            EXPECT_FALSE(w.head.contains(h)) << w.head.toStdString();
    }
}

TEST(UpdateFixture, StalledAnswerSendsItsPartAndTheServerGoesOn)
{
    DownloadServer server;
    server.route("/stall", {stallAnswer("hello world", 5)});
    server.route("/ok", {fileAnswer("fine")});
    const Wire stalled = get(server.url("/stall"), 500);
    // 11 bytes are announced and 5 sent, so curl waits for the rest until its 500 ms are over.
    // What arrived before that stays in the body.
    EXPECT_EQ(stalled.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(stalled.body, "hello");
    EXPECT_TRUE(stalled.head.contains("Content-Length: 11"));
    EXPECT_EQ(get(server.url("/ok")).body, "fine");
    // Another stalled connection is still open when the server stops.
    const Wire again = get(server.url("/stall"), 200);
    EXPECT_EQ(again.body, "hello");
}

TEST(UpdateFixture, ProxyRefusesWrongCredentialsWithBasicChallenge)
{
    DownloadServer server;
    server.route("/f", {fileAnswer("x")});
    AuthProxy proxy("u", "p");
    CURL *c = curl_easy_init();
    const QByteArray u = server.url("/f").toUtf8();
    QByteArray head, body;
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_PROXY, "127.0.0.1");
    // curl reads this option as a long from its variable arguments, so the cast is needed.
    curl_easy_setopt(c, CURLOPT_PROXYPORT, long(proxy.port()));
    curl_easy_setopt(c, CURLOPT_NOPROXY, "");
    curl_easy_setopt(c, CURLOPT_PROXYUSERPWD, "u:wrong");
    curl_easy_setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &head);
    // A 407 is a complete HTTP answer, so the transfer itself succeeds and the refusal shows in
    // the status alone.
    EXPECT_EQ(curl_easy_perform(c), CURLE_OK);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);
    EXPECT_EQ(status, 407);
    EXPECT_TRUE(head.contains("Proxy-Authenticate: Basic"));
    EXPECT_EQ(server.count("/f"), 0) << "nothing is forwarded";
    // With Basic as the sole method curl sends the credentials at once, without waiting for a
    // challenge, so one request is expected. The assertion also guards the at(0) below.
    ASSERT_EQ(proxy.seen().size(), 1);
    EXPECT_EQ(proxy.seen().at(0).authorization, "Basic " + QByteArray("u:wrong").toBase64());
}

} // namespace

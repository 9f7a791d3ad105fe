/*
 * Tests the simulator's HTTP server over real loopback connections, from ordinary exchanges to
 * malformed input and shutdown. The fixture starts a server whose handler records each request and
 * then answers from the test's script or, without one, by path. Curl drives it as a normal client
 * would, while RawClient sends exact bytes and reads the answers back. The handler runs on the
 * server thread, so the recorder and the script are guarded by mutexes. Tests that need a request
 * to be in progress wait for the recorder to see it before they act.
 */
#include "sim/HttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <random>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using sim::HttpRequest;
using sim::HttpResponse;
using sim::HttpServer;

namespace {

// Records what the handler saw; the handler runs on the server thread.
class Recorder
{
public:
    // Notifying under the lock is enough here: a waiter rechecks the list once it gets the mutex
    // back.
    void add(const HttpRequest &r)
    {
        std::lock_guard lock(m_mutex);
        m_seen.append(r);
        m_changed.notify_all();
    }
    // Returns a copy, so a test can walk the list while the server thread goes on adding to it.
    QList<HttpRequest> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    // Waits until a request for `path` has reached the handler.
    bool waitForPath(const QByteArray &path) const
    {
        // The predicate is checked before sleeping, so a request that came earlier is found at
        // once. The path must match exactly, and false means 20 seconds passed without it.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::any_of(m_seen.begin(), m_seen.end(),
                               [&](const HttpRequest &r) { return r.path == path; });
        });
    }

private:
    // Mutable because the const readers must lock and wait too.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QList<HttpRequest> m_seen;
};

struct CurlReply
{
    CURLcode code = CURLE_OK;
    long status = 0;
    // How many connections this transfer had to open: 0 means it reused an earlier one.
    long newConnections = 0;
    QByteArray body;
    QList<QByteArray> headerLines; // every header line, interim responses included
    // Returns the value of the first matching line, ignoring the case of the name, or an empty
    // array if there is none. Only the first colon separates, so a value may contain colons
    // itself.
    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : headerLines) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    // An interim "100 Continue" puts its own status line ahead of the real one, so the last one
    // counts.
    QByteArray finalStatusLine() const
    {
        QByteArray last;
        for (const QByteArray &line : headerLines)
            if (line.startsWith("HTTP/"))
                last = line.trimmed();
        return last;
    }
};

struct CurlOptions
{
    // Without a value the request is a GET; an empty value still makes it a POST.
    std::optional<QByteArray> postBody = {};
    // Has an effect only with postBody. The caller must also add the Transfer-Encoding header.
    bool chunkedUpload = false;
    QList<QByteArray> headers = {};
    long timeoutMs = 30000;
    bool freshConnection = false;
};

// Owns one easy handle together with its open connections. Successive perform() calls on one
// object can therefore reuse a connection, while a new object has to open its own. Copying is
// disabled because two owners would clean up the same handle.
class Curl
{
public:
    Curl()
    {
        // A function-local static runs the global initialisation once, even when client threads
        // construct their Curl at the same time.
        static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        EXPECT_TRUE(initialised);
        m_handle = curl_easy_init();
    }
    ~Curl() { curl_easy_cleanup(m_handle); }
    Curl(const Curl &) = delete;
    Curl &operator=(const Curl &) = delete;

    CurlReply perform(const QString &url, const CurlOptions &o = {})
    {
        CurlReply reply;
        const QByteArray u = url.toUtf8();
        // Drops the options of the previous call but keeps live connections, which the keep-alive
        // test depends on.
        curl_easy_reset(m_handle);
        curl_easy_setopt(m_handle, CURLOPT_URL, u.constData());
        // Ignores proxies set in the environment, so loopback requests go straight to the server.
        curl_easy_setopt(m_handle, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(m_handle, CURLOPT_TIMEOUT_MS, o.timeoutMs);
        curl_easy_setopt(m_handle, CURLOPT_EXPECT_100_TIMEOUT_MS, 30000L); // a missing 100 would stall
        // FORBID_REUSE closes the connection after the transfer and FRESH_CONNECT refuses an
        // existing one, so together they isolate the request on its own connection.
        curl_easy_setopt(m_handle, CURLOPT_FORBID_REUSE, o.freshConnection ? 1L : 0L);
        curl_easy_setopt(m_handle, CURLOPT_FRESH_CONNECT, o.freshConnection ? 1L : 0L);
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &Curl::onBody);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &reply.body);
        curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &Curl::onHeader);
        curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, &reply.headerLines);
        // Declared outside the branch because libcurl keeps only its address and reads from it
        // during curl_easy_perform.
        UploadSource source;
        if (o.postBody) {
            curl_easy_setopt(m_handle, CURLOPT_POST, 1L);
            if (o.chunkedUpload) {
                source.data = *o.postBody;
                curl_easy_setopt(m_handle, CURLOPT_READFUNCTION, &Curl::onRead);
                curl_easy_setopt(m_handle, CURLOPT_READDATA, &source);
            } else {
                // libcurl does not copy POSTFIELDS, so postBody must live until the transfer ends.
                // The explicit size lets zero bytes through, where libcurl would otherwise stop at
                // the first.
                curl_easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(o.postBody->size()));
                curl_easy_setopt(m_handle, CURLOPT_POSTFIELDS, o.postBody->constData());
            }
        }
        curl_slist *list = nullptr;
        for (const QByteArray &h : o.headers)
            list = curl_slist_append(list, h.constData());
        curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, list);
        reply.code = curl_easy_perform(m_handle);
        // Stays 0 when no response arrived, so check code before relying on status.
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &reply.status);
        curl_easy_getinfo(m_handle, CURLINFO_NUM_CONNECTS, &reply.newConnections);
        // The handle refers to the list without owning it, so it is detached before the list is
        // freed and no stale pointer stays behind.
        curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(list);
        return reply;
    }

private:
    struct UploadSource
    {
        QByteArray data;
        qsizetype pos = 0;
    };
    // Returning a number other than the one received would make libcurl abort the transfer.
    static size_t onBody(char *p, size_t size, size_t n, void *out)
    {
        static_cast<QByteArray *>(out)->append(p, qsizetype(size) * qsizetype(n));
        return size * n;
    }
    // libcurl calls this once for each complete header line, status lines and the closing blank
    // line included.
    static size_t onHeader(char *p, size_t size, size_t n, void *out)
    {
        static_cast<QList<QByteArray> *>(out)->append(QByteArray(p, qsizetype(size * n)));
        return size * n;
    }
    // Odd-sized pieces, so chunk boundaries fall anywhere.
    static size_t onRead(char *p, size_t size, size_t n, void *in)
    {
        auto *s = static_cast<UploadSource *>(in);
        // The smallest of libcurl's buffer, the bytes left and the fixed cap. Once pos reaches the
        // end this is 0, which tells libcurl that the upload is complete.
        const size_t take = std::min<size_t>({size * n, size_t(s->data.size() - s->pos), 70001});
        std::memcpy(p, s->data.constData() + s->pos, take);
        s->pos += qsizetype(take);
        return take;
    }

    CURL *m_handle = nullptr;
};

struct RawResponse
{
    int status = 0;
    QByteArray statusLine;
    // Keyed by lower-case name; if a header is repeated, the last value wins.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// A plain TCP client for what libcurl will not send: garbage, pipelining, half-sent requests.
class RawClient
{
public:
    explicit RawClient(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval tv{20, 0}; // a server that hangs fails the test instead of blocking it
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A constructor cannot return failure, so tests check connected() or the result of their
        // first send().
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    }
    ~RawClient() { close(); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return m_connected; }
    // Resetting the descriptor makes a second call harmless, so the destructor can follow an
    // explicit close().
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Ends the sending side only: the server sees the end of input, but its answer can still be
    // read.
    void shutdownWrite() { ::shutdown(m_fd, SHUT_WR); }

    // False if the server closed before taking everything, which it may do after an error.
    bool send(QByteArrayView data)
    {
        while (!data.isEmpty()) {
            // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the server into an error return instead of a SIGPIPE that would
            // end the test process.
            const ssize_t n = ::send(m_fd, data.data(), size_t(data.size()), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data = data.sliced(n);
        }
        return true;
    }

    // Reads until the server closes; false if it did not within the receive timeout.
    bool readToEnd(QByteArray &out)
    {
        // Starts with the bytes readResponse() had received beyond its own response, and leaves
        // the buffer empty.
        out = std::exchange(m_buffered, {});
        char buf[16384];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n > 0) {
                out.append(buf, n);
                continue;
            }
            // A reset counts as closed, because a server that closes with unread input makes TCP
            // send one. A receive timeout sets a different errno and gives false.
            return n == 0 || errno == ECONNRESET;
        }
    }

    // Takes one response and leaves further bytes in m_buffered, so pipelined answers can be read
    // by repeated calls. Returns nothing if the connection ends or times out first.
    std::optional<RawResponse> readResponse()
    {
        qsizetype headEnd;
        while ((headEnd = m_buffered.indexOf("\r\n\r\n")) < 0)
            if (!fill())
                return std::nullopt;
        RawResponse r;
        // Splitting at the line feed leaves a carriage return on the lines, which trimmed()
        // removes below.
        const QList<QByteArray> lines = m_buffered.left(headEnd).split('\n');
        r.statusLine = lines.first().trimmed();
        // In "HTTP/1.1 200 OK" the version and the space take nine characters, so the three from
        // position 9 are "200".
        r.status = r.statusLine.mid(9, 3).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing Content-Length converts to 0, so such a response is taken to have no body.
        const qsizetype length = r.headers.value("content-length").toLongLong();
        // The 4 is the blank-line separator, which indexOf() found but did not count.
        while (m_buffered.size() < headEnd + 4 + length)
            if (!fill())
                return std::nullopt;
        r.body = m_buffered.mid(headEnd + 4, length);
        m_buffered.remove(0, headEnd + 4 + length);
        return r;
    }

private:
    // Does a single receive; false covers a close, an error and a timeout alike.
    bool fill()
    {
        char buf[16384];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        m_buffered.append(buf, n);
        return true;
    }

    int m_fd = -1;
    bool m_connected = false;
    QByteArray m_buffered;
};

// Scripted by path: "/slow..." answers late, "/drop" closes without answering, "/throw" throws.
HttpResponse scriptedAnswer(const HttpRequest &r)
{
    HttpResponse out;
    // A POST of "bb" to "/two" gives "echo /two 2", so a test can check both the path and the
    // decoded body length.
    out.body = "echo " + r.path + ' ' + QByteArray::number(r.body.size());
    if (r.path.startsWith("/slow")) {
        // "/slow300" leaves "300" after its first five characters, a delay of 300 ms. Text that is
        // not a number gives 0.
        out.delayMs = r.path.mid(5).toInt();
        out.body = r.path;
    } else if (r.path == "/drop") {
        out.closeWithoutAnswer = true;
    } else if (r.path == "/throw") {
        throw std::runtime_error("handler failed");
    }
    return out;
}

class HttpServerTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The script is copied under the lock and run after it is released, so a slow script does
        // not block setScript().
        server = std::make_unique<HttpServer>([this](const HttpRequest &r) {
            recorder.add(r);
            std::function<HttpResponse(const HttpRequest &)> custom;
            {
                std::lock_guard lock(scriptMutex);
                custom = script;
            }
            return custom ? custom(r) : scriptedAnswer(r);
        });
        ASSERT_TRUE(server->start());
    }
    // Applies to requests handled from now on; one already running keeps the copy it took.
    void setScript(std::function<HttpResponse(const HttpRequest &)> s)
    {
        std::lock_guard lock(scriptMutex);
        script = std::move(s);
    }
    QString url(const char *path) const { return server->baseUrl() + QLatin1String(path); }

    // Proves the server is still healthy.
    void expectServes()
    {
        Curl curl;
        // A new Curl has no open connections, so this also proves that the server still accepts
        // them.
        const CurlReply r = curl.perform(url("/alive"));
        EXPECT_EQ(r.code, CURLE_OK);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "echo /alive 0");
    }

    Recorder recorder;
    std::mutex scriptMutex;
    std::function<HttpResponse(const HttpRequest &)> script;
    // Declared last and so destroyed first, before the recorder, mutex and script that its handler
    // uses.
    std::unique_ptr<HttpServer> server;
};

using HttpServerExchange = HttpServerTestBase;
using HttpServerFraming = HttpServerTestBase;
using HttpServerRobustness = HttpServerTestBase;
using HttpServerConcurrency = HttpServerTestBase;
using HttpServerShutdown = HttpServerTestBase;

TEST_F(HttpServerExchange, PostReachesTheHandlerAndItsAnswerReachesTheClient)
{
    setScript([](const HttpRequest &) {
        HttpResponse r;
        r.body = "<Envelope>ответ</Envelope>";
        return r;
    });
    // The explicit length carries the body past its zero byte, where the constructor would
    // otherwise stop. The handler must receive these bytes unchanged.
    const QByteArray body = QByteArray("<Envelope>запрос\r\n\0binary</Envelope>", 40);
    Curl curl;
    const CurlReply reply =
        curl.perform(url("/soap/IPolevod?x=1"),
                     {.postBody = body,
                      .headers = {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"urn:Polevod#Ping\"",
                                  "X-Mixed-CASE:   padded value  "}});
    ASSERT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.finalStatusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(reply.body, "<Envelope>ответ</Envelope>");
    EXPECT_EQ(reply.header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(reply.header("Content-Length"), QByteArray::number(reply.body.size()));
    EXPECT_EQ(reply.header("Connection"), "keep-alive");

    const QList<HttpRequest> seen = recorder.seen();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/soap/IPolevod?x=1");
    EXPECT_EQ(seen[0].body, body);
    EXPECT_EQ(seen[0].headers.value("soapaction"), "\"urn:Polevod#Ping\"");
    EXPECT_EQ(seen[0].headers.value("content-type"), "text/xml; charset=utf-8");
    // The padding around the value is gone and the name is found in lower case, while the value
    // keeps its own case.
    EXPECT_EQ(seen[0].headers.value("x-mixed-case"), "padded value");
    EXPECT_EQ(seen[0].headers.value("content-length"), QByteArray::number(body.size()));
    for (auto it = seen[0].headers.begin(); it != seen[0].headers.end(); ++it)
        EXPECT_EQ(it.key(), it.key().toLower());
}

TEST_F(HttpServerExchange, KeepAliveCarriesSeveralRequestsUntilConnectionClose)
{
    // One Curl makes all four calls, so its connection count should run 1, 0, 0, 1: opened, reused
    // twice, then reopened after the close.
    Curl curl;
    const CurlReply first = curl.perform(url("/one"), {.postBody = "a"});
    const CurlReply second = curl.perform(url("/two"), {.postBody = "bb"});
    const CurlReply closing = curl.perform(url("/three"), {.headers = {"Connection: close"}});
    const CurlReply reopened = curl.perform(url("/four"));

    EXPECT_EQ(first.body, "echo /one 1");
    EXPECT_EQ(first.newConnections, 1);
    EXPECT_EQ(second.body, "echo /two 2");
    EXPECT_EQ(second.newConnections, 0) << "the second request must reuse the connection";
    EXPECT_EQ(closing.body, "echo /three 0");
    EXPECT_EQ(closing.newConnections, 0);
    EXPECT_EQ(closing.header("Connection"), "close");
    EXPECT_EQ(reopened.code, CURLE_OK);
    EXPECT_EQ(reopened.newConnections, 1) << "the server must have closed after Connection: close";
    EXPECT_EQ(recorder.seen().size(), 4);
}

TEST_F(HttpServerExchange, StatusReasonAndContentTypeComeFromTheHandler)
{
    struct Case
    {
        int status;
        QByteArray reason, contentType, body, expectedLine;
    };
    // An empty reason is filled in from the status code. CR and LF in a reason each become a
    // space, so "Bad\r\nInjected" turns into "Bad  Injected" on one line. Status 42 is no valid
    // HTTP status and goes out as 500.
    const Case cases[] = {
        {503, "", "text/html; charset=utf-8", "<html><body>Service down</body></html>",
         "HTTP/1.1 503 Service Unavailable"},
        {500, "Custom Reason", "text/xml; charset=utf-8", "<Fault/>", "HTTP/1.1 500 Custom Reason"},
        {404, "", "text/plain", "", "HTTP/1.1 404 Not Found"},
        {202, "Bad\r\nInjected: yes", "text/plain", "x", "HTTP/1.1 202 Bad  Injected: yes"},
        {42, "", "text/plain", "x", "HTTP/1.1 500 Internal Server Error"},
    };
    Curl curl;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expectedLine.toStdString());
        setScript([&](const HttpRequest &) {
            HttpResponse r;
            r.status = c.status;
            r.reason = c.reason;
            r.contentType = c.contentType;
            r.body = c.body;
            return r;
        });
        const CurlReply reply = curl.perform(url("/status"));
        ASSERT_EQ(reply.code, CURLE_OK);
        EXPECT_EQ(reply.finalStatusLine(), c.expectedLine);
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(reply.header("Content-Type"), c.contentType);
        // The text after the line break must stay inside the status line and not become a header
        // of its own.
        EXPECT_TRUE(reply.header("Injected").isEmpty());
    }
}

TEST_F(HttpServerExchange, HandlerExceptionBecomes500AndTheServerGoesOn)
{
    Curl curl;
    const CurlReply reply = curl.perform(url("/throw"));
    EXPECT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, 500);
    expectServes();
}

TEST_F(HttpServerExchange, CloseWithoutAnswerIsAnEmptyReply)
{
    Curl curl;
    // A fresh connection: on a reused one curl would silently retry.
    const CurlReply reply = curl.perform(url("/drop"), {.freshConnection = true});
    // curl reports this code when the connection closes before a single response byte, unlike the
    // 500 that a throwing handler produces.
    EXPECT_EQ(reply.code, CURLE_GOT_NOTHING);
    EXPECT_TRUE(reply.headerLines.isEmpty());
    expectServes();
}

TEST_F(HttpServerFraming, LargeBodyWithExpectContinueArrivesWhole)
{
    QByteArray body(5 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same 5 MiB on each run. Random bytes include zeros and line breaks,
    // which must not be mistaken for framing.
    std::mt19937 random(7);
    for (char &c : body)
        c = char(random());
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "content-length");
        Curl curl;
        CurlOptions o{.postBody = body, .chunkedUpload = chunked, .headers = {"Expect: 100-continue"}};
        if (chunked)
            o.headers.append("Transfer-Encoding: chunked");
        const CurlReply reply = curl.perform(url(chunked ? "/chunked" : "/plain"), o);
        ASSERT_EQ(reply.code, CURLE_OK);
        EXPECT_EQ(reply.status, 200);
        // The interim response must really be sent; otherwise curl would hold the body back until
        // its long wait ran out.
        EXPECT_TRUE(std::any_of(reply.headerLines.begin(), reply.headerLines.end(),
                                [](const QByteArray &l) { return l.startsWith("HTTP/1.1 100 Continue"); }));
        const QList<HttpRequest> seen = recorder.seen();
        ASSERT_FALSE(seen.isEmpty());
        // Compared inside EXPECT_TRUE so that a mismatch does not print two 5 MiB arrays.
        EXPECT_TRUE(seen.last().body == body);
        EXPECT_EQ(reply.body, "echo " + seen.last().path + ' ' + QByteArray::number(body.size()));
    }
}

TEST_F(HttpServerFraming, ChunkedBodyWithExtensionsAndTrailersIsDecoded)
{
    RawClient raw(server->port());
    ASSERT_TRUE(raw.connected());
    // Chunk sizes are hexadecimal: 5 bytes of "hello" and A, or 10, bytes of " world 123" make 15.
    // The second request follows directly, so it is understood only if the trailer was consumed to
    // its end.
    ASSERT_TRUE(raw.send("POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: Chunked\r\n\r\n"
                         "5;name=value\r\nhello\r\n"
                         "A\r\n world 123\r\n"
                         "0\r\nX-Trailer: t\r\n\r\n"
                         "POST /d HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"));
    const auto first = raw.readResponse();
    const auto second = raw.readResponse();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->body, "echo /c 15");
    EXPECT_EQ(second->body, "echo /d 0");
    const QList<HttpRequest> seen = recorder.seen();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].body, "hello world 123");
    // The coding is recognised whatever its case, but the handler sees the value as it was sent.
    EXPECT_EQ(seen[0].headers.value("transfer-encoding"), "Chunked");
}

TEST_F(HttpServerFraming, PipelinedRequestsAreAnsweredInOrderBehindADelayedOne)
{
    RawClient raw(server->port());
    ASSERT_TRUE(raw.connected());
    // All three requests leave in one send. The later two could be answered at once, but must wait
    // behind the first, which takes 300 ms.
    ASSERT_TRUE(raw.send("GET /slow300 HTTP/1.1\r\nHost: x\r\n\r\n"
                         "POST /fast HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
                         "GET /last HTTP/1.0\r\n\r\n"));
    const auto a = raw.readResponse();
    const auto b = raw.readResponse();
    const auto c = raw.readResponse();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->body, "/slow300");
    EXPECT_EQ(a->headers.value("connection"), "keep-alive");
    EXPECT_EQ(b->body, "echo /fast 3");
    EXPECT_EQ(c->body, "echo /last 0");
    EXPECT_EQ(c->headers.value("connection"), "close") << "HTTP/1.0 without keep-alive";
    QByteArray rest;
    // After answering the HTTP/1.0 request the server must close and send nothing more.
    EXPECT_TRUE(raw.readToEnd(rest));
    EXPECT_TRUE(rest.isEmpty());
}

TEST_F(HttpServerRobustness, MalformedRequestsAreRejectedAndClosed)
{
    const QByteArray bigHeader = "GET / HTTP/1.1\r\nX-Big: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int status;
    };
    // The two size cases ask for the same amount: hexadecimal 10000001 is 268435457, one byte over
    // 256 MiB. Both are expected to fail on the announced size alone, as no body follows.
    const Case cases[] = {
        {"no request line", "GARBAGE\r\n\r\n", 400},
        {"no version", "GET /\r\n\r\n", 400},
        {"space in target", "GET /a b HTTP/1.1\r\n\r\n", 400},
        {"bad version", "GET / HTTP/x.y\r\n\r\n", 400},
        {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", 400},
        {"folded header", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", 400},
        {"space before colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        {"control character",
         "GET / HTTP/1.1\r\nA: b\x01"
         "c\r\n\r\n",
         400},
        {"binary", QByteArray("\x16\x03\x01\x00\xa5\x01\x00\x00\r\n\r\n", 12), 400},
        {"bad length", "POST / HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n", 400},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"conflicting lengths", "POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
         400},
        {"length and chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n",
         400},
        {"bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"chunk overruns", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloXX\r\n", 400},
        {"unknown coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        {"head too large", bigHeader, 400},
        {"endless line", QByteArray(70 * 1024, 'A'), 400},
        {"body too large", "POST / HTTP/1.1\r\nContent-Length: 268435457\r\n\r\n", 413},
        {"chunk too large", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n10000001\r\n", 413},
        {"other major version", "GET / HTTP/2.0\r\n\r\n", 505},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new connection, since the server closes the one that carried a bad
        // request.
        RawClient raw(server->port());
        ASSERT_TRUE(raw.connected());
        // The result is ignored because the server may reject the request and close before it has
        // taken all the bytes.
        raw.send(c.bytes);
        QByteArray answer;
        EXPECT_TRUE(raw.readToEnd(answer)) << "the server must close the connection";
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + QByteArray::number(c.status) + ' '))
            << answer.left(80).toStdString();
        EXPECT_TRUE(answer.contains("\r\nConnection: close\r\n"));
        EXPECT_TRUE(answer.contains("\r\nContent-Length: "));
    }
    // Rejection has to happen before the handler is called, so nothing may have been recorded.
    EXPECT_TRUE(recorder.seen().isEmpty());
    expectServes();
}

TEST_F(HttpServerRobustness, MutatedRequestsNeverCrashOrHang)
{
    const QByteArray seeds[] = {
        "POST /soap/IPolevod HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nContent-Length: "
        "11\r\n\r\n<Envelope/>",
        "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\nExpect: "
        "100-continue\r\n\r\n4;x=y\r\nabcd\r\n0\r\nT: 1\r\n\r\n",
        "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /slow5 HTTP/1.1\r\n\r\n",
    };
    // The fixed seed makes the mutations repeatable, so a reported case number leads back to the
    // same bytes.
    std::mt19937 random(20240601);
    for (int i = 0; i < 300; ++i) {
        // The three seeds take turns, so each is mutated 100 times.
        QByteArray bytes = seeds[i % std::size(seeds)];
        const int edits = 1 + int(random() % 6);
        // Stops once the data is empty, because the modulo below would then divide by zero.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const qsizetype at = qsizetype(random() % bytes.size());
            switch (random() % 4) {
            case 0:
                bytes[at] = char(random());
                break;
            case 1:
                bytes.insert(at, char(random()));
                break;
            case 2:
                // Removes 0 to 7 bytes, or fewer when the end is nearer.
                bytes.remove(at, qsizetype(random() % 8));
                break;
            default:
                bytes.truncate(at);
                break;
            }
        }
        RawClient raw(server->port());
        ASSERT_TRUE(raw.connected());
        raw.send(bytes);
        // A mutation may leave the server waiting for more input. Ending the sending side tells it
        // that none will come; otherwise the read below could time out and look like a hang.
        raw.shutdownWrite();
        QByteArray answer;
        ASSERT_TRUE(raw.readToEnd(answer))
            << "hung on case " << i << ": " << bytes.toPercentEncoding().toStdString();
        // No answer is acceptable, since a cut-off request may never be complete; anything sent
        // must be an HTTP response.
        EXPECT_TRUE(answer.isEmpty() || answer.startsWith("HTTP/1.1 ")) << i;
    }
    expectServes();
}

TEST_F(HttpServerRobustness, ClientsLeavingEarlyDoNotDisturbTheServer)
{
    {
        RawClient partialHead(server->port());
        ASSERT_TRUE(partialHead.send("POST /gone HTTP/1.1\r\nContent-Le"));
        RawClient partialBody(server->port());
        ASSERT_TRUE(partialBody.send("POST /gone HTTP/1.1\r\nContent-Length: 100\r\n\r\nonly part"));
        RawClient partialChunk(server->port());
        // The chunk announces hexadecimal 10, or 16 bytes, but only three are sent.
        ASSERT_TRUE(partialChunk.send("POST /gone HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"));
        RawClient waiting(server->port());
        ASSERT_TRUE(waiting.send("GET /slow200 HTTP/1.1\r\n\r\n"));
        // Waits until the handler has the request, so the connection closes while its answer is
        // still pending.
        ASSERT_TRUE(recorder.waitForPath("/slow200"));
    } // all four close here

    Curl impatient;
    // The client gives up after 100 ms, 200 ms before its answer is due.
    const CurlReply timedOut = impatient.perform(url("/slow300"), {.timeoutMs = 100});
    EXPECT_EQ(timedOut.code, CURLE_OPERATION_TIMEDOUT);

    // Due after both abandoned answers, so they have been dropped by the time this one arrives.
    Curl curl;
    const CurlReply later = curl.perform(url("/slow500"));
    EXPECT_EQ(later.code, CURLE_OK);
    EXPECT_EQ(later.body, "/slow500");
    // Only complete requests may reach the handler, so none of the three partial ones was
    // recorded.
    for (const HttpRequest &r : recorder.seen())
        EXPECT_NE(r.path, "/gone");
}

TEST_F(HttpServerConcurrency, DelayedAnswerDoesNotHoldUpAnotherConnection)
{
    // Each client takes the next number when its call returns, so the order is tested without
    // measuring time.
    std::atomic<int> finished{0};
    int slowRank = 0;
    CurlReply slow;
    std::thread slowClient([&] {
        Curl curl;
        slow = curl.perform(url("/slow2000"));
        slowRank = ++finished;
    });
    // Without this wait the fast request might arrive first and prove nothing.
    ASSERT_TRUE(recorder.waitForPath("/slow2000"));
    Curl curl;
    const CurlReply fast = curl.perform(url("/fast"));
    const int fastRank = ++finished;
    // slow and slowRank are written by the other thread, so they may be read only after the join.
    slowClient.join();

    EXPECT_EQ(fast.code, CURLE_OK);
    EXPECT_EQ(fast.body, "echo /fast 0");
    EXPECT_EQ(slow.code, CURLE_OK);
    EXPECT_EQ(slow.body, "/slow2000");
    EXPECT_EQ(fastRank, 1);
    EXPECT_EQ(slowRank, 2);
}

TEST_F(HttpServerShutdown, StopDropsOpenConnectionsWhileTheHandlerRuns)
{
    // Three states for stop() to meet: "/idle" is answered at once, "/pending" has a minute-long
    // delay, and "/busy" also keeps the handler itself asleep for 300 ms.
    setScript([](const HttpRequest &r) {
        HttpResponse out;
        if (r.path == "/idle")
            return out;
        out.delayMs = 60000;
        if (r.path == "/busy")
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return out;
    });
    RawClient idle(server->port()); // answered, then left open
    ASSERT_TRUE(idle.send("GET /idle HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(idle.readResponse());

    CurlReply pending, busy;
    // curl gives up after 30 seconds, well before the 60-second answer. A stop() that left the
    // connection open would therefore show as a timeout, which the loop at the end rules out.
    std::thread pendingClient([&] { pending = Curl().perform(url("/pending")); });
    ASSERT_TRUE(recorder.waitForPath("/pending"));
    std::thread busyClient([&] { busy = Curl().perform(url("/busy")); });
    ASSERT_TRUE(recorder.waitForPath("/busy"));

    server->stop(); // the handler is most likely still sleeping on the server thread
    EXPECT_EQ(server->port(), 0);
    EXPECT_FALSE(server->isRunning());
    pendingClient.join();
    busyClient.join();
    // Stopping a stopped server must be harmless.
    server->stop();

    QByteArray rest;
    // The idle connection must be closed as well, with no bytes after the answer it already got.
    EXPECT_TRUE(idle.readToEnd(rest));
    EXPECT_TRUE(rest.isEmpty());
    for (const CurlReply *r : {&pending, &busy}) {
        EXPECT_NE(r->code, CURLE_OK);
        EXPECT_NE(r->code, CURLE_OPERATION_TIMEDOUT) << "stop() must not wait for delayed answers";
    }
}

TEST_F(HttpServerShutdown, DestroyingTheServerWithAnAnswerPendingClosesTheConnection)
{
    RawClient raw(server->port());
    ASSERT_TRUE(raw.send("GET /slow60000 HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(recorder.waitForPath("/slow60000"));
    // Destroys the server without calling stop() first. The answer is due in 60 seconds but the
    // socket waits only 20, so the read succeeds only if the connection is closed early.
    server.reset();
    QByteArray rest;
    EXPECT_TRUE(raw.readToEnd(rest));
    EXPECT_TRUE(rest.isEmpty());
}

TEST(HttpServerLifecycle, StartStopAndRestart)
{
    // A server that was never started reports port 0 and must also be destroyed without trouble.
    const HttpServer neverStarted([](const HttpRequest &) { return HttpResponse(); });
    EXPECT_EQ(neverStarted.port(), 0);

    HttpServer server(scriptedAnswer);
    ASSERT_TRUE(server.start());
    // Kept because port() is 0 after stop(), and the number is needed for the later checks.
    const quint16 port = server.port();
    EXPECT_NE(port, 0);
    EXPECT_EQ(server.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_FALSE(server.start()) << "already running";

    // A failed start must leave the rival without a port and the first server still answering, as
    // the next request shows.
    HttpServer rival(scriptedAnswer);
    EXPECT_FALSE(rival.start(port)) << "the port is taken";
    EXPECT_EQ(rival.port(), 0);

    Curl curl;
    EXPECT_EQ(curl.perform(server.baseUrl() + "/a").body, "echo /a 0");
    server.stop();
    server.stop();
    // Nothing may listen on the old port after stop(), so the transfer has to fail.
    EXPECT_NE(
        Curl().perform(QStringLiteral("http://127.0.0.1:%1/b").arg(port), {.freshConnection = true}).code,
        CURLE_OK);

    // The same object can be started again, which also requires stop() to have released the port.
    ASSERT_TRUE(server.start(port)) << "restart on the same port";
    EXPECT_EQ(server.port(), port);
    EXPECT_EQ(Curl().perform(server.baseUrl() + "/c").body, "echo /c 0");
}

} // namespace

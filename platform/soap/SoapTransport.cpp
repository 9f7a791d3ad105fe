/*
 * Sends requests as blocking HTTP POSTs through libcurl and hands back the status, reason, content
 * type and body. Both public calls describe their request in a PostRequest and pass it to perform,
 * which sets up a new easy handle, gathers the answer through two callbacks and returns transport
 * failures as data in a PostResult. The callers then choose the exception: httpPost raises
 * HttpError with a status, httpPostLocal a plain zd::Exception. Both test for an oversized answer
 * before the curl code, because aborting such a transfer also leaves an error code behind.
 */
#include "platform/soap/SoapTransport.h"

#include "platform/soap/SoapErrors.h"
#include "platform/sys/SystemProxy.h"

#include <QList>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace soap {

namespace {

// Runs libcurl's global setup once per process; threads that arrive together wait in call_once
// until it has finished.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink
{
    QByteArray body;
    // Tells our own abort apart from a genuine transfer error, since curl_easy_perform reports
    // both as a failure code.
    bool tooLarge = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    // The sum is checked before appending, so body never grows past the limit: exactly 268435456
    // bytes pass, one more aborts. ACCEPT_ENCODING makes libcurl unpack the data first, so this
    // counts decompressed bytes.
    if (sink->body.size() + qint64(n) > kMaxAnswerBytes) {
        sink->tooLarge = true;
        return 0; // aborts the transfer
    }
    sink->body.append(data, qsizetype(n));
    return n;
}

struct HeaderSink
{
    QByteArray reason;
    QByteArray contentType;
};

// libcurl calls this once per header line, status lines and a proxy's tunnel answer included. It
// must return the full byte count, or the transfer is aborted.
size_t readHeader(char *data, size_t size, size_t count, void *user)
{
    auto *h = static_cast<HeaderSink *>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // "HTTP/1.1 503 Service Unavailable": the last status line wins (after 100 Continue)
        const qsizetype sp1 = line.indexOf(' ');
        // In "HTTP/1.1 503 Service Unavailable" the spaces are at 8 and 12, so the reason starts
        // at 13. "HTTP/2 200" has no second space and gives an empty reason.
        const qsizetype sp2 = sp1 < 0 ? -1 : line.indexOf(' ', sp1 + 1);
        h->reason = sp2 < 0 ? QByteArray() : line.mid(sp2 + 1);
        // A new status line starts a new answer, so a type taken from an earlier one must not
        // stick to it.
        h->contentType.clear();
    } else if (line.toLower().startsWith("content-type:")) {
        h->contentType = line.mid(13).trimmed();
    }
    return n;
}

} // namespace

void checkHttpScheme(const QString &url)
{
    // Parsed the way libcurl itself will read it, a missing scheme guessed as it would be.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    char *scheme = nullptr;
    // CURLU_NON_SUPPORT_SCHEME lets a scheme unknown to libcurl still parse, so the comparison
    // below decides. A URL that cannot be parsed at all ends in the same exception.
    bool ok = parsed &&
              curl_url_set(parsed.get(), CURLUPART_URL, url.toUtf8().constData(),
                           CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
              curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
    if (ok) {
        const QByteArray name = QByteArray(scheme).toLower();
        ok = name == "http" || name == "https";
    }
    // libcurl allocated the string; it is still null when parsing failed, which curl_free accepts.
    curl_free(scheme);
    if (!ok)
        throw zd::Exception(transportErrorText(CURLE_UNSUPPORTED_PROTOCOL) + QStringLiteral(" - URL:") + url);
}

// Related codes share one wording, and a code not listed here gets the text for an invalid
// response.
QString transportErrorText(int curlCode)
{
    switch (curlCode) {
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("A connection with the server could not be established");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("The server name or address could not be resolved");
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return QStringLiteral("The connection with the server was reset");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("The connection with the server was terminated abnormally");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("The operation timed out");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("The URL is invalid");
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("The URL does not use a recognized protocol");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("A security error occurred");
    case CURLE_WEIRD_SERVER_REPLY:
    default:
        return QStringLiteral("The server returned an invalid or unrecognized response");
    }
}

namespace {

// One POST as both kinds of service need it; they differ in headers, proxy and failure kinds.
struct PostRequest
{
    // The URL and body are borrowed, so they must outlive the call to perform; the other members
    // are held by value.
    const QString &url;
    const QByteArray &body;
    QList<QByteArray> headers; // "Name: value"
    QByteArray proxy;          // empty: a direct connection, whatever the environment holds
    QByteArray user;
    QByteArray password;
};

struct PostResult
{
    CURLcode code = CURLE_OK;
    bool tooLarge = false;
    // Filled in only when the transfer failed; 0 means that no proxy answered a tunnel request.
    long connectStatus = 0; // a proxy's answer to the tunnel request
    HttpAnswer answer;
};

// Throws only for a bad scheme; other failures come back in code, possibly with a partly filled
// answer. No redirect is followed, as CURLOPT_FOLLOWLOCATION stays off, so a 302 is returned like
// any other answer.
PostResult perform(const PostRequest &request)
{
    globalInit();
    checkHttpScheme(request.url);
    PostResult result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        result.code = CURLE_FAILED_INIT;
        return result;
    }
    CURL *c = curl.get();

    const QByteArray urlBytes = request.url.toUtf8();
    struct curl_slist *headers = nullptr;
    QList<QByteArray> lines = request.headers;
    // A name with nothing after the colon removes the header that libcurl would add itself, here
    // "Expect: 100-continue" and the wait for the interim answer.
    lines.append("Expect:"); // answer in one round trip
    for (const QByteArray &line : lines) {
        // A failed append returns null and leaves the old list intact, so the head is replaced
        // only on success and the guard below can still free it.
        if (curl_slist *longer = curl_slist_append(headers, line.constData()))
            headers = longer;
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerGuard(headers, &curl_slist_free_all);

    Sink sink;
    HeaderSink head;
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, kHttpSchemes);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, kHttpSchemes);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying the bytes. The explicit size lets the body
    // contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &readHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &head);
    // Keeps libcurl from using signals, which matters when transfers run on several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L); // invalid certificates are accepted
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(c, CURLOPT_PROXY_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(c, CURLOPT_PROXY_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    // A fresh connection per call: a reused one that the server dropped would be retried by
    // libcurl behind our back, sending the same request twice.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);

    // An empty string, unlike an unset option, makes libcurl ignore the proxy variables of the
    // environment.
    curl_easy_setopt(c, CURLOPT_PROXY, request.proxy.constData());
    // Credentials are meant for the proxy only, so a direct connection gets none. CURLAUTH_ANY
    // lets libcurl pick a method from those the proxy offers.
    if (!request.proxy.isEmpty() && (!request.user.isEmpty() || !request.password.isEmpty())) {
        curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, request.user.constData());
        curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, request.password.constData());
        curl_easy_setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_ANY));
    }

    result.code = curl_easy_perform(c);
    result.tooLarge = sink.tooLarge;
    if (result.code != CURLE_OK)
        curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &result.connectStatus);
    // CURLINFO_RESPONSE_CODE writes through a pointer to long, so an int here would be overrun
    // where long is wider. It stays 0 when no answer arrived.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    result.answer.status = int(status);
    result.answer.reason = head.reason;
    result.answer.contentType = head.contentType;
    result.answer.body = std::move(sink.body);
    return result;
}

[[noreturn]] void throwTooLarge()
{
    throw zd::Exception(QStringLiteral("Ответ сервера слишком велик"));
}

} // namespace

HttpAnswer httpPost(const TransportSettings &settings, const QString &url, const QByteArray &soapAction,
                    const QByteArray &body)
{
    // An empty proxy is the system proxy, the one the discovery dialog shows; none set means a
    // direct connection, whatever else the environment holds.
    const QByteArray proxy =
        (settings.proxy.isEmpty() ? zd::systemProxyAddress(zd::DesktopEnvironment::current())
                                  : settings.proxy)
            .toUtf8();
    PostResult result =
        perform({url,
                 body,
                 {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"" + soapAction + '"'},
                 proxy,
                 settings.userName.toUtf8(),
                 settings.password.toUtf8()});
    if (result.tooLarge)
        throwTooLarge();
    if (result.code != CURLE_OK) {
        // A proxy that refused the tunnel to an https server answered with a status of its own.
        const long connectStatus = result.connectStatus;
        // A proxy answering 407 is reported with that status and its reason. If the tunnel opened
        // with 200 and the TLS handshake then failed, the code falls through to status 0.
        if (connectStatus >= 300)
            throw HttpError(int(connectStatus), QStringLiteral("%1 (%2) - URL:%3")
                                                    .arg(result.answer.reason.isEmpty()
                                                             ? QStringLiteral("HTTP %1").arg(connectStatus)
                                                             : QString::fromLatin1(result.answer.reason))
                                                    .arg(connectStatus)
                                                    .arg(url));
        throw HttpError(0, transportErrorText(result.code) + QStringLiteral(" - URL:") + url +
                               QStringLiteral(" - SOAPAction:") + QString::fromUtf8(soapAction));
    }
    // A member of a local is not moved implicitly, so without std::move the answer would be
    // copied.
    return std::move(result.answer);
}

HttpAnswer httpPostLocal(const QString &url, const QByteArray &contentType, const QByteArray &body)
{
    // The empty proxy forces a direct connection, and perform then skips the empty credentials
    // too.
    PostResult result = perform({url, body, {"Content-Type: " + contentType}, {}, {}, {}});
    if (result.tooLarge)
        throwTooLarge();
    if (result.code != CURLE_OK)
        throw zd::Exception(transportErrorText(result.code));
    return std::move(result.answer);
}

} // namespace soap

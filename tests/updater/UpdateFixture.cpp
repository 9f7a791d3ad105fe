/*
 * Provides what update tests talk to: a download server with prepared answers, a proxy that
 * demands Basic credentials and forwards requests through libcurl, and a shell script that acts as
 * an installer. Both servers hand sim::HttpServer a callback that records each request under a
 * mutex, so a test can query the record while requests arrive. The generated script leaves files
 * behind, which waitForFile, recordedArgs and readFile pick up.
 */
#include "tests/updater/UpdateFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdlib>
#include <curl/curl.h>
#include <stdexcept>
#include <thread>

namespace updtest {

DownloadServer::DownloadServer()
    : m_server(std::make_unique<sim::HttpServer>([this](const sim::HttpRequest &r) { return answer(r); }))
{
    if (!m_server->start())
        throw std::runtime_error("the download server cannot listen");
}

// Stops the server while the members that answer() uses still exist.
DownloadServer::~DownloadServer()
{
    m_server->stop();
}

// Replaces the path's list but not its request count: after two requests, a new list is entered at
// its third answer, or its last if it is shorter.
void DownloadServer::route(const QByteArray &path, QList<sim::HttpResponse> answers)
{
    std::lock_guard lock(m_mutex);
    m_routes.insert(path, std::move(answers));
}

QString DownloadServer::url(const QByteArray &path) const
{
    return m_server->baseUrl() + QString::fromLatin1(path);
}

QList<sim::HttpRequest> DownloadServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_seen;
}

int DownloadServer::count(const QByteArray &path) const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_seen.begin(), m_seen.end(),
                             [&](const sim::HttpRequest &r) { return r.path == path; }));
}

// Counts all requests since construction, so it returns at once if `n` have already arrived. False
// means the time ran out.
bool DownloadServer::waitForRequests(const QByteArray &path, int n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        return std::count_if(m_seen.begin(), m_seen.end(),
                             [&](const sim::HttpRequest &r) { return r.path == path; }) >= n;
    });
}

sim::HttpResponse DownloadServer::answer(const sim::HttpRequest &r)
{
    std::lock_guard lock(m_mutex);
    // Counted before this request is added, so the first one sees 0. With two answers, requests
    // one, two and three get indexes 0, 1 and 1: the last answer repeats.
    const qsizetype earlier = std::count_if(m_seen.begin(), m_seen.end(),
                                            [&](const sim::HttpRequest &s) { return s.path == r.path; });
    m_seen.append(r);
    m_changed.notify_all();
    const auto it = m_routes.constFind(r.path);
    // An empty list must be caught here, as its last index would be -1.
    if (it == m_routes.cend() || it->isEmpty())
        return statusAnswer(404);
    return it->at(std::min(earlier, it->size() - 1));
}

sim::HttpResponse fileAnswer(const QByteArray &body)
{
    sim::HttpResponse r;
    r.contentType = "application/octet-stream";
    r.body = body;
    return r;
}

sim::HttpResponse statusAnswer(int status)
{
    sim::HttpResponse r;
    r.status = status;
    r.contentType = "text/plain";
    r.body = "status " + QByteArray::number(status) + '\n';
    return r;
}

sim::HttpResponse redirectAnswer(const QByteArray &location, int status)
{
    sim::HttpResponse r = statusAnswer(status);
    r.headers.emplaceBack("Location", location);
    return r;
}

sim::HttpResponse stallAnswer(const QByteArray &body, qint64 after)
{
    sim::HttpResponse r = fileAnswer(body);
    r.stallAfterBytes = after;
    return r;
}

sim::HttpResponse trickleAnswer(const QByteArray &body, int pieceBytes, int pieceDelayMs)
{
    sim::HttpResponse r = fileAnswer(body);
    r.pieceBytes = pieceBytes;
    r.pieceDelayMs = pieceDelayMs;
    return r;
}

namespace {

// libcurl may call this many times per response, hence the append. Returning anything but the full
// byte count would make it abort the transfer.
size_t collect(char *p, size_t size, size_t n, void *out)
{
    static_cast<QByteArray *>(out)->append(p, qsizetype(size) * qsizetype(n));
    return size * n;
}

} // namespace

// The whole expected header is built once and compared as a string: user "u" and password "p" give
// "Basic dTpw".
AuthProxy::AuthProxy(QByteArray user, QByteArray password)
    : m_expected("Basic " + (user + ':' + password).toBase64()),
      m_server(std::make_unique<sim::HttpServer>([this](const sim::HttpRequest &r) { return answer(r); }))
{
    // Done before the server starts, because answer() uses libcurl.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!m_server->start())
        throw std::runtime_error("the proxy cannot listen");
}

AuthProxy::~AuthProxy()
{
    // The server goes first, so that libcurl's global state is released after it.
    m_server->stop();
    curl_global_cleanup();
}

QList<AuthProxy::Seen> AuthProxy::seen() const
{
    std::lock_guard lock(m_mutex);
    return m_seen;
}

sim::HttpResponse AuthProxy::answer(const sim::HttpRequest &r)
{
    Seen s{r.method, r.path, r.headers.value("proxy-authorization"), 0};
    sim::HttpResponse out;
    if (s.authorization != m_expected) {
        out = statusAnswer(407);
        out.headers.emplaceBack("Proxy-Authenticate", "Basic realm=\"fixture\"");
    } else if (!r.path.startsWith("http://")) {
        // A client sends a proxy the full URL for plain http. Other forms, such as the host:port
        // of a CONNECT, are refused.
        out = statusAnswer(400);
    } else {
        // Forward; the handler blocks the proxy's own thread, which is fine for one client.
        CURL *c = curl_easy_init();
        QByteArray body, headers;
        curl_easy_setopt(c, CURLOPT_URL, r.path.constData());
        // Ignores proxy variables in the environment, which could otherwise send the request back
        // to this very proxy.
        curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 20000L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &collect);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &headers);
        // libcurl doesn't follow redirects unless told to, so a redirect status goes back to the
        // client, which has to ask again.
        if (curl_easy_perform(c) == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
            out.status = int(status);
            out.body = body;
            out.contentType = "application/octet-stream";
            for (const QByteArray &line : headers.split('\n')) {
                // "location:" has 9 characters; trimming removes the space after it and the CR
                // left by splitting at LF. No other upstream header is passed on.
                if (line.toLower().startsWith("location:"))
                    out.headers.append(qMakePair(QByteArray("Location"), line.mid(9).trimmed()));
            }
        } else {
            out = statusAnswer(502);
        }
        curl_easy_cleanup(c);
    }
    // Recorded only now, when the status is known. The lock isn't held during the transfer, so
    // seen() doesn't have to wait for it.
    s.status = out.status;
    std::lock_guard lock(m_mutex);
    m_seen.append(s);
    return out;
}

// Inside single quotes the shell expands nothing. A quote in the text closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
QString shellQuote(const QString &s)
{
    QString q = s;
    q.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + q + u'\'';
}

// The script records its arguments, takes the folder from /dir=, writes an executable client
// script named `moduleName` there and exits with `exitCode`. When run, that client writes
// "started" and its own arguments to `clientStartedFile`.
QByteArray fakeInstaller(const QString &argsFile, const QString &moduleName, const QString &clientStartedFile,
                         int exitCode)
{
    // This line is quoted twice: the path here for the client script, then the whole line below
    // for the installer that prints it.
    const QString clientLine =
        QStringLiteral("{ echo started; printf '%s\\n' \"$@\"; } > ") + shellQuote(clientStartedFile);
    QString s;
    s += QLatin1String("#!/bin/sh\n");
    // Ending each argument with NUL keeps spaces and line breaks inside arguments intact;
    // recordedArgs() splits there.
    s += QLatin1String("printf '%s\\0' \"$@\" > ") + shellQuote(argsFile) + u'\n';
    s += QLatin1String("dir=\n");
    s += QLatin1String("for a in \"$@\"; do case \"$a\" in /dir=*) dir=${a#/dir=} ;; esac; done\n");
    // Adds the slash only where it is missing, so /dir=/tmp/x and /dir=/tmp/x/ lead to the same
    // client path.
    s += QLatin1String("case \"$dir\" in */) ;; *) dir=\"$dir/\" ;; esac\n");
    s += QLatin1String("client=\"${dir}\"") + shellQuote(moduleName) + u'\n';
    s += QLatin1String("printf '%s\\n' '#!/bin/sh' ") + shellQuote(clientLine) +
         QLatin1String(" > \"$client\"\n");
    s += QLatin1String("chmod +x \"$client\"\n");
    s += QLatin1String("exit ") + QString::number(exitCode) + u'\n';
    return s.toUtf8();
}

QStringList recordedArgs(const QString &argsFile)
{
    QFile f(argsFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = f.readAll();
    // The NUL after the last argument would otherwise split off an extra empty one.
    if (all.endsWith('\0'))
        all.chop(1);
    QStringList out;
    for (const QByteArray &a : all.split('\0'))
        out << QString::fromUtf8(a);
    return out;
}

// Waits for the file to exist, not for its content to be complete. The path is tested before the
// clock, so even a zero timeout looks once.
bool waitForFile(const QString &path, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!QFileInfo::exists(path)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// An unreadable file gives the same empty result as an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QString makeTempDir(const QString &nameTemplate, const QString &parent)
{
    // mkdtemp replaces the six X in place, so it needs a writable buffer, which then holds the
    // real name. The folder stays until the caller removes it.
    QByteArray tmpl =
        ((parent.isEmpty() ? QDir::tempPath() : parent) + u'/' + nameTemplate + QLatin1String("XXXXXX"))
            .toUtf8();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return QString::fromUtf8(tmpl);
}

} // namespace updtest

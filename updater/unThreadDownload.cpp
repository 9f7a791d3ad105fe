#include "updater/unThreadDownload.h"

#include "platform/soap/SoapTransport.h"
#include "platform/sys/Exception.h"
#include "platform/sys/SystemProxy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <curl/curl.h>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlHandle
{
    CURL *h = curl_easy_init();
    ~CurlHandle()
    {
        if (h)
            curl_easy_cleanup(h);
    }
    CurlHandle() = default;
    CurlHandle(const CurlHandle &) = delete;
    CurlHandle &operator=(const CurlHandle &) = delete;
};

// State of one transfer, used by libcurl's callbacks on the worker thread.
struct Transfer
{
    QObject *window = nullptr;
    quint64 serial = 0;
    std::function<bool()> stopped; // the worker was terminated
    std::chrono::milliseconds readTimeout{0};
    CURL *curl = nullptr;
    QFile *file = nullptr;
    qint64 maxBytes = 0;
    qint64 received = 0;
    bool begun = false;
    Clock::time_point lastData = Clock::now();

    void post(qintptr wParam, qintptr lParam) const
    {
        if (!stopped())
            QCoreApplication::postEvent(window, new TDownloadMessage(serial, wParam, lParam));
    }
};

size_t onWrite(char *data, size_t size, size_t count, void *userData)
{
    auto &t = *static_cast<Transfer *>(userData);
    const size_t n = size * count;
    if (t.stopped() || t.received + qint64(n) > t.maxBytes || t.file->write(data, qint64(n)) != qint64(n))
        return CURL_WRITEFUNC_ERROR;
    t.lastData = Clock::now();
    t.received += qint64(n);
    t.post(dpProgress, qintptr(t.received));
    return n;
}

size_t onHeader(char *data, size_t size, size_t count, void *userData)
{
    auto &t = *static_cast<Transfer *>(userData);
    const size_t n = size * count;
    t.lastData = Clock::now();
    const bool headEnds = (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
    if (headEnds && !t.begun) {
        long status = 0;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && status < 300) { // not a redirect, an interim or an error answer
            curl_off_t length = -1;
            curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            t.begun = true;
            t.post(dpBegin, length > 0 ? qintptr(length) : 0);
        }
    }
    return n;
}

// libcurl calls this often during a transfer and about once a second while nothing arrives.
int onProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto &t = *static_cast<Transfer *>(userData);
    if (t.stopped())
        return 1;
    if (Clock::now() - t.lastData > t.readTimeout)
        return 1; // no data for too long
    return 0;
}

int onPrereq(void *userData, char *, char *, int, int)
{
    // Connected (to the server or the proxy): the wait for data starts now.
    static_cast<Transfer *>(userData)->lastData = Clock::now();
    return CURL_PREREQFUNC_OK;
}

} // namespace

TThreadDownload::TThreadDownload(QObject *window, quint64 serial, TDownloadParams params,
                                 FinishedHandler onFinished, std::shared_future<void> predecessor)
    : m_window(window), m_serial(serial), m_params(std::move(params)), m_onFinished(std::move(onFinished)),
      m_predecessor(std::move(predecessor)), m_endedFuture(m_ended.get_future().share())
{
    initCurlOnce();
}

TThreadDownload::~TThreadDownload()
{
    m_ended.set_value();
}

void TThreadDownload::execute()
{
    // An aborted download of the same file may still be closing it.
    if (m_predecessor.valid()) {
        while (m_predecessor.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            if (terminated())
                return;
        }
    }
    bool ok = false;
    try {
        ok = Download();
    } catch (const std::exception &) {
        ok = false; // out of memory and the like: a failed download
    }
    // The part of a failed download goes before the window hears of the failure.
    if (!ok)
        RemoveTarget();
    // Both hand-overs are skipped on the main thread once the download has been aborted.
    try {
        if (!ok)
            synchronize([this] { ui::sendMessage(m_window, WM_DOWNLOAD_PROGRESS, dpFailed, 0); });
        synchronize([this, ok] { m_onFinished(ok); });
    } catch (const zd::WorkerAborted &) {
        RemoveTarget(); // the window gave it up: no installer stays behind, complete or not
    }
}

void TThreadDownload::RemoveTarget()
{
    if (m_created)
        QFile::remove(m_params.targetFile);
    m_created = false;
}

bool TThreadDownload::Download()
{
    if (terminated())
        return false;
    try {
        soap::checkHttpScheme(m_params.url); // before anything is created or sent
    } catch (const zd::Exception &) {
        return false;
    }
    if (!QDir().mkpath(QFileInfo(m_params.targetFile).absolutePath()))
        return false;
    // Created afresh and exclusively, so never through a link that was put in its place.
    QFile::remove(m_params.targetFile);
    QFile file(m_params.targetFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    m_created = true;
    CurlHandle curl;
    if (!curl.h)
        return false;

    Transfer t;
    t.window = m_window;
    t.serial = m_serial;
    t.stopped = [this] { return terminated(); };
    t.readTimeout = std::chrono::milliseconds(m_params.readTimeoutMs);
    t.curl = curl.h;
    t.file = &file;
    t.maxBytes = m_params.maxBytes;

    CURL *c = curl.h;
    const QByteArray url = m_params.url.toUtf8();
    const bool systemProxy = m_params.proxyServer.isEmpty();
    const QByteArray proxy =
        (systemProxy ? zd::systemProxyAddress(zd::DesktopEnvironment::current()) : m_params.proxyServer)
            .toUtf8();
    const QByteArray user = m_params.proxyUser.toUtf8();
    const QByteArray pass = m_params.proxyPass.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, soap::kHttpSchemes);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, soap::kHttpSchemes);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 15L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_params.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_params.maxBytes)); // an announced size
    // "" is no proxy at all, whatever the environment says.
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
    if (!proxy.isEmpty()) {
        // A given proxy is used for every address; the system one as the environment says.
        if (!systemProxy) {
            curl_easy_setopt(c, CURLOPT_NOPROXY, "");
            if (m_params.proxyPort > 0 && m_params.proxyPort <= 65535)
                curl_easy_setopt(c, CURLOPT_PROXYPORT, long(m_params.proxyPort));
        }
        if (!user.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, user.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, pass.constData());
        }
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &onPrereq);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &t);

    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    file.close();
    return code == CURLE_OK && status >= 200 && status < 300 && file.error() == QFileDevice::NoError;
}

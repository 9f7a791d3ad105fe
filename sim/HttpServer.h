#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace sim {

struct HttpRequest
{
    QByteArray method, path;              // path as sent, e.g. "/soap/IPolevod"
    QMap<QByteArray, QByteArray> headers; // keys lower-cased, values trimmed; repeats joined by ", "
    QByteArray body;                      // de-chunked when sent with Transfer-Encoding: chunked
};

// Keeps an answer back until it is released (or the server stops), so that a test can hold a
// request in flight for as long as it needs. Release from any thread.
class HttpHold
{
public:
    void release() { m_released.store(true); }
    bool released() const { return m_released.load(); }

private:
    std::atomic<bool> m_released{false};
};

struct HttpResponse
{
    int status = 200;
    QByteArray reason; // empty: a standard phrase for the status
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    int delayMs = 0;                 // answer after this delay; other connections keep being served meanwhile
    bool closeWithoutAnswer = false; // drop the connection without writing a byte
    std::shared_ptr<HttpHold> hold;  // when set, the answer waits for its release (after delayMs)

    // Further header fields, e.g. {"Location", "/elsewhere"}; CR, LF and NUL become blanks.
    QList<QPair<QByteArray, QByteArray>> headers;

    // How the end of the body is marked: Content-Length, chunked transfer coding, or no length
    // at all (the body ends when the server closes the connection).
    enum class Framing
    {
        ContentLength,
        Chunked,
        UntilClose
    };
    Framing framing = Framing::ContentLength;

    // A body that trickles: pieces of pieceBytes (> 0), the first with the head, each further one
    // pieceDelayMs after the one before (a chunked body sends one chunk per piece).
    int pieceBytes = 0;
    int pieceDelayMs = 0;

    // >= 0: only the head and this many bytes of the body are sent; then the connection stays
    // open and silent until the client leaves or the server stops.
    qint64 stallAfterBytes = -1;
};

// A small HTTP/1.1 server for the simulators. It listens on its own thread and never needs the
// caller's event loop, so a blocking client on the main thread can talk to it.
//
// The handler runs on the server thread, one request at a time; a delayed answer (delayMs) does
// not block the thread, but a handler that itself blocks holds up every connection. The handler
// must not call stop() or destroy the server: stop() waits for the server thread.
class HttpServer
{
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>; // runs on the server's own thread

    static constexpr qsizetype MaxHeadBytes = 64 * 1024;
    static constexpr qint64 MaxBodyBytes = 256LL * 1024 * 1024;

    explicit HttpServer(Handler handler);
    ~HttpServer(); // stops and joins the server thread; safe if never started

    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // 0 = ephemeral; false if it cannot listen or is already running.
    bool start(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    void stop(); // idempotent; drops open connections and discards pending answers
    bool isRunning() const;
    quint16 port() const;    // 0 while not running
    QString baseUrl() const; // "http://127.0.0.1:<port>"

private:
    void run(int listenFd, int wakeFd);

    const Handler m_handler;
    std::mutex m_control; // start/stop; never held while joining
    std::thread m_thread;
    bool m_stopRequested = false; // under m_control
    int m_wakeFd = -1;            // under m_control; an eventfd the loop polls
    std::atomic<quint16> m_port{0};
    mutable std::mutex m_hostMutex;
    QString m_host = QStringLiteral("127.0.0.1");
};

} // namespace sim

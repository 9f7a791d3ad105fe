/*
 * Serves HTTP/1.x from one thread that polls a listener, a wake-up eventfd and the client sockets.
 * In a turn a connection is read, its requests parsed and passed to the handler, the answers
 * queued and written, and the connection closed if it is finished. Handlers run on that same
 * thread, so a slow one holds up the other clients; delays and holds are therefore kept as pending
 * answers with a due time. start() and stop() control the thread from outside and share its
 * handles under m_control.
 */
#include "sim/HttpServer.h"

#include "sim/Listener.h"

#include <QByteArrayView>
#include <QList>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The server is a poll() loop over non-blocking POSIX sockets on a std::thread rather than a
// QTcpServer in a QThread: it needs no Qt event dispatcher, its shutdown is a single eventfd write
// plus a join, and every byte of state is visible to the sanitizers (Debian's Qt is not
// instrumented for ThreadSanitizer).

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype ReadChunk = 64 * 1024;
constexpr qsizetype ReadBudgetPerTurn = 1024 * 1024;      // fairness between busy connections
constexpr qsizetype InputBacklogLimit = 1024 * 1024;      // unparsed bytes held while an answer waits
constexpr qsizetype OutputBacklogLimit = 4 * 1024 * 1024; // stop parsing while the client does not read
// Limits how long a chunk-size line may grow before its line break arrives.
constexpr qsizetype MaxChunkLine = 4096;
// Caps the memory reserved on the strength of a Content-Length alone; a longer body grows as its
// bytes arrive.
constexpr qsizetype MaxBodyPrealloc = 16 * 1024 * 1024;
constexpr size_t MaxConnections = 512;
constexpr auto LingerTime = std::chrono::seconds(2);
constexpr auto AcceptPause = std::chrono::milliseconds(100);
// Releasing a hold does not wake poll(), so a held answer is checked at this interval.
constexpr auto HoldPollInterval = std::chrono::milliseconds(5);

QByteArray standardReason(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 417:
        return "Expectation Failed";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

// A handler-supplied header value must not be able to split the response.
QByteArray headerSafe(QByteArray value)
{
    for (char &ch : value)
        if (ch == '\r' || ch == '\n' || ch == '\0')
            ch = ' ';
    return value;
}

// The status line and the header fields, up to and including the empty line.
QByteArray serializeHead(const HttpResponse &r, bool keepAlive, bool headRequest)
{
    // A status outside 200 to 999 goes out as 500, and the handler's reason is dropped with it:
    // 100 with the reason "Wait" becomes "500 Internal Server Error". A 1xx status would announce
    // that another answer follows.
    const int status = (r.status >= 200 && r.status <= 999) ? r.status : 500;
    const QByteArray reason =
        headerSafe(r.reason.isEmpty() || status != r.status ? standardReason(status) : r.reason);
    const QByteArray type =
        r.contentType.isEmpty() ? QByteArray("application/octet-stream") : headerSafe(r.contentType);
    QByteArray out;
    out.reserve(160 + reason.size() + type.size());
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += "Content-Type: " + type + "\r\n";
    // Tells the client where the body ends. Content-Length states the full body size even when
    // bodyPieces() cuts the body short, so a client of a stalled answer keeps waiting. With
    // UntilClose the end is the close itself, so keep-alive is overruled here, and dispatch()
    // marks the answer for closing to match.
    switch (r.framing) {
    case HttpResponse::Framing::ContentLength:
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        break;
    case HttpResponse::Framing::Chunked:
        if (!headRequest)
            out += "Transfer-Encoding: chunked\r\n";
        break;
    case HttpResponse::Framing::UntilClose:
        keepAlive = false;
        break;
    }
    for (const auto &[name, value] : r.headers)
        out += headerSafe(name) + ": " + headerSafe(value) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return out;
}

QByteArray serialize(const HttpResponse &r, bool keepAlive, bool headRequest)
{
    QByteArray out = serializeHead(r, keepAlive, headRequest);
    if (!headRequest)
        out += r.body;
    return out;
}

// The body as it goes out, in the pieces that are written one after another.
QList<QByteArray> bodyPieces(const HttpResponse &r, bool headRequest)
{
    QList<QByteArray> pieces;
    if (headRequest)
        return pieces;
    const bool stalls = r.stallAfterBytes >= 0;
    // A negative stallAfterBytes means no stall; 0 sends the head alone, and a value beyond the
    // body sends all of it.
    const QByteArray body =
        stalls ? r.body.left(qsizetype(std::min<qint64>(r.stallAfterBytes, r.body.size()))) : r.body;
    // Without pieceBytes the body is one piece. A chunked body of 10 bytes with pieceBytes 4 gives
    // chunks of 4, 4 and 2 bytes, their sizes written in hexadecimal.
    const qsizetype step = r.pieceBytes > 0 ? r.pieceBytes : std::max<qsizetype>(body.size(), 1);
    for (qsizetype at = 0; at < body.size(); at += step) {
        const QByteArray piece = body.mid(at, step);
        if (r.framing == HttpResponse::Framing::Chunked)
            pieces.append(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            pieces.append(piece);
    }
    // The closing zero chunk joins the last piece, so it needs no delay of its own; an empty body
    // gets a piece holding nothing else. A stalled answer omits it, which leaves the client
    // waiting for more.
    if (r.framing == HttpResponse::Framing::Chunked && !stalls) {
        if (pieces.isEmpty())
            pieces.append(QByteArray());
        pieces.last() += "0\r\n\r\n";
    }
    return pieces;
}

QByteArray errorResponse(int status)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = standardReason(status) + '\n';
    return serialize(r, false, false);
}

bool isTokenChar(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return true;
    // Setting bit 0x20 folds upper case onto lower case, so one range test covers both.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
        return true;
    // strchr() also finds the terminating zero of the string, so a NUL byte must be excluded
    // explicitly.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool isToken(QByteArrayView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](char c) { return isTokenChar(uchar(c)); });
}

// Field values: visible characters, obs-text, space and tab.
bool isFieldValue(QByteArrayView s)
{
    return std::all_of(s.begin(), s.end(), [](char ch) {
        const auto c = uchar(ch);
        return c == '\t' || (c >= 0x20 && c != 0x7f);
    });
}

// Rejects spaces, control characters and DEL, but lets bytes from 0x80 up through.
bool isRequestTarget(QByteArrayView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](char ch) {
        const auto c = uchar(ch);
        return c > 0x20 && c != 0x7f;
    });
}

bool hasToken(const QByteArray &list, QByteArrayView token)
{
    for (const QByteArray &item : list.split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Decimal Content-Length; repeated fields (joined by ", ") must agree.
std::optional<qint64> parseContentLength(const QByteArray &value)
{
    // "12, 12" gives 12, while "12, 13", "+5" and an empty value give nothing. Eighteen digits fit
    // into qint64, so the sum below cannot overflow.
    std::optional<qint64> result;
    for (const QByteArray &raw : value.split(',')) {
        const QByteArray item = raw.trimmed();
        if (item.isEmpty() || item.size() > 18)
            return std::nullopt;
        qint64 n = 0;
        for (char c : item) {
            if (c < '0' || c > '9')
                return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (result && *result != n)
            return std::nullopt;
        result = n;
    }
    return result;
}

// What the parser expects next. A plain body goes from Head through Body back to Head; a chunked
// one cycles through ChunkSize, ChunkData and ChunkDataEnd until a zero size leads to Trailers and
// back to Head. Head after a parsed head also means that the request has no body.
enum class Phase
{
    Head,
    Body,
    ChunkSize,
    ChunkData,
    ChunkDataEnd,
    Trailers
};

// An answer, or the rest of one, that is not yet in the output buffer. It goes out once due has
// passed and any hold is released; close and stall take effect only after its last piece.
struct Pending
{
    QByteArray bytes;
    QList<QByteArray> more; // further pieces of a trickling body, one every pieceDelay
    std::chrono::milliseconds pieceDelay{0};
    bool drop = false;
    bool close = false;
    bool stall = false; // once everything is written, send nothing more and keep the connection
    Clock::time_point due;
    std::shared_ptr<HttpHold> hold; // not delivered before its release

    bool held() const { return hold && !hold->released(); }
};

// State of one client socket. Input collects in `in` and is consumed by moving inPos; answers
// collect in `out` and are sent by moving outPos. While pending is set nothing more is parsed,
// which keeps answers in the order of their requests.
struct Connection
{
    int fd = -1;
    QByteArray in;
    qsizetype inPos = 0;   // first unconsumed byte of `in`
    qsizetype scanPos = 0; // where the search for the end of the head / trailers resumes
    Phase phase = Phase::Head;

    HttpRequest request;
    bool keepAlive = true;
    bool headRequest = false;
    qint64 remaining = 0; // body bytes (Body) or chunk bytes (ChunkData) still to come

    std::optional<Pending> pending; // a delayed answer; requests behind it wait, in order
    QByteArray out;
    qsizetype outPos = 0;

    bool peerEof = false;
    bool closeAfterWrite = false; // no more requests: graceful close once `out` is sent
    bool dropAfterWrite = false;  // hard close once `out` is sent
    bool stalled = false;         // the answer stopped halfway on purpose: silent until the peer leaves
    bool lingering = false;       // write side shut, draining input until the peer closes
    Clock::time_point lingerUntil;
    // The descriptor is closed, but the object stays until run() removes it at the end of the
    // turn.
    bool dead = false;

    qsizetype unparsed() const { return in.size() - inPos; }
    bool outputPending() const { return outPos < out.size(); }
};

// The event loop, living on the server thread. It owns the listener and the client sockets and
// closes them in its destructor; the wake descriptor belongs to HttpServer, which closes it after
// joining the thread. The handler is held by reference and must outlive the loop.
class Loop
{
public:
    Loop(const HttpServer::Handler &handler, int listenFd, int wakeFd)
        : m_handler(handler), m_listenFd(listenFd), m_wakeFd(wakeFd), m_buffer(ReadChunk)
    {}

    ~Loop()
    {
        for (auto &c : m_conns)
            if (!c->dead)
                ::close(c->fd);
        ::close(m_listenFd);
    }

    void run()
    {
        std::vector<pollfd> fds;
        for (;;) {
            const auto now = Clock::now();
            fds.clear();
            // Entry 0 is the wake descriptor, entry 1 the listener, and connection i has entry i +
            // 2. While accepting is paused the listener's descriptor is -1, which poll() skips, so
            // the positions do not shift.
            fds.push_back({m_wakeFd, POLLIN, 0});
            const bool acceptNow = now >= m_acceptPausedUntil;
            fds.push_back({acceptNow ? m_listenFd : -1, POLLIN, 0});
            std::optional<Clock::time_point> wakeAt;
            if (!acceptNow)
                wakeAt = m_acceptPausedUntil;
            for (auto &c : m_conns) {
                // Stays 0 when the connection waits for nothing; poll() reports errors and
                // hang-ups even then.
                short events = 0;
                if (wantsRead(*c))
                    events |= POLLIN;
                if (c->outputPending())
                    events |= POLLOUT;
                fds.push_back({c->fd, events, 0});
                if (c->pending) {
                    // A held answer is looked at again shortly: its release comes from elsewhere.
                    const auto due = c->pending->held() ? std::max(c->pending->due, now + HoldPollInterval)
                                                        : c->pending->due;
                    if (!wakeAt || due < *wakeAt)
                        wakeAt = due;
                }
                if (c->lingering && (!wakeAt || c->lingerUntil < *wakeAt))
                    wakeAt = c->lingerUntil;
            }
            int timeout = -1;
            if (wakeAt) {
                // Rounded up, because a deadline 0.4 ms away would otherwise give a timeout of 0
                // and spin until it passed. A past deadline gives 0, and one more than a minute
                // away just costs an extra turn. Without a deadline the timeout stays -1 and
                // poll() waits for an event.
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now).count();
                timeout = int(std::clamp<qint64>(ms, 0, 60'000));
            }
            const int n = ::poll(fds.data(), fds.size(), timeout);
            if (n < 0 && errno != EINTR)
                return;
            // Leaves at once: answers still queued or pending are not sent, and the destructor
            // closes the sockets.
            if (n > 0 && fds[0].revents != 0)
                return; // stop requested

            if (n > 0 && fds[1].revents != 0)
                acceptAll();

            // Connections accepted just now have no pollfd entry yet; they are served next turn.
            const size_t polled = fds.size() - 2;
            // Connections are served even without an event, since a delayed answer or the end of a
            // linger period comes due by time alone.
            for (size_t i = 0; i < m_conns.size(); ++i) {
                Connection &c = *m_conns[i];
                const short revents = (n > 0 && i < polled) ? fds[i + 2].revents : short(0);
                try {
                    service(c, revents);
                } catch (...) {
                    // Out of memory or the like: lose this connection, keep the server.
                    closeConnection(c);
                }
            }
            // Removal waits until here so that the indexes still match the pollfd entries during
            // the loop above.
            std::erase_if(m_conns, [](const std::unique_ptr<Connection> &c) { return c->dead; });
        }
    }

private:
    static bool wantsRead(const Connection &c)
    {
        if (c.dead || c.peerEof)
            return false;
        // Comes before the closeAfterWrite test, because a lingering connection has that flag set
        // too and must still be drained.
        if (c.lingering)
            return true;
        if (c.closeAfterWrite || c.dropAfterWrite)
            return false;
        // Beyond the limit the socket is left unread, so TCP flow control slows the sender down.
        return c.unparsed() < InputBacklogLimit;
    }

    void acceptAll()
    {
        for (;;) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // The client gave up before it was accepted, or a signal came in; others may still
                // be queued, so go on.
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    m_acceptPausedUntil = Clock::now() + AcceptPause; // the listener would stay readable
                return;
            }
            // Accepted and closed at once, so the client sees an end instead of waiting in the
            // queue.
            if (m_conns.size() >= MaxConnections) {
                ::close(fd);
                continue;
            }
            // Turns off Nagle's algorithm, so small pieces of a trickling body leave when they are
            // due instead of being gathered.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            m_conns.push_back(std::move(c));
        }
    }

    // The order matters: input feeds the parser, the parser fills the output, and finish() looks
    // at whether that output is gone. Writing is tried right away, and only what the socket does
    // not take waits for POLLOUT.
    void service(Connection &c, short revents)
    {
        // POLLHUP means that both directions are shut, so no answer could arrive. A client that
        // has shut only its write side shows up as POLLIN with an empty read instead and can still
        // be answered.
        if (revents & (POLLERR | POLLNVAL | POLLHUP)) {
            closeConnection(c);
            return;
        }
        if (revents & POLLIN)
            readInput(c);
        if (!c.dead && !c.lingering)
            process(c);
        if (!c.dead && c.outputPending())
            writeOutput(c);
        if (!c.dead)
            finish(c);
    }

    // Reads until the socket is empty or 1 MiB is used up, about 16 full chunks; the rest waits
    // for the next turn. While lingering, the bytes are read and thrown away.
    void readInput(Connection &c)
    {
        qsizetype budget = ReadBudgetPerTurn;
        while (budget > 0 && !c.dead) {
            const ssize_t n = ::recv(c.fd, m_buffer.data(), m_buffer.size(), 0);
            if (n > 0) {
                budget -= n;
                if (!c.lingering)
                    c.in.append(m_buffer.data(), qsizetype(n));
                // Parsing is blocked by a waiting answer or a full output buffer, so more input
                // would only pile up.
                if (!c.lingering && c.unparsed() >= InputBacklogLimit &&
                    (c.pending || c.out.size() > OutputBacklogLimit))
                    return;
                continue;
            }
            if (n == 0) {
                // Requests that arrived before the end are still parsed; process() decides what
                // becomes of the connection.
                c.peerEof = true;
                return;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                closeConnection(c);
            return;
        }
    }

    void writeOutput(Connection &c)
    {
        while (c.outputPending()) {
            // send() may take just a part, so outPos advances by what was taken. MSG_NOSIGNAL
            // turns a write to a closed socket into an error instead of a SIGPIPE that would end
            // the process.
            const ssize_t n =
                ::send(c.fd, c.out.constData() + c.outPos, size_t(c.out.size() - c.outPos), MSG_NOSIGNAL);
            if (n > 0) {
                c.outPos += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            closeConnection(c); // the peer is gone; whatever was queued is dropped
            return;
        }
        if (!c.outputPending()) {
            c.out.clear();
            c.outPos = 0;
        } else if (c.outPos > OutputBacklogLimit) {
            // The sent part is cut off only after more than 4 MiB, so that not every partial write
            // moves the remaining bytes.
            c.out.remove(0, c.outPos);
            c.outPos = 0;
        }
    }

    // Delivers due answers and parses as many requests as may be answered now.
    void process(Connection &c)
    {
        for (;;) {
            if (c.pending) {
                if (Clock::now() < c.pending->due || c.pending->held())
                    break;
                // Moved out and reset first, because deliver() may store the next piece in
                // c.pending.
                Pending due = std::move(*c.pending);
                c.pending.reset();
                deliver(c, std::move(due)); // may leave the next piece pending
                continue;
            }
            if (c.closeAfterWrite || c.dropAfterWrite || c.stalled ||
                c.out.size() - c.outPos > OutputBacklogLimit)
                break;
            if (!parse(c))
                break;
        }
        // Drops consumed input when all of it is used or more than 64 KiB has gathered. scanPos
        // moves along to keep pointing at the same byte: 70000 and 70010 become 0 and 10. After a
        // body it may lie before inPos and turn negative; the Head phase raises it again.
        if (c.inPos > 0 && (c.inPos == c.in.size() || c.inPos > 64 * 1024)) {
            c.in.remove(0, c.inPos);
            c.scanPos -= c.inPos;
            c.inPos = 0;
        }
        if (c.peerEof && c.stalled) {
            closeConnection(c);
            return;
        }
        // At a request boundary with no bytes left, the answers already queued are still sent
        // before closing. A pending answer keeps the connection open until it is delivered.
        if (c.peerEof && !c.pending && !c.closeAfterWrite && !c.dropAfterWrite) {
            if (c.phase == Phase::Head && c.unparsed() == 0)
                c.closeAfterWrite = true;
            else
                closeConnection(c); // the client left in the middle of a request
        }
    }

    // Moves an answer into the output. With pieces A, B, C and a delay of 50 ms, A goes now, B
    // after 50 ms and C 50 ms after B was delivered; close or stall is passed along and applied
    // with C. The hold is not passed on, so it delays just the start. A drop adds nothing, but
    // output queued earlier is still sent.
    void deliver(Connection &c, Pending p)
    {
        if (p.drop) {
            c.dropAfterWrite = true;
            return;
        }
        c.out += p.bytes;
        if (!p.more.isEmpty()) {
            Pending next;
            next.bytes = p.more.takeFirst();
            next.more = std::move(p.more);
            next.pieceDelay = p.pieceDelay;
            next.close = p.close;
            next.stall = p.stall;
            next.due = Clock::now() + p.pieceDelay;
            c.pending = std::move(next);
            return;
        }
        if (p.stall)
            c.stalled = true;
        else if (p.close)
            c.closeAfterWrite = true;
    }

    // Also ends the connection: after a malformed request the start of the next one is unknown.
    void fail(Connection &c, int status)
    {
        c.out += errorResponse(status);
        c.closeAfterWrite = true;
    }

    // Advances the request parser; true when a request was dispatched or rejected.
    bool parse(Connection &c)
    {
        for (;;) {
            switch (c.phase) {
            case Phase::Head: {
                while (c.inPos < c.in.size() && (c.in[c.inPos] == '\r' || c.in[c.inPos] == '\n'))
                    ++c.inPos; // stray line breaks between requests are allowed
                // Skipped line breaks must not be searched again, since findBlankLine() expects to
                // start on a line with content.
                c.scanPos = std::max(c.scanPos, c.inPos);
                const qsizetype end = findBlankLine(c, c.inPos);
                if (end < 0) {
                    if (c.unparsed() > HttpServer::MaxHeadBytes) {
                        fail(c, 400);
                        return true;
                    }
                    return false;
                }
                // The limit is tested again here because a long head may arrive complete in one
                // turn and never meet the test above.
                if (end - c.inPos > HttpServer::MaxHeadBytes) {
                    fail(c, 400);
                    return true;
                }
                const QByteArrayView head(c.in.constData() + c.inPos, end - c.inPos);
                // Must come before startRequest(), which takes what lies behind inPos as body
                // bytes already received. The view stays valid because `in` is not changed until
                // the head is parsed.
                c.inPos = end;
                c.scanPos = end;
                if (const int status = startRequest(c, head)) {
                    fail(c, status);
                    return true;
                }
                if (c.phase == Phase::Head) {
                    dispatch(c);
                    return true;
                }
                break;
            }
            case Phase::Body: {
                // Takes no more than the body needs; later bytes belong to the next request. With
                // 1000 bytes remaining and 600 here, 400 are left for a later turn.
                const qint64 take = std::min<qint64>(c.remaining, c.unparsed());
                c.request.body.append(c.in.constData() + c.inPos, qsizetype(take));
                c.inPos += take;
                c.remaining -= take;
                if (c.remaining > 0)
                    return false;
                c.phase = Phase::Head;
                dispatch(c);
                return true;
            }
            case Phase::ChunkSize: {
                const qsizetype nl = c.in.indexOf('\n', c.inPos);
                if (nl < 0) {
                    if (c.unparsed() > MaxChunkLine) {
                        fail(c, 400);
                        return true;
                    }
                    return false;
                }
                const std::optional<qint64> size =
                    chunkSize(QByteArrayView(c.in.constData() + c.inPos, nl - c.inPos));
                c.inPos = nl + 1;
                if (!size) {
                    fail(c, 400);
                    return true;
                }
                // Written as a subtraction, so that a huge chunk size cannot overflow a sum.
                if (*size > HttpServer::MaxBodyBytes - c.request.body.size()) {
                    fail(c, 413);
                    return true;
                }
                if (*size == 0) {
                    c.phase = Phase::Trailers;
                    c.scanPos = c.inPos;
                } else {
                    c.remaining = *size;
                    c.phase = Phase::ChunkData;
                }
                break;
            }
            case Phase::ChunkData: {
                const qint64 take = std::min<qint64>(c.remaining, c.unparsed());
                c.request.body.append(c.in.constData() + c.inPos, qsizetype(take));
                c.inPos += take;
                c.remaining -= take;
                if (c.remaining > 0)
                    return false;
                c.phase = Phase::ChunkDataEnd;
                break;
            }
            case Phase::ChunkDataEnd: {
                // A lone carriage return may still be followed by its line feed, so wait for the
                // second byte. A bare line feed is accepted as well.
                if (c.unparsed() < 1 || (c.in[c.inPos] == '\r' && c.unparsed() < 2))
                    return false;
                if (c.in[c.inPos] == '\r')
                    ++c.inPos;
                if (c.in[c.inPos] != '\n') {
                    fail(c, 400);
                    return true;
                }
                ++c.inPos;
                c.phase = Phase::ChunkSize;
                break;
            }
            case Phase::Trailers: {
                // Trailer fields are read past and ignored; the blank line ends the body.
                qsizetype end = -1;
                // An immediate blank line, the usual case without trailers, is handled here
                // because findBlankLine() does not recognise a blank first line.
                if (c.unparsed() == 0 || (c.in[c.inPos] == '\r' && c.unparsed() < 2))
                    return false;
                if (c.in[c.inPos] == '\n')
                    end = c.inPos + 1;
                else if (c.in[c.inPos] == '\r' && c.in[c.inPos + 1] == '\n')
                    end = c.inPos + 2;
                else
                    end = findBlankLine(c, c.inPos);
                if (end < 0) {
                    if (c.unparsed() > HttpServer::MaxHeadBytes) {
                        fail(c, 400);
                        return true;
                    }
                    return false;
                }
                c.inPos = end;
                c.scanPos = end;
                c.phase = Phase::Head;
                dispatch(c);
                return true;
            }
            }
        }
    }

    // Index just past the empty line that ends a block of lines starting at `from` (whose first
    // line is not empty), or -1 if it has not arrived.
    static qsizetype findBlankLine(Connection &c, qsizetype from)
    {
        // In "GET / HTTP/1.1\r\nHost: a\r\n\r\n" the lines start at 0, 16 and 25; the third holds
        // a lone carriage return, so the result is 27. If a line is incomplete, its start is kept
        // in scanPos, and the next call does not search the finished lines again.
        qsizetype pos = std::max(c.scanPos, from); // always at the start of a line
        for (;;) {
            const qsizetype nl = c.in.indexOf('\n', pos);
            if (nl < 0) {
                c.scanPos = pos;
                return -1;
            }
            const qsizetype len = nl - pos;
            if (pos > from && (len == 0 || (len == 1 && c.in[pos] == '\r')))
                return nl + 1;
            pos = nl + 1;
        }
    }

    // "1A;x=1" gives 26. Fifteen hexadecimal digits stay below 2^60, so the value cannot overflow;
    // an empty line gives nothing.
    static std::optional<qint64> chunkSize(QByteArrayView line)
    {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype semi = line.indexOf(';');
        if (semi >= 0)
            line = line.first(semi); // chunk extensions are ignored
        line = line.trimmed();
        if (line.isEmpty() || line.size() > 15)
            return std::nullopt;
        qint64 n = 0;
        for (char ch : line) {
            const int d = QByteArrayView("0123456789abcdef").indexOf(char(ch | 0x20));
            if (d < 0)
                return std::nullopt;
            n = n * 16 + d;
        }
        return n;
    }

    // Parses the head of a request into c.request and chooses the body phase; 0 or an error status.
    static int startRequest(Connection &c, QByteArrayView head)
    {
        c.request = HttpRequest();
        c.remaining = 0;

        // Views into the input buffer, so `in` must not change while they are in use.
        QList<QByteArrayView> lines;
        qsizetype pos = 0;
        while (pos < head.size()) {
            qsizetype nl = head.indexOf('\n', pos);
            if (nl < 0)
                nl = head.size();
            QByteArrayView line = head.sliced(pos, nl - pos);
            pos = nl + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                break; // the blank line ending the head
            if (line.contains('\r') || line.contains('\0'))
                return 400;
            lines.append(line);
        }
        if (lines.isEmpty())
            return 400;

        const QByteArrayView requestLine = lines.first();
        const qsizetype sp1 = requestLine.indexOf(' ');
        // Split at the first two spaces. Another space ends up in the version, so "GET /a b
        // HTTP/1.1" fails the length test below and gets 400.
        const qsizetype sp2 = sp1 < 0 ? -1 : requestLine.indexOf(' ', sp1 + 1);
        if (sp1 < 0 || sp2 < 0)
            return 400;
        const QByteArrayView method = requestLine.first(sp1);
        const QByteArrayView target = requestLine.sliced(sp1 + 1, sp2 - sp1 - 1);
        const QByteArrayView version = requestLine.sliced(sp2 + 1);
        if (!isToken(method) || !isRequestTarget(target))
            return 400;
        if (version.size() != 8 || !version.startsWith("HTTP/") || version[6] != '.' || version[5] < '0' ||
            version[5] > '9' || version[7] < '0' || version[7] > '9')
            return 400;
        // A well-formed version with another major number gets 505 rather than 400. Minor versions
        // other than 0 are treated like HTTP/1.1.
        if (version[5] != '1')
            return 505;
        const bool http10 = version[7] == '0';
        c.request.method = method.toByteArray();
        c.request.path = target.toByteArray();

        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArrayView line = lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return 400;
            const QByteArrayView name = line.first(colon);
            const QByteArrayView value = line.sliced(colon + 1);
            if (!isToken(name) || !isFieldValue(value))
                return 400; // also rejects obsolete line folding (leading white space)
            const QByteArray key = name.toByteArray().toLower();
            const QByteArray trimmed = value.trimmed().toByteArray();
            // Names are stored in lower case, and repeated fields are joined with a comma, the
            // form that hasToken() and parseContentLength() take apart.
            auto it = c.request.headers.find(key);
            if (it == c.request.headers.end())
                c.request.headers.insert(key, trimmed);
            else
                *it += ", " + trimmed;
        }

        const QByteArray connection = c.request.headers.value("connection");
        // HTTP/1.0 closes unless the client asks for keep-alive; HTTP/1.1 stays open unless it
        // asks for close.
        c.keepAlive = http10 ? hasToken(connection, "keep-alive") : !hasToken(connection, "close");
        c.headRequest = c.request.method == "HEAD";

        const auto te = c.request.headers.constFind("transfer-encoding");
        const auto cl = c.request.headers.constFind("content-length");
        bool chunked = false;
        qint64 length = 0;
        if (te != c.request.headers.cend()) {
            if (cl != c.request.headers.cend() || http10)
                return 400; // ambiguous framing
            if (te->trimmed().compare("chunked", Qt::CaseInsensitive) != 0)
                return 501;
            chunked = true;
        } else if (cl != c.request.headers.cend()) {
            const std::optional<qint64> n = parseContentLength(*cl);
            if (!n)
                return 400;
            if (*n > HttpServer::MaxBodyBytes)
                return 413;
            length = *n;
        }

        if (chunked) {
            c.phase = Phase::ChunkSize;
        } else if (length > 0) {
            c.phase = Phase::Body;
            c.remaining = length;
            c.request.body.reserve(qsizetype(std::min<qint64>(length, MaxBodyPrealloc)));
        } else {
            c.phase = Phase::Head;
        }

        // The client waits for this before it sends the body.
        const bool bodyToCome = chunked || length > c.unparsed();
        // Left out for HTTP/1.0 and when the whole body is already here. Requests are parsed only
        // while no answer is pending, so this line lands behind all earlier answers.
        if (!http10 && bodyToCome && hasToken(c.request.headers.value("expect"), "100-continue"))
            c.out += "HTTP/1.1 100 Continue\r\n\r\n";
        return 0;
    }

    // Runs the handler and turns its response into a Pending. An exception from the handler
    // becomes a 500 answer and does not end the connection. The head and the first body piece
    // travel together, so piece delays start with the second piece.
    void dispatch(Connection &c)
    {
        const HttpRequest request = std::move(c.request);
        c.request = HttpRequest();
        HttpResponse response;
        try {
            response = m_handler(request);
        } catch (...) {
            response = HttpResponse();
            response.status = 500;
            response.contentType = "text/plain; charset=utf-8";
            response.body = "Internal Server Error\n";
        }
        Pending p;
        p.drop = response.closeWithoutAnswer;
        p.close = !c.keepAlive || response.framing == HttpResponse::Framing::UntilClose;
        p.stall = response.stallAfterBytes >= 0;
        p.pieceDelay = std::chrono::milliseconds(std::max(response.pieceDelayMs, 0));
        if (!p.drop) {
            p.bytes = serializeHead(response, c.keepAlive, c.headRequest);
            p.more = bodyPieces(response, c.headRequest);
            if (!p.more.isEmpty())
                p.bytes += p.more.takeFirst();
        }
        p.hold = response.hold;
        // Both conditions must be met. With a delay of 200 ms, a hold released after 50 ms still
        // means an answer at 200 ms; released after 500 ms, the answer follows at the next check,
        // about 5 ms later.
        if (response.delayMs > 0 || p.held()) {
            p.due = Clock::now() + std::chrono::milliseconds(std::max(response.delayMs, 0));
            c.pending = std::move(p);
        } else {
            deliver(c, std::move(p));
        }
    }

    // Closes a connection that has nothing left to send. A dropped one is closed at once, without
    // the shutdown and linger that follow a regular answer. If the client has already finished
    // sending, lingering starts and ends in this same call.
    void finish(Connection &c)
    {
        if (c.outputPending())
            return;
        if (c.dropAfterWrite) {
            closeConnection(c);
            return;
        }
        const auto now = Clock::now();
        if (c.closeAfterWrite && !c.lingering) {
            // Shut the write side and read on briefly, so unread request bytes do not turn the
            // close into a reset that destroys the answer before the client reads it.
            ::shutdown(c.fd, SHUT_WR);
            c.lingering = true;
            c.lingerUntil = now + LingerTime;
            c.in.clear();
            c.inPos = c.scanPos = 0;
        }
        if (c.lingering && (c.peerEof || now >= c.lingerUntil))
            closeConnection(c);
    }

    static void closeConnection(Connection &c)
    {
        // A second close could hit a descriptor number that the system has since given to another
        // connection.
        if (c.dead)
            return;
        ::close(c.fd);
        c.dead = true;
        c.pending.reset();
        c.out.clear();
        c.in.clear();
    }

    const HttpServer::Handler &m_handler;
    const int m_listenFd;
    const int m_wakeFd;
    std::vector<char> m_buffer;
    std::vector<std::unique_ptr<Connection>> m_conns;
    Clock::time_point m_acceptPausedUntil{};
};

// A wildcard address can be listened on but is no useful target, so the URL names the loopback
// address instead. IPv6 addresses get brackets to keep their colons apart from the port:
// "[fe80::1]".
QString urlHost(const QHostAddress &address)
{
    const bool v4 = address.protocol() == QAbstractSocket::IPv4Protocol;
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4 || (v4 && address.isLoopback()))
        return QStringLiteral("127.0.0.1");
    if (address == QHostAddress::AnyIPv6 || address.isLoopback())
        return QStringLiteral("[::1]");
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return u'[' + address.toString() + u']';
    return address.toString();
}

} // namespace

HttpServer::HttpServer(Handler handler) : m_handler(std::move(handler)) {}

HttpServer::~HttpServer()
{
    // A std::thread that is still joinable when destroyed would terminate the program.
    stop();
}

// Fails when the server is running, has no handler, or cannot get its listener, eventfd or thread.
// The lock is given up before stop(), which takes it itself, so the state is checked again
// afterwards: another thread may have started the server, or this is the handler's own thread,
// which stop() cannot join.
bool HttpServer::start(quint16 port, const QHostAddress &address)
{
    {
        std::lock_guard lock(m_control);
        if (m_thread.joinable() && !m_stopRequested)
            return false;
    }
    stop(); // reaps a thread that its own handler asked to stop

    std::lock_guard lock(m_control);
    if (m_thread.joinable() || !m_handler)
        return false;
    quint16 bound = 0;
    const int listenFd = openListener(port, address, bound);
    if (listenFd < 0)
        return false;
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        ::close(listenFd);
        return false;
    }
    {
        std::lock_guard hostLock(m_hostMutex);
        m_host = urlHost(address);
    }
    // Set before the thread exists, so a handler sees the right port from the first request on. If
    // the thread cannot be created, both descriptors are closed and the port returns to 0.
    m_wakeFd = wakeFd;
    m_stopRequested = false;
    m_port = bound;
    try {
        m_thread = std::thread([this, listenFd, wakeFd] { run(listenFd, wakeFd); });
    } catch (...) {
        ::close(listenFd);
        ::close(wakeFd);
        m_wakeFd = -1;
        m_port = 0;
        return false;
    }
    return true;
}

void HttpServer::run(int listenFd, int wakeFd)
{
    Loop loop(m_handler, listenFd, wakeFd);
    loop.run();
}

// Wakes the loop and waits for its thread; further calls do no harm. From a handler it only
// requests the stop, and a later stop() or start() from another thread does the joining.
void HttpServer::stop()
{
    std::thread thread;
    int wakeFd = -1;
    {
        std::lock_guard lock(m_control);
        if (!m_thread.joinable())
            return;
        if (!m_stopRequested) {
            m_stopRequested = true;
            m_port = 0;
            const quint64 one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
        }
        if (std::this_thread::get_id() == m_thread.get_id())
            return; // called from the handler: the loop ends once it returns
        // Taken over under the lock, so exactly one caller joins. Another stop() at that moment
        // finds no joinable thread and may return before the loop has ended. The wake descriptor
        // is closed after the join because the loop polls it until then.
        thread = std::move(m_thread);
        wakeFd = std::exchange(m_wakeFd, -1);
    }
    // Joined without the lock, so a handler still running may use port() and baseUrl().
    thread.join();
    ::close(wakeFd);
}

// Turns false as soon as a stop is requested, while the thread may still be finishing a handler.
bool HttpServer::isRunning() const
{
    return m_port.load() != 0;
}

quint16 HttpServer::port() const
{
    return m_port.load();
}

QString HttpServer::baseUrl() const
{
    // The host has its own mutex, so this does not wait for a start() or stop() that holds
    // m_control. After a stop the port in the URL is 0.
    std::lock_guard lock(m_hostMutex);
    return QStringLiteral("http://%1:%2").arg(m_host).arg(m_port.load());
}

} // namespace sim

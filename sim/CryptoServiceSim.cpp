/*
 * Runs a small TCP server on the loopback address that answers signing requests from a folder of
 * certificates, or misbehaves as a script tells it to. start() opens the listener and an accept
 * thread, which gives each connection a thread running serve(): it takes a script, reads a
 * five-byte header and an XML document, logs the request and sends the reply, whole or in pieces.
 * Scripts and log are shared under m_mutex. Blocking waits go through waitFor(), which also
 * watches m_wakeFd, so one write in stop() ends them all before the threads are joined.
 */
#include "sim/CryptoServiceSim.h"

#include "sim/Listener.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

const QByteArray CryptoServiceSim::kDemoPassword = QByteArrayLiteral("demo");
const QString CryptoServiceSim::kWrongPassword = QStringLiteral("Неверный пароль ключа");
const QString CryptoServiceSim::kUnknownCertificate = QStringLiteral("Сертификат не найден");
const QString CryptoServiceSim::kUnsupported = QStringLiteral("Операция не поддерживается");

namespace {

// Checked before the buffer is allocated, so a wrong length field cannot ask for up to 4 GiB.
constexpr std::uint32_t kMaxRequestDocument = 256u * 1024 * 1024;
constexpr int kLingerMs = 2000;

// Waits until `fd` is ready for `events` or the server stops (false then). `timeoutMs` < 0
// waits without limit; a time-out returns false with `timedOut` set.
bool waitFor(int fd, short events, int wakeFd, int timeoutMs = -1, bool *timedOut = nullptr)
{
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const int count = fd >= 0 ? 2 : 1;
    // With a negative `fd` the set shrinks to the wake descriptor alone, which turns the call into
    // a sleep that stop() can interrupt.
    pollfd *set = fd >= 0 ? p : p + 1;
    for (;;) {
        const int rc = ::poll(set, nfds_t(count), timeoutMs);
        if (rc < 0 && errno == EINTR)
            continue;
        if (timedOut)
            *timedOut = rc == 0;
        // A stop wins even when `fd` is ready as well. An error or hang-up on `fd` counts as
        // ready, and the caller's next socket call reports it.
        if (rc <= 0 || (p[1].revents & POLLIN))
            return false;
        return true;
    }
}

// Moves all `size` bytes in (`reading`) or out; false when the connection ends or the server
// stops first.
bool transferAll(int fd, int wakeFd, char *data, qint64 size, bool reading)
{
    // A size of 0 succeeds at once, as for a request with an empty document.
    while (size > 0) {
        if (!waitFor(fd, reading ? POLLIN : POLLOUT, wakeFd))
            return false;
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error; without it SIGPIPE could
        // end the process.
        const ssize_t n = reading ? ::recv(fd, data, size_t(std::min<qint64>(size, 1 << 20)), 0)
                                  : ::send(fd, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        // Ready sockets can still have nothing to give, so EAGAIN goes back to waiting. The
        // sockets are accepted as non-blocking, so recv cannot hang out of stop()'s reach.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Reads and drops whatever comes until the peer closes, the server stops or `timeoutMs` passes.
void drainUntilClosed(int fd, int wakeFd, int timeoutMs = -1)
{
    // One fixed deadline for the whole drain: a peer that keeps sending small pieces cannot extend
    // it. With a negative time-out it is not used.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char scratch[4096];
    for (;;) {
        int left = -1;
        if (timeoutMs >= 0) {
            left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                             std::chrono::steady_clock::now())
                           .count());
            if (left <= 0)
                return;
        }
        if (!waitFor(fd, POLLIN, wakeFd, left))
            return;
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return;
    }
}

void parseDocument(CryptoRequest &request)
{
    QXmlStreamReader xml(request.document);
    int depth = 0;
    QString current;
    // atEnd() is also true after a parse error, so a malformed document keeps the fields read up
    // to that point.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1) {
                request.root = xml.name().toString();
                request.operation = xml.attributes().value(QLatin1String("Type")).toString();
            } else if (depth == 2) {
                current = xml.name().toString();
                // A repeated child is listed here each time, while `fields` keeps its last text.
                request.children.append(current);
                // Attributes must be read before readElementText(), which moves the reader past
                // the element.
                if (xml.attributes().hasAttribute(QLatin1String("Encoding")))
                    request.encodings[current] = xml.attributes().value(QLatin1String("Encoding")).toString();
                // Nested elements are folded into the text: <A>1<B>2</B></A> gives A the text
                // "12".
                request.fields[current] = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText() has already consumed the child's end tag, so the EndElement
                // case will not see it. Without this step the next child would count as depth 3
                // and be missed.
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
}

QByteArray responseDocument(const QString &type, const std::function<void(QXmlStreamWriter &)> &content)
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartElement(QStringLiteral("OperationResponse"));
    xml.writeAttribute(QStringLiteral("Type"), type);
    content(xml);
    xml.writeEndElement();
    // The declaration is put in front by hand, since the writer is started at the root element.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body;
}

QByteArray errorDocument(const QString &text)
{
    return responseDocument(QStringLiteral("errorReport"), [&](QXmlStreamWriter &xml) {
        xml.writeTextElement(QStringLiteral("Error"), text);
    });
}

// "2024-3-5T9:7:2Z" as the client writes signing times.
std::optional<QDateTime> signingTime(const QString &text)
{
    // The numbers may lack leading zeros, which the stricter ISO format of Qt does not take. The
    // pattern checks the shape alone; a date such as month 13 is turned away by isValid() below.
    static const QRegularExpression form(QStringLiteral("^(\\d+)-(\\d+)-(\\d+)T(\\d+):(\\d+):(\\d+)Z$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDateTime t(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                      QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()), Qt::UTC);
    return t.isValid() ? std::optional<QDateTime>(t) : std::nullopt;
}

} // namespace

CryptoReply CryptoReply::errorReport(const QString &text)
{
    return withDocument(errorDocument(text));
}

CryptoReply CryptoReply::withDocument(QByteArray document)
{
    // The other fields keep their defaults, so type byte and length follow the request and the
    // document.
    CryptoReply r;
    r.document = std::move(document);
    return r;
}

// Owned through unique_ptr, so its address stays the same when m_connections grows; the
// connection's thread holds a plain pointer to it.
struct CryptoServiceSim::Connection
{
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
};

CryptoServiceSim::CryptoServiceSim(QString dataFolder) : m_folder(std::move(dataFolder)) {}

CryptoServiceSim::~CryptoServiceSim()
{
    stop();
}

bool CryptoServiceSim::start(quint16 port)
{
    std::lock_guard lock(m_control);
    // A joinable accept thread is the sign that the server is running.
    if (m_acceptThread.joinable())
        return false;
    quint16 bound = 0;
    const int listenFd = openListener(port, QHostAddress::LocalHost, bound);
    if (listenFd < 0)
        return false;
    // Must exist before the accept thread starts, because that thread and the connection threads
    // read m_wakeFd without a lock.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        ::close(listenFd);
        return false;
    }
    m_port = bound;
    // From here on acceptLoop() owns the listening descriptor and closes it when it ends.
    m_acceptThread = std::thread([this, listenFd] { acceptLoop(listenFd); });
    return true;
}

void CryptoServiceSim::stop()
{
    std::lock_guard lock(m_control);
    if (!m_acceptThread.joinable())
        return;
    const quint64 one = 1;
    // The eventfd is never read, so it stays readable and wakes each thread, including one that
    // begins to wait later.
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    // Joined first, so that no connection can be added while the list is being emptied.
    m_acceptThread.join();
    // The accept thread is gone: the connections are ours now.
    for (auto &c : m_connections)
        c->thread.join();
    m_connections.clear();
    ::close(m_wakeFd);
    // The descriptor is closed after the last join; earlier, a thread could still poll it, or an
    // unrelated descriptor that had got its number. Scripts and log outlive a stop.
    m_wakeFd = -1;
    m_port = 0;
}

void CryptoServiceSim::acceptLoop(int listenFd)
{
    for (;;) {
        if (!waitFor(listenFd, POLLIN, m_wakeFd))
            break;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Reap the connections that have ended.
        std::erase_if(m_connections, [](const std::unique_ptr<Connection> &c) {
            // Ended connections are collected when the next one arrives; the rest wait for stop().
            if (!c->done.load())
                return false;
            // A std::thread must be joined before it is destroyed. `done` is set as the thread's
            // last step, so this hardly waits.
            c->thread.join();
            return true;
        });
        const int one = 1; // pieces go out as they are written
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        Connection *raw = connection.get();
        connection->thread = std::thread([this, raw] {
            serve(*raw);
            ::close(raw->fd);
            raw->done = true;
        });
        m_connections.push_back(std::move(connection));
    }
    ::close(listenFd);
}

std::optional<CryptoReply> CryptoServiceSim::takeScript()
{
    std::lock_guard lock(m_mutex);
    return m_scripts.take();
}

void CryptoServiceSim::serve(Connection &connection)
{
    const int fd = connection.fd;
    const int wake = m_wakeFd;
    // Taken before a byte is read, so a client that connects and sends nothing still uses up one
    // reply.
    const CryptoReply script = takeScript().value_or(CryptoReply{});
    if (script.ignoreRequest) {
        waitFor(-1, 0, wake); // until the server stops
        return;
    }

    CryptoRequest request;
    char header[5];
    if (!transferAll(fd, wake, header, sizeof header, true))
        return;
    request.type = std::uint8_t(header[0]);
    // The length is little-endian: the bytes 2C 01 00 00 give 0x2C + 0x100 = 300. The inner cast
    // stops a byte above 0x7F from being sign-extended where char is signed.
    for (int k = 0; k < 4; ++k)
        request.declaredLength |= std::uint32_t(std::uint8_t(header[1 + k])) << (8 * k);
    // Closes without a reply, and the request does not reach the log; the same holds for a packet
    // that breaks off early.
    if (request.declaredLength > kMaxRequestDocument)
        return;
    request.document.resize(qsizetype(request.declaredLength));
    if (!transferAll(fd, wake, request.document.data(), request.document.size(), true))
        return;
    request.packet = QByteArray(header, sizeof header) + request.document;
    parseDocument(request);
    {
        // Logged before the reply goes out, so a client that has its answer will find its request
        // in requests(). The lock ends with this block and is not held during signing or sending.
        std::lock_guard lock(m_mutex);
        m_log.push_back(request);
    }

    if (script.silent) {
        drainUntilClosed(fd, wake);
        return;
    }

    const QByteArray document = script.document ? *script.document : answer(request);
    // A scripted type or length changes the header alone: a length of 0 on a 300-byte document
    // still sends 305 bytes.
    const std::uint8_t type = script.typeByte.value_or(request.type);
    const std::uint32_t length = script.lengthField.value_or(std::uint32_t(document.size()));
    QByteArray packet(5, '\0');
    packet[0] = char(type);
    for (int k = 0; k < 4; ++k)
        packet[1 + k] = char((length >> (8 * k)) & 0xFF);
    packet += document;
    // Cuts the packet, header included; 0 sends nothing and goes straight to closing.
    if (script.closeAfterBytes >= 0)
        packet.truncate(qsizetype(std::min<qint64>(script.closeAfterBytes, packet.size())));

    QList<qsizetype> cuts; // where the pieces end
    // A cut after 3 bytes leaves the type and two of the four length bytes in the first piece.
    // This takes precedence over pieceBytes.
    if (script.splitLength)
        cuts.append(std::min<qsizetype>(3, packet.size()));
    else if (script.pieceBytes > 0)
        for (qsizetype at = script.pieceBytes; at < packet.size(); at += script.pieceBytes)
            cuts.append(at);
    // The end is added last and the loop above stops short of it: 10 bytes in pieces of 4 give 4,
    // 8, 10, and in pieces of 5 give 5, 10.
    cuts.append(packet.size());
    qsizetype from = 0;
    for (const qsizetype to : cuts) {
        // Pauses fall between pieces, so the first goes out at once. Timing out is the normal end
        // of a pause; anything else gives up the reply.
        if (from > 0) {
            bool timedOut = false;
            waitFor(-1, 0, wake, script.pauseMs, &timedOut);
            if (!timedOut)
                return; // stopped
        }
        if (!transferAll(fd, wake, packet.data() + from, to - from, false))
            return;
        from = to;
    }
    // Done: let the client read everything before the connection goes.
    ::shutdown(fd, SHUT_WR);
    // Closing a socket that still has unread input can reset the connection and lose reply bytes
    // the client has not read yet. The wait is bounded so that an idle client does not keep the
    // thread.
    drainUntilClosed(fd, wake, kLingerMs);
}

QByteArray CryptoServiceSim::answer(const CryptoRequest &request) const
{
    if (request.root != QLatin1String("OperationRequest"))
        return errorDocument(QStringLiteral("Некорректный запрос"));

    const QDir folder(m_folder);
    // Read anew for each request, so certificates added while the server runs are found. Runs
    // without the lock, as m_folder is const.
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.pem")}, QDir::Files, QDir::Name);

    if (request.operation == QLatin1String("privateKeysEnumeration")) {
        std::vector<std::unique_ptr<SimKey>> certificates;
        // Taken once, so the whole list is judged at the same moment.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QFileInfo &file : files) {
            auto key = SimKey::loadCertificate(file.filePath());
            // Files that do not load are skipped. Validity matters when Restrictions is "valid";
            // otherwise expired certificates are listed as well.
            if (key && (request.fields.value(QStringLiteral("Restrictions")) != QLatin1String("valid") ||
                        key->isValidAt(now)))
                certificates.push_back(std::move(key));
        }
        return responseDocument(request.operation, [&](QXmlStreamWriter &xml) {
            xml.writeStartElement(QStringLiteral("Certificates"));
            xml.writeAttribute(QStringLiteral("ValidAmount"), QString::number(certificates.size()));
            for (const auto &c : certificates)
                c->describe(xml);
            xml.writeEndElement();
        });
    }

    if (request.operation == QLatin1String("sign")) {
        const QString id = request.fields.value(QStringLiteral("CertificateId"));
        for (const QFileInfo &file : files) {
            // Looking up the certificate needs no password; the private key is opened after the
            // identifier matches.
            const auto certificate = SimKey::loadCertificate(file.filePath());
            if (!certificate || certificate->keyIdentifier() != id)
                continue;
            // completeBaseName() drops just the last suffix, so "a.b.pem" pairs with "a.b.key".
            const QString keyPath = file.path() + u'/' + file.completeBaseName() + QStringLiteral(".key");
            const auto key = SimKey::load(file.filePath(), keyPath,
                                          request.fields.value(QStringLiteral("Password")).toUtf8());
            // Whatever keeps the key from loading is reported as a wrong password, and this comes
            // before complaints about content or time.
            if (!key)
                return errorDocument(kWrongPassword);
            // Strict decoding: by default Qt skips invalid characters, and damaged content would
            // then be signed as if it were whole.
            const auto content =
                QByteArray::fromBase64Encoding(request.fields.value(QStringLiteral("Content")).toLatin1(),
                                               QByteArray::AbortOnBase64DecodingErrors);
            const auto when = signingTime(request.fields.value(QStringLiteral("SigningTime")));
            if (!content || content.decoded.isEmpty())
                return errorDocument(QStringLiteral("Нет данных для подписи"));
            if (!when)
                return errorDocument(QStringLiteral("Неверное время подписи"));
            const QByteArray signature = key->signDetached(*content, when);
            if (signature.isEmpty())
                return errorDocument(QStringLiteral("Не удалось выработать подпись"));
            return responseDocument(request.operation, [&](QXmlStreamWriter &xml) {
                key->describe(xml);
                xml.writeTextElement(QStringLiteral("Signature"), QString::fromLatin1(signature.toBase64()));
            });
        }
        return errorDocument(kUnknownCertificate);
    }
    return errorDocument(kUnsupported);
}

void CryptoServiceSim::script(CryptoReply reply, int times)
{
    std::lock_guard lock(m_mutex);
    m_scripts.push(std::move(reply), times);
}

void CryptoServiceSim::clearScripts()
{
    std::lock_guard lock(m_mutex);
    m_scripts.clear();
}

std::vector<CryptoRequest> CryptoServiceSim::requests() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so the caller can walk it while connections go on
    // logging.
    return m_log;
}

void CryptoServiceSim::clearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

bool CryptoServiceSim::addCertificate(const QString &folder, const QString &name, const CertificateSpec &spec,
                                      const QByteArray &password, QString *id)
{
    const auto key = SimKey::generate(spec);
    if (!key || !QDir().mkpath(folder))
        return false;
    if (!key->save(folder + u'/' + name + QStringLiteral(".pem"),
                   folder + u'/' + name + QStringLiteral(".key"), password))
        return false;
    // Set after both files are saved; on failure `id` is left as it was.
    if (id)
        *id = key->keyIdentifier();
    return true;
}

CertificateSpec CryptoServiceSim::demoCertificate()
{
    CertificateSpec spec;
    // X.500 attribute types in order: country, locality, organisation and common name.
    spec.subject = {{QStringLiteral("2.5.4.6"), QStringLiteral("BY")},
                    {QStringLiteral("2.5.4.7"), QStringLiteral("Минск")},
                    {QStringLiteral("2.5.4.10"), QStringLiteral("ООО «Демо-Агро»")},
                    {QStringLiteral("2.5.4.3"), QStringLiteral("Демо Трейдер")}};
    spec.extensions = {{QStringLiteral("1.2.112.1.3.1.1.1.4.1"), QStringLiteral("190000001")}};
    return spec;
}

} // namespace sim

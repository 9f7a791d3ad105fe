#include "components/login/services/ctcWinsockNetworkManager.h"

#include "components/login/services/ctcRequestsCreator.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cryptoservice {

namespace {

bool readExactly(const ReadSome &read, char *data, qint64 size)
{
    while (size > 0) {
        const qint64 n = read(data, size);
        if (n <= 0 || n > size)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool readReplyPacket(const ReadSome &read, std::uint8_t expectedType, ByteArray &document)
{
    document.clear();
    char type = 0;
    if (!readExactly(read, &type, 1))
        return false;
    if (std::uint8_t(type) != expectedType && std::uint8_t(type) != kAnyReplyPacket)
        return false;
    unsigned char length[4] = {};
    if (!readExactly(read, reinterpret_cast<char *>(length), 4))
        return false;
    const std::uint32_t size = std::uint32_t(length[0]) | std::uint32_t(length[1]) << 8 |
                               std::uint32_t(length[2]) << 16 | std::uint32_t(length[3]) << 24;
    if (size == 0 || size > kMaxReplyDocument)
        return false;
    ByteArray buffer(qsizetype(size), Qt::Uninitialized);
    if (!readExactly(read, buffer.data(), size))
        return false;
    document = std::move(buffer);
    return true;
}

} // namespace cryptoservice

namespace {

const QString kNoConnection = QStringLiteral("Winsock НЕ удалось установить связь с CryptoServise");
const QString kNotSent = QStringLiteral("НЕ удалось передать пакет CryptoServise");
const QString kNotReceived = QStringLiteral("НЕ удалось получить пакет от CryptoServise");

std::uint32_t toMilliseconds(std::int32_t seconds)
{
    return std::uint32_t(std::clamp<qint64>(qint64(seconds) * 1000, 0, UINT32_MAX));
}

} // namespace

namespace cryptoservice {

// A point in time that a step of the exchange must finish by; 0 ms: never.
class Deadline
{
public:
    explicit Deadline(std::uint32_t ms)
        : m_unlimited(ms == 0), m_end(Clock::now() + std::chrono::milliseconds(ms))
    {}

    // Waits until the socket is ready for `events` or the time is up; false on a time-out or a
    // failure of the socket.
    bool wait(int socket, short events) const
    {
        for (;;) {
            int timeout = -1;
            if (!m_unlimited) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_end - Clock::now()).count();
                if (left <= 0)
                    return false;
                timeout = int(std::min<qint64>(left, INT_MAX));
            }
            pollfd p{socket, events, 0};
            const int rc = ::poll(&p, 1, timeout);
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc <= 0)
                return false;
            // An error or a hang-up is left to the call that follows, which reports it.
            return true;
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    bool m_unlimited;
    Clock::time_point m_end;
};

} // namespace cryptoservice

using cryptoservice::Deadline;

TWinsockNetworkManager::TWinsockNetworkManager(const QByteArray &host, std::int32_t port,
                                               std::int32_t timeoutForSendInSec,
                                               std::int32_t timeoutForReciveInSec)
    : m_host(host), m_port(port), m_dwSendTimeout(toMilliseconds(timeoutForSendInSec)),
      m_dwReciveTimeout(toMilliseconds(timeoutForReciveInSec))
{}

TWinsockNetworkManager::~TWinsockNetworkManager()
{
    closeSocket();
}

bool TWinsockNetworkManager::SendRequstAndReciveResponse(std::uint8_t bExpectedPackage,
                                                         const ByteArray &bufForSend, qint64 sizeBufForSend,
                                                         QString &AErrorMessage)
{
    m_recivXmlBuffer.clear();
    m_sizeRecivXmlBuffer = 0;
    bool received = false;
    // Connecting is part of handing the request over: both share the send time-out.
    const Deadline sending(m_dwSendTimeout);
    if (!connectToService(sending))
        AErrorMessage = kNoConnection;
    else if (!sendAll(bufForSend, sizeBufForSend, sending))
        AErrorMessage = kNotSent;
    else if (!receiveReply(bExpectedPackage))
        AErrorMessage = kNotReceived;
    else
        received = true;
    closeSocket();
    return received;
}

bool TWinsockNetworkManager::connectToService(const Deadline &deadline)
{
    // A port outside 1..65535 would otherwise be cut to 16 bits and reach some other service.
    if (m_port < 1 || m_port > 65535)
        return false;
    m_sockAddrServer = {};
    m_sockAddrServer.sin_family = AF_INET;
    m_sockAddrServer.sin_port = htons(std::uint16_t(m_port));
    if (::inet_pton(AF_INET, m_host.constData(), &m_sockAddrServer.sin_addr) != 1 || m_host.contains('\0'))
        return false;

    // Non-blocking throughout, so that every step waits no longer than its time-out.
    m_clientSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_clientSocket < 0)
        return false;
    if (::connect(m_clientSocket, reinterpret_cast<const sockaddr *>(&m_sockAddrServer),
                  sizeof m_sockAddrServer) == 0)
        return true;
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    // A service whose queue of connections is full never completes it: the send time-out ends
    // the wait.
    if (!deadline.wait(m_clientSocket, POLLOUT))
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(m_clientSocket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool TWinsockNetworkManager::sendAll(const ByteArray &buffer, qint64 size, const Deadline &deadline)
{
    const char *data = buffer.constData();
    qint64 left = std::clamp<qint64>(size, 0, buffer.size());
    while (left > 0) {
        const ssize_t n = ::send(m_clientSocket, data, size_t(left), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (errno != EINTR && !deadline.wait(m_clientSocket, POLLOUT))
                return false; // the service does not take the packet in time
            continue;
        }
        if (n <= 0)
            return false; // a broken connection
        data += n;
        left -= n;
    }
    return true;
}

bool TWinsockNetworkManager::receiveReply(std::uint8_t expected)
{
    // The whole reply within the receive time-out: a service that sends a byte now and then
    // cannot hold the caller longer than a silent one.
    const Deadline deadline(m_dwReciveTimeout);
    const int socket = m_clientSocket;
    const cryptoservice::ReadSome read = [socket, &deadline](char *data, qint64 size) -> qint64 {
        for (;;) {
            const ssize_t n = ::recv(socket, data, size_t(std::min<qint64>(size, 1 << 20)), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!deadline.wait(socket, POLLIN))
                    return -1;
                continue;
            }
            return n;
        }
    };
    if (!cryptoservice::readReplyPacket(read, expected, m_recivXmlBuffer))
        return false;
    m_sizeRecivXmlBuffer = std::int32_t(m_recivXmlBuffer.size());
    return true;
}

void TWinsockNetworkManager::closeSocket()
{
    if (m_clientSocket < 0)
        return;
    ::shutdown(m_clientSocket, SHUT_RD);
    ::close(m_clientSocket);
    m_clientSocket = -1;
}

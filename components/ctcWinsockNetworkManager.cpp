/*
 * Carries one request to the crypto service and brings back one reply over a fresh TCP connection.
 * SendRequstAndReciveResponse connects, sends and receives in that order, reports the first step
 * that fails and closes the socket either way. A reply is one type byte, a four-byte length and
 * the document. readReplyPacket parses it through a read callback, so the parsing itself knows
 * nothing of sockets.
 */
#include "components/ctcWinsockNetworkManager.h"

#include "components/ctcRequestsCreator.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cryptoservice {

namespace {

// A stream may deliver fewer bytes than asked, so reading repeats until `size` is used up: 4 bytes
// arriving as 3 and 1 take two rounds. Zero (the peer closed) or a negative result ends it with
// false.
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
    // Emptied first, so a failed read leaves no older document behind.
    document.clear();
    char type = 0;
    if (!readExactly(read, &type, 1))
        return false;
    if (std::uint8_t(type) != expectedType && std::uint8_t(type) != kAnyReplyPacket)
        return false;
    unsigned char length[4] = {};
    if (!readExactly(read, reinterpret_cast<char *>(length), 4))
        return false;
    // The lowest byte comes first: bytes 16, 1, 0, 0 give 16 + 256 = 272.
    const std::uint32_t size = std::uint32_t(length[0]) | std::uint32_t(length[1]) << 8 |
                               std::uint32_t(length[2]) << 16 | std::uint32_t(length[3]) << 24;
    // Checked before the allocation, so a wrong length cannot claim a huge buffer.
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

// Widened to 64 bits before multiplying: 5000000 seconds would be 5000000000 ms and is capped at
// 4294967295. A negative value becomes 0, which for a socket means no time limit.
std::uint32_t toMilliseconds(std::int32_t seconds)
{
    return std::uint32_t(std::clamp<qint64>(qint64(seconds) * 1000, 0, UINT32_MAX));
}

bool setTimeout(int socket, int option, std::uint32_t ms)
{
    timeval tv{};
    tv.tv_sec = time_t(ms / 1000);
    tv.tv_usec = suseconds_t((ms % 1000) * 1000);
    return ::setsockopt(socket, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

} // namespace

TWinsockNetworkManager::TWinsockNetworkManager(const QByteArray &host, std::int32_t port,
                                               std::int32_t timeoutForSendInSec, std::int32_t timeoutForReciveInSec)
    : m_host(host), m_port(port), m_dwSendTimeout(toMilliseconds(timeoutForSendInSec)),
      m_dwReciveTimeout(toMilliseconds(timeoutForReciveInSec))
{
}

TWinsockNetworkManager::~TWinsockNetworkManager()
{
    closeSocket();
}

bool TWinsockNetworkManager::SendRequstAndReciveResponse(std::uint8_t bExpectedPackage, const ByteArray &bufForSend,
                                                         qint64 sizeBufForSend, QString &AErrorMessage)
{
    // The last reply goes first, so a failed exchange cannot be mistaken for it.
    m_recivXmlBuffer.clear();
    m_sizeRecivXmlBuffer = 0;
    bool received = false;
    if (!connectToService())
        AErrorMessage = kNoConnection;
    else if (!sendAll(bufForSend, sizeBufForSend))
        AErrorMessage = kNotSent;
    else if (!receiveReply(bExpectedPackage))
        AErrorMessage = kNotReceived;
    else
        received = true;
    closeSocket();
    return received;
}

bool TWinsockNetworkManager::connectToService()
{
    // A port outside 1..65535 would otherwise be cut to 16 bits and reach some other service.
    if (m_port < 1 || m_port > 65535)
        return false;
    m_sockAddrServer = {};
    m_sockAddrServer.sin_family = AF_INET;
    m_sockAddrServer.sin_port = htons(std::uint16_t(m_port));
    // inet_pton takes a dotted IPv4 address only and looks up no names. It stops at a zero byte,
    // so a host with one inside is refused separately.
    if (::inet_pton(AF_INET, m_host.constData(), &m_sockAddrServer.sin_addr) != 1 || m_host.contains('\0'))
        return false;

    m_clientSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_clientSocket < 0)
        return false;
    if (::connect(m_clientSocket, reinterpret_cast<const sockaddr *>(&m_sockAddrServer), sizeof m_sockAddrServer) == 0)
        return true;
    if (errno != EINTR)
        return false;
    // Interrupted: the connection goes on in the background; wait for its outcome.
    pollfd p{m_clientSocket, POLLOUT, 0};
    int rc = 0;
    // The socket turns writable on failure as well as on success, so SO_ERROR below tells the
    // outcome.
    do {
        rc = ::poll(&p, 1, -1);
    } while (rc < 0 && errno == EINTR);
    int error = 0;
    socklen_t length = sizeof error;
    return rc == 1 && ::getsockopt(m_clientSocket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool TWinsockNetworkManager::sendAll(const ByteArray &buffer, qint64 size)
{
    if (!setTimeout(m_clientSocket, SO_SNDTIMEO, m_dwSendTimeout))
        return false;
    const char *data = buffer.constData();
    qint64 left = std::clamp<qint64>(size, 0, buffer.size());
    while (left > 0) {
        // MSG_NOSIGNAL makes a broken connection an error result instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(m_clientSocket, data, size_t(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // a time-out (EAGAIN) or a broken connection
        data += n;
        left -= n;
    }
    return true;
}

bool TWinsockNetworkManager::receiveReply(std::uint8_t expected)
{
    // The limit holds for each recv call, not for the whole reply.
    if (!setTimeout(m_clientSocket, SO_RCVTIMEO, m_dwReciveTimeout))
        return false;
    const int socket = m_clientSocket;
    const cryptoservice::ReadSome read = [socket](char *data, qint64 size) -> qint64 {
        for (;;) {
            const ssize_t n = ::recv(socket, data, size_t(std::min<qint64>(size, 1 << 20)), 0);
            if (n < 0 && errno == EINTR)
                continue;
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
    // Marks the socket as gone, so the destructor's call does not close a descriptor number reused
    // since.
    m_clientSocket = -1;
}

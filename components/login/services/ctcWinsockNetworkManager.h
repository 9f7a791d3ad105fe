#pragma once

#include "components/login/services/ctcCryptoClassesCS.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <netinet/in.h>

namespace cryptoservice {

// The largest reply document we accept; a longer length field is refused before anything is
// allocated for it.
constexpr std::uint32_t kMaxReplyDocument = 64u * 1024 * 1024;

// Reads up to `size` bytes into `data`: the count read, 0 when the peer has closed, < 0 on a
// failure (a time-out included).
using ReadSome = std::function<qint64(char *data, qint64 size)>;

// Reads one reply packet: a type byte that must be `expectedType` or 0x60, a little-endian length
// of 1 to kMaxReplyDocument and that many bytes, which go into `document`. False when any of it
// is wrong or does not arrive.
bool readReplyPacket(const ReadSome &read, std::uint8_t expectedType, ByteArray &document);

class Deadline;

} // namespace cryptoservice

// One exchange with the CryptoService: an IPv4 TCP connection to the service's dotted-decimal
// address (no name lookup), the request packet out, the reply packet in, the connection closed.
// Runs on the calling thread and blocks for at most the two time-outs (0 s: no limit): the send
// time-out covers connecting and sending the whole request, the receive time-out the whole reply.
class TWinsockNetworkManager
{
public:
    TWinsockNetworkManager(const QByteArray &host, std::int32_t port, std::int32_t timeoutForSendInSec,
                           std::int32_t timeoutForReciveInSec);
    ~TWinsockNetworkManager();

    TWinsockNetworkManager(const TWinsockNetworkManager &) = delete;
    TWinsockNetworkManager &operator=(const TWinsockNetworkManager &) = delete;

    // `bExpectedPackage` is the request's type byte; a reply may carry it or 0x60.
    bool SendRequstAndReciveResponse(std::uint8_t bExpectedPackage, const ByteArray &bufForSend,
                                     qint64 sizeBufForSend, QString &AErrorMessage);

    // The reply document after a successful exchange.
    const ByteArray &XmlBufferFromCS() const { return m_recivXmlBuffer; }
    std::int32_t SizeXmlBufferFromCS() const { return m_sizeRecivXmlBuffer; }

    // The time-outs, in milliseconds.
    std::uint32_t SendTimeoutMs() const { return m_dwSendTimeout; }
    std::uint32_t ReciveTimeoutMs() const { return m_dwReciveTimeout; }

private:
    bool connectToService(const cryptoservice::Deadline &deadline);
    bool sendAll(const ByteArray &buffer, qint64 size, const cryptoservice::Deadline &deadline);
    bool receiveReply(std::uint8_t expected);
    void closeSocket();

    int m_clientSocket = -1;
    QByteArray m_host;
    std::int32_t m_port = 0;
    sockaddr_in m_sockAddrServer{};
    std::uint32_t m_dwSendTimeout = 0;
    std::uint32_t m_dwReciveTimeout = 0;
    ByteArray m_recivXmlBuffer;
    std::int32_t m_sizeRecivXmlBuffer = 0;
};

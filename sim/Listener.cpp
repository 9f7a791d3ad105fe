/*
 * Builds a socket address for the requested family, then creates, binds and listens on a
 * descriptor that the caller must close. On failure `bound` is left untouched and no descriptor
 * stays open.
 */
#include "sim/Listener.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

int openListener(quint16 port, const QHostAddress &address, quint16 &bound)
{
    sockaddr_storage storage{};
    socklen_t len = 0;
    int family = AF_INET;
    bool dualStack = false;
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol: {
        auto *sa = reinterpret_cast<sockaddr_in *>(&storage);
        sa->sin_family = AF_INET;
        sa->sin_port = htons(port);
        // toIPv4Address() returns the address in host byte order, so it needs htonl(). The IPv6
        // bytes below are already in network order and are copied as they are.
        sa->sin_addr.s_addr = htonl(address.toIPv4Address());
        len = sizeof *sa;
        break;
    }
    case QAbstractSocket::IPv6Protocol:
    case QAbstractSocket::AnyIPProtocol: {
        auto *sa = reinterpret_cast<sockaddr_in6 *>(&storage);
        sa->sin6_family = AF_INET6;
        sa->sin6_port = htons(port);
        const Q_IPV6ADDR a = address.toIPv6Address();
        std::memcpy(&sa->sin6_addr, a.c, sizeof a.c);
        len = sizeof *sa;
        family = AF_INET6;
        dualStack = address.protocol() == QAbstractSocket::AnyIPProtocol;
        break;
    }
    default:
        // A null QHostAddress has no protocol and ends here.
        return -1;
    }

    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    // Set explicitly because the system's default for IPv6 sockets is configurable. It has to
    // happen before bind(), after which the choice is fixed.
    const int v6only = dualStack ? 0 : 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one); // restart on the same port
    if (family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    sockaddr_storage actual{};
    socklen_t actualLen = sizeof actual;
    // getsockname() is what reveals the port the kernel picked when `port` is 0. The calls run in
    // order and stop at the first failure, which closes the descriptor.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), len) != 0 || ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&actual), &actualLen) != 0) {
        ::close(fd);
        return -1;
    }
    bound = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in *>(&actual)->sin_port
                                    : reinterpret_cast<sockaddr_in6 *>(&actual)->sin6_port);
    return fd;
}

} // namespace sim

#pragma once

#include <QHostAddress>

namespace sim {

// Opens a non-blocking listening TCP socket on `address` and `port` (0: ephemeral); -1 on
// failure. `bound` receives the port. An "any" address listens on both IPv6 and IPv4.
int openListener(quint16 port, const QHostAddress &address, quint16 &bound);

} // namespace sim

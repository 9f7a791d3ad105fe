#pragma once

#include <QString>

namespace bench {

// Once the window named `windowName` (its object name) has been painted for the first time,
// prints "<CPU microseconds, every thread, user and system> <resident KiB> <legacy>" of this
// process on one line and ends the process at once, before anything else runs; <legacy> is 1 when
// OpenSSL's legacy provider is mapped (the crypto providers were loaded), else 0.
void reportAtFirstPaint(const QString &windowName);

} // namespace bench

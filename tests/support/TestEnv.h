#pragma once

#include <QByteArray>
#include <QString>

namespace zdtest {

// Points HOME, XDG_* and XDG_RUNTIME_DIR at a private temporary folder, keeps loopback traffic
// off any proxy and selects the offscreen platform, before any Qt object exists.
void isolateEnvironment();

// Reads a file of tests/golden.
QByteArray golden(const QString &name);

} // namespace zdtest


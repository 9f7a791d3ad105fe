#pragma once

#include <QString>

namespace zd {

// The running program's file, from /proc/self/exe (QCoreApplication's idea of it when that link
// cannot be read).
QString programPath();

// The per-user application-data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share. No trailing slash.
QString userDataHome();

} // namespace zd

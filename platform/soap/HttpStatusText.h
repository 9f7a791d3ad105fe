#pragma once

#include <QString>

// Russian texts of an HTTP-level failure (its status, 0 when no answer came, and its message):
// the common table of the client and the login and notice workers, and the variants of the
// discovery and version-check workers.
QString HttpStatusText(int status, const QString &message);
QString HttpStatusTextDiscovery(int status, const QString &message);
QString HttpStatusTextUpdate(int status, const QString &message);

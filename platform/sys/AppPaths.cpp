/*
 * Finds the running executable and the user's data folder afresh on each call, with a fallback for
 * each.
 */
#include "platform/sys/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zd {

QString programPath()
{
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return target.isEmpty() ? QCoreApplication::applicationFilePath() : target;
}

QString userDataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules call for a relative value to be ignored.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
}

} // namespace zd

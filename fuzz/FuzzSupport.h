#pragma once

// The scratch folder of the fuzz targets that read files.

#include "fuzz/FuzzCheck.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace zdfuzz {

// A folder for the files of one fuzzing run, in memory where the system has such a folder (the
// code under test may sync what it writes); removed when the run ends.
inline const QString &scratchDir()
{
    static QTemporaryDir dir(
        (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/zdfuzz-XXXXXX"));
    if (!dir.isValid())
        fuzzFail("no scratch folder");
    static const QString path = dir.path();
    return path;
}

} // namespace zdfuzz

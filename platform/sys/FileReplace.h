#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace zd {

// What to do with an old file at the path that the user may not write.
enum class ReadOnlyFile
{
    Replace, // replaced like any other
    Keep,    // left as it is, and the write fails
};

// Writes `bytes` as the file at `path`, whole or not at all: a new file is created exclusively
// in the same folder (with `mode`, less the umask), written, synced and renamed over `path`. A
// failure leaves the old file as it was and no new one; a symbolic link at `path` is replaced by
// the file, never written through. Throws zd::Exception "Не удалось записать файл <path>: <why>".
void ReplaceFile(const QString &path, const QByteArray &bytes, mode_t mode, ReadOnlyFile readOnly);

// Whether `path` is a file of its own (not a link) that has no write permission or that the user
// may not write.
bool IsReadOnlyFile(const QString &path);

} // namespace zd

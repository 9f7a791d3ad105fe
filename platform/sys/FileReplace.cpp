#include "platform/sys/FileReplace.h"

#include "platform/sys/Exception.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zd {

namespace {

// Closes the new file and, unless it was renamed into place, removes it.
class NewFile
{
public:
    ~NewFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    // Creates a file of a fresh random name beside `target`; false with errno set when it cannot.
    bool create(const QByteArray &target, mode_t mode)
    {
        const qsizetype slash = target.lastIndexOf('/');
        const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray();
        const QByteArray base = target.mid(slash + 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name =
                folder + '.' + base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (m_fd >= 0) {
                m_name = name;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }
    bool write(const QByteArray &bytes)
    {
        const char *p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, std::size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                errno = EIO;
            if (n <= 0)
                return false;
            p += n;
            left -= n;
        }
        return ::fsync(m_fd) == 0;
    }
    // Renames the file over `target`; from then on it is no longer removed.
    bool replace(const QByteArray &target)
    {
        if (::close(m_fd) != 0) {
            m_fd = -1;
            return false;
        }
        m_fd = -1;
        if (std::rename(m_name.constData(), target.constData()) != 0)
            return false;
        m_name.clear();
        return true;
    }

private:
    int m_fd = -1;
    QByteArray m_name;
};

} // namespace

bool IsReadOnlyFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {
    };
    // No write permission at all marks the file read-only, also for a user whom the system lets
    // write anything.
    return ::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(name.constData(), W_OK) != 0);
}

void ReplaceFile(const QString &path, const QByteArray &bytes, mode_t mode, ReadOnlyFile readOnly)
{
    const auto fail = [&](const QString &why) {
        throw Exception(QStringLiteral("Не удалось записать файл %1: %2").arg(path, why));
    };
    const auto failErrno = [&] { fail(QString::fromLocal8Bit(std::strerror(errno))); };
    if (readOnly == ReadOnlyFile::Keep && IsReadOnlyFile(path))
        fail(QStringLiteral("файл доступен только для чтения"));
    const QByteArray target = QFile::encodeName(path);
    NewFile file;
    if (!file.create(target, mode) || !file.write(bytes) || !file.replace(target))
        failErrno();
}

} // namespace zd

#pragma once

#include <QString>
#include <exception>

namespace zd {

// Base of every failure the system reports. The message is what a trader sees.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text a trader sees for any failure: an Exception's message, else what() read as local text.
inline QString messageOf(const std::exception &e)
{
    if (const auto *z = dynamic_cast<const Exception *>(&e))
        return z->message();
    return QString::fromLocal8Bit(e.what());
}

// The silent end of an operation that the user cancelled: it unwinds like any failure, and
// whoever would show a failure shows nothing for it.
class Abort : public Exception
{
public:
    Abort() : Exception(QStringLiteral("Operation aborted")) {}
};

} // namespace zd

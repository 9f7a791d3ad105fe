#pragma once

#include "platform/sys/Exception.h"

namespace soap {

// The HTTP exchange failed. Status is 0 when no answer came at all; the message then carries
// the platform's English wording of the transport failure.
class HttpError : public zd::Exception
{
public:
    HttpError(int status, QString message) : zd::Exception(std::move(message)), m_status(status) {}
    int status() const noexcept { return m_status; }

private:
    int m_status;
};

// Whether `e` is an HTTP-level failure (the kind that the polling workers retry).
inline bool isHttpError(const std::exception_ptr &e)
{
    if (!e)
        return false;
    try {
        std::rethrow_exception(e);
    } catch (const HttpError &) {
        return true;
    } catch (...) {
    }
    return false;
}

// The server answered with a SOAP fault; the message is the fault string.
class SoapFault : public zd::Exception
{
public:
    SoapFault(QString faultString, QString faultCode = {})
        : zd::Exception(std::move(faultString)), m_faultCode(std::move(faultCode))
    {}
    const QString &faultCode() const noexcept { return m_faultCode; }

private:
    QString m_faultCode;
};

} // namespace soap

namespace soap {

// A non-zero error code returned by an operation. It is an ordinary failure whose text is the
// server's error message; the distinct type lets callers and tests tell it apart.
class ServerError : public zd::Exception
{
public:
    using zd::Exception::Exception;
};

} // namespace soap

#pragma once

#include "platform/soap/SoapReader.h"
#include "platform/soap/SoapTransport.h"
#include "platform/soap/SoapWriter.h"

#include <optional>

namespace soap {

// A call argument bound to the caller's variable. In-only arguments are never written; io ones
// receive the answer's value, or keep the value sent when the answer lacks it.
class Arg
{
public:
    Arg(std::int32_t &v) : m_type(Type::Int()), m_ptr(&v) {}
    Arg(double &v) : m_type(Type::Double()), m_ptr(&v) {}
    Arg(bool &v) : m_type(Type::Bool()), m_ptr(&v) {}
    Arg(QString &v) : m_type(Type::String()), m_ptr(&v) {}
    Arg(const std::int32_t &v) : m_type(Type::Int()), m_cptr(&v) {}
    Arg(const double &v) : m_type(Type::Double()), m_cptr(&v) {}
    Arg(const bool &v) : m_type(Type::Bool()), m_cptr(&v) {}
    Arg(const QString &v) : m_type(Type::String()), m_cptr(&v) {}
    template<class T> Arg(T &rec) requires requires
    {
        T::soapBinding();
    } : m_type(T::soapBinding().type()),
        m_ptr(&rec),
        m_toValue(&recordToValue<T>),
        m_fromValue(&recordFromValue<T>)
    {}
    template<class T> Arg(const T &rec) requires requires
    {
        T::soapBinding();
    } : m_type(T::soapBinding().type()), m_cptr(&rec), m_toValue(&recordToValue<T>) {}

    const Type &type() const { return m_type; }
    bool writable() const { return m_ptr != nullptr; }
    Value toValue() const;
    void fromValue(const Value &v) const; // only for writable args

private:
    template<class T> static Value recordToValue(const void *p)
    {
        return T::soapBinding().toValue(*static_cast<const T *>(p));
    }
    template<class T> static void recordFromValue(const Value &v, void *p)
    {
        T::soapBinding().fromValue(v, *static_cast<T *>(p));
    }

    Type m_type;
    void *m_ptr = nullptr;
    const void *m_cptr = nullptr;
    Value (*m_toValue)(const void *) = nullptr;
    void (*m_fromValue)(const Value &, void *) = nullptr;
};

// Client of one service endpoint: the transport settings, the one-shot headers and the call.
// Used by one thread only.
class SoapClient
{
public:
    QString url;
    TransportSettings transport;

    // Headers ride on the next call only.
    void sendHeader(Part header) { m_pendingHeaders.push_back(std::move(header)); }
    bool hasPendingHeaders() const { return !m_pendingHeaders.empty(); }

    // Calls `op` of `service` with the arguments in the operation's parameter order; io
    // arguments are read back in place. Returns the result part (zero value when absent).
    // Failures: HttpError, SoapFault, or zd::Exception for an answer that is not SOAP.
    Value invoke(const ServiceDesc &service, const OpDesc &op, const std::vector<Arg> &args);

    // The envelope of the last successful answer (its headers, for those who read them).
    const Envelope *lastAnswer() const { return m_lastAnswer ? &*m_lastAnswer : nullptr; }

private:
    std::vector<Part> m_pendingHeaders;
    std::optional<Envelope> m_lastAnswer;
};

} // namespace soap

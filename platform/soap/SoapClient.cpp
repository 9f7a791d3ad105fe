/*
 * Carries out one SOAP call: invoke checks the bound arguments against the operation's
 * description, copies their values into a request envelope, posts it and turns the answer into a
 * result or an exception. Arg moves data between the caller's variables and Value, using the
 * binding's converters for anything but the four scalar kinds.
 */
#include "platform/soap/SoapClient.h"

#include "platform/soap/SoapErrors.h"

namespace soap {

Value Arg::toValue() const
{
    const void *p = m_ptr ? m_ptr : m_cptr;
    switch (m_type.kind) {
    case Kind::Int:
        return Value::ofInt(*static_cast<const std::int32_t *>(p));
    case Kind::Double:
        return Value::ofDouble(*static_cast<const double *>(p));
    case Kind::Bool:
        return Value::ofBool(*static_cast<const bool *>(p));
    case Kind::String:
        return Value::ofString(*static_cast<const QString *>(p));
    default:
        return m_toValue(p);
    }
}

// The kind of `v` is not checked: the member for this argument's own type is read, so `v` must
// have been decoded with that type, as invoke does.
void Arg::fromValue(const Value &v) const
{
    if (!m_ptr)
        throw std::logic_error("in-only argument cannot receive a value");
    switch (m_type.kind) {
    case Kind::Int:
        *static_cast<std::int32_t *>(m_ptr) = v.i;
        break;
    case Kind::Double:
        *static_cast<double *>(m_ptr) = v.d;
        break;
    case Kind::Bool:
        *static_cast<bool *>(m_ptr) = v.b;
        break;
    case Kind::String:
        *static_cast<QString *>(m_ptr) = v.s;
        break;
    default:
        m_fromValue(v, m_ptr);
        break;
    }
}

Value SoapClient::invoke(const ServiceDesc &service, const OpDesc &op, const std::vector<Arg> &args)
{
    if (args.size() != op.params.size())
        throw std::logic_error("argument count does not match operation " + op.name.toStdString());

    Message request;
    request.ns = service.ns;
    request.name = op.name;
    // A wrong argument count throws above and leaves the headers pending; from here on they are
    // spent, even when an argument is refused below.
    request.headers = std::move(m_pendingHeaders);
    m_pendingHeaders.clear(); // one-shot, also when the call fails
    request.parts.reserve(args.size());
    for (size_t k = 0; k < args.size(); ++k) {
        const ParamDesc &p = op.params[k];
        // An io parameter refuses a const variable before anything is sent; a non-const one may
        // serve an in-only parameter and stays unwritten.
        if (!(args[k].type() == p.type) || (p.io && !args[k].writable()))
            throw std::logic_error("argument " + p.name.toStdString() + " does not match operation " +
                                   op.name.toStdString());
        request.parts.push_back({p.name, p.type, args[k].toValue()});
    }

    const QByteArray body = writeEnvelope(request);
    const QByteArray action = (service.ns + u'#' + op.name).toUtf8();
    const HttpAnswer answer = httpPost(transport, url, action, body);

    const bool success = answer.status >= 200 && answer.status < 300;
    std::optional<Envelope> env;
    try {
        // A failure answer only has to carry its fault: bytes after the envelope do not hide it.
        env =
            Envelope::parse(answer.body, success ? Envelope::Trailing::Refused : Envelope::Trailing::Ignored);
    } catch (const zd::Exception &e) {
        // An unreadable 2xx answer keeps its parse error. With status 404 and no reason, the text
        // below starts "HTTP 404 (404)".
        if (success)
            throw;
        // Not SOAP: the HTTP status is the failure.
        const QString reason = answer.reason.isEmpty() ? QStringLiteral("HTTP %1").arg(answer.status)
                                                       : QString::fromLatin1(answer.reason);
        throw HttpError(answer.status,
                        QStringLiteral("%1 (%2) - URL:%3").arg(reason).arg(answer.status).arg(url));
    }
    // Tested before the status, because a fault can arrive with a failing one such as 500 and its
    // own text must win.
    if (env->isFault())
        throw SoapFault(env->faultString(), env->faultCode());
    if (!success) {
        throw HttpError(answer.status, QStringLiteral("%1 (%2) - URL:%3")
                                           .arg(QString::fromLatin1(answer.reason))
                                           .arg(answer.status)
                                           .arg(url));
    }
    if (env->bodyName().isEmpty())
        throw zd::Exception(QStringLiteral("Ответ сервера не содержит результата операции %1").arg(op.name));

    // Decode everything first, then store: a bad value leaves the caller's variables untouched.
    std::vector<std::pair<size_t, Value>> received;
    for (size_t k = 0; k < args.size(); ++k) {
        if (!op.params[k].io)
            continue;
        // Decoding goes over this copy, so record fields the answer omits also keep what was sent,
        // provided the field counts match.
        Value v = request.parts[k].value; // a missing element keeps the value sent
        if (env->readPart(op.params[k].name, op.params[k].type, v))
            received.emplace_back(k, std::move(v));
    }
    Value result = Value::defaultOf(op.result);
    env->readResult(op.result, result);
    for (auto &[k, v] : received)
        args[k].fromValue(v);
    // Reached only when nothing threw: after a failed call lastAnswer still gives the earlier
    // success, if there was one.
    m_lastAnswer = std::move(env);
    return result;
}

} // namespace soap

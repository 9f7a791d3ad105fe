/*
 * Answers each POST as a SOAP call: the envelope is decoded by the service descriptor, logged,
 * paired with a scripted outcome if one is queued, passed to the registered handler as a Call, and
 * encoded back as the operation's response. Handlers, scripts and the log are shared state behind
 * one recursive mutex, which a request holds from start to finish. Delays, holds and dropped
 * connections are only marked on the HttpResponse, so nothing here waits with the lock taken.
 */
#include "sim/SoapService.h"

#include "platform/soap/SoapReader.h"
#include "platform/sys/Exception.h"

namespace sim {

namespace {

// A shared default value, so that param() can return a reference even for a name the call did not
// have.
const soap::Value &missing()
{
    static const soap::Value v;
    return v;
}

HttpResponse faultResponse(const QString &text, const QString &code = QStringLiteral("SOAP-ENV:Server"))
{
    HttpResponse r;
    r.status = 500;
    r.body = soap::writeFault(code, text);
    return r;
}

} // namespace

const soap::Value &LoggedCall::param(const QString &name) const
{
    for (size_t k = 0; k < names.size(); ++k) {
        if (names[k] == name)
            return params[k];
    }
    return missing();
}

Call::Call(const soap::OpDesc &op, std::vector<soap::Value> params, std::optional<soap::Value> header)
    : result(soap::Value::defaultOf(op.result)), m_op(op), m_params(std::move(params)),
      m_header(std::move(header))
{
    // A handler that never touches a Bool result thus answers true.
    if (op.result.kind == soap::Kind::Bool)
        result.b = true;
}

// Throws for an unknown name, unlike LoggedCall::param(); handle() turns the exception into a
// fault, so a misspelt parameter in a handler or script shows up in the answer.
int Call::index(const QString &name) const
{
    for (size_t k = 0; k < m_op.params.size(); ++k) {
        if (m_op.params[k].name == name)
            return int(k);
    }
    throw std::logic_error("operation " + m_op.name.toStdString() + " has no parameter " +
                           name.toStdString());
}

const soap::Value &Call::in(const QString &name) const
{
    return m_params[size_t(index(name))];
}
soap::Value &Call::out(const QString &name)
{
    return m_params[size_t(index(name))];
}

// Works only for operations that declare both ErrCode and ErrMsg; otherwise out() throws.
void Call::setError(std::int32_t code, const QString &msg)
{
    out(QStringLiteral("ErrCode")).i = code;
    out(QStringLiteral("ErrMsg")).s = msg;
}

// m_http is the last member, so everything handle() uses is constructed before the server and
// destroyed after it.
SoapService::SoapService(const soap::ServiceDesc &service, QString path, std::optional<soap::Part> headerType)
    : m_service(service), m_path(std::move(path)), m_headerType(std::move(headerType)),
      m_http([this](const HttpRequest &r) { return handle(r); })
{}

SoapService::~SoapService()
{
    m_http.stop();
}

bool SoapService::start(quint16 port)
{
    return m_http.start(port);
}
void SoapService::stop()
{
    m_http.stop();
}

void SoapService::on(const QString &operation, Handler handler)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_handlers[operation] = std::move(handler);
}

// Returns a copy, which stays callable after on() replaces the entry.
SoapService::Handler SoapService::handler(const QString &operation) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_handlers.find(operation);
    return it != m_handlers.end() ? it->second : Handler();
}

void SoapService::script(const QString &operation, Outcome outcome, int times)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_scripts[operation].push(std::move(outcome), times);
}

std::shared_ptr<HttpHold> SoapService::hold(const QString &operation, int times)
{
    auto h = std::make_shared<HttpHold>();
    script(operation, Outcome::held(h), times);
    return h;
}

void SoapService::clearScripts()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_scripts.clear();
}

std::vector<LoggedCall> SoapService::requests(const QString &operation) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<LoggedCall> out;
    for (const LoggedCall &c : m_log) {
        if (operation.isEmpty() || c.operation == operation)
            out.push_back(c);
    }
    return out;
}

void SoapService::clearLog()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_log.clear();
}

HttpResponse SoapService::handle(const HttpRequest &request)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (request.method != "POST") {
        HttpResponse r;
        r.status = 405;
        r.contentType = "text/plain; charset=utf-8";
        r.body = "POST only";
        return r;
    }
    soap::Envelope env;
    try {
        env = soap::Envelope::parse(request.body);
    } catch (const zd::Exception &e) {
        return faultResponse(e.message(), QStringLiteral("SOAP-ENV:Client"));
    }
    // The namespace must match too: a known operation name under a foreign one gets the same fault
    // as an unknown name.
    const soap::OpDesc *op = env.bodyNs() == m_service.ns ? m_service.find(env.bodyName()) : nullptr;
    if (!op)
        return faultResponse(QStringLiteral("Unknown operation %1 in %2").arg(env.bodyName(), env.bodyNs()),
                             QStringLiteral("SOAP-ENV:Client"));

    LoggedCall logged;
    logged.operation = op->name;
    logged.soapAction = request.headers.value("soapaction");
    logged.path = request.path;
    std::vector<soap::Value> params;
    try {
        for (const soap::ParamDesc &p : op->params) {
            soap::Value v = soap::Value::defaultOf(p.type);
            env.readPart(p.name, p.type, v);
            params.push_back(std::move(v));
            logged.names.push_back(p.name);
        }
        if (m_headerType) {
            soap::Value h = soap::Value::defaultOf(m_headerType->type);
            if (env.readHeader(m_headerType->name, m_headerType->type, h))
                logged.header = std::move(h);
        }
    } catch (const zd::Exception &e) {
        return faultResponse(e.message(), QStringLiteral("SOAP-ENV:Client"));
    }
    // Copied before the handler runs, so the log keeps the io parameters as they arrived. Logging
    // comes before the scripted outcome, so dropped and faulted calls are recorded as well, while
    // undecodable requests are not.
    logged.params = params;
    m_log.push_back(logged);

    // Taken only after decoding succeeded, so a malformed request uses up no outcome.
    std::optional<Outcome> outcome;
    if (auto it = m_scripts.find(op->name); it != m_scripts.end())
        outcome = it->second.take();

    HttpResponse response;
    // Precedence is close, then HTTP status, then fault; each returns before the handler, so the
    // call changes no handler state. Other outcomes fall through and modify the normal answer.
    if (outcome) {
        response.delayMs = outcome->delayMs;
        response.hold = outcome->hold;
        if (outcome->close) {
            response.closeWithoutAnswer = true;
            return response;
        }
        if (outcome->httpStatus) {
            response.status = outcome->httpStatus;
            response.contentType = "text/html; charset=utf-8";
            response.body = outcome->httpBody;
            return response;
        }
        if (outcome->fault) {
            HttpResponse f = faultResponse(*outcome->fault);
            f.delayMs = outcome->delayMs;
            f.hold = outcome->hold;
            return f;
        }
    }

    Call call(*op, std::move(params), logged.header);
    try {
        // Without a handler the answer returns the io parameters as received and the default
        // result.
        auto h = m_handlers.find(op->name);
        if (h != m_handlers.end())
            h->second(call);
        // Applied after the handler, so scripted values win, and errCode wins over values. If a
        // handler sets ErrCode to 0 and the script is error(5, ...), the client reads 5 although
        // the handler's changes stand.
        if (outcome) {
            for (const auto &[name, value] : outcome->values) {
                if (name == QLatin1String("return"))
                    call.result = value;
                else
                    call.out(name) = value;
            }
            if (outcome->errCode)
                call.setError(*outcome->errCode, outcome->errMsg);
        }
        soap::Message answer;
        answer.ns = m_service.ns;
        answer.name = op->name + QStringLiteral("Response");
        answer.headers = call.answerHeaders;
        answer.parts.push_back({QStringLiteral("return"), op->result, call.result});
        // Only io parameters go back, after the result: with A input-only and B io, the parts are
        // return, B.
        for (size_t k = 0; k < op->params.size(); ++k) {
            if (op->params[k].io)
                answer.parts.push_back({op->params[k].name, op->params[k].type, call.params()[k]});
        }
        response.body = soap::writeEnvelope(answer);
        response.closeWithoutAnswer = outcome && outcome->lost;
    } catch (const std::exception &e) {
        // Only the answer is replaced: the log entry and anything the handler changed before
        // throwing remain.
        HttpResponse f = faultResponse(QString::fromUtf8(e.what()));
        f.delayMs = response.delayMs;
        f.hold = response.hold;
        return f;
    }
    return response;
}

} // namespace sim

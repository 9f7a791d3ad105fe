#pragma once

#include "platform/soap/SoapTypes.h"
#include "platform/soap/SoapWriter.h"
#include "sim/HttpServer.h"
#include "sim/ScriptQueue.h"

#include <QString>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

// One request as the simulator understood it.
struct LoggedCall
{
    QString operation;
    QByteArray soapAction;
    QByteArray path;
    std::vector<QString> names;        // parameter names, in order
    std::vector<soap::Value> params;   // decoded by the operation's descriptor
    std::optional<soap::Value> header; // the service's header record, when the request carried it

    const soap::Value &param(const QString &name) const;
};

// What the next call of an operation meets instead of (or on top of) the normal answer.
struct Outcome
{
    std::map<QString, soap::Value> values; // io parameters (or "return") to answer with
    std::optional<std::int32_t> errCode;   // sets ErrCode/ErrMsg
    QString errMsg;
    std::optional<QString> fault; // answer a SOAP fault with this text
    int httpStatus = 0;           // answer this status with a non-SOAP body
    QByteArray httpBody;
    bool close = false; // drop the connection without answering
    bool lost = false;  // apply the call as usual, then drop the answer
    int delayMs = 0;
    std::shared_ptr<HttpHold> hold; // the answer waits until this is released

    static Outcome error(std::int32_t code, QString msg)
    {
        Outcome o;
        o.errCode = code;
        o.errMsg = std::move(msg);
        return o;
    }
    static Outcome soapFault(QString text)
    {
        Outcome o;
        o.fault = std::move(text);
        return o;
    }
    static Outcome http(int status, QByteArray body)
    {
        Outcome o;
        o.httpStatus = status;
        o.httpBody = std::move(body);
        return o;
    }
    static Outcome dropConnection()
    {
        Outcome o;
        o.close = true;
        return o;
    }
    // The server applies the request, then the connection breaks before its answer.
    static Outcome lostAnswer()
    {
        Outcome o;
        o.lost = true;
        return o;
    }
    static Outcome delay(int ms)
    {
        Outcome o;
        o.delayMs = ms;
        return o;
    }
    static Outcome held(std::shared_ptr<HttpHold> hold)
    {
        Outcome o;
        o.hold = std::move(hold);
        return o;
    }
};

// A call being answered by a handler: read the parameters, set the io ones, the result and the
// answer's headers.
class Call
{
public:
    Call(const soap::OpDesc &op, std::vector<soap::Value> params, std::optional<soap::Value> header);

    const soap::OpDesc &op() const { return m_op; }
    const std::optional<soap::Value> &header() const { return m_header; }
    const soap::Value &in(const QString &name) const;
    soap::Value &out(const QString &name);
    std::int32_t inInt(const QString &name) const { return in(name).i; }
    QString inString(const QString &name) const { return in(name).s; }
    void setString(const QString &name, const QString &v) { out(name).s = v; }
    void setInt(const QString &name, std::int32_t v) { out(name).i = v; }
    void setError(std::int32_t code, const QString &msg);

    soap::Value result;
    std::vector<soap::Part> answerHeaders;

    const std::vector<soap::Value> &params() const { return m_params; }

private:
    int index(const QString &name) const;

    const soap::OpDesc &m_op;
    std::vector<soap::Value> m_params;
    std::optional<soap::Value> m_header;
};

// A simulated SOAP service over HttpServer: decodes requests with the service's descriptor,
// logs them, applies scripted outcomes and answers with the same codec as the client.
// Handlers and scripts run under one lock, so tests may script and read the log from any thread.
// A derived service whose handlers use its own members calls stop() in its destructor: by the
// time this class's destructor stops the server, those members are gone, and a request that
// arrives meanwhile would be answered from freed memory.
class SoapService
{
public:
    using Handler = std::function<void(Call &)>;

    SoapService(const soap::ServiceDesc &service, QString path, std::optional<soap::Part> headerType = {});
    virtual ~SoapService();

    bool start(quint16 port = 0);
    void stop();
    QString baseUrl() const { return m_http.baseUrl(); } // "http://127.0.0.1:<port>"
    QString url() const { return baseUrl() + m_path; }   // the service's endpoint
    quint16 port() const { return m_http.port(); }

    void on(const QString &operation, Handler handler);
    // The handler of an operation (empty when none): a world that answers part of an operation
    // hands the rest on to the one installed before it.
    Handler handler(const QString &operation) const;

    // Outcomes queue per operation; `times` < 0 keeps the outcome until clearScripts().
    void script(const QString &operation, Outcome outcome, int times = 1);
    // The next `times` calls of `operation` are answered as usual but held back until the
    // returned hold is released: a request stays in flight for as long as a test needs.
    std::shared_ptr<HttpHold> hold(const QString &operation, int times = 1);
    void clearScripts();

    std::vector<LoggedCall> requests(const QString &operation = {}) const;
    void clearLog();

    // Runs `f` under the service's lock (for tests and demo state changes).
    template<class F> auto locked(F &&f)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return f();
    }

protected:
    const soap::ServiceDesc &service() const { return m_service; }

private:
    HttpResponse handle(const HttpRequest &request);

    const soap::ServiceDesc &m_service;
    QString m_path;
    std::optional<soap::Part> m_headerType;
    mutable std::recursive_mutex m_mutex;
    std::map<QString, Handler> m_handlers;
    std::map<QString, ScriptQueue<Outcome>> m_scripts;
    std::vector<LoggedCall> m_log;
    HttpServer m_http;
};

} // namespace sim

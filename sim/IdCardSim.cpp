/*
 * Answers signing requests over HTTP with a key generated at construction, or with a scripted
 * outcome when one is queued. The HTTP server calls handle(), which checks path and method, logs
 * the request, takes the next outcome and builds the JSON answer. The mutex guards the log and the
 * script queue, which the server and the owner share. Scripts can be queued before or after
 * start(), and the certificate can be read without the server running.
 */
#include "sim/IdCardSim.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace sim {

const QString IdCardSim::kPath = QStringLiteral("/sign_kta_cms");

IdCardSim::Outcome IdCardSim::Outcome::failure(int code, int status)
{
    Outcome o;
    o.status = status;
    o.code = code;
    o.signature = Signature::Missing;
    return o;
}

IdCardSim::Outcome IdCardSim::Outcome::raw(int status, QByteArray body)
{
    Outcome o;
    o.status = status;
    o.body = std::move(body);
    return o;
}

IdCardSim::IdCardSim() : m_http([this](const HttpRequest &r) { return handle(r); })
{
    CertificateSpec spec;
    spec.subject = {{QStringLiteral("2.5.4.6"), QStringLiteral("BY")},
                    {QStringLiteral("2.5.4.3"), QStringLiteral("Демо Трейдер (ID-карта)")}};
    m_card = SimKey::generate(spec);
}

IdCardSim::~IdCardSim()
{
    // The handler reaches this object's members through its captured pointer, so the server is
    // stopped while they still exist.
    m_http.stop();
}

bool IdCardSim::start(quint16 port)
{
    // SimKey::generate() can return null. Refusing to start then is what lets handle() use m_card
    // without a check.
    return m_card && m_http.start(port);
}

void IdCardSim::stop()
{
    m_http.stop();
}

QString IdCardSim::url() const
{
    return m_http.baseUrl() + kPath;
}

void IdCardSim::script(Outcome outcome, int times)
{
    std::lock_guard lock(m_mutex);
    m_scripts.push(std::move(outcome), times);
}

void IdCardSim::clearScripts()
{
    std::lock_guard lock(m_mutex);
    m_scripts.clear();
}

std::vector<HttpRequest> IdCardSim::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

QByteArray IdCardSim::certificatePem() const
{
    return m_card ? m_card->certificatePem() : QByteArray();
}

HttpResponse IdCardSim::handle(const HttpRequest &request)
{
    HttpResponse response;
    response.contentType = "application/json; charset=utf-8";
    if (request.path != kPath.toLatin1()) {
        response.status = 404;
        response.body = "{}";
        return response;
    }
    if (request.method != "POST") {
        response.status = 405;
        response.body = "{}";
        return response;
    }

    Outcome outcome;
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(request);
        // A script is used up only by a request that passed the path and method checks, so a 404
        // or 405 neither consumes one nor enters the log. The lock ends here, before the signing.
        outcome = m_scripts.take().value_or(Outcome{});
    }
    response.delayMs = outcome.delayMs;
    response.closeWithoutAnswer = outcome.close;
    response.headers = outcome.headers;
    response.status = outcome.status;
    if (outcome.body) {
        response.contentType = "text/plain; charset=utf-8";
        response.body = *outcome.body;
        return response;
    }

    QJsonObject answer;
    QByteArray signature;
    if (outcome.signature == Outcome::Signature::Made) {
        const QJsonDocument in = QJsonDocument::fromJson(request.body);
        // Malformed Base64 gives an error result instead of a partial decode. A missing "data" or
        // a body that is not JSON decodes to empty bytes, hence the separate isEmpty() test.
        const auto data =
            QByteArray::fromBase64Encoding(in.object().value(QLatin1String("data")).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (data && !data.decoded.isEmpty())
            signature = m_card->signDetached(*data);
        if (signature.isEmpty()) {
            // Replacing the outcome also resets the code form to a number and the signature to
            // Missing, so the answer has no "sig". Delay, headers and the close flag were copied
            // earlier and stay in force.
            outcome = Outcome::failure(904); // "no data to sign"
            response.status = outcome.status;
        }
    }
    // The default code 0x9000 goes out as 36864, or as the text "36864" in the String form.
    switch (outcome.codeForm) {
    case Outcome::Code::Number:
        answer.insert(QStringLiteral("error"), outcome.code);
        break;
    case Outcome::Code::String:
        answer.insert(QStringLiteral("error"), QString::number(outcome.code));
        break;
    case Outcome::Code::Null:
        answer.insert(QStringLiteral("error"), QJsonValue::Null);
        break;
    case Outcome::Code::Absent:
        break;
    }
    if (outcome.signature == Outcome::Signature::Made)
        answer.insert(QStringLiteral("sig"), QString::fromLatin1(signature.toBase64()));
    else if (outcome.signature == Outcome::Signature::Empty)
        answer.insert(QStringLiteral("sig"), QString());
    response.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    return response;
}

} // namespace sim

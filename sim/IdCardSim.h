#pragma once

#include "sim/HttpServer.h"
#include "sim/ScriptQueue.h"
#include "sim/SimCrypto.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

// The local ID-card signing service: POST /sign_kta_cms with a JSON object whose "data" is the
// Base64 text of the data; the answer is a JSON object with the result code "error" (0x9000 is
// success) and, on success, "sig": the Base64 of a detached CMS signature of the decoded data made
// with the card's key. A request without data is answered 400 with the code 904.
class IdCardSim
{
public:
    static constexpr quint16 kDemoPort = 8084;
    static const QString kPath; // "/sign_kta_cms"

    // What the next request meets instead of the normal answer.
    struct Outcome
    {
        enum class Code
        {
            Number,
            String,
            Null,
            Absent
        };
        enum class Signature
        {
            Made,
            Missing,
            Empty
        };

        int status = 200;
        int code = 0x9000;
        Code codeForm = Code::Number;
        Signature signature = Signature::Made;
        std::optional<QByteArray> body; // answer this body (not JSON, say) instead of the object
        int delayMs = 0;
        bool close = false;                           // drop the connection without answering
        QList<QPair<QByteArray, QByteArray>> headers; // further header fields of the answer

        // A refusal of the card or the service: that code, no signature.
        static Outcome failure(int code, int status = 400);
        static Outcome raw(int status, QByteArray body);
    };

    IdCardSim();
    ~IdCardSim();

    bool start(quint16 port = 0); // 0 = ephemeral
    void stop();
    QString url() const; // "http://127.0.0.1:<port>/sign_kta_cms"

    void script(Outcome outcome, int times = 1); // `times` < 0: until clearScripts()
    void clearScripts();
    std::vector<HttpRequest> requests() const;

    // The card's certificate (PEM), to check its signatures with.
    QByteArray certificatePem() const;

private:
    HttpResponse handle(const HttpRequest &request);

    std::unique_ptr<SimKey> m_card;
    mutable std::mutex m_mutex;
    ScriptQueue<Outcome> m_scripts;
    std::vector<HttpRequest> m_log;
    HttpServer m_http;
};

} // namespace sim

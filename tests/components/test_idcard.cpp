// The ID-card signing client: its answer reading, its result codes and its exchange with the
// simulated ID-card service.
#include "components/login/services/uIdCardPostRequestManager.h"
#include "components/login/services/uIdCardStringSignIMPL.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Exception.h"
#include "sim/IdCardSim.h"
#include "tests/components/SigningTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Expected both when the service reports success without a usable signature and when its answer
// cannot be read as a JSON object.
const QString kNoSignature = QStringLiteral("Не удалось получить выработанную подпись");

// The failure's text; it must be an ordinary failure, never the SOAP layer's HTTP kind.
QString failureOf(const std::function<void()> &f)
{
    // Handlers are tried from top to bottom, so a soap::HttpError is reported here even if it is
    // also a zd::Exception. The message is still returned, which lets the caller's comparison show
    // the text as well.
    try {
        f();
    } catch (const soap::HttpError &e) {
        ADD_FAILURE() << "an HTTP-level failure: " << e.what();
        return e.message();
    } catch (const zd::Exception &e) {
        return e.message();
    }
    // Reached only if f returned normally. The empty result then also fails a comparison with any
    // expected message.
    ADD_FAILURE() << "no failure";
    return {};
}

TEST(IdCardResult, CodesAndTheirMessages)
{
    // Several codes can share one text, as 212 and 213 do. Codes outside the known set, such as 2
    // or 964, just past 963, fall back to a text with the decimal number. 0x9000 is 36864, the
    // code that marks success when an answer is read, yet this function has no special text for
    // it; 0 is not success either.
    const std::pair<int, const char16_t *> cases[] = {
        {-1, u"Неверный PIN 2"},
        {1, u"Нет карты"},
        {100, u"Не удалось инициализировать TLS-соединение"},
        {212, u"Не удалось установить значение по умолчанию для соответствующих значений, используемых при "
              u"проверке цепочки СОК"},
        {213, u"Не удалось установить значение по умолчанию для соответствующих значений, используемых при "
              u"проверке цепочки СОК"},
        {217, u"Не удалось вернуть все структуры CMS_SignerInfo, связанные со\u00A0структурой "
              u"signedData\u00A0CMS"},
        {804, u"Отменен ввод пароля"},
        {903, u"ЭЦП вычислена позже, чем 300\u00A0с"},
        {908, u"Не удалось прочитать данные с идентификационной карты (КТА)"},
        {909, u"Не удалось прочитать данные с идентификационной карты (КТА)"},
        {930, u"Не удалось создать"},
        {963, u"Не удалось хэшировать байт данных в контекст ЭЦП"},
        {25538, u"Неверный PIN 1"},
        {0, u"Неизвестная ошибка, код 0"},
        {2, u"Неизвестная ошибка, код 2"},
        {964, u"Неизвестная ошибка, код 964"},
        {-99, u"Неизвестная ошибка, код -99"},
        {0x9000, u"Неизвестная ошибка, код 36864"},
    };
    for (const auto &[code, message] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(IdCardResultMessage(code), QString::fromUtf16(message));
    }
    // Both ends belong to the range: the eight codes 919 to 926 share one text, and so do the four
    // codes 940 to 943 below.
    for (int code = 919; code <= 926; ++code)
        EXPECT_EQ(IdCardResultMessage(code), QStringLiteral("Не удалось загрузить CRL"));
    for (int code = 940; code <= 943; ++code)
        EXPECT_EQ(IdCardResultMessage(code), QStringLiteral("Не удалось найти роль в СОК"));
    // A no-break space looks like an ordinary one in an editor, so the counts guard the expected
    // texts above as well as the function.
    EXPECT_EQ(IdCardResultMessage(217).count(QChar(0x00A0)), 2);
    EXPECT_EQ(IdCardResultMessage(903).count(QChar(0x00A0)), 1);
}

TEST(IdCardResult, AnswersRead)
{
    // The code is judged before the signature: 804 without "sig" gives the text for 804, not the
    // missing-signature one. Success may come as 36864, 36864.0, "36864" or "0x9000". A missing or
    // null code is treated as -99 even when a signature is present, and a value that is not an
    // integer gives a conversion error quoting it. An accepted signature is returned unchanged,
    // inner spaces and final LF included.
    const struct
    {
        const char *answer;
        QString signature; // empty: the failure below
        QString failure;
    } cases[] = {
        {R"({"error":36864,"sig":"TUlJQg=="})", QStringLiteral("TUlJQg=="), {}},
        {R"({"error":"36864","sig":"s i g\n"})", QStringLiteral("s i g\n"), {}},
        {R"({"error":36864.0,"sig":"x"})", QStringLiteral("x"), {}},
        {R"({"error":"0x9000","sig":"x"})", QStringLiteral("x"), {}},
        {R"({"sig":"x"})", {}, QStringLiteral("Неизвестная ошибка, код -99")},
        {R"({"error":null,"sig":"x"})", {}, QStringLiteral("Неизвестная ошибка, код -99")},
        {R"({"error":804})", {}, QStringLiteral("Отменен ввод пароля")},
        {R"({"error":"25538"})", {}, QStringLiteral("Неверный PIN 1")},
        {R"({"error":36864})", {}, kNoSignature},
        {R"({"error":36864,"sig":""})", {}, kNoSignature},
        {R"({"error":36864,"sig":null})", {}, kNoSignature},
        {R"({"error":36864,"sig":{"a":1}})", {}, kNoSignature},
        {"", {}, kNoSignature},
        {"<html>Internal error</html>", {}, kNoSignature},
        {"[36864]", {}, kNoSignature},
        {R"({"error":"abc"})", {}, QStringLiteral("\"abc\" не является целым числом")},
        {R"({"error":1e30})", {}, QStringLiteral("\"1e+30\" не является целым числом")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        if (!c.signature.isEmpty()) {
            EXPECT_EQ(IdCardSignatureFromAnswer(QString::fromUtf8(c.answer)), c.signature);
        } else {
            EXPECT_EQ(failureOf([&] { IdCardSignatureFromAnswer(QString::fromUtf8(c.answer)); }), c.failure);
        }
    }
}

class IdCardClient : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // started simulator.
    void SetUp() override { ASSERT_TRUE(m_sim.start()); }

    // Takes the raw bytes and does the Base64 encoding that the request carries. An empty url
    // stands for the simulator's address, because a default argument cannot name the member m_sim.
    QString sign(const QByteArray &data, QString url = {})
    {
        QString signature = QStringLiteral("stale");
        SignStringByIDCard(QString::fromLatin1(data.toBase64()), signature,
                           url.isEmpty() ? m_sim.url() : url);
        return signature;
    }

    // GoogleTest builds a new fixture for each test, so scripted outcomes and logged requests do
    // not pass from one test to the next. Within one test the log keeps growing.
    sim::IdCardSim m_sim;
};

TEST_F(IdCardClient, SignatureVerifiesWithOpenSsl)
{
    const QByteArray data("Временный ключ 42");
    const QString signature = sign(data);
    // The strict flag makes decoding fail on a bad character; by default Qt would skip it and hide
    // a damaged signature. The check below must be fatal because der is dereferenced after it.
    const auto der =
        QByteArray::fromBase64Encoding(signature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(der);
    // The signature must cover the original bytes, not the Base64 text in which they travelled.
    EXPECT_TRUE(zdtest::verifyDetachedSignature(m_sim.certificatePem(), *der, data, nullptr));

    const auto requests = m_sim.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/sign_kta_cms");
    EXPECT_EQ(requests[0].headers.value("content-type"), "application/json; charset=utf-8");
    const QJsonObject body = QJsonDocument::fromJson(requests[0].body).object();
    // Comparing the whole key list also proves that nothing besides "data" is sent.
    EXPECT_EQ(body.keys(), QStringList{QStringLiteral("data")});
    EXPECT_EQ(body.value(QLatin1String("data")).toString(), QString::fromLatin1(data.toBase64()));
}

TEST_F(IdCardClient, RequestObjectFromNameAndValue)
{
    // The request is split at its first colon into name and value, so "data:a:b" keeps the second
    // colon in the value. An empty value still makes a member, while text without a colon makes an
    // empty object.
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("data:abc"), R"({"data":"abc"})"},
        {QStringLiteral("data:a:b \"c\""), R"({"data":"a:b \"c\""})"},
        {QStringLiteral("data:"), R"({"data":""})"},
        {QStringLiteral("no colon"), "{}"},
    };
    for (const auto &[request, json] : cases) {
        SCOPED_TRACE(request.toStdString());
        m_sim.script(sim::IdCardSim::Outcome::raw(200, "{}"));
        TIdCardPostRequestManager manager(m_sim.url());
        // The marker shows that the answer replaces the old content and is not appended to it.
        QString response = QStringLiteral("stale");
        manager.SendRequestAndReceiveResponse(request, response);
        EXPECT_EQ(response, QStringLiteral("{}"));
        // Parsed documents are compared, so the spacing of the JSON does not matter. JsonText, in
        // contrast, must match the sent body byte for byte.
        EXPECT_EQ(QJsonDocument::fromJson(m_sim.requests().back().body), QJsonDocument::fromJson(json));
        EXPECT_EQ(manager.JsonText().toUtf8(), m_sim.requests().back().body);
    }
}

TEST_F(IdCardClient, ServiceAnswersAndFaults)
{
    using Outcome = sim::IdCardSim::Outcome;
    // Changes only how the code and the signature are written; the other fields of Outcome keep
    // their defaults.
    const auto form = [](Outcome::Code code, Outcome::Signature signature = Outcome::Signature::Made) {
        Outcome o;
        o.codeForm = code;
        o.signature = signature;
        return o;
    };
    const auto status = [](int httpStatus, Outcome o) {
        o.status = httpStatus;
        return o;
    };
    Outcome slow;
    slow.delayMs = 300;
    // The body holds a success code and a signature, so a client that read it despite the 302
    // would return "moved" and fail the case.
    Outcome redirect = Outcome::raw(302, R"({"error":36864,"sig":"moved"})");
    redirect.headers = {{"Location", "/elsewhere"}};
    // The HTTP status decides whether the body counts. With 200 and 400 the service's own code is
    // read, so 804 under 400 gives its own message. With 302, 500 and 503 the result is the
    // missing-signature text, even if the body holds a code or a complete signature.
    const struct
    {
        const char *what;
        Outcome outcome;
        QString failure; // empty: a signature arrives
    } cases[] = {
        {"code as a number", form(Outcome::Code::Number), {}},
        {"code as a string", form(Outcome::Code::String), {}},
        {"code null", form(Outcome::Code::Null), QStringLiteral("Неизвестная ошибка, код -99")},
        {"code absent", form(Outcome::Code::Absent), QStringLiteral("Неизвестная ошибка, код -99")},
        {"no signature", form(Outcome::Code::Number, Outcome::Signature::Missing), kNoSignature},
        {"empty signature", form(Outcome::Code::Number, Outcome::Signature::Empty), kNoSignature},
        {"400 with the service's code", Outcome::failure(804), QStringLiteral("Отменен ввод пароля")},
        {"400 with a string code",
         [] {
             Outcome o = Outcome::failure(917);
             o.codeForm = Outcome::Code::String;
             return o;
         }(),
         QStringLiteral("Не удалось прочитать данные с идентификационной карты (КТА)")},
        {"500 with a code", Outcome::failure(804, 500), kNoSignature},
        {"200 with a code", Outcome::failure(1, 200), QStringLiteral("Нет карты")},
        {"503 with a signature", status(503, Outcome{}), kNoSignature},
        {"not JSON", Outcome::raw(200, "Service temporarily unavailable"), kNoSignature},
        {"a redirect is not followed", redirect, kNoSignature},
        {"a slow answer is awaited", slow, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The log already holds the requests of earlier cases, so only its growth is checked.
        // Exactly one more request means that the client neither retried nor followed the
        // redirect.
        const size_t before = m_sim.requests().size();
        m_sim.script(c.outcome);
        if (c.failure.isEmpty()) {
            EXPECT_FALSE(sign("data").isEmpty());
        } else {
            EXPECT_EQ(failureOf([&] { sign("data"); }), c.failure);
        }
        EXPECT_EQ(m_sim.requests().size(), before + 1);
    }
}

TEST_F(IdCardClient, UnreachableServiceIsAnOrdinaryFailure)
{
    // The service takes the connection and closes it without an answer, which must read
    // differently from a service that is not there.
    sim::IdCardSim::Outcome drop;
    drop.close = true;
    m_sim.script(drop);
    EXPECT_EQ(failureOf([&] { sign("data"); }), QStringLiteral("The connection with the server was reset"));

    // The address is taken while the service runs and used after it has stopped, so the connection
    // attempt finds no listener.
    const QString url = m_sim.url();
    m_sim.stop();
    EXPECT_EQ(failureOf([&] { sign("data", url); }),
              QStringLiteral("A connection with the server could not be established"));

    // Only the web schemes are tried.
    for (const char *other : {"file:///etc/passwd", "ftp://127.0.0.1/sign_kta_cms", "gopher://127.0.0.1/"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(failureOf([&] { sign("data", QString::fromLatin1(other)); }),
                  QStringLiteral("The URL does not use a recognized protocol - URL:") +
                      QString::fromLatin1(other));
    }
}

TEST_F(IdCardClient, NoProxyEvenFromTheEnvironment)
{
    // A proxy that does not exist would fail every request that went through it.
    const QByteArray saved[] = {qgetenv("NO_PROXY"), qgetenv("no_proxy"), qgetenv("http_proxy")};
    // An exemption for the local host would let the request bypass the proxy and hide a client
    // that does read http_proxy.
    qunsetenv("NO_PROXY");
    qunsetenv("no_proxy");
    qputenv("http_proxy", "http://127.0.0.1:9");
    QString signature;
    // This check is not fatal and catches the exception, so the environment below is restored even
    // when signing fails.
    EXPECT_NO_THROW(signature = sign("data"));
    EXPECT_FALSE(signature.isEmpty());
    qputenv("NO_PROXY", saved[0]);
    qputenv("no_proxy", saved[1]);
    // qgetenv returns an empty value for an unset variable, so http_proxy is removed in that case
    // instead of being left set but empty.
    if (saved[2].isEmpty())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", saved[2]);
}

} // namespace

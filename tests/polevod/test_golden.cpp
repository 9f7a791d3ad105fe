// The trading server's wire form checked against hand-written messages: answers in the shapes
// real servers send (inline, multi-reference, aliases, other prefixes) are read, and our requests
// mean the same on the wire as the hand-written ones.
#include "client/polevod/PolevodIntf.h"
#include "platform/soap/HttpStatusText.h"
#include "platform/soap/SoapErrors.h"
#include "platform/soap/SoapReader.h"
#include "sim/HttpServer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/XmlCanon.h"

#include <gtest/gtest.h>
#include <mutex>

namespace {

// Answers every request with canned bytes and keeps the last request body.
class CannedServer
{
public:
    // The handler captures this and ignores the request's path, so any call gets the current
    // answer. It is started in the body, once the server object exists.
    CannedServer()
        : m_http([this](const sim::HttpRequest &r) {
              // Requests are handled apart from the test's own calls, so the lock covers both
              // storing the request and copying the answer that is returned.
              std::lock_guard lock(m_mutex);
              m_lastBody = r.body;
              m_lastAction = r.headers.value("soapaction");
              m_lastContentType = r.headers.value("content-type");
              return m_answer;
          })
    {
        m_http.start();
    }
    // Stays in force for all later requests until the next call, so a test sets it before the call
    // it is meant for.
    void answer(int status, QByteArray body, QByteArray contentType = "text/xml; charset=utf-8")
    {
        std::lock_guard lock(m_mutex);
        // Starting from an empty response keeps anything set for an earlier answer out of this
        // one.
        m_answer = {};
        m_answer.status = status;
        m_answer.body = std::move(body);
        m_answer.contentType = std::move(contentType);
    }
    // Returns a copy made under the lock, so the caller's bytes don't change when another request
    // comes in.
    QByteArray lastBody() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastBody;
    }
    QByteArray lastAction() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastAction;
    }
    QByteArray lastContentType() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastContentType;
    }
    QString url() const { return m_http.baseUrl() + QStringLiteral("/soap/IPolevod"); }

private:
    mutable std::mutex m_mutex;
    sim::HttpResponse m_answer;
    QByteArray m_lastBody, m_lastAction, m_lastContentType;
    // Declared last so that it is built after, and destroyed before, the mutex and the fields its
    // handler uses.
    sim::HttpServer m_http;
};

class Golden : public ::testing::Test
{
protected:
    // The address can be asked for here because the server was started when the fixture was
    // constructed.
    void SetUp() override { client.url = server.url(); }

    // The next call fails with an ordinary failure, neither HTTP-level nor a SOAP fault.
    void expectOrdinaryFailure()
    {
        TPeriodData pd;
        try {
            srv.GetPeriodState(pd, msg, code);
            ADD_FAILURE() << "no failure";
        } catch (const soap::HttpError &) {
            // Catch clauses are tried in order, so the two specific kinds have to come before the
            // general one. An exception of some other type leaves the function and fails the test.
            ADD_FAILURE() << "reported as an HTTP-level failure";
        } catch (const soap::SoapFault &) {
            ADD_FAILURE() << "reported as a SOAP fault";
        } catch (const zd::Exception &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }

    // The order matters: srv is built from client, so client has to be declared before it.
    CannedServer server;
    soap::SoapClient client;
    IPolevod srv{client};
    QString msg;
    // Neither 0 nor a code used in the canned answers, so a test that finds 0 or 37 knows that the
    // answer set it.
    std::int32_t code = -5;
};

TEST_F(Golden, PeriodStateInlineAndMultiReferenceReadTheSame)
{
    for (const char *file : {"ans_GetPeriodState_inline.xml", "ans_GetPeriodState_multiref.xml"}) {
        SCOPED_TRACE(file);
        server.answer(200, zdtest::golden(QString::fromLatin1(file)));
        // A new record for each file, so values read from the first can't hide a field that is
        // missed in the second.
        TPeriodData pd;
        EXPECT_TRUE(srv.GetPeriodState(pd, msg, code));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(pd.per_ID_Period, 30117);
        EXPECT_EQ(pd.per_ID_Type_Period, 3);
        EXPECT_EQ(pd.per_ID_State, 2);
        // Times are counted in days: the fraction .6041666667 is 14:30, the length is 1/24 or one
        // hour, the pause is at 14:50, and 0.00347222222222222 is five minutes.
        EXPECT_DOUBLE_EQ(pd.per_Time_Begin, 45657.6041666667);
        EXPECT_DOUBLE_EQ(pd.per_Time_Length, 0.0416666666666667);
        EXPECT_DOUBLE_EQ(pd.per_Time_Pause, 45657.6180555556);
        EXPECT_DOUBLE_EQ(pd.per_Sound_Time_Begin, 0.00347222222222222);
        EXPECT_EQ(pd.per_Name_Type_Period, QStringLiteral("Пауза — основная сессия"));
        EXPECT_EQ(pd.per_Is_Special_Trading_Period, 1);
        EXPECT_DOUBLE_EQ(pd.per_Price_Step, 0.25);
        EXPECT_EQ(pd.per_Number_Trading_Period, 3);
        EXPECT_EQ(pd.per_IS_SPEC_ADMISSION_WITH_DEPOSIT, 1);
    }
}

TEST_F(Golden, AnswerHeaderReplacesTheTraderHeader)
{
    server.answer(200, zdtest::golden(QStringLiteral("ans_GetPeriodState_inline.xml")));
    TPeriodData pd;
    // The result is ignored because only the header that came with the answer matters here.
    srv.GetPeriodState(pd, msg, code);
    TTraderHeader h;
    // No field of the expected header is 2, so the comparison fails if this old value survives.
    h.ID_Naprav = 2;
    ASSERT_TRUE(ReceiveTraderHeader(client, h));
    EXPECT_EQ(h, (TTraderHeader{1017, 3021, 1, 8812, 4, 3,
                                QStringLiteral("5f1c0e7a-93b2-4d68-a1e4-0c2b7d9e3f81")}));
}

TEST_F(Golden, DemandCardWithAliasesArraysAndEscapes)
{
    server.answer(200, zdtest::golden(QStringLiteral("ans_GetDemandInfo_multiref.xml")));
    TDemandInfo di;
    TPaymentCondition pc;
    TDeliveryPeriod dp;
    EXPECT_TRUE(srv.GetDemandInfo(100234, di, pc, dp, msg, code));
    EXPECT_EQ(di.p_ID_Demand, 100234);
    EXPECT_EQ(di.p_NUM_LOT, 12);
    EXPECT_DOUBLE_EQ(di.p_CUR_PRICE, 1275.0);
    // XML parsers turn a literal CR LF into a single LF, so the \r can only arrive as a character
    // reference and must be kept when decoded.
    EXPECT_EQ(di.p_ADD_INFORMATION, QStringLiteral("Влажность не более 14 %\r\nсорная примесь не более 2 %"));
    EXPECT_EQ(di.p_NAME_ENG, QStringLiteral("Wheat \"Grade 3\" <milling> & feed 'FCA'"));
    // The sizes are asserted because the elements are indexed right after.
    ASSERT_EQ(di.p_Arr_TGoodInfo.size(), 2u);
    EXPECT_NE(di.p_Arr_TGoodInfo[0].p_ID_GOOD, 0); // reached through an alias of an alias
    EXPECT_NE(di.p_Arr_TGoodInfo[0].p_ID_GOOD, di.p_Arr_TGoodInfo[1].p_ID_GOOD);
    ASSERT_EQ(di.p_Arr_TFirmCargo.size(), 1u);
    EXPECT_NE(di.p_Arr_TFirmCargo[0].p_ID_FIRM, 0);
    EXPECT_EQ(dp.p_STAT_TERM, 1);
    // The end date as a day number; it is the same day as the second date in the text below.
    EXPECT_DOUBLE_EQ(dp.p_DELIVERY_DATE_END, 45931);
    EXPECT_EQ(dp.p_D_P_TEXT, QStringLiteral("с 01.09.2025 по 01.10.2025"));
    EXPECT_NE(pc.p_ID_GOOD, 0);
}

TEST_F(Golden, ErrorCodeAnswer)
{
    server.answer(200, zdtest::golden(QStringLiteral("ans_error_code.xml")));
    TPeriodData pd;
    pd.per_ID_Period = 77;
    // A non-zero code from the server is not thrown by the call itself: it returns false and fills
    // code and msg. CheckError is the separate step that turns them into an exception.
    EXPECT_FALSE(srv.GetPeriodState(pd, msg, code));
    EXPECT_EQ(code, 37);
    EXPECT_EQ(msg, QStringLiteral("Торговый период ещё не начался, повторите запрос позже"));
    EXPECT_EQ(pd.per_ID_Period, 77); // a missing out element keeps the value sent
    EXPECT_THROW(CheckError(code, msg), soap::ServerError);
}

TEST_F(Golden, FailureKindsFromTheWire)
{
    TPeriodData pd;
    // The status is 500, yet a fault in the body takes precedence over it. If the call threw
    // HttpError instead, nothing here would catch it and the test would fail.
    server.answer(500, zdtest::golden(QStringLiteral("fault.xml")));
    try {
        srv.GetPeriodState(pd, msg, code);
        ADD_FAILURE() << "no fault";
    } catch (const soap::SoapFault &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Сессия трейдера не найдена: выполните вход заново"));
    }

    // An HTML body has no fault to read, so the status itself becomes the failure, and
    // HttpStatusText turns it into the text shown to the user.
    server.answer(503, zdtest::golden(QStringLiteral("http503.html")), "text/html");
    try {
        srv.GetPeriodState(pd, msg, code);
        ADD_FAILURE() << "no HTTP failure";
    } catch (const soap::HttpError &e) {
        EXPECT_EQ(e.status(), 503);
        EXPECT_EQ(HttpStatusText(e.status(), e.message()), QStringLiteral("Сервис недоступен"));
    }

    // A 2xx that is not SOAP, or broken XML, is an ordinary failure, never an HTTP-level one.
    for (const char *file : {"ans_not_soap.xml", "ans_malformed.xml"}) {
        SCOPED_TRACE(file);
        server.answer(200, zdtest::golden(QString::fromLatin1(file)));
        expectOrdinaryFailure();
    }
}

// A failure answer whose fault is followed by stray bytes (a proxy's page, binary junk) still
// reports the fault; a success answer with stray bytes stays an ordinary failure, and a failure
// answer that carries no fault stays an HTTP-level one.
TEST_F(Golden, FaultFollowedByStrayBytes)
{
    TPeriodData pd;
    // The second tail is given a length because it contains a zero byte, at which a plain string
    // literal would be cut off. The 17 bytes are the 16 written ones and the literal's closing
    // zero. The third tail is well-formed on its own terms but closes an envelope that is already
    // closed.
    const QByteArray junk[] = {"\r\n<html><body>502 Bad Gateway</body></html>",
                               QByteArray("garbage \xff\xfe\x00\x01 <<<", 17), "</SOAP-ENV:Envelope>"};
    for (const QByteArray &tail : junk) {
        SCOPED_TRACE(tail.toStdString());
        server.answer(500, zdtest::golden(QStringLiteral("fault.xml")) + tail);
        try {
            srv.GetPeriodState(pd, msg, code);
            ADD_FAILURE() << "no fault";
        } catch (const soap::SoapFault &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Сессия трейдера не найдена: выполните вход заново"));
            EXPECT_EQ(e.faultCode(), QStringLiteral("SOAP-ENV:Server"));
        }

        // The answer in front of the tail is complete and could be read by itself, but anything
        // after the root element breaks the document, so it must not be accepted.
        server.answer(200, zdtest::golden(QStringLiteral("ans_error_code.xml")) + tail);
        expectOrdinaryFailure();

        // The same bytes with status 500: there is no fault to find in them, so the status
        // decides.
        server.answer(500, zdtest::golden(QStringLiteral("ans_error_code.xml")) + tail);
        try {
            srv.GetPeriodState(pd, msg, code);
            ADD_FAILURE() << "no HTTP failure";
        } catch (const soap::HttpError &e) {
            EXPECT_EQ(e.status(), 500);
        }
    }
}

// Our requests are read back from the hand-written ones and must mean the same on the wire.
TEST_F(Golden, PeriodStateRequestMatchesTheHandWrittenOne)
{
    const QByteArray expected = zdtest::golden(QStringLiteral("req_GetPeriodState.xml"));
    const soap::Envelope env = soap::Envelope::parse(expected);
    TTraderHeader h;
    // Reading goes through a generic value: toValue makes one in the record's shape, readHeader
    // fills it from the message, and fromValue copies it back into the record.
    soap::Value hv = TTraderHeader::soapBinding().toValue(h);
    // Asserted because a header that wasn't found would leave the defaults in h, and the request
    // built from them would fail later for an unclear reason.
    ASSERT_TRUE(env.readHeader(QStringLiteral("TTraderHeader"), TTraderHeader::soapBinding().type(), hv));
    TTraderHeader::soapBinding().fromValue(hv, h);
    TPeriodData pd;
    soap::Value pv = TPeriodData::soapBinding().toValue(pd);
    ASSERT_TRUE(env.readPart(QStringLiteral("PeriodData"), TPeriodData::soapBinding().type(), pv));
    TPeriodData::soapBinding().fromValue(pv, pd);
    EXPECT_EQ(pd.per_Name_Type_Period, QStringLiteral("Основная торговая сессия"));

    // What the server answers doesn't matter here; it only lets the call finish so that the
    // request can be looked at.
    server.answer(200, zdtest::golden(QStringLiteral("ans_error_code.xml")));
    SendTraderHeader(client, h);
    // The text says "must not be sent". The call fills msg and code from the answer, and these
    // values make it visible in the comparison if they leak into the request.
    msg = QStringLiteral("не должно уйти");
    code = 12;
    srv.GetPeriodState(pd, msg, code);
    // Both messages go through the same canonical form, so they are compared by meaning and not
    // byte for byte. As std::string, gtest prints them readably when they differ.
    EXPECT_EQ(zdtest::canonicalSoap(server.lastBody()).toStdString(),
              zdtest::canonicalSoap(expected).toStdString());
    // The quotation marks are part of the header's value.
    EXPECT_EQ(server.lastAction(), QByteArray("\"urn:PolevodIntf-IPolevod#GetPeriodState\""));
    EXPECT_EQ(server.lastContentType(), QByteArray("text/xml; charset=utf-8"));
}

TEST_F(Golden, DemandRequestMatchesTheHandWrittenOne)
{
    const QByteArray expected = zdtest::golden(QStringLiteral("req_EditEngDemand.xml"));
    const soap::Envelope env = soap::Envelope::parse(expected);
    TDemandInfo di;
    TPaymentCondition pc;
    TDeliveryPeriod dp;
    // One reader for three record types: R is deduced from the argument, with the reference
    // removed so that its static soapBinding can be named. An ASSERT in a lambda leaves only the
    // lambda, so a failed read marks the test as failed but the lines after it still run.
    const auto read = [&env](const char *part, auto &record) {
        using R = std::remove_reference_t<decltype(record)>;
        soap::Value v = R::soapBinding().toValue(record);
        ASSERT_TRUE(env.readPart(QString::fromLatin1(part), R::soapBinding().type(), v));
        R::soapBinding().fromValue(v, record);
    };
    read("v_DemandInfo", di);
    read("v_PaymentCondition", pc);
    read("v_DeliveryPeriod", dp);
    // Makes sure the request really contains arrays, so that the comparison covers how their
    // elements are written.
    ASSERT_EQ(di.p_Arr_TGoodInfo.size(), 2u);
    ASSERT_EQ(di.p_Arr_TFirmCargo.size(), 1u);

    server.answer(200, zdtest::golden(QStringLiteral("ans_error_code.xml")));
    std::int32_t goodNew = 0, demandNew = 0;
    srv.EditEngDemand(di, pc, dp, goodNew, demandNew, msg, code);
    const QString ours = zdtest::canonicalSoap(server.lastBody());
    EXPECT_EQ(ours.toStdString(), zdtest::canonicalSoap(expected).toStdString());
    // The lot number travels seventh, between the client and the start price.
    const qsizetype client = ours.indexOf(QStringLiteral("p_ID_CLIENT"));
    const qsizetype lot = ours.indexOf(QStringLiteral("p_NUM_LOT"));
    const qsizetype start = ours.indexOf(QStringLiteral("p_START_PRICE"));
    EXPECT_TRUE(client < lot && lot < start);
}

} // namespace

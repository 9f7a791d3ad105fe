/*
 * Runs the typed IPolevod client against an in-process SOAP simulator and checks both directions
 * of the traffic: what the simulator logged and what came back to the arguments or was thrown. The
 * fixture ties one server, one client and one IPolevod together, so a test scripts an outcome or
 * installs a handler, makes the call, then reads the request log. One test walks the whole
 * operation table with generated values, while the others cover the trader header, in-out
 * parameters, error codes and transport failures. Scripts and handlers have to be in place before
 * the call they are meant for. The last tests need no server and check the message texts and
 * CheckError alone.
 */
#include "client/polevod/PolevodIntf.h"
#include "platform/soap/HttpStatusText.h"
#include "platform/soap/SoapErrors.h"
#include "sim/SoapService.h"

#include <QTcpServer>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// Gives the simulator the name and type of the header it should expect. The value part stays empty
// because no header has been received yet.
soap::Part traderHeaderType()
{
    return {QStringLiteral("TTraderHeader"), TTraderHeader::soapBinding().type(), {}};
}

// googletest builds a new fixture for each test, so logs, scripts and handlers do not leak from
// one test to the next. The member order matters: srv is built from client and must be declared
// after it.
class PolevodCall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.start());
        // Read after start, so the client gets the address of a server that is already running.
        client.url = server.url();
    }

    sim::SoapService server{PolevodService(), QStringLiteral("/soap/IPolevod"), traderHeaderType()};
    soap::SoapClient client;
    IPolevod srv{client};
};

// Gives every parameter of a typed call a value of its own (records field by field), so that a
// parameter sent in another position, or under another operation, shows.
class Filler
{
public:
    // One counter serves all overloads, so no two numbers or strings are alike. Parameters of type
    // int, double and string, in that order, get 1001, 2.25 and "п3".
    void fill(std::int32_t &v) { v = 1000 + m_next++; }
    // A quarter has an exact binary form, so the value can be compared for equality after its trip
    // through text.
    void fill(double &v) { v = m_next++ + 0.25; }
    // The Cyrillic letter makes each string test the text encoding too.
    void fill(QString &v) { v = QStringLiteral("п%1").arg(m_next++); }
    template<class T>
    requires requires { T::soapBinding(); }
    // Chosen for types that have a soapBinding. The record is turned into a generic value, its
    // leaves are filled there, and the result is written back, so a field added to a binding is
    // covered without a change here.
    void fill(T &record)
    {
        soap::Value v = T::soapBinding().toValue(record);
        fillValue(v);
        T::soapBinding().fromValue(v, record);
    }

private:
    // Walks nested records depth first with the same counter, so a field inside a record also
    // differs from the plain parameters before and after it.
    void fillValue(soap::Value &v)
    {
        switch (v.kind) {
        case soap::Kind::Int:
            v.i = 1000 + m_next++;
            break;
        case soap::Kind::Double:
            v.d = m_next++ + 0.25;
            break;
        case soap::Kind::Bool:
            // A Bool has no room for distinct values, so each one gets true.
            v.b = true;
            break;
        case soap::Kind::String:
            v.s = QStringLiteral("п%1").arg(m_next++);
            break;
        case soap::Kind::Record:
            for (soap::Value &f : v.items)
                fillValue(f);
            break;
        case soap::Kind::Array:
            break; // stays empty
        }
    }

    // Begins at 1, so the first integer is 1001 and no generated number equals the 0 that is
    // expected for ErrCode.
    int m_next = 1;
};

// Calls `op` once with distinct values and checks what reached the simulator: the operation
// named `name`, its SOAPAction, and each value in the parameter of the same position in the
// shared operation table (ErrCode and ErrMsg always go out as 0 and empty).
template<class... P>
void checkTypedCall(IPolevod &srv, sim::SoapService &server, const QString &name, bool (IPolevod::*op)(P...))
{
    // The same assertions run for each operation, so the trace adds the operation name to any
    // failure.
    SCOPED_TRACE(name.toStdString());
    const soap::OpDesc *desc = PolevodService().find(name);
    // A failed ASSERT returns from this helper only. The loop that calls it goes on with the next
    // operation.
    ASSERT_NE(desc, nullptr);
    // Also guards the loop below, which uses one index for both desc->params and the sent values.
    ASSERT_EQ(desc->params.size(), sizeof...(P));

    // The parameters may be references, so the tuple holds plain objects of the same types. Being
    // named objects, they can also bind to the in-out parameters.
    std::tuple<std::remove_cvref_t<P>...> args;
    Filler filler;
    // A fold over the comma operator runs left to right, so the values are numbered in parameter
    // order.
    std::apply([&](auto &...a) { (filler.fill(a), ...); }, args);
    // The expected values are taken before the call, because the answer may overwrite the in-out
    // arguments.
    std::vector<soap::Value> sent;
    std::apply([&](auto &...a) { (sent.push_back(soap::Arg(a).toValue()), ...); }, args);
    for (size_t k = 0; k < sent.size(); ++k) {
        // The filler gave these two a value as well. The expectation goes back to the type's
        // default, which proves that the client does not send what the caller left in them.
        if (desc->params[k].name == QLatin1String("ErrCode") ||
            desc->params[k].name == QLatin1String("ErrMsg"))
            sent[k] = soap::Value::defaultOf(desc->params[k].type);
    }

    // Drops the calls of earlier operations, so the count of one below refers to this call alone.
    server.clearLog();
    std::apply([&](auto &...a) { (srv.*op)(a...); }, args);
    // Asked without an operation name, so a call sent under a wrong name is seen here and reported
    // by the next checks.
    const auto calls = server.requests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation.toStdString(), name.toStdString());
    // The quotation marks are part of the SOAPAction header value and are compared with it.
    EXPECT_EQ(calls[0].soapAction.toStdString(), "\"urn:PolevodIntf-IPolevod#" + name.toStdString() + '"');
    ASSERT_EQ(calls[0].params.size(), sent.size());
    for (size_t k = 0; k < sent.size(); ++k)
        EXPECT_TRUE(calls[0].params[k] == sent[k])
            << "parameter " << k << " " << desc->params[k].name.toStdString();
}

// Every typed call of IPolevod addresses the shared operation table by its own name: inserting
// an operation into the table can never shift another call.
TEST_F(PolevodCall, EveryTypedCallSendsItsOwnOperationWithItsParametersInOrder)
{
    using Check = std::function<void()>;
// The operation name and the member pointer come from the same token, so an entry cannot check one
// method under the name of another.
#define ZD_TYPED_CALL(op)                                                                                    \
    {                                                                                                        \
        QStringLiteral(#op), [this] { checkTypedCall(srv, server, QStringLiteral(#op), &IPolevod::op); }     \
    }
    // The order must be that of PolevodService().ops, because the two name lists are compared
    // element by element below. A new operation needs its line at the same position.
    const std::vector<std::pair<QString, Check>> calls = {
        ZD_TYPED_CALL(ResetConnsection),
        ZD_TYPED_CALL(Get_Sessions),
        ZD_TYPED_CALL(Check_Current_Log),
        ZD_TYPED_CALL(User_LogOff),
        ZD_TYPED_CALL(GetSalerBuyerState),
        ZD_TYPED_CALL(DelAlterDemand),
        ZD_TYPED_CALL(GetPeriodState),
        ZD_TYPED_CALL(GetSessionState),
        ZD_TYPED_CALL(GetIncotermDelivery),
        ZD_TYPED_CALL(GetBuyerClients),
        ZD_TYPED_CALL(GetDemandInfo),
        ZD_TYPED_CALL(GetCombDemandInfo),
        ZD_TYPED_CALL(GetBuyerFund),
        ZD_TYPED_CALL(EditEngDemand),
        ZD_TYPED_CALL(EditEngCombinedDemand),
        ZD_TYPED_CALL(AddOppositeDemand),
        ZD_TYPED_CALL(AddOppositeCombDemand),
        ZD_TYPED_CALL(AddAlterDemand),
        ZD_TYPED_CALL(AddAlterCombDemand),
        ZD_TYPED_CALL(GetBuyerDemands),
        ZD_TYPED_CALL(WithdrawDemand),
        ZD_TYPED_CALL(GetDealInfo),
        ZD_TYPED_CALL(GetDealsCount),
        ZD_TYPED_CALL(GetFirmsParamsByDeal),
        ZD_TYPED_CALL(GetTradersParamsByDeal),
        ZD_TYPED_CALL(GetDealParamsByID),
        ZD_TYPED_CALL(GetCountNewMsg),
        ZD_TYPED_CALL(GetAllTraders),
        ZD_TYPED_CALL(GetActiveTraders),
        ZD_TYPED_CALL(SendMessage),
        ZD_TYPED_CALL(ReceiveMessage),
        ZD_TYPED_CALL(GetMessageTempl),
        ZD_TYPED_CALL(GetFunds),
        ZD_TYPED_CALL(GetVal),
        ZD_TYPED_CALL(GetStepPrice),
        ZD_TYPED_CALL(GetNDS),
        ZD_TYPED_CALL(GetBranchesList),
        ZD_TYPED_CALL(GetLocationList),
        ZD_TYPED_CALL(GetDealsEdIzmList),
        ZD_TYPED_CALL(GetPaymentMoments),
        ZD_TYPED_CALL(GetVolumes),
        ZD_TYPED_CALL(GetPaymentConditions),
        ZD_TYPED_CALL(GetPaymentConditionText),
        ZD_TYPED_CALL(GetFirmDepositInfo),
        ZD_TYPED_CALL(SetControlDeposit),
        ZD_TYPED_CALL(SetExcludedDepositFirm),
        ZD_TYPED_CALL(GetTerm),
        ZD_TYPED_CALL(GetDelivMethod),
        ZD_TYPED_CALL(GetDeliveryPeriodText),
        ZD_TYPED_CALL(GetAnalogFieldsList),
        ZD_TYPED_CALL(GetAnalogFieldsListOriginal),
        ZD_TYPED_CALL(GetIncotermDeliveryLink),
        ZD_TYPED_CALL(GetOwnFilterDemandsNew),
        ZD_TYPED_CALL(GetOwnBuyFilterDemandsNew),
        ZD_TYPED_CALL(GetCurrencyListFiltr),
        ZD_TYPED_CALL(SetObservedDemand),
        ZD_TYPED_CALL(GetFilterDemandsNew),
        ZD_TYPED_CALL(GetDealsListNew),
        ZD_TYPED_CALL(RejectAlterDemand),
        ZD_TYPED_CALL(GetGoodsAnalogList),
        ZD_TYPED_CALL(GetDemandInfoAnalog),
        ZD_TYPED_CALL(GetCombDemandInfoAnalog),
        ZD_TYPED_CALL(AcceptAlterDemand),
        ZD_TYPED_CALL(GetIncDelivCondLink),
        ZD_TYPED_CALL(GetFirmsCargo),
        ZD_TYPED_CALL(GetCountry),
    };
#undef ZD_TYPED_CALL
    // Every operation of the table has its typed call here, and nothing else.
    QStringList tableOps, typed;
    for (const soap::OpDesc &op : PolevodService().ops)
        tableOps << op.name;
    for (const auto &[name, check] : calls)
        typed << name;
    // EXPECT keeps the test going when the lists differ, so the calls below are still checked.
    EXPECT_EQ(typed, tableOps);
    for (const auto &[name, check] : calls)
        check();
}

// Makes the same call twice after setting the header once, so the header is the only thing that
// can differ between the two requests.
TEST_F(PolevodCall, HeaderRidesOnTheNextCallOnly)
{
    TTraderHeader h;
    h.ID_Trader = 17;
    h.ID_Firm = 4;
    h.Session_ID = 301;
    h.SessionKey = QStringLiteral("ключ-1");
    // The header is put on the client, not on srv, and the next request made through that client
    // takes it along.
    SendTraderHeader(client, h);

    QString msg;
    std::int32_t code = 0;
    srv.Check_Current_Log(QStringLiteral("Минск"), msg, code);
    srv.Check_Current_Log(QStringLiteral("Минск"), msg, code);

    const auto calls = server.requests(QStringLiteral("Check_Current_Log"));
    ASSERT_EQ(calls.size(), 2u);
    // Fatal, because the optional is dereferenced just below.
    ASSERT_TRUE(calls[0].header.has_value());
    TTraderHeader seen;
    TTraderHeader::soapBinding().fromValue(*calls[0].header, seen);
    // The whole record is compared, so the fields left at their defaults must survive the trip as
    // well.
    EXPECT_EQ(seen, h);
    EXPECT_FALSE(calls[1].header.has_value());
    EXPECT_EQ(calls[0].param(QStringLiteral("Location")).s, QStringLiteral("Минск"));
    EXPECT_EQ(calls[0].soapAction, QByteArray("\"urn:PolevodIntf-IPolevod#Check_Current_Log\""));
    EXPECT_EQ(calls[0].path, QByteArray("/soap/IPolevod"));
}

// The one request step of every caller: the header goes with each call, a non-zero code raises
// (Request) or comes back to the caller (Call, Invoke).
TEST_F(PolevodCall, RequestStepHandsTheHeaderToEveryCall)
{
    TTraderHeader h;
    h.ID_Trader = 17;
    h.SessionKey = QStringLiteral("ключ-2");
    int sent = 0;
    // The header goes with one call only, so the caller has to run this callback before each
    // request. The counter shows how often it did.
    TPolevodCaller caller(client, [&] {
        ++sent;
        SendTraderHeader(client, h);
    });
    // A script is used up by one call: the first Check_Current_Log below gets code 7, the second
    // is answered normally with 0.
    server.script(QStringLiteral("Check_Current_Log"), sim::Outcome::error(7, QStringLiteral("Не то место")));

    QString response;
    // Message and code are not among the arguments here. TPolevodCaller supplies them and acts on
    // the code itself.
    EXPECT_TRUE(caller.Request(&IPolevod::GetNDS, response));
    EXPECT_THROW(caller.Request(&IPolevod::Check_Current_Log, QStringLiteral("Минск")), soap::ServerError);
    const TPolevodAnswer a = caller.Call(&IPolevod::Check_Current_Log, QStringLiteral("Минск"));
    EXPECT_EQ(a.ErrCode, 0);
    server.script(QStringLiteral("ResetConnsection"), sim::Outcome::error(9, QStringLiteral("Сброс")));
    // ResetConnsection takes the code before the message, while the calls above end with message
    // and code. The lambda puts the two in the order this operation needs.
    const TPolevodAnswer r = caller.Invoke(
        [](IPolevod &srv, QString &msg, std::int32_t &code) { return srv.ResetConnsection(code, msg); });
    EXPECT_EQ(r.ErrCode, 9);
    EXPECT_EQ(r.ErrMsg, QStringLiteral("Сброс"));
    // An answer that came back with a code can still be turned into an exception later.
    EXPECT_THROW(r.Check(), soap::ServerError);

    // Two Request calls, one Call and one Invoke make four. The request that threw counts too,
    // since its header was sent before the answer came.
    EXPECT_EQ(sent, 4);
    const auto calls = server.requests();
    ASSERT_EQ(calls.size(), 4u);
    for (const sim::LoggedCall &c : calls) {
        ASSERT_TRUE(c.header.has_value()) << c.operation.toStdString();
        TTraderHeader seen;
        TTraderHeader::soapBinding().fromValue(*c.header, seen);
        EXPECT_EQ(seen, h);
    }
    // Index 1 is the request that threw, so its argument reached the server although the call
    // ended in an exception.
    EXPECT_EQ(calls[1].param(QStringLiteral("Location")).s, QStringLiteral("Минск"));
}

// Starts with values left over from an earlier failure. Were 99 sent or kept, the next CheckError
// would raise an error that this call never had.
TEST_F(PolevodCall, StaleErrorCodeIsNeitherSentNorReadBack)
{
    QString msg = QStringLiteral("старая ошибка");
    std::int32_t code = 99;
    srv.User_LogOff(code, msg);
    const auto calls = server.requests(QStringLiteral("User_LogOff"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param(QStringLiteral("ErrCode")).i, 0);
    EXPECT_EQ(calls[0].param(QStringLiteral("ErrMsg")).s, QString());
    // The simulator answers without an error, so 0 from the response has replaced the 99.
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(msg.isEmpty());
    EXPECT_NO_THROW(CheckError(code, msg));
}

TEST_F(PolevodCall, IoParametersAreReadBackInPlace)
{
    TPeriodData pd;
    pd.per_ID_Period = 5;
    // The out value already holds what the client sent, so the handler can build its answer on it:
    // a period ID of 5 comes back as type 6.
    server.on(QStringLiteral("GetPeriodState"), [](sim::Call &c) {
        soap::Value &p = c.out(QStringLiteral("PeriodData"));
        TPeriodData d;
        TPeriodData::soapBinding().fromValue(p, d);
        d.per_ID_Type_Period = d.per_ID_Period + 1; // proves the sent value reached the server
        d.per_Time_Remaind = 0.0123;
        d.per_Name_Type_Period = QStringLiteral("Корректировка заявок");
        // p refers to the value inside the reply, so this assignment is what changes the answer.
        // Until then only the local copy d was edited.
        p = TPeriodData::soapBinding().toValue(d);
    });
    server.on(QStringLiteral("Get_Sessions"), [](sim::Call &c) {
        // Tabs and line breaks separate the cells and rows of such a table, so they must pass
        // through the XML unchanged.
        c.setString(QStringLiteral("Ses_Response"), QStringLiteral("1\t2\n3\t4\n"));
    });
    server.on(QStringLiteral("GetDealsCount"), [](sim::Call &c) {
        // The count is the length of the received unit text: "тонн" gives 4. Undecoded UTF-8 bytes
        // would give 8.
        c.setInt(QStringLiteral("p_Count"), c.inString(QStringLiteral("p_Code_Ed_Izm")).size());
        c.out(QStringLiteral("p_SumDeals")).d = 1234567.89;
        // 0.1 has no exact binary form, so the exact comparison at the end holds only if enough
        // digits travel for the same double to be read back.
        c.out(QStringLiteral("p_SumLotValue")).d = 0.1;
    });

    QString msg;
    std::int32_t code = 0;
    EXPECT_TRUE(srv.GetPeriodState(pd, msg, code));
    EXPECT_EQ(pd.per_ID_Type_Period, 6);
    EXPECT_EQ(pd.per_Time_Remaind, 0.0123);
    EXPECT_EQ(pd.per_Name_Type_Period, QStringLiteral("Корректировка заявок"));

    QString table;
    srv.Get_Sessions(0, code, msg, table);
    EXPECT_EQ(table, QStringLiteral("1\t2\n3\t4\n"));

    std::int32_t count = 0;
    double sum = 0, lots = 0;
    srv.GetDealsCount(1, QStringLiteral("тонн"), QStringLiteral("000"), count, sum, lots, msg, code);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(sum, 1234567.89);
    EXPECT_EQ(lots, 0.1);
}

// The three kinds of failure a caller tells apart, plus the ordinary one.
TEST_F(PolevodCall, FailureKinds)
{
    QString msg;
    std::int32_t code = 0;

    server.script(QStringLiteral("GetNDS"), sim::Outcome::error(37, QStringLiteral("Период не активен")));
    QString resp;
    // The call returns true although the server reports code 37: the exchange itself worked. Only
    // CheckError turns the code into an exception.
    EXPECT_TRUE(srv.GetNDS(resp, msg, code));
    EXPECT_EQ(code, 37);
    try {
        CheckError(code, msg);
        // Reached only when nothing was thrown. Without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no server error raised";
    } catch (const soap::ServerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Период не активен"));
    }

    // A SOAP fault is thrown by the call itself, so CheckError is not needed to see it.
    server.script(QStringLiteral("GetNDS"), sim::Outcome::soapFault(QStringLiteral("Ошибка доступа к базе")));
    try {
        srv.GetNDS(resp, msg, code);
        ADD_FAILURE() << "no fault";
    } catch (const soap::SoapFault &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка доступа к базе"));
    }

    // The body is HTML, yet the status decides: the failure carries 503 and its text is found from
    // that number.
    server.script(QStringLiteral("GetNDS"),
                  sim::Outcome::http(503, "<html><body>Service Unavailable</body></html>"));
    try {
        srv.GetNDS(resp, msg, code);
        ADD_FAILURE() << "no HTTP failure";
    } catch (const soap::HttpError &e) {
        EXPECT_EQ(e.status(), 503);
        EXPECT_EQ(HttpStatusText(e.status(), e.message()), QStringLiteral("Сервис недоступен"));
    }

    server.script(QStringLiteral("GetNDS"), sim::Outcome::dropConnection());
    try {
        srv.GetNDS(resp, msg, code);
        ADD_FAILURE() << "no HTTP failure";
    } catch (const soap::HttpError &e) {
        // No HTTP answer arrived, so the status is 0 and the message alone tells what happened.
        EXPECT_EQ(e.status(), 0);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The connection with the server was reset")))
            << e.message().toStdString();
        // Only the discovery variant translates a reset connection. The common one hands the
        // message back unchanged.
        EXPECT_EQ(HttpStatusTextDiscovery(e.status(), e.message()),
                  QStringLiteral("Соединение с сервером было сброшено"));
        EXPECT_EQ(HttpStatusText(e.status(), e.message()), e.message());
    }

    // A 200 that is not SOAP is an ordinary failure, not an HTTP-level one.
    server.script(QStringLiteral("GetNDS"), sim::Outcome::http(200, "<html>maintenance</html>"));
    try {
        srv.GetNDS(resp, msg, code);
        // Reached if the call accepts the HTML page as an answer.
        ADD_FAILURE() << "no failure";
    } catch (const soap::HttpError &) {
        // This handler stands before the general one, so an HttpError cannot pass for the ordinary
        // failure expected below.
        ADD_FAILURE() << "a 2xx answer must not be an HTTP-level failure";
    } catch (const zd::Exception &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
}

TEST(PolevodTransport, NoServerIsAnHttpFailureWithStatusZero)
{
    // Listening without a port number lets the system pick a free one. Closing the probe then
    // leaves an address that should refuse the connection.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there any more

    soap::SoapClient client;
    client.url = QStringLiteral("http://127.0.0.1:%1/soap/IPolevod").arg(port);
    IPolevod srv(client);
    QString msg;
    std::int32_t code = 0;
    try {
        srv.ResetConnsection(code, msg);
        ADD_FAILURE() << "no failure";
    } catch (const soap::HttpError &e) {
        EXPECT_EQ(e.status(), 0);
        EXPECT_EQ(HttpStatusText(e.status(), e.message()),
                  QStringLiteral("Невозможно установить соединение с сервером"));
    }
}

TEST_F(PolevodCall, ServerHeaderIsCopiedIntoTheSameObject)
{
    // The handler dereferences the request header, so the call must follow a SendTraderHeader. It
    // changes two fields and returns the others as received.
    server.on(QStringLiteral("GetSalerBuyerState"), [](sim::Call &c) {
        TTraderHeader h;
        TTraderHeader::soapBinding().fromValue(*c.header(), h);
        h.ID_Naprav = 2;
        h.SessionKey = QStringLiteral("новый");
        c.answerHeaders.push_back({QStringLiteral("TTraderHeader"), TTraderHeader::soapBinding().type(),
                                   TTraderHeader::soapBinding().toValue(h)});
    });
    TTraderHeader global;
    global.ID_Trader = 7;
    global.Role = 3;
    const TTraderHeader *address = &global;
    QString msg;
    std::int32_t code = 0;

    SendTraderHeader(client, global);
    srv.GetSalerBuyerState(msg, code);
    // Reads the header of the latest answer on this client, so it has to come before the next
    // call.
    ASSERT_TRUE(ReceiveTraderHeader(client, global));
    EXPECT_EQ(&global, address);
    EXPECT_EQ(global.ID_Naprav, 2);
    // The trader and the role went to the server and came back, so taking over the whole header
    // does not lose them.
    EXPECT_EQ(global.ID_Trader, 7);
    EXPECT_EQ(global.Role, 3);
    EXPECT_EQ(global.SessionKey, QStringLiteral("новый"));

    // An answer without the header leaves the global one as it is.
    srv.Check_Current_Log(QString(), msg, code);
    const TTraderHeader before = global;
    EXPECT_FALSE(ReceiveTraderHeader(client, global));
    EXPECT_EQ(global, before);
}

TEST(PolevodTexts, HttpStatusTexts)
{
    // One input with the text expected from each of the three lookup functions.
    struct Case
    {
        int status;
        const char *message;
        const char *common;
        const char *discovery;
        const char *update;
    };
    // The rows mark where the variants part: 400 and 502 are worded differently for the update,
    // and a reset connection is translated for discovery only. "A CONNECTION" in capitals shows
    // that the match ignores case, and 418 shows that an unknown status falls back to the message.
    const Case cases[] = {
        {400, "x", "Плохой запрос", "Плохой запрос", "Некорректный запрос"},
        {401, "x", "Не авторизован", "Не авторизован", "Не авторизован"},
        {403, "x", "Запрещено", "Запрещено", "Запрещено"},
        {404, "x", "Ресурс не найден", "Ресурс не найден", "Ресурс не найден"},
        {407, "x", "Необходима авторизация прокси", "Необходима авторизация прокси",
         "Необходима авторизация прокси"},
        {408, "x", "Время ожидания истекло", "Время ожидания истекло", "Время ожидания истекло"},
        {500, "x", "Внутренняя ошибка сервера", "Внутренняя ошибка сервера", "Внутренняя ошибка сервера"},
        {502, "x", "Плохой шлюз", "Плохой шлюз", "Некорректный шлюз"},
        {503, "x", "Сервис недоступен", "Сервис недоступен", "Сервис недоступен"},
        {0, "A CONNECTION with the server could not be established - URL:http://h",
         "Невозможно установить соединение с сервером", "Невозможно установить соединение с сервером",
         "Невозможно установить соединение с сервером"},
        {0, "The connection with the server was reset", "The connection with the server was reset",
         "Соединение с сервером было сброшено", "The connection with the server was reset"},
        {418, "I'm a teapot", "I'm a teapot", "I'm a teapot", "I'm a teapot"},
    };
    for (const Case &c : cases) {
        const QString m = QString::fromUtf8(c.message);
        // Status and message are streamed into the failure, because the line number is the same
        // for each row.
        EXPECT_EQ(HttpStatusText(c.status, m), QString::fromUtf8(c.common)) << c.status << c.message;
        EXPECT_EQ(HttpStatusTextDiscovery(c.status, m), QString::fromUtf8(c.discovery))
            << c.status << c.message;
        EXPECT_EQ(HttpStatusTextUpdate(c.status, m), QString::fromUtf8(c.update)) << c.status << c.message;
    }
}

TEST(PolevodTexts, CheckErrorRaisesOnlyOnNonZeroCode)
{
    // The code alone decides: a message with code 0 raises nothing, while -1 raises even with an
    // empty message.
    EXPECT_NO_THROW(CheckError(0, QStringLiteral("сообщение без ошибки")));
    EXPECT_THROW(CheckError(-1, QString()), soap::ServerError);
}

} // namespace

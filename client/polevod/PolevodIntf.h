#pragma once

#include "client/polevod/PolevodClasses.h"
#include "platform/soap/SoapClient.h"

#include <QString>
#include <functional>

inline const QString kPolevodIntfNs = QStringLiteral("urn:PolevodIntf");

// The SOAP header that every trading-server call carries.
struct TTraderHeader
{
    std::int32_t ID_Trader = 0;
    std::int32_t ID_Firm = 0;
    std::int32_t ID_Naprav = 0; // 1 buyer, 2 seller; 0 until the server states it
    std::int32_t Session_ID = 0;
    std::int32_t Section_ID = 0;
    std::int32_t Role = 0;
    QString SessionKey;

    static const soap::RecordBinding<TTraderHeader> &soapBinding();
    bool operator==(const TTraderHeader &) const = default;
};

// The trading server's interface: namespace "urn:PolevodIntf-IPolevod", every operation the
// client calls, in the interface's order. Shared by the client and the simulator.
const soap::ServiceDesc &PolevodService();

// Hands the header to the client for its next call only.
void SendTraderHeader(soap::SoapClient &client, const TTraderHeader &header);

// Copies the TTraderHeader of the client's last answer into `header` (the same object stays in
// use everywhere). Returns false, leaving `header` unchanged, when the answer carried none.
bool ReceiveTraderHeader(const soap::SoapClient &client, TTraderHeader &header);

// Raises the server's error message when the error code is not 0.
void CheckError(std::int32_t ErrCode, const QString &ErrMsg);

// Typed calls of the trading server over a SOAP client. Every call resets ErrCode and ErrMsg
// before sending, so a stale code is never sent or read back; the Boolean result is returned.
class IPolevod
{
public:
    explicit IPolevod(soap::SoapClient &client) : m_client(client) {}

    soap::SoapClient &client() { return m_client; }

    bool ResetConnsection(std::int32_t &ErrCode, QString &ErrMsg);
    bool Get_Sessions(std::int32_t id_session_type, std::int32_t &ErrCode, QString &ErrMsg,
                      QString &Ses_Response);
    bool Check_Current_Log(const QString &Location, QString &ErrMsg, std::int32_t &ErrCode);
    bool User_LogOff(std::int32_t &ErrCode, QString &ErrMsg);
    bool GetSalerBuyerState(QString &ErrMsg, std::int32_t &ErrCode);
    bool DelAlterDemand(std::int32_t p_ID_Demand, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetPeriodState(TPeriodData &PeriodData, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetSessionState(TSessionData &SessionData, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetIncotermDelivery(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetBuyerClients(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetDemandInfo(std::int32_t p_ID_Demand, TDemandInfo &v_DemandInfo,
                       TPaymentCondition &v_PaymentCondition, TDeliveryPeriod &v_DeliveryPeriod,
                       QString &ErrMsg, std::int32_t &ErrCode);
    bool GetCombDemandInfo(std::int32_t p_ID_Good, QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetBuyerFund(std::int32_t p_ID_Good, std::int32_t p_ID_Trader, std::int32_t &Response,
                      QString &ErrMsg, std::int32_t &ErrCode);
    bool EditEngDemand(const TDemandInfo &v_DemandInfo, const TPaymentCondition &v_PaymentCondition,
                       const TDeliveryPeriod &v_DeliveryPeriod, std::int32_t &p_ID_GOOD_NEW,
                       std::int32_t &p_ID_Demand_NEW, QString &ErrMsg, std::int32_t &ErrCode);
    bool EditEngCombinedDemand(const TDemandInfo &v_DemandInfo, const TPaymentCondition &v_PaymentCondition,
                               const TDeliveryPeriod &v_DeliveryPeriod, std::int32_t &p_ID_GOOD_NEW,
                               std::int32_t &p_ID_Demand_NEW, QString &ErrMsg, std::int32_t &ErrCode);
    bool AddOppositeDemand(const TDemandInfo &v_DemandInfo, std::int32_t &p_ID_GOOD_NEW,
                           std::int32_t &p_ID_Demand_NEW, QString &ErrMsg, std::int32_t &ErrCode);
    bool AddOppositeCombDemand(const TDemandInfo &v_DemandInfo, std::int32_t &p_ID_GOOD_NEW,
                               std::int32_t &p_ID_Demand_NEW, QString &ErrMsg, std::int32_t &ErrCode);
    bool AddAlterDemand(const TDemandInfo &v_DemandInfo, const TPaymentCondition &v_PaymentCondition,
                        const TDeliveryPeriod &v_DeliveryPeriod, std::int32_t &p_ID_GOOD_NEW,
                        std::int32_t &p_ID_Demand_NEW, QString &ErrMsg, std::int32_t &ErrCode);
    bool AddAlterCombDemand(const TDemandInfo &v_DemandInfo, const TPaymentCondition &v_PaymentCondition,
                            const TDeliveryPeriod &v_DeliveryPeriod, std::int32_t &p_ID_GOOD_NEW,
                            std::int32_t &p_ID_Demand_NEW, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetBuyerDemands(std::int32_t p_ID_Good, QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool WithdrawDemand(std::int32_t p_ID_Demand, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetDealInfo(TDealInfo &p_Deal, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetDealsCount(std::int32_t p_Own_Sign, const QString &p_Code_Ed_Izm, const QString &p_Code_Val_Out,
                       std::int32_t &p_Count, double &p_SumDeals, double &p_SumLotValue, QString &ErrMsg,
                       std::int32_t &ErrCode);
    bool GetFirmsParamsByDeal(std::int32_t p_ID_Deal, QString &Response, QString &ErrMsg,
                              std::int32_t &ErrCode);
    bool GetTradersParamsByDeal(std::int32_t p_ID_Deal, QString &Response, QString &ErrMsg,
                                std::int32_t &ErrCode);
    bool GetDealParamsByID(std::int32_t p_ID_Deal, TDealInfo &p_Deal, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetCountNewMsg(std::int32_t MsgID, std::int32_t &CoutNewMsg, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetAllTraders(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetActiveTraders(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool SendMessage(std::int32_t IDTo, const QString &MsgText, std::int32_t &IDMsg, QString &ErrMsg,
                     std::int32_t &ErrCode);
    bool ReceiveMessage(QString &Response, std::int32_t MsgID, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetMessageTempl(QString &Response, const QString &SoftGUID, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetFunds(std::int32_t p_ID_session, QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetVal(std::int32_t p_Id_Good, QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetStepPrice(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetNDS(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetBranchesList(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetLocationList(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetDealsEdIzmList(std::int32_t p_Own_Sign, QString &Response, QString &ErrMsg,
                           std::int32_t &ErrCode);
    bool GetPaymentMoments(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetVolumes(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetPaymentConditions(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetPaymentConditionText(TPaymentCondition &p_PaymentCondition, QString &ErrMsg,
                                 std::int32_t &ErrCode);
    bool GetFirmDepositInfo(std::int32_t ASessionID, const QString &AFirmNameSh, const QString &AClientNameSh,
                            std::int32_t p_Frame_Num, std::int32_t p_Size, QString &Response, QString &ErrMsg,
                            std::int32_t &ErrCode);
    bool SetControlDeposit(std::int32_t ASessionID, std::int32_t AControlDeposit, QString &ErrMsg,
                           std::int32_t &ErrCode);
    bool SetExcludedDepositFirm(std::int32_t ASessionID, std::int32_t AFrimID, std::int32_t AClientID,
                                std::int32_t AExcluded, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetTerm(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetDelivMethod(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetDeliveryPeriodText(TDeliveryPeriod &p_DeliveryPeriod, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetAnalogFieldsList(std::int32_t p_ID_Session, std::int32_t p_ID_Demand, std::int32_t p_ID_Good,
                             std::int32_t p_ID_Trader, QString &Response, QString &ErrMsg,
                             std::int32_t &ErrCode);
    bool GetAnalogFieldsListOriginal(std::int32_t p_ID_Session, std::int32_t p_ID_Demand,
                                     std::int32_t p_ID_Good, std::int32_t p_ID_Trader, QString &Response,
                                     QString &ErrMsg, std::int32_t &ErrCode);
    bool GetIncotermDeliveryLink(std::int32_t p_ID_Good, QString &Response, QString &ErrMsg,
                                 std::int32_t &ErrCode);
    bool GetOwnFilterDemandsNew(std::int32_t v_Size, std::int32_t v_ID_Trader, std::int32_t v_Frame_Num,
                                std::int32_t v_Num_Lot, std::int32_t v_OrderBy, std::int32_t v_Flt,
                                std::int32_t v_FltAnalog, double v_Lot_Value, double v_Price,
                                const QString &v_Name_Good, const QString &v_Sort,
                                const QString &v_Delivery_Condition, const QString &v_Unit,
                                const QString &v_Currency, const QString &v_Code_Val_Out, QString &Response,
                                QString &ErrMsg, std::int32_t &ErrCode);
    bool GetOwnBuyFilterDemandsNew(std::int32_t v_Size, std::int32_t v_Naprav, std::int32_t v_ID_Trader,
                                   std::int32_t v_Frame_Num, std::int32_t v_Num_Lot, std::int32_t v_OrderBy,
                                   std::int32_t v_Flt, std::int32_t v_FltAnalog, double v_Lot_Value,
                                   double v_Price, const QString &v_Name_Good, const QString &v_Sort,
                                   const QString &v_Delivery_Condition, const QString &v_Unit,
                                   const QString &v_Currency, const QString &v_Code_Val_Out,
                                   QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetCurrencyListFiltr(QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool SetObservedDemand(std::int32_t p_ID_Demand, std::int32_t p_Add_Del_Sign, QString &ErrMsg,
                           std::int32_t &ErrCode);
    bool GetFilterDemandsNew(std::int32_t v_Size, std::int32_t v_Frame_Num, std::int32_t v_Num_Lot,
                             std::int32_t v_OrderBy, std::int32_t v_Flt, std::int32_t v_FltAnalog,
                             double v_Lot_Value, double v_Price, const QString &v_Name_Good,
                             const QString &v_Sort, const QString &v_Delivery_Condition,
                             const QString &v_Unit, const QString &v_Currency, const QString &v_Code_Val_Out,
                             QString &Response, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetDealsListNew(std::int32_t p_Own_Sign, const QString &v_Code_Val_Out, QString &Response,
                         QString &ErrMsg, std::int32_t &ErrCode);
    bool RejectAlterDemand(std::int32_t p_ID_Demand, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetGoodsAnalogList(std::int32_t p_ID_Session, std::int32_t p_ID_Demand, std::int32_t p_ID_Good,
                            std::int32_t p_ID_Trader, QString &Response, QString &ErrMsg,
                            std::int32_t &ErrCode);
    bool GetDemandInfoAnalog(std::int32_t p_ID_Demand, TDemandInfo &v_DemandInfo,
                             TPaymentCondition &v_PaymentCondition, TDeliveryPeriod &v_DeliveryPeriod,
                             QString &ErrMsg, std::int32_t &ErrCode);
    bool GetCombDemandInfoAnalog(std::int32_t p_ID_Good, QString &Response, QString &ErrMsg,
                                 std::int32_t &ErrCode);
    bool AcceptAlterDemand(std::int32_t p_ID_Demand, QString &ErrMsg, std::int32_t &ErrCode);
    bool GetIncDelivCondLink(std::int32_t p_ID_Good, std::int32_t p_ID_Deliv, QString &Response,
                             QString &ErrMsg, std::int32_t &ErrCode);
    bool GetFirmsCargo(std::int32_t p_ID_Good, std::int32_t p_ID_Good_Alter, QString &Response,
                       QString &ErrMsg, std::int32_t &ErrCode);
    bool GetCountry(std::int32_t id_Naprav, QString &Response, QString &ErrMsg, std::int32_t &ErrCode);

private:
    // Calls the operation of the shared operation table that has this name.
    bool call(const QString &operation, std::vector<soap::Arg> args);

    soap::SoapClient &m_client;
};

// What one call of the trading server returned: its Boolean result and the error convention's
// pair, each call starting from ErrCode 0 and an empty ErrMsg.
struct TPolevodAnswer
{
    bool Result = false;
    std::int32_t ErrCode = 0;
    QString ErrMsg;

    // CheckError with the pair; then the result.
    bool Check() const
    {
        CheckError(ErrCode, ErrMsg);
        return Result;
    }
};

// One step of the trading server on a client, as every caller makes it: hand the trader header
// for the next call, call, and (Request) raise a non-zero code. The header comes from
// `sendHeader`: the global data module's SendSOAPHeader on the main client, a worker's private
// copy on the worker's client.
//
//   caller.Request(&IPolevod::GetNDS, response);              // header, call, CheckError
//   const TPolevodAnswer a = caller.Call(&IPolevod::AddAlterDemand, info, pc, dp, idGood, idDemand);
//   if (a.ErrCode != 241) a.Check();                          // codes a caller treats itself
class TPolevodCaller
{
public:
    using THeaderSender = std::function<void()>;

    TPolevodCaller(soap::SoapClient &client, THeaderSender sendHeader)
        : m_srv(client), m_sendHeader(std::move(sendHeader))
    {}

    // An operation that ends with ErrMsg and ErrCode: `args` are its parameters before them.
    template<class... P, class... A> bool Request(bool (IPolevod::*op)(P...), A &&...args)
    {
        return Call(op, std::forward<A>(args)...).Check();
    }
    template<class... P, class... A> TPolevodAnswer Call(bool (IPolevod::*op)(P...), A &&...args)
    {
        return Invoke([&](IPolevod &srv, QString &msg, std::int32_t &code) {
            return (srv.*op)(std::forward<A>(args)..., msg, code);
        });
    }
    // Any operation, also the three that put ErrCode first: `call` (IPolevod &, QString &ErrMsg,
    // std::int32_t &ErrCode) makes the call with the pair in the operation's own order.
    template<class F> TPolevodAnswer Invoke(F &&call)
    {
        TPolevodAnswer a;
        m_sendHeader();
        a.Result = call(m_srv, a.ErrMsg, a.ErrCode);
        return a;
    }

    IPolevod &Polevod() { return m_srv; }

private:
    IPolevod m_srv;
    THeaderSender m_sendHeader;
};

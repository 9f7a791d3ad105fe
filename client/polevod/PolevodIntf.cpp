/*
 * Turns typed C++ calls into SOAP operations of the trading server. An IPolevod method packs its
 * parameters into a list in the order of the operation's entry in PolevodService(); call() finds
 * that entry by name, checks the count, resets the error pair and hands everything to the
 * SoapClient. Results return through the reference parameters. A nonzero ErrCode is not turned
 * into an exception on this path, so a caller that wants one passes the pair to CheckError(). The
 * trader header travels apart from the arguments, through SendTraderHeader() and
 * ReceiveTraderHeader().
 */
#include "client/polevod/PolevodIntf.h"

#include "platform/soap/SoapErrors.h"

using soap::bindField;
using soap::Type;

// Pairs each header member with its wire name. Sending and receiving both use this one binding, so
// the two directions cannot disagree on the layout.
const soap::RecordBinding<TTraderHeader> &TTraderHeader::soapBinding()
{
    // Built on the first call and then shared; initialisation of a function-local static is
    // thread-safe in C++. The names are strings the compiler cannot check against the members, so
    // renaming a member must leave its string alone.
    static const soap::RecordBinding<TTraderHeader> b(kPolevodIntfNs, QStringLiteral("TTraderHeader"),
                                                      {
                                                          bindField("ID_Trader", &TTraderHeader::ID_Trader),
                                                          bindField("ID_Firm", &TTraderHeader::ID_Firm),
                                                          bindField("ID_Naprav", &TTraderHeader::ID_Naprav),
                                                          bindField("Session_ID", &TTraderHeader::Session_ID),
                                                          bindField("Section_ID", &TTraderHeader::Section_ID),
                                                          bindField("Role", &TTraderHeader::Role),
                                                          bindField("SessionKey", &TTraderHeader::SessionKey),
                                                      });
    return b;
}

// Table of the operations the client can call. An entry holds a number, the operation name and its
// parameters as name, type and a flag. The flag is true for what the matching IPolevod method
// takes by non-const reference and false for what it takes by value or const reference. Parameter
// order must match the argument list in that method, because arguments are paired with entries by
// position.
const soap::ServiceDesc &PolevodService()
{
    // Building the table asks the record bindings for their types, so the first use also creates
    // those bindings; later calls return the same object. The numbers have gaps, for instance 6 is
    // followed by 8, so an entry's number is not its position in the list. call() looks entries up
    // by name and does not use the number.
    static const soap::ServiceDesc d{
        QStringLiteral("urn:PolevodIntf-IPolevod"),
        {
            {1,
             QStringLiteral("ResetConnsection"),
             {{QStringLiteral("ErrCode"), Type::Int(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true}}},
            {2,
             QStringLiteral("Get_Sessions"),
             {{QStringLiteral("id_session_type"), Type::Int(), false},
              {QStringLiteral("ErrCode"), Type::Int(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("Ses_Response"), Type::String(), true}}},
            {3,
             QStringLiteral("Check_Current_Log"),
             {{QStringLiteral("Location"), Type::String(), false},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {4,
             QStringLiteral("User_LogOff"),
             {{QStringLiteral("ErrCode"), Type::Int(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true}}},
            {5,
             QStringLiteral("GetSalerBuyerState"),
             {{QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {6,
             QStringLiteral("DelAlterDemand"),
             {{QStringLiteral("p_ID_Demand"), Type::Int(), false},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {8,
             QStringLiteral("GetPeriodState"),
             {{QStringLiteral("PeriodData"), TPeriodData::soapBinding().type(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {9,
             QStringLiteral("GetSessionState"),
             {{QStringLiteral("SessionData"), TSessionData::soapBinding().type(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {12,
             QStringLiteral("GetIncotermDelivery"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {16,
             QStringLiteral("GetBuyerClients"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {20,
             QStringLiteral("GetDemandInfo"),
             {{QStringLiteral("p_ID_Demand"), Type::Int(), false},
              {QStringLiteral("v_DemandInfo"), TDemandInfo::soapBinding().type(), true},
              {QStringLiteral("v_PaymentCondition"), TPaymentCondition::soapBinding().type(), true},
              {QStringLiteral("v_DeliveryPeriod"), TDeliveryPeriod::soapBinding().type(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {21,
             QStringLiteral("GetCombDemandInfo"),
             {{QStringLiteral("p_ID_Good"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {22,
             QStringLiteral("GetBuyerFund"),
             {{QStringLiteral("p_ID_Good"), Type::Int(), false},
              {QStringLiteral("p_ID_Trader"), Type::Int(), false},
              {QStringLiteral("Response"), Type::Int(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {23,
             QStringLiteral("EditEngDemand"),
             {{QStringLiteral("v_DemandInfo"), TDemandInfo::soapBinding().type(), false},
              {QStringLiteral("v_PaymentCondition"), TPaymentCondition::soapBinding().type(), false},
              {QStringLiteral("v_DeliveryPeriod"), TDeliveryPeriod::soapBinding().type(), false},
              {QStringLiteral("p_ID_GOOD_NEW"), Type::Int(), true},
              {QStringLiteral("p_ID_Demand_NEW"), Type::Int(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {24,
             QStringLiteral("EditEngCombinedDemand"),
             {{QStringLiteral("v_DemandInfo"), TDemandInfo::soapBinding().type(), false},
              {QStringLiteral("v_PaymentCondition"), TPaymentCondition::soapBinding().type(), false},
              {QStringLiteral("v_DeliveryPeriod"), TDeliveryPeriod::soapBinding().type(), false},
              {QStringLiteral("p_ID_GOOD_NEW"), Type::Int(), true},
              {QStringLiteral("p_ID_Demand_NEW"), Type::Int(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {25,
             QStringLiteral("AddOppositeDemand"),
             {{QStringLiteral("v_DemandInfo"), TDemandInfo::soapBinding().type(), false},
              {QStringLiteral("p_ID_GOOD_NEW"), Type::Int(), true},
              {QStringLiteral("p_ID_Demand_NEW"), Type::Int(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {26,
             QStringLiteral("AddOppositeCombDemand"),
             {{QStringLiteral("v_DemandInfo"), TDemandInfo::soapBinding().type(), false},
              {QStringLiteral("p_ID_GOOD_NEW"), Type::Int(), true},
              {QStringLiteral("p_ID_Demand_NEW"), Type::Int(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {27,
             QStringLiteral("AddAlterDemand"),
             {{QStringLiteral("v_DemandInfo"), TDemandInfo::soapBinding().type(), false},
              {QStringLiteral("v_PaymentCondition"), TPaymentCondition::soapBinding().type(), false},
              {QStringLiteral("v_DeliveryPeriod"), TDeliveryPeriod::soapBinding().type(), false},
              {QStringLiteral("p_ID_GOOD_NEW"), Type::Int(), true},
              {QStringLiteral("p_ID_Demand_NEW"), Type::Int(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {28,
             QStringLiteral("AddAlterCombDemand"),
             {{QStringLiteral("v_DemandInfo"), TDemandInfo::soapBinding().type(), false},
              {QStringLiteral("v_PaymentCondition"), TPaymentCondition::soapBinding().type(), false},
              {QStringLiteral("v_DeliveryPeriod"), TDeliveryPeriod::soapBinding().type(), false},
              {QStringLiteral("p_ID_GOOD_NEW"), Type::Int(), true},
              {QStringLiteral("p_ID_Demand_NEW"), Type::Int(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {29,
             QStringLiteral("GetBuyerDemands"),
             {{QStringLiteral("p_ID_Good"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {30,
             QStringLiteral("WithdrawDemand"),
             {{QStringLiteral("p_ID_Demand"), Type::Int(), false},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {32,
             QStringLiteral("GetDealInfo"),
             {{QStringLiteral("p_Deal"), TDealInfo::soapBinding().type(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {34,
             QStringLiteral("GetDealsCount"),
             {{QStringLiteral("p_Own_Sign"), Type::Int(), false},
              {QStringLiteral("p_Code_Ed_Izm"), Type::String(), false},
              {QStringLiteral("p_Code_Val_Out"), Type::String(), false},
              {QStringLiteral("p_Count"), Type::Int(), true},
              {QStringLiteral("p_SumDeals"), Type::Double(), true},
              {QStringLiteral("p_SumLotValue"), Type::Double(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {37,
             QStringLiteral("GetFirmsParamsByDeal"),
             {{QStringLiteral("p_ID_Deal"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {38,
             QStringLiteral("GetTradersParamsByDeal"),
             {{QStringLiteral("p_ID_Deal"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {39,
             QStringLiteral("GetDealParamsByID"),
             {{QStringLiteral("p_ID_Deal"), Type::Int(), false},
              {QStringLiteral("p_Deal"), TDealInfo::soapBinding().type(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {50,
             QStringLiteral("GetCountNewMsg"),
             {{QStringLiteral("MsgID"), Type::Int(), false},
              {QStringLiteral("CoutNewMsg"), Type::Int(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {51,
             QStringLiteral("GetAllTraders"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {52,
             QStringLiteral("GetActiveTraders"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {53,
             QStringLiteral("SendMessage"),
             {{QStringLiteral("IDTo"), Type::Int(), false},
              {QStringLiteral("MsgText"), Type::String(), false},
              {QStringLiteral("IDMsg"), Type::Int(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {54,
             QStringLiteral("ReceiveMessage"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("MsgID"), Type::Int(), false},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {55,
             QStringLiteral("GetMessageTempl"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("SoftGUID"), Type::String(), false},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {56,
             QStringLiteral("GetFunds"),
             {{QStringLiteral("p_ID_session"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {57,
             QStringLiteral("GetVal"),
             {{QStringLiteral("p_Id_Good"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {58,
             QStringLiteral("GetStepPrice"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {59,
             QStringLiteral("GetNDS"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {61,
             QStringLiteral("GetBranchesList"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {62,
             QStringLiteral("GetLocationList"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {63,
             QStringLiteral("GetDealsEdIzmList"),
             {{QStringLiteral("p_Own_Sign"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {64,
             QStringLiteral("GetPaymentMoments"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {65,
             QStringLiteral("GetVolumes"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {66,
             QStringLiteral("GetPaymentConditions"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {67,
             QStringLiteral("GetPaymentConditionText"),
             {{QStringLiteral("p_PaymentCondition"), TPaymentCondition::soapBinding().type(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {68,
             QStringLiteral("GetFirmDepositInfo"),
             {{QStringLiteral("ASessionID"), Type::Int(), false},
              {QStringLiteral("AFirmNameSh"), Type::String(), false},
              {QStringLiteral("AClientNameSh"), Type::String(), false},
              {QStringLiteral("p_Frame_Num"), Type::Int(), false},
              {QStringLiteral("p_Size"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {69,
             QStringLiteral("SetControlDeposit"),
             {{QStringLiteral("ASessionID"), Type::Int(), false},
              {QStringLiteral("AControlDeposit"), Type::Int(), false},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {70,
             QStringLiteral("SetExcludedDepositFirm"),
             {{QStringLiteral("ASessionID"), Type::Int(), false},
              {QStringLiteral("AFrimID"), Type::Int(), false},
              {QStringLiteral("AClientID"), Type::Int(), false},
              {QStringLiteral("AExcluded"), Type::Int(), false},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {72,
             QStringLiteral("GetTerm"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {73,
             QStringLiteral("GetDelivMethod"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {74,
             QStringLiteral("GetDeliveryPeriodText"),
             {{QStringLiteral("p_DeliveryPeriod"), TDeliveryPeriod::soapBinding().type(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {75,
             QStringLiteral("GetAnalogFieldsList"),
             {{QStringLiteral("p_ID_Session"), Type::Int(), false},
              {QStringLiteral("p_ID_Demand"), Type::Int(), false},
              {QStringLiteral("p_ID_Good"), Type::Int(), false},
              {QStringLiteral("p_ID_Trader"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {76,
             QStringLiteral("GetAnalogFieldsListOriginal"),
             {{QStringLiteral("p_ID_Session"), Type::Int(), false},
              {QStringLiteral("p_ID_Demand"), Type::Int(), false},
              {QStringLiteral("p_ID_Good"), Type::Int(), false},
              {QStringLiteral("p_ID_Trader"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {77,
             QStringLiteral("GetIncotermDeliveryLink"),
             {{QStringLiteral("p_ID_Good"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {78,
             QStringLiteral("GetOwnFilterDemandsNew"),
             {{QStringLiteral("v_Size"), Type::Int(), false},
              {QStringLiteral("v_ID_Trader"), Type::Int(), false},
              {QStringLiteral("v_Frame_Num"), Type::Int(), false},
              {QStringLiteral("v_Num_Lot"), Type::Int(), false},
              {QStringLiteral("v_OrderBy"), Type::Int(), false},
              {QStringLiteral("v_Flt"), Type::Int(), false},
              {QStringLiteral("v_FltAnalog"), Type::Int(), false},
              {QStringLiteral("v_Lot_Value"), Type::Double(), false},
              {QStringLiteral("v_Price"), Type::Double(), false},
              {QStringLiteral("v_Name_Good"), Type::String(), false},
              {QStringLiteral("v_Sort"), Type::String(), false},
              {QStringLiteral("v_Delivery_Condition"), Type::String(), false},
              {QStringLiteral("v_Unit"), Type::String(), false},
              {QStringLiteral("v_Currency"), Type::String(), false},
              {QStringLiteral("v_Code_Val_Out"), Type::String(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {79,
             QStringLiteral("GetOwnBuyFilterDemandsNew"),
             {{QStringLiteral("v_Size"), Type::Int(), false},
              {QStringLiteral("v_Naprav"), Type::Int(), false},
              {QStringLiteral("v_ID_Trader"), Type::Int(), false},
              {QStringLiteral("v_Frame_Num"), Type::Int(), false},
              {QStringLiteral("v_Num_Lot"), Type::Int(), false},
              {QStringLiteral("v_OrderBy"), Type::Int(), false},
              {QStringLiteral("v_Flt"), Type::Int(), false},
              {QStringLiteral("v_FltAnalog"), Type::Int(), false},
              {QStringLiteral("v_Lot_Value"), Type::Double(), false},
              {QStringLiteral("v_Price"), Type::Double(), false},
              {QStringLiteral("v_Name_Good"), Type::String(), false},
              {QStringLiteral("v_Sort"), Type::String(), false},
              {QStringLiteral("v_Delivery_Condition"), Type::String(), false},
              {QStringLiteral("v_Unit"), Type::String(), false},
              {QStringLiteral("v_Currency"), Type::String(), false},
              {QStringLiteral("v_Code_Val_Out"), Type::String(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {80,
             QStringLiteral("GetCurrencyListFiltr"),
             {{QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {81,
             QStringLiteral("SetObservedDemand"),
             {{QStringLiteral("p_ID_Demand"), Type::Int(), false},
              {QStringLiteral("p_Add_Del_Sign"), Type::Int(), false},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {82,
             QStringLiteral("GetFilterDemandsNew"),
             {{QStringLiteral("v_Size"), Type::Int(), false},
              {QStringLiteral("v_Frame_Num"), Type::Int(), false},
              {QStringLiteral("v_Num_Lot"), Type::Int(), false},
              {QStringLiteral("v_OrderBy"), Type::Int(), false},
              {QStringLiteral("v_Flt"), Type::Int(), false},
              {QStringLiteral("v_FltAnalog"), Type::Int(), false},
              {QStringLiteral("v_Lot_Value"), Type::Double(), false},
              {QStringLiteral("v_Price"), Type::Double(), false},
              {QStringLiteral("v_Name_Good"), Type::String(), false},
              {QStringLiteral("v_Sort"), Type::String(), false},
              {QStringLiteral("v_Delivery_Condition"), Type::String(), false},
              {QStringLiteral("v_Unit"), Type::String(), false},
              {QStringLiteral("v_Currency"), Type::String(), false},
              {QStringLiteral("v_Code_Val_Out"), Type::String(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {83,
             QStringLiteral("GetDealsListNew"),
             {{QStringLiteral("p_Own_Sign"), Type::Int(), false},
              {QStringLiteral("v_Code_Val_Out"), Type::String(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {84,
             QStringLiteral("RejectAlterDemand"),
             {{QStringLiteral("p_ID_Demand"), Type::Int(), false},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {85,
             QStringLiteral("GetGoodsAnalogList"),
             {{QStringLiteral("p_ID_Session"), Type::Int(), false},
              {QStringLiteral("p_ID_Demand"), Type::Int(), false},
              {QStringLiteral("p_ID_Good"), Type::Int(), false},
              {QStringLiteral("p_ID_Trader"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {86,
             QStringLiteral("GetDemandInfoAnalog"),
             {{QStringLiteral("p_ID_Demand"), Type::Int(), false},
              {QStringLiteral("v_DemandInfo"), TDemandInfo::soapBinding().type(), true},
              {QStringLiteral("v_PaymentCondition"), TPaymentCondition::soapBinding().type(), true},
              {QStringLiteral("v_DeliveryPeriod"), TDeliveryPeriod::soapBinding().type(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {87,
             QStringLiteral("GetCombDemandInfoAnalog"),
             {{QStringLiteral("p_ID_Good"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {88,
             QStringLiteral("AcceptAlterDemand"),
             {{QStringLiteral("p_ID_Demand"), Type::Int(), false},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {89,
             QStringLiteral("GetIncDelivCondLink"),
             {{QStringLiteral("p_ID_Good"), Type::Int(), false},
              {QStringLiteral("p_ID_Deliv"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {90,
             QStringLiteral("GetFirmsCargo"),
             {{QStringLiteral("p_ID_Good"), Type::Int(), false},
              {QStringLiteral("p_ID_Good_Alter"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
            {91,
             QStringLiteral("GetCountry"),
             {{QStringLiteral("id_Naprav"), Type::Int(), false},
              {QStringLiteral("Response"), Type::String(), true},
              {QStringLiteral("ErrMsg"), Type::String(), true},
              {QStringLiteral("ErrCode"), Type::Int(), true}}},
        }};
    return d;
}

// Converts the header to a SOAP value and gives it to the client under the element name that
// ReceiveTraderHeader() looks for. The conversion happens now, so later changes to the caller's
// record need another call to be sent.
void SendTraderHeader(soap::SoapClient &client, const TTraderHeader &header)
{
    const auto &b = TTraderHeader::soapBinding();
    client.sendHeader({QStringLiteral("TTraderHeader"), b.type(), b.toValue(header)});
}

// Copies the trader header out of the client's last answer. Returns false, with the caller's
// record unchanged, when there is no answer yet or when the header cannot be read from it, so
// false must not be taken as an empty header.
bool ReceiveTraderHeader(const soap::SoapClient &client, TTraderHeader &header)
{
    // The pointer belongs to the client and is null when there is no answer to look at, so it is
    // tested before use and not kept beyond this function.
    const soap::Envelope *answer = client.lastAnswer();
    if (!answer)
        return false;
    const auto &b = TTraderHeader::soapBinding();
    // Reading goes into a separate value that starts from the caller's current fields. Whatever a
    // failed read leaves in it is dropped with the local variable.
    soap::Value v = b.toValue(header);
    if (!answer->readHeader(QStringLiteral("TTraderHeader"), b.type(), v))
        return false;
    // Reached only after a successful read, which is what keeps the caller's header intact on the
    // failure paths.
    b.fromValue(v, header);
    return true;
}

// Turns the error pair of an operation into an exception. Any nonzero code counts as failure,
// negative ones included, and zero passes even if ErrMsg holds text. The exception is built from
// the message alone, so a caller that needs the number must look at ErrCode first.
void CheckError(std::int32_t ErrCode, const QString &ErrMsg)
{
    if (ErrCode != 0)
        throw soap::ServerError(ErrMsg);
}

// Common path of the IPolevod methods. The args must stand in the order of the table entry: only
// their count is compared here, so two swapped arguments would pass the check. The caller's output
// variables can be filled only through the Arg objects, since nothing but a bool is returned. No
// exception is caught, so whatever invoke() throws reaches the caller of the public method.
bool IPolevod::call(const QString &operation, std::vector<soap::Arg> args)
{
    const soap::ServiceDesc &service = PolevodService();
    const soap::OpDesc *op = service.find(operation);
    // The null test has to come first, because the second condition reads through op. A failure
    // here means that the method and the table disagree, a programming error rather than a server
    // one, hence logic_error. For example, passing three arguments to Get_Sessions, whose entry
    // has four parameters, throws before anything is sent.
    if (!op || op->params.size() != args.size())
        throw std::logic_error("IPolevod has no operation " + operation.toStdString() +
                               " of these parameters");
    // Resets the error pair to the defaults of its declared types before the request. Callers
    // often reuse the same variables, and without this a code left by an earlier failed call, say
    // 5, would go into the new one and could be mistaken for its result. Other outputs are not
    // reset and keep the caller's values up to invoke().
    for (size_t k = 0; k < op->params.size() && k < args.size(); ++k) {
        // Matching is by exact, case-sensitive name in the table, not by position, which is why
        // the pair may stand in either order. An error parameter named differently would not be
        // reset.
        if (op->params[k].name == QLatin1String("ErrCode") || op->params[k].name == QLatin1String("ErrMsg"))
            args[k].fromValue(soap::Value::defaultOf(op->params[k].type));
    }
    // The returned bool is taken from the result of invoke(); ErrCode is not consulted, so callers
    // have to look at both.
    return m_client.invoke(service, *op, args).b;
}

// The unusual spelling is the key into the table as well as the method name. Changing the string
// here without the table entry makes call() throw. ErrCode comes before ErrMsg, the reverse of
// most operations.
bool IPolevod::ResetConnsection(std::int32_t &ErrCode, QString &ErrMsg)
{
    return call(QStringLiteral("ResetConnsection"), {ErrCode, ErrMsg});
}

// The error pair stands in the middle and the payload comes last, under the name Ses_Response
// instead of the usual Response. Copying the argument order of another list query would misplace
// all three outputs.
bool IPolevod::Get_Sessions(std::int32_t id_session_type, std::int32_t &ErrCode, QString &ErrMsg,
                            QString &Ses_Response)
{
    return call(QStringLiteral("Get_Sessions"), {id_session_type, ErrCode, ErrMsg, Ses_Response});
}

// Location is input; the pair follows with ErrMsg first, the order used by the remaining
// operations except User_LogOff.
bool IPolevod::Check_Current_Log(const QString &Location, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("Check_Current_Log"), {Location, ErrMsg, ErrCode});
}

// Has no input, so the arguments do not say who is logging off. ErrCode comes first here, as in
// ResetConnsection.
bool IPolevod::User_LogOff(std::int32_t &ErrCode, QString &ErrMsg)
{
    return call(QStringLiteral("User_LogOff"), {ErrCode, ErrMsg});
}

// Returns no data beyond the bool and the error pair, so whatever state the server reports has to
// be read from those.
bool IPolevod::GetSalerBuyerState(QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetSalerBuyerState"), {ErrMsg, ErrCode});
}

// Has the same three parameters as WithdrawDemand, RejectAlterDemand and AcceptAlterDemand. Only
// the operation name tells them apart, so a wrong string here would pass the count check and run
// another action on the same demand.
bool IPolevod::DelAlterDemand(std::int32_t p_ID_Demand, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("DelAlterDemand"), {p_ID_Demand, ErrMsg, ErrCode});
}

// The whole record counts as one argument, giving three in total. Adding a member to TPeriodData
// therefore changes its binding but neither this list nor the table entry.
bool IPolevod::GetPeriodState(TPeriodData &PeriodData, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetPeriodState"), {PeriodData, ErrMsg, ErrCode});
}

// Works like GetPeriodState with the session record. SessionData is not reset beforehand, so its
// old contents mean nothing until the call has been found successful.
bool IPolevod::GetSessionState(TSessionData &SessionData, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetSessionState"), {SessionData, ErrMsg, ErrCode});
}

// Fetches a list without any selection argument. Response is passed on as one string and not
// parsed at this level.
bool IPolevod::GetIncotermDelivery(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetIncotermDelivery"), {Response, ErrMsg, ErrCode});
}

// No client or trader id is passed, so a caller cannot narrow the list through the parameters.
bool IPolevod::GetBuyerClients(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetBuyerClients"), {Response, ErrMsg, ErrCode});
}

// Fills three records in one call: the demand, its payment terms and its delivery terms. They are
// separate arguments, not parts of TDemandInfo, so code that keeps a demand for later editing has
// to keep all three.
bool IPolevod::GetDemandInfo(std::int32_t p_ID_Demand, TDemandInfo &v_DemandInfo,
                             TPaymentCondition &v_PaymentCondition, TDeliveryPeriod &v_DeliveryPeriod,
                             QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetDemandInfo"),
                {p_ID_Demand, v_DemandInfo, v_PaymentCondition, v_DeliveryPeriod, ErrMsg, ErrCode});
}

// Keyed by a good, where GetDemandInfo is keyed by a demand. Both ids are plain 32-bit integers,
// so passing the wrong kind compiles without a warning. The result is text in Response, not
// records.
bool IPolevod::GetCombDemandInfo(std::int32_t p_ID_Good, QString &Response, QString &ErrMsg,
                                 std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetCombDemandInfo"), {p_ID_Good, Response, ErrMsg, ErrCode});
}

// Response is an integer here, while it is text in the other operations that have one. The table
// entry declares Type::Int() to match, and the two have to change together.
bool IPolevod::GetBuyerFund(std::int32_t p_ID_Good, std::int32_t p_ID_Trader, std::int32_t &Response,
                            QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetBuyerFund"), {p_ID_Good, p_ID_Trader, Response, ErrMsg, ErrCode});
}

// Sends the three records as input; they are const, so the ids the server reports come back
// separately in p_ID_GOOD_NEW and p_ID_Demand_NEW. A caller that goes on working with its record
// has to copy them in itself. call() does not clear these two, so give them a known value first.
bool IPolevod::EditEngDemand(const TDemandInfo &v_DemandInfo, const TPaymentCondition &v_PaymentCondition,
                             const TDeliveryPeriod &v_DeliveryPeriod, std::int32_t &p_ID_GOOD_NEW,
                             std::int32_t &p_ID_Demand_NEW, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("EditEngDemand"), {v_DemandInfo, v_PaymentCondition, v_DeliveryPeriod,
                                                  p_ID_GOOD_NEW, p_ID_Demand_NEW, ErrMsg, ErrCode});
}

// Takes the same seven arguments as EditEngDemand. The caller chooses between the two methods;
// nothing here looks into the record to check that the choice fits.
bool IPolevod::EditEngCombinedDemand(const TDemandInfo &v_DemandInfo,
                                     const TPaymentCondition &v_PaymentCondition,
                                     const TDeliveryPeriod &v_DeliveryPeriod, std::int32_t &p_ID_GOOD_NEW,
                                     std::int32_t &p_ID_Demand_NEW, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("EditEngCombinedDemand"), {v_DemandInfo, v_PaymentCondition, v_DeliveryPeriod,
                                                          p_ID_GOOD_NEW, p_ID_Demand_NEW, ErrMsg, ErrCode});
}

// Five arguments: unlike the edit operations it carries no payment or delivery record. Terms held
// in those separate records therefore do not reach the server through this call.
bool IPolevod::AddOppositeDemand(const TDemandInfo &v_DemandInfo, std::int32_t &p_ID_GOOD_NEW,
                                 std::int32_t &p_ID_Demand_NEW, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("AddOppositeDemand"),
                {v_DemandInfo, p_ID_GOOD_NEW, p_ID_Demand_NEW, ErrMsg, ErrCode});
}

// Combined counterpart of AddOppositeDemand with an identical list, so the two strings must not be
// exchanged: the count check could not tell.
bool IPolevod::AddOppositeCombDemand(const TDemandInfo &v_DemandInfo, std::int32_t &p_ID_GOOD_NEW,
                                     std::int32_t &p_ID_Demand_NEW, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("AddOppositeCombDemand"),
                {v_DemandInfo, p_ID_GOOD_NEW, p_ID_Demand_NEW, ErrMsg, ErrCode});
}

// Sends payment and delivery terms with the demand, which sets it apart from AddOppositeDemand.
// The three records must keep this order, because they are matched to the table by position.
bool IPolevod::AddAlterDemand(const TDemandInfo &v_DemandInfo, const TPaymentCondition &v_PaymentCondition,
                              const TDeliveryPeriod &v_DeliveryPeriod, std::int32_t &p_ID_GOOD_NEW,
                              std::int32_t &p_ID_Demand_NEW, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("AddAlterDemand"), {v_DemandInfo, v_PaymentCondition, v_DeliveryPeriod,
                                                   p_ID_GOOD_NEW, p_ID_Demand_NEW, ErrMsg, ErrCode});
}

// Fourth operation with this seven-argument shape, after EditEngDemand, EditEngCombinedDemand and
// AddAlterDemand. If the server changes the shape of one of them, its table entry and its method
// have to change together.
bool IPolevod::AddAlterCombDemand(const TDemandInfo &v_DemandInfo,
                                  const TPaymentCondition &v_PaymentCondition,
                                  const TDeliveryPeriod &v_DeliveryPeriod, std::int32_t &p_ID_GOOD_NEW,
                                  std::int32_t &p_ID_Demand_NEW, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("AddAlterCombDemand"), {v_DemandInfo, v_PaymentCondition, v_DeliveryPeriod,
                                                       p_ID_GOOD_NEW, p_ID_Demand_NEW, ErrMsg, ErrCode});
}

// Asks for demands by the id of a good, not of a demand, and returns them as a single string.
bool IPolevod::GetBuyerDemands(std::int32_t p_ID_Good, QString &Response, QString &ErrMsg,
                               std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetBuyerDemands"), {p_ID_Good, Response, ErrMsg, ErrCode});
}

// Passes the id on without testing it, so zero or an unknown id is left for the server to answer
// through the error pair.
bool IPolevod::WithdrawDemand(std::int32_t p_ID_Demand, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("WithdrawDemand"), {p_ID_Demand, ErrMsg, ErrCode});
}

// Has no input that selects a deal. Use GetDealParamsByID when a particular one is wanted; both
// fill the same record type.
bool IPolevod::GetDealInfo(TDealInfo &p_Deal, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetDealInfo"), {p_Deal, ErrMsg, ErrCode});
}

// Three inputs are followed by three totals and the error pair, eight arguments in all. The two
// code strings are of one type and adjacent, as are the two sums, so an exchange within either
// pair would compile and pass the count check.
bool IPolevod::GetDealsCount(std::int32_t p_Own_Sign, const QString &p_Code_Ed_Izm,
                             const QString &p_Code_Val_Out, std::int32_t &p_Count, double &p_SumDeals,
                             double &p_SumLotValue, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetDealsCount"), {p_Own_Sign, p_Code_Ed_Izm, p_Code_Val_Out, p_Count,
                                                  p_SumDeals, p_SumLotValue, ErrMsg, ErrCode});
}

// Selects by deal id and hands the firms' parameters back as text for the caller to interpret.
bool IPolevod::GetFirmsParamsByDeal(std::int32_t p_ID_Deal, QString &Response, QString &ErrMsg,
                                    std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetFirmsParamsByDeal"), {p_ID_Deal, Response, ErrMsg, ErrCode});
}

// Shaped exactly like GetFirmsParamsByDeal. A caller that needs both sets makes two requests and
// should test the outcome of the first before the error variables are reset by the second.
bool IPolevod::GetTradersParamsByDeal(std::int32_t p_ID_Deal, QString &Response, QString &ErrMsg,
                                      std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetTradersParamsByDeal"), {p_ID_Deal, Response, ErrMsg, ErrCode});
}

// Reads one chosen deal. The id is a separate input and is not taken from p_Deal, so a value
// already in p_Deal.p_ID_Deal does not select anything.
bool IPolevod::GetDealParamsByID(std::int32_t p_ID_Deal, TDealInfo &p_Deal, QString &ErrMsg,
                                 std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetDealParamsByID"), {p_ID_Deal, p_Deal, ErrMsg, ErrCode});
}

// CoutNewMsg is spelled as in the table entry. The C++ parameter name is free to change because
// arguments go by position, but the string in the table is not.
bool IPolevod::GetCountNewMsg(std::int32_t MsgID, std::int32_t &CoutNewMsg, QString &ErrMsg,
                              std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetCountNewMsg"), {MsgID, CoutNewMsg, ErrMsg, ErrCode});
}

// The string arrives whole, with no paging arguments to limit it, unlike the filtered demand
// queries.
bool IPolevod::GetAllTraders(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetAllTraders"), {Response, ErrMsg, ErrCode});
}

// Differs from GetAllTraders by the operation name alone, so the narrowing to active traders is
// done on the server, not here.
bool IPolevod::GetActiveTraders(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetActiveTraders"), {Response, ErrMsg, ErrCode});
}

// IDMsg is an output between the text and the error pair. On Windows, windows.h defines
// SendMessage as a macro; a source that includes it before the class declaration sees another
// method name than one that does not, while the string literal stays unchanged.
bool IPolevod::SendMessage(std::int32_t IDTo, const QString &MsgText, std::int32_t &IDMsg, QString &ErrMsg,
                           std::int32_t &ErrCode)
{
    return call(QStringLiteral("SendMessage"), {IDTo, MsgText, IDMsg, ErrMsg, ErrCode});
}

// The output stands before the input here: Response first, then MsgID. Following the more common
// order of input first would put the integer where the table expects text.
bool IPolevod::ReceiveMessage(QString &Response, std::int32_t MsgID, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("ReceiveMessage"), {Response, MsgID, ErrMsg, ErrCode});
}

// Shares the output-first order of ReceiveMessage. As Response and SoftGUID are both strings,
// exchanging them would not even be a type mismatch; only const on SoftGUID marks it as the input.
bool IPolevod::GetMessageTempl(QString &Response, const QString &SoftGUID, QString &ErrMsg,
                               std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetMessageTempl"), {Response, SoftGUID, ErrMsg, ErrCode});
}

// The table writes this parameter p_ID_session with a small s, whereas the analog queries use
// p_ID_Session. The spelling in the table belongs to the operation and should not be unified.
bool IPolevod::GetFunds(std::int32_t p_ID_session, QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetFunds"), {p_ID_session, Response, ErrMsg, ErrCode});
}

// Here the table has p_Id_Good instead of the p_ID_Good found in its neighbours, a difference to
// preserve for the same reason as in GetFunds.
bool IPolevod::GetVal(std::int32_t p_Id_Good, QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetVal"), {p_Id_Good, Response, ErrMsg, ErrCode});
}

// Although the name suggests a number, the result is text, so a caller that calculates with it has
// to convert it and handle a failed conversion.
bool IPolevod::GetStepPrice(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetStepPrice"), {Response, ErrMsg, ErrCode});
}

// The result is declared as text here too; there is no numeric output to fall back on.
bool IPolevod::GetNDS(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetNDS"), {Response, ErrMsg, ErrCode});
}

// Response is untouched by the reset in call(), so a string reused from an earlier query may still
// hold the old list if this call fails.
bool IPolevod::GetBranchesList(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetBranchesList"), {Response, ErrMsg, ErrCode});
}

// Takes no argument for a firm or a branch, so picking the relevant entries from the text is up to
// the caller.
bool IPolevod::GetLocationList(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetLocationList"), {Response, ErrMsg, ErrCode});
}

// p_Own_Sign is the same kind of input as in GetDealsCount and GetDealsListNew. A screen that
// combines these results should pass one value to all three, otherwise they may describe different
// sets of deals.
bool IPolevod::GetDealsEdIzmList(std::int32_t p_Own_Sign, QString &Response, QString &ErrMsg,
                                 std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetDealsEdIzmList"), {p_Own_Sign, Response, ErrMsg, ErrCode});
}

// Nothing is cached at this level: repeating the call repeats the request, so a caller that needs
// the list often should keep it.
bool IPolevod::GetPaymentMoments(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetPaymentMoments"), {Response, ErrMsg, ErrCode});
}

// The answer is handed over as received; an empty string is not reported as an error here.
bool IPolevod::GetVolumes(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetVolumes"), {Response, ErrMsg, ErrCode});
}

// Returns text, not TPaymentCondition records. GetPaymentConditionText is the operation that works
// with the record itself.
bool IPolevod::GetPaymentConditions(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetPaymentConditions"), {Response, ErrMsg, ErrCode});
}

// The record is the only argument besides the error pair and is taken by reference, so there is no
// separate text output. p_P_C_TEXT, its one string member, is where text can come back. Since the
// record can be changed by the call, pass a copy if the original must survive.
bool IPolevod::GetPaymentConditionText(TPaymentCondition &p_PaymentCondition, QString &ErrMsg,
                                       std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetPaymentConditionText"), {p_PaymentCondition, ErrMsg, ErrCode});
}

// Frame number comes before size here, whereas the three filtered demand queries take the size
// first. Both are 32-bit integers, so carrying the order over from those calls would compile and
// ask for the wrong portion.
bool IPolevod::GetFirmDepositInfo(std::int32_t ASessionID, const QString &AFirmNameSh,
                                  const QString &AClientNameSh, std::int32_t p_Frame_Num, std::int32_t p_Size,
                                  QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetFirmDepositInfo"),
                {ASessionID, AFirmNameSh, AClientNameSh, p_Frame_Num, p_Size, Response, ErrMsg, ErrCode});
}

// Sets a value and returns nothing but the outcome. AControlDeposit is an integer passed on
// without a range check.
bool IPolevod::SetControlDeposit(std::int32_t ASessionID, std::int32_t AControlDeposit, QString &ErrMsg,
                                 std::int32_t &ErrCode)
{
    return call(QStringLiteral("SetControlDeposit"), {ASessionID, AControlDeposit, ErrMsg, ErrCode});
}

// Four integers in a row: session, firm, client and the exclusion value. The compiler cannot
// notice an exchange among them, so compare the order with the table when editing a call. The
// spelling AFrimID is the one the table uses.
bool IPolevod::SetExcludedDepositFirm(std::int32_t ASessionID, std::int32_t AFrimID, std::int32_t AClientID,
                                      std::int32_t AExcluded, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("SetExcludedDepositFirm"),
                {ASessionID, AFrimID, AClientID, AExcluded, ErrMsg, ErrCode});
}

// Returns its list as text, while p_STAT_TERM in TDeliveryPeriod is an integer, so any mapping
// between the two is left to the caller.
bool IPolevod::GetTerm(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetTerm"), {Response, ErrMsg, ErrCode});
}

// Same split as GetTerm: the list is text, and the method stored in TDeliveryPeriod is the integer
// p_DELIVERY_METHOD.
bool IPolevod::GetDelivMethod(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetDelivMethod"), {Response, ErrMsg, ErrCode});
}

// Counterpart of GetPaymentConditionText for delivery terms. The record goes through by reference
// and p_D_P_TEXT is its one string member, so the caller reads the wording from there after the
// call.
bool IPolevod::GetDeliveryPeriodText(TDeliveryPeriod &p_DeliveryPeriod, QString &ErrMsg,
                                     std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetDeliveryPeriodText"), {p_DeliveryPeriod, ErrMsg, ErrCode});
}

// The four ids go in the order session, demand, good, trader. They share one type, so this order
// is guarded by nothing but agreement with the table.
bool IPolevod::GetAnalogFieldsList(std::int32_t p_ID_Session, std::int32_t p_ID_Demand,
                                   std::int32_t p_ID_Good, std::int32_t p_ID_Trader, QString &Response,
                                   QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetAnalogFieldsList"),
                {p_ID_Session, p_ID_Demand, p_ID_Good, p_ID_Trader, Response, ErrMsg, ErrCode});
}

// Identical to GetAnalogFieldsList apart from the operation name, so the same four ids can be
// given to both to compare the two answers.
bool IPolevod::GetAnalogFieldsListOriginal(std::int32_t p_ID_Session, std::int32_t p_ID_Demand,
                                           std::int32_t p_ID_Good, std::int32_t p_ID_Trader,
                                           QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetAnalogFieldsListOriginal"),
                {p_ID_Session, p_ID_Demand, p_ID_Good, p_ID_Trader, Response, ErrMsg, ErrCode});
}

// Unlike GetIncotermDelivery, which has no input, this one is limited by the id of a good.
bool IPolevod::GetIncotermDeliveryLink(std::int32_t p_ID_Good, QString &Response, QString &ErrMsg,
                                       std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetIncotermDeliveryLink"), {p_ID_Good, Response, ErrMsg, ErrCode});
}

// Eighteen arguments: seven integers, two doubles and six strings as filter, then the three
// outputs. Filter values go out as given, with zeros and empty strings not treated specially here,
// so their effect is decided by the server. The trader id is second, between size and frame
// number.
bool IPolevod::GetOwnFilterDemandsNew(std::int32_t v_Size, std::int32_t v_ID_Trader, std::int32_t v_Frame_Num,
                                      std::int32_t v_Num_Lot, std::int32_t v_OrderBy, std::int32_t v_Flt,
                                      std::int32_t v_FltAnalog, double v_Lot_Value, double v_Price,
                                      const QString &v_Name_Good, const QString &v_Sort,
                                      const QString &v_Delivery_Condition, const QString &v_Unit,
                                      const QString &v_Currency, const QString &v_Code_Val_Out,
                                      QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetOwnFilterDemandsNew"),
                {v_Size, v_ID_Trader, v_Frame_Num, v_Num_Lot, v_OrderBy, v_Flt, v_FltAnalog, v_Lot_Value,
                 v_Price, v_Name_Good, v_Sort, v_Delivery_Condition, v_Unit, v_Currency, v_Code_Val_Out,
                 Response, ErrMsg, ErrCode});
}

// Adds v_Naprav in second place to the list of GetOwnFilterDemandsNew, which moves the trader id
// to third and makes nineteen arguments. Copying a call from that method without the extra value
// fails to compile; putting it in the wrong place among the eight integers does not.
bool IPolevod::GetOwnBuyFilterDemandsNew(std::int32_t v_Size, std::int32_t v_Naprav, std::int32_t v_ID_Trader,
                                         std::int32_t v_Frame_Num, std::int32_t v_Num_Lot,
                                         std::int32_t v_OrderBy, std::int32_t v_Flt, std::int32_t v_FltAnalog,
                                         double v_Lot_Value, double v_Price, const QString &v_Name_Good,
                                         const QString &v_Sort, const QString &v_Delivery_Condition,
                                         const QString &v_Unit, const QString &v_Currency,
                                         const QString &v_Code_Val_Out, QString &Response, QString &ErrMsg,
                                         std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetOwnBuyFilterDemandsNew"),
                {v_Size, v_Naprav, v_ID_Trader, v_Frame_Num, v_Num_Lot, v_OrderBy, v_Flt, v_FltAnalog,
                 v_Lot_Value, v_Price, v_Name_Good, v_Sort, v_Delivery_Condition, v_Unit, v_Currency,
                 v_Code_Val_Out, Response, ErrMsg, ErrCode});
}

// Takes no inputs, so the list does not depend on the filter values a caller has currently chosen.
bool IPolevod::GetCurrencyListFiltr(QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetCurrencyListFiltr"), {Response, ErrMsg, ErrCode});
}

// One operation serves both adding and removing, chosen by p_Add_Del_Sign. The value is forwarded
// as it is, so a caller has to supply one the server knows.
bool IPolevod::SetObservedDemand(std::int32_t p_ID_Demand, std::int32_t p_Add_Del_Sign, QString &ErrMsg,
                                 std::int32_t &ErrCode)
{
    return call(QStringLiteral("SetObservedDemand"), {p_ID_Demand, p_Add_Del_Sign, ErrMsg, ErrCode});
}

// Shortest of the three filtered queries, with seventeen arguments: it has neither trader id nor
// v_Naprav. The frame number therefore follows the size directly. When a filter is added, change
// the table entry, the signature and this list at the same position; a missed one of the first and
// last makes call() throw.
bool IPolevod::GetFilterDemandsNew(std::int32_t v_Size, std::int32_t v_Frame_Num, std::int32_t v_Num_Lot,
                                   std::int32_t v_OrderBy, std::int32_t v_Flt, std::int32_t v_FltAnalog,
                                   double v_Lot_Value, double v_Price, const QString &v_Name_Good,
                                   const QString &v_Sort, const QString &v_Delivery_Condition,
                                   const QString &v_Unit, const QString &v_Currency,
                                   const QString &v_Code_Val_Out, QString &Response, QString &ErrMsg,
                                   std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetFilterDemandsNew"),
                {v_Size, v_Frame_Num, v_Num_Lot, v_OrderBy, v_Flt, v_FltAnalog, v_Lot_Value, v_Price,
                 v_Name_Good, v_Sort, v_Delivery_Condition, v_Unit, v_Currency, v_Code_Val_Out, Response,
                 ErrMsg, ErrCode});
}

// Takes one code string where GetDealsCount takes two: there is no p_Code_Ed_Izm here. Totals from
// that call can thus cover a narrower selection than the list returned by this one.
bool IPolevod::GetDealsListNew(std::int32_t p_Own_Sign, const QString &v_Code_Val_Out, QString &Response,
                               QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetDealsListNew"), {p_Own_Sign, v_Code_Val_Out, Response, ErrMsg, ErrCode});
}

// Only the id is sent, so no reason or comment can accompany the rejection.
bool IPolevod::RejectAlterDemand(std::int32_t p_ID_Demand, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("RejectAlterDemand"), {p_ID_Demand, ErrMsg, ErrCode});
}

// Same four ids in the same order as GetAnalogFieldsList, but a different operation with its own
// text to interpret.
bool IPolevod::GetGoodsAnalogList(std::int32_t p_ID_Session, std::int32_t p_ID_Demand, std::int32_t p_ID_Good,
                                  std::int32_t p_ID_Trader, QString &Response, QString &ErrMsg,
                                  std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetGoodsAnalogList"),
                {p_ID_Session, p_ID_Demand, p_ID_Good, p_ID_Trader, Response, ErrMsg, ErrCode});
}

// Fills the same three records as GetDemandInfo. Reusing one set of variables for both calls
// overwrites the first result, so keep separate records when the two have to be compared.
bool IPolevod::GetDemandInfoAnalog(std::int32_t p_ID_Demand, TDemandInfo &v_DemandInfo,
                                   TPaymentCondition &v_PaymentCondition, TDeliveryPeriod &v_DeliveryPeriod,
                                   QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetDemandInfoAnalog"),
                {p_ID_Demand, v_DemandInfo, v_PaymentCondition, v_DeliveryPeriod, ErrMsg, ErrCode});
}

// Takes a good id like GetCombDemandInfo, although its sibling GetDemandInfoAnalog takes a demand
// id.
bool IPolevod::GetCombDemandInfoAnalog(std::int32_t p_ID_Good, QString &Response, QString &ErrMsg,
                                       std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetCombDemandInfoAnalog"), {p_ID_Good, Response, ErrMsg, ErrCode});
}

// Returns no new ids, unlike the add operations. A caller that needs the resulting demand or deal
// has to query for it afterwards.
bool IPolevod::AcceptAlterDemand(std::int32_t p_ID_Demand, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("AcceptAlterDemand"), {p_ID_Demand, ErrMsg, ErrCode});
}

// Narrows by two ids, the good first and then the delivery entry; GetIncotermDeliveryLink needs
// just the good.
bool IPolevod::GetIncDelivCondLink(std::int32_t p_ID_Good, std::int32_t p_ID_Deliv, QString &Response,
                                   QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetIncDelivCondLink"), {p_ID_Good, p_ID_Deliv, Response, ErrMsg, ErrCode});
}

// Both inputs are ids of goods, so exchanging them gives a valid-looking request with a different
// meaning. The answer is text, not a vector of TFirmCargo.
bool IPolevod::GetFirmsCargo(std::int32_t p_ID_Good, std::int32_t p_ID_Good_Alter, QString &Response,
                             QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetFirmsCargo"), {p_ID_Good, p_ID_Good_Alter, Response, ErrMsg, ErrCode});
}

// The input is named id_Naprav in the table, without the v_ or p_ prefix found elsewhere. As in
// the rest of the class, true or false from here is not the whole outcome: ErrCode has to be
// examined too.
bool IPolevod::GetCountry(std::int32_t id_Naprav, QString &Response, QString &ErrMsg, std::int32_t &ErrCode)
{
    return call(QStringLiteral("GetCountry"), {id_Naprav, Response, ErrMsg, ErrCode});
}

/*
 * Gives the plain records exchanged with the trading server: session and period state, goods,
 * cargo, a whole demand, a deal, payment terms and delivery terms. Each struct has a static
 * soapBinding() through which the SOAP layer learns its fields, and PolevodService() takes the
 * types of its record parameters from there. TGoodInfo and TFirmCargo are not operation parameters
 * themselves; they travel inside the two vectors of TDemandInfo. Numbers start at zero and strings
 * and vectors start empty, so a fresh record is fully defined before a call fills it.
 */
#pragma once

#include "platform/soap/SoapTypes.h"

#include <QString>
#include <cstdint>
#include <vector>

// Records exchanged with the trading server. Members carry the wire names; their order here is
// the order on the wire.

inline const QString kPolevodClassesNs = QStringLiteral("urn:PolevodClasses");

// Comes back from GetSessionState as a single output argument. The flag-like members are 32-bit
// integers rather than bool, so a value other than 0 or 1 survives the conversion.
struct TSessionData
{
    std::int32_t s_ID_Stage_Session = 0;
    std::int32_t s_ID_Type_Market = 0;
    std::int32_t s_Stop = 0;
    std::int32_t s_ID_Session_Type = 0;
    std::int32_t s_Complete = 0;
    QString s_NameSession;
    double s_Date_Reg = 0;
    std::int32_t s_IsAddressDeals = 0;
    std::int32_t s_IsCpNoOrg = 0;
    double s_Price_Step = 0;

    static const soap::RecordBinding<TSessionData> &soapBinding();
    // Compares member by member, in declaration order. The doubles are compared exactly, so 0.1 +
    // 0.2 differs from 0.3 and a NaN makes a record unequal even to itself; a null QString equals
    // an empty one.
    bool operator==(const TSessionData &) const = default;
};

// Output of GetPeriodState. Times are kept as raw doubles, and nothing here ties them to a unit or
// to each other, so changing one does not adjust the rest.
struct TPeriodData
{
    std::int32_t per_ID_Period = 0;
    std::int32_t per_ID_Type_Period = 0;
    std::int32_t per_ID_State = 0;
    double per_Time_Begin = 0;
    double per_Time_Length = 0;
    double per_Time_Remaind = 0;
    double per_Time_Pause = 0;
    double per_Time_Period = 0;
    double per_Cur_Time = 0;
    double per_Trade_Time = 0;
    double per_Sound_Time_Begin = 0;
    QString per_Name_Type_Period;
    std::int32_t per_NCD_Sign = 0;
    std::int32_t per_Admission_Violation = 0;
    std::int32_t per_Admission_Deposit = 0;
    std::int32_t per_Is_Special_Trading_Period = 0;
    double per_Price_Step = 0;
    std::int32_t per_Number_Trading_Period = 0;
    std::int32_t per_IS_SPEC_ADMISSION_WITH_DEPOSIT = 0;

    static const soap::RecordBinding<TPeriodData> &soapBinding();
    bool operator==(const TPeriodData &) const = default;
};

// Element of TDemandInfo::p_Arr_TGoodInfo. It has to be a complete type before TDemandInfo, whose
// defaulted comparison compares these elements.
struct TGoodInfo
{
    std::int32_t p_ID_GOOD = 0;
    double p_PRICE = 0;
    double p_LOT_VALUE = 0;
    QString p_NAME_GOOD;
    QString p_OKSMT_MADE;
    QString p_SIZE_GOOD;
    QString p_WOOD;
    QString p_MARKA;
    QString p_SORT;
    QString p_STANDART;
    QString p_PACKET;
    QString p_CODE_TNVED;
    QString p_ED_IZM;
    std::int32_t p_ID_DESTINATION = 0;
    QString p_PLACE_DESTINATION;
    QString p_Code_Country;

    static const soap::RecordBinding<TGoodInfo> &soapBinding();
    bool operator==(const TGoodInfo &) const = default;
};

// Element of TDemandInfo::p_Arr_TFirmCargo, so it also has to stay above TDemandInfo. It names its
// good by p_ID_GOOD, as TGoodInfo does.
struct TFirmCargo
{
    std::int32_t p_ID_GOOD = 0;
    std::int32_t p_ID_FIRM = 0;
    QString p_LOCATION;
    double p_CARGO_VALUE = 0;
    std::int32_t p_ID_FINANCE = 0;
    std::int32_t p_ID_DOCUM_INVENTORY = 0;

    static const soap::RecordBinding<TFirmCargo> &soapBinding();
    bool operator==(const TFirmCargo &) const = default;
};

// The vectors of goods and cargo need array descriptors of their own, because std::vector has no
// soapBinding() to ask.
const soap::ArrayDesc &TArr_TGoodInfoDesc();
const soap::ArrayDesc &TArr_TFirmCargoDesc();

// Largest record here, read by GetDemandInfo and sent back by the edit and add operations. A
// member added here also needs its place in the binding, at the same position.
struct TDemandInfo
{
    std::int32_t p_ID_Demand = 0;
    std::int32_t p_ID_GOOD = 0;
    std::int32_t p_ID_Naprav = 0;
    std::int32_t p_BASE_GOOD = 0;
    std::int32_t p_Divide = 0;
    std::int32_t p_ID_CLIENT = 0;
    std::int32_t p_NUM_LOT = 0;
    double p_START_PRICE = 0;
    double p_PRICE = 0;
    double p_CUR_PRICE = 0;
    double p_PRICE_STEP = 0;
    double p_LOT_VALUE = 0;
    double p_Remaind = 0;
    QString p_CODE_TNVED;
    QString p_SORT;
    QString p_SIZE_GOOD;
    QString p_MARKA;
    QString p_WOOD;
    QString p_Location;
    QString p_DELIVERY_CONDITION;
    QString p_DELIVERY_PERIOD;
    QString p_USL_OPL;
    QString p_ADD_INFORMATION;
    QString p_NAME_GOOD;
    QString p_NAME_SH;
    QString p_ED_IZM;
    QString p_NAME_ENG;
    QString p_RegNumClient;
    QString p_CUR_INCOTERM_DELIVERY;
    QString p_STANDART;
    std::int32_t p_ID_Fund = 0;
    QString p_CODE_VAL;
    std::int32_t p_ACT = 0;
    std::int32_t p_Leading = 0;
    std::int32_t p_ID_FIRM_BRANCH_SALER = 0;
    std::int32_t p_ID_FIRM_BRANCH_BUYER = 0;
    QString p_NAME_FIRM_BRANCH_SALER;
    QString p_NAME_FIRM_BRANCH_BUYER;
    // Text, although p_ID_CLIENT above is an integer; the two cannot be assigned to each other
    // without a conversion.
    QString p_ID_CLIENT_BUYER;
    QString p_ACT_Value;
    std::int32_t p_ACT_Trader = 0;
    QString p_ACT_Trader_Value;
    // Element order counts in operator==: two demands listing the same goods in a different order
    // are unequal.
    std::vector<TGoodInfo> p_Arr_TGoodInfo;
    std::vector<TFirmCargo> p_Arr_TFirmCargo;
    QString p_OKSMT_MADE;
    double p_START_RATE_BONUS_DISCOUNT = 0;
    double p_CUR_RATE_BONUS_DISCOUNT = 0;
    double p_PRICE_QUOTA = 0;
    QString p_CODE_VAL_QUOTA;
    QString p_NAME_VAL_QUOTA;
    QString p_PACKET;
    std::int32_t p_Is_Original = 0;
    QString p_NAME_CLIENT;
    std::int32_t p_Is_First_Rate = 0;
    QString p_NAME_GOOD_LEADER;
    QString p_NAME_BUY_ADDR;
    QString p_NAME_CLIENT_BUY_ADDR;
    QString p_NAME_BRANCH_BUY_ADDR;
    QString p_CODE_COUNTRY;
    QString p_NAME_COUNTRY;

    static const soap::RecordBinding<TDemandInfo> &soapBinding();
    bool operator==(const TDemandInfo &) const = default;
};

// Filled by both GetDealInfo and GetDealParamsByID, so a change of layout affects both operations.
struct TDealInfo
{
    std::int32_t p_ID_Deal = 0;
    std::int32_t p_ID_GOOD = 0;
    std::int32_t p_NUM_DEAL = 0;
    std::int32_t p_ACT = 0;
    std::int32_t p_COMBINED_LOT = 0;
    double p_LOT_VALUE = 0;
    double p_PRICE = 0;
    double p_SUM_DEAL = 0;
    double p_PRICE_STEP = 0;
    QString p_PRICE_ED_IZM;
    QString p_REG_NUMBER;
    QString p_ADD_INFORMATION;
    QString p_STANDART;
    QString p_LOCATION;
    QString p_NAME_GOOD;
    QString p_CODE_TNVED;
    QString p_MARKA;
    QString p_DELIVERY_CONDITION;
    QString p_SIZE_GOOD;
    QString p_DELIVERY_PERIOD;
    QString p_USL_OPL;
    QString p_NAME_ED_IZM;
    QString p_ED_IZM;
    QString p_WOOD;
    QString p_DIAMETER;
    QString p_COMBINED_SORT;
    QString p_SORT;
    QString p_VALUTA;
    QString p_INCOTERM_DELIVERY;
    QString p_FULL_NAME;
    QString p_Name_Fund;
    QString p_ACT_Value;
    double p_SUM_ACT = 0;
    QString p_NAME_FINANCE;
    QString p_OKSMT_MADE;
    double p_RATE_BONUS_DISCOUNT = 0;
    double p_PRICE_QUOTA = 0;
    QString p_NAME_VAL_QUOTA;
    std::int32_t p_IS_Trade_Analogues = 0;
    QString p_CODE_COUNTRY;
    QString p_NAME_COUNTRY;

    static const soap::RecordBinding<TDealInfo> &soapBinding();
    bool operator==(const TDealInfo &) const = default;
};

// Holds two deferred parts, each with its own term (p_DEFERRED_1 with p_DEFERRED_TERM_1,
// p_DEFERRED_2 with p_DEFERRED_TERM_2), while moment, day and date exist once for both. It goes to
// the server with a demand and also passes through GetPaymentConditionText.
struct TPaymentCondition
{
    std::int32_t p_ID_GOOD = 0;
    std::int32_t p_DELIVERIES = 0;
    std::int32_t p_PREPAYMENT = 0;
    std::int32_t p_PREPAYMENT_TERM = 0;
    std::int32_t p_PREPAYMENT_MOMENT = 0;
    std::int32_t p_PREPAYMENT_DAY = 0;
    std::int32_t p_DEFERRED_1 = 0;
    std::int32_t p_DEFERRED_TERM_1 = 0;
    std::int32_t p_DEFERRED_2 = 0;
    std::int32_t p_DEFERRED_TERM_2 = 0;
    std::int32_t p_DEFERRED_MOMENT = 0;
    std::int32_t p_DEFERRED_DAY = 0;
    double p_PREPAYMENT_DATE = 0;
    double p_DEFERRED_DATE = 0;
    std::int32_t p_ID_APPLICATION = 0;
    QString p_P_C_TEXT;

    static const soap::RecordBinding<TPaymentCondition> &soapBinding();
    bool operator==(const TPaymentCondition &) const = default;
};

// Companion of TPaymentCondition in the demand operations. Nothing here enforces that the begin
// date precedes the end date.
struct TDeliveryPeriod
{
    std::int32_t p_STAT_TERM = 0;
    std::int32_t p_DELIVERY_METHOD = 0;
    double p_DELIVERY_DATE_BEGIN = 0;
    double p_DELIVERY_DATE_END = 0;
    QString p_D_P_TEXT;

    static const soap::RecordBinding<TDeliveryPeriod> &soapBinding();
    bool operator==(const TDeliveryPeriod &) const = default;
};

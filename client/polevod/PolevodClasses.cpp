/*
 * Describes the plain record types to the SOAP layer, so that it can match named fields with C++
 * members. A record's soapBinding() pairs field names with member pointers under a type name in
 * the kPolevodClassesNs namespace, and the two array functions describe lists whose elements are
 * such records. Each description is built on the first call that needs it and shared by later
 * callers as a const object. Building one may build others first: the demand record asks for both
 * arrays, and each array asks for the binding of its element. That chain has to stay free of
 * cycles.
 */
#include "client/polevod/PolevodClasses.h"

using soap::bindField;

// Describes an array of TGoodInfo, which TDemandInfo::soapBinding() attaches to p_Arr_TGoodInfo.
// It takes the element type from TGoodInfo::soapBinding() instead of naming it again, so the array
// and its element cannot drift apart.
const soap::ArrayDesc &TArr_TGoodInfoDesc()
{
    // The initializer calls TGoodInfo::soapBinding(), so the element's binding is finished before
    // this object is, and is destroyed after it at exit. If TGoodInfo ever bound an array of its
    // own type through this function, the call would re-enter this unfinished static, which is
    // undefined behaviour in C++.
    static const soap::ArrayDesc d{kPolevodClassesNs, QStringLiteral("TArr_TGoodInfo"),
                                   TGoodInfo::soapBinding().type()};
    // The reference refers to a function-local static, so it stays valid until static objects are
    // destroyed at program exit, and every call yields the same object.
    return d;
}

// The counterpart for lists of TFirmCargo, attached to p_Arr_TFirmCargo of the demand record. It
// is a separate function because an array description carries one type name and one element type.
const soap::ArrayDesc &TArr_TFirmCargoDesc()
{
    // Built once even when several threads arrive together: the language makes the others wait
    // until the first has finished. If the construction throws, the static stays unbuilt and the
    // next call tries again.
    static const soap::ArrayDesc d{kPolevodClassesNs, QStringLiteral("TArr_TFirmCargo"),
                                   TFirmCargo::soapBinding().type()};
    return d;
}

// Pairs the session's field names with its members. The text and the member pointer on a line are
// independent: the compiler checks that the member exists, but not that the text matches it, so a
// mistyped name still builds. Renaming a member leaves the text, and so the bound name, as it was.
const soap::RecordBinding<TSessionData> &TSessionData::soapBinding()
{
    // The static avoids rebuilding the list on each call and also the initialization order problem
    // of globals: code that runs before main can call this and still gets a complete binding.
    static const soap::RecordBinding<TSessionData> b(
        kPolevodClassesNs, QStringLiteral("TSessionData"),
        {
            bindField("s_ID_Stage_Session", &TSessionData::s_ID_Stage_Session),
            bindField("s_ID_Type_Market", &TSessionData::s_ID_Type_Market),
            bindField("s_Stop", &TSessionData::s_Stop),
            bindField("s_ID_Session_Type", &TSessionData::s_ID_Session_Type),
            bindField("s_Complete", &TSessionData::s_Complete),
            bindField("s_NameSession", &TSessionData::s_NameSession),
            bindField("s_Date_Reg", &TSessionData::s_Date_Reg),
            bindField("s_IsAddressDeals", &TSessionData::s_IsAddressDeals),
            bindField("s_IsCpNoOrg", &TSessionData::s_IsCpNoOrg),
            bindField("s_Price_Step", &TSessionData::s_Price_Step),
        });
    return b;
}

// Pairs the names of a trading period's fields with its members. A member added to TPeriodData
// takes no part in the binding until it has a line here, and nothing at compile time reports the
// omission.
const soap::RecordBinding<TPeriodData> &TPeriodData::soapBinding()
{
    // The spellings in the texts are part of the names, mixed case and forms such as
    // per_Time_Remaind included. Tidying one here changes the name the SOAP layer is given, not
    // just a label.
    static const soap::RecordBinding<TPeriodData> b(
        kPolevodClassesNs, QStringLiteral("TPeriodData"),
        {
            bindField("per_ID_Period", &TPeriodData::per_ID_Period),
            bindField("per_ID_Type_Period", &TPeriodData::per_ID_Type_Period),
            bindField("per_ID_State", &TPeriodData::per_ID_State),
            bindField("per_Time_Begin", &TPeriodData::per_Time_Begin),
            bindField("per_Time_Length", &TPeriodData::per_Time_Length),
            bindField("per_Time_Remaind", &TPeriodData::per_Time_Remaind),
            bindField("per_Time_Pause", &TPeriodData::per_Time_Pause),
            bindField("per_Time_Period", &TPeriodData::per_Time_Period),
            bindField("per_Cur_Time", &TPeriodData::per_Cur_Time),
            bindField("per_Trade_Time", &TPeriodData::per_Trade_Time),
            bindField("per_Sound_Time_Begin", &TPeriodData::per_Sound_Time_Begin),
            bindField("per_Name_Type_Period", &TPeriodData::per_Name_Type_Period),
            bindField("per_NCD_Sign", &TPeriodData::per_NCD_Sign),
            bindField("per_Admission_Violation", &TPeriodData::per_Admission_Violation),
            bindField("per_Admission_Deposit", &TPeriodData::per_Admission_Deposit),
            bindField("per_Is_Special_Trading_Period", &TPeriodData::per_Is_Special_Trading_Period),
            bindField("per_Price_Step", &TPeriodData::per_Price_Step),
            bindField("per_Number_Trading_Period", &TPeriodData::per_Number_Trading_Period),
            bindField("per_IS_SPEC_ADMISSION_WITH_DEPOSIT", &TPeriodData::per_IS_SPEC_ADMISSION_WITH_DEPOSIT),
        });
    return b;
}

// Besides describing a single good, this binding supplies the element type for
// TArr_TGoodInfoDesc(), so a change to the list also changes what a demand's p_Arr_TGoodInfo
// holds.
const soap::RecordBinding<TGoodInfo> &TGoodInfo::soapBinding()
{
    // The country field is spelled p_Code_Country here but p_CODE_COUNTRY in the demand and deal
    // records, so lines cannot be copied between the lists without checking the letter case of the
    // text as well as the member.
    static const soap::RecordBinding<TGoodInfo> b(
        kPolevodClassesNs, QStringLiteral("TGoodInfo"),
        {
            bindField("p_ID_GOOD", &TGoodInfo::p_ID_GOOD),
            bindField("p_PRICE", &TGoodInfo::p_PRICE),
            bindField("p_LOT_VALUE", &TGoodInfo::p_LOT_VALUE),
            bindField("p_NAME_GOOD", &TGoodInfo::p_NAME_GOOD),
            bindField("p_OKSMT_MADE", &TGoodInfo::p_OKSMT_MADE),
            bindField("p_SIZE_GOOD", &TGoodInfo::p_SIZE_GOOD),
            bindField("p_WOOD", &TGoodInfo::p_WOOD),
            bindField("p_MARKA", &TGoodInfo::p_MARKA),
            bindField("p_SORT", &TGoodInfo::p_SORT),
            bindField("p_STANDART", &TGoodInfo::p_STANDART),
            bindField("p_PACKET", &TGoodInfo::p_PACKET),
            bindField("p_CODE_TNVED", &TGoodInfo::p_CODE_TNVED),
            bindField("p_ED_IZM", &TGoodInfo::p_ED_IZM),
            bindField("p_ID_DESTINATION", &TGoodInfo::p_ID_DESTINATION),
            bindField("p_PLACE_DESTINATION", &TGoodInfo::p_PLACE_DESTINATION),
            bindField("p_Code_Country", &TGoodInfo::p_Code_Country),
        });
    return b;
}

// Also the source of the element type for TArr_TFirmCargoDesc(), and through it part of the demand
// record. p_ID_GOOD occurs in several records of this file without a clash, since each binding has
// its own list and points into its own struct.
const soap::RecordBinding<TFirmCargo> &TFirmCargo::soapBinding()
{
    static const soap::RecordBinding<TFirmCargo> b(
        kPolevodClassesNs, QStringLiteral("TFirmCargo"),
        {
            bindField("p_ID_GOOD", &TFirmCargo::p_ID_GOOD),
            bindField("p_ID_FIRM", &TFirmCargo::p_ID_FIRM),
            bindField("p_LOCATION", &TFirmCargo::p_LOCATION),
            bindField("p_CARGO_VALUE", &TFirmCargo::p_CARGO_VALUE),
            bindField("p_ID_FINANCE", &TFirmCargo::p_ID_FINANCE),
            bindField("p_ID_DOCUM_INVENTORY", &TFirmCargo::p_ID_DOCUM_INVENTORY),
        });
    return b;
}

// The only binding here that contains other records. Its first call runs TArr_TGoodInfoDesc() and
// TArr_TFirmCargoDesc(), which in turn build the bindings of TGoodInfo and TFirmCargo, so one call
// prepares five descriptions if none existed before.
const soap::RecordBinding<TDemandInfo> &TDemandInfo::soapBinding()
{
    // The two array members take a third argument, the array description, which gives the type
    // name of the list and the type of its elements; the other fields need only a name and a
    // member. A further list of records would need its own description function passed in the same
    // way.
    static const soap::RecordBinding<TDemandInfo> b(
        kPolevodClassesNs, QStringLiteral("TDemandInfo"),
        {
            bindField("p_ID_Demand", &TDemandInfo::p_ID_Demand),
            bindField("p_ID_GOOD", &TDemandInfo::p_ID_GOOD),
            bindField("p_ID_Naprav", &TDemandInfo::p_ID_Naprav),
            bindField("p_BASE_GOOD", &TDemandInfo::p_BASE_GOOD),
            bindField("p_Divide", &TDemandInfo::p_Divide),
            bindField("p_ID_CLIENT", &TDemandInfo::p_ID_CLIENT),
            bindField("p_NUM_LOT", &TDemandInfo::p_NUM_LOT),
            bindField("p_START_PRICE", &TDemandInfo::p_START_PRICE),
            bindField("p_PRICE", &TDemandInfo::p_PRICE),
            bindField("p_CUR_PRICE", &TDemandInfo::p_CUR_PRICE),
            bindField("p_PRICE_STEP", &TDemandInfo::p_PRICE_STEP),
            bindField("p_LOT_VALUE", &TDemandInfo::p_LOT_VALUE),
            bindField("p_Remaind", &TDemandInfo::p_Remaind),
            bindField("p_CODE_TNVED", &TDemandInfo::p_CODE_TNVED),
            bindField("p_SORT", &TDemandInfo::p_SORT),
            bindField("p_SIZE_GOOD", &TDemandInfo::p_SIZE_GOOD),
            bindField("p_MARKA", &TDemandInfo::p_MARKA),
            bindField("p_WOOD", &TDemandInfo::p_WOOD),
            bindField("p_Location", &TDemandInfo::p_Location),
            bindField("p_DELIVERY_CONDITION", &TDemandInfo::p_DELIVERY_CONDITION),
            bindField("p_DELIVERY_PERIOD", &TDemandInfo::p_DELIVERY_PERIOD),
            bindField("p_USL_OPL", &TDemandInfo::p_USL_OPL),
            bindField("p_ADD_INFORMATION", &TDemandInfo::p_ADD_INFORMATION),
            bindField("p_NAME_GOOD", &TDemandInfo::p_NAME_GOOD),
            bindField("p_NAME_SH", &TDemandInfo::p_NAME_SH),
            bindField("p_ED_IZM", &TDemandInfo::p_ED_IZM),
            bindField("p_NAME_ENG", &TDemandInfo::p_NAME_ENG),
            bindField("p_RegNumClient", &TDemandInfo::p_RegNumClient),
            bindField("p_CUR_INCOTERM_DELIVERY", &TDemandInfo::p_CUR_INCOTERM_DELIVERY),
            bindField("p_STANDART", &TDemandInfo::p_STANDART),
            bindField("p_ID_Fund", &TDemandInfo::p_ID_Fund),
            bindField("p_CODE_VAL", &TDemandInfo::p_CODE_VAL),
            bindField("p_ACT", &TDemandInfo::p_ACT),
            bindField("p_Leading", &TDemandInfo::p_Leading),
            bindField("p_ID_FIRM_BRANCH_SALER", &TDemandInfo::p_ID_FIRM_BRANCH_SALER),
            bindField("p_ID_FIRM_BRANCH_BUYER", &TDemandInfo::p_ID_FIRM_BRANCH_BUYER),
            bindField("p_NAME_FIRM_BRANCH_SALER", &TDemandInfo::p_NAME_FIRM_BRANCH_SALER),
            bindField("p_NAME_FIRM_BRANCH_BUYER", &TDemandInfo::p_NAME_FIRM_BRANCH_BUYER),
            bindField("p_ID_CLIENT_BUYER", &TDemandInfo::p_ID_CLIENT_BUYER),
            bindField("p_ACT_Value", &TDemandInfo::p_ACT_Value),
            bindField("p_ACT_Trader", &TDemandInfo::p_ACT_Trader),
            bindField("p_ACT_Trader_Value", &TDemandInfo::p_ACT_Trader_Value),
            bindField("p_Arr_TGoodInfo", &TDemandInfo::p_Arr_TGoodInfo, TArr_TGoodInfoDesc()),
            bindField("p_Arr_TFirmCargo", &TDemandInfo::p_Arr_TFirmCargo, TArr_TFirmCargoDesc()),
            bindField("p_OKSMT_MADE", &TDemandInfo::p_OKSMT_MADE),
            bindField("p_START_RATE_BONUS_DISCOUNT", &TDemandInfo::p_START_RATE_BONUS_DISCOUNT),
            bindField("p_CUR_RATE_BONUS_DISCOUNT", &TDemandInfo::p_CUR_RATE_BONUS_DISCOUNT),
            bindField("p_PRICE_QUOTA", &TDemandInfo::p_PRICE_QUOTA),
            bindField("p_CODE_VAL_QUOTA", &TDemandInfo::p_CODE_VAL_QUOTA),
            bindField("p_NAME_VAL_QUOTA", &TDemandInfo::p_NAME_VAL_QUOTA),
            bindField("p_PACKET", &TDemandInfo::p_PACKET),
            bindField("p_Is_Original", &TDemandInfo::p_Is_Original),
            bindField("p_NAME_CLIENT", &TDemandInfo::p_NAME_CLIENT),
            bindField("p_Is_First_Rate", &TDemandInfo::p_Is_First_Rate),
            bindField("p_NAME_GOOD_LEADER", &TDemandInfo::p_NAME_GOOD_LEADER),
            bindField("p_NAME_BUY_ADDR", &TDemandInfo::p_NAME_BUY_ADDR),
            bindField("p_NAME_CLIENT_BUY_ADDR", &TDemandInfo::p_NAME_CLIENT_BUY_ADDR),
            bindField("p_NAME_BRANCH_BUY_ADDR", &TDemandInfo::p_NAME_BRANCH_BUY_ADDR),
            bindField("p_CODE_COUNTRY", &TDemandInfo::p_CODE_COUNTRY),
            bindField("p_NAME_COUNTRY", &TDemandInfo::p_NAME_COUNTRY),
        });
    // Both array descriptions were completed while this object was being built, so they are
    // destroyed after it and outlive the binding that was given them.
    return b;
}

// Pairs a deal's field names with its members. The list overlaps with the demand's but is not a
// subset of it: the place is p_LOCATION here and p_Location there, and the deal has both p_ED_IZM
// and p_NAME_ED_IZM where the demand has only the first.
const soap::RecordBinding<TDealInfo> &TDealInfo::soapBinding()
{
    static const soap::RecordBinding<TDealInfo> b(
        kPolevodClassesNs, QStringLiteral("TDealInfo"),
        {
            bindField("p_ID_Deal", &TDealInfo::p_ID_Deal),
            bindField("p_ID_GOOD", &TDealInfo::p_ID_GOOD),
            bindField("p_NUM_DEAL", &TDealInfo::p_NUM_DEAL),
            bindField("p_ACT", &TDealInfo::p_ACT),
            bindField("p_COMBINED_LOT", &TDealInfo::p_COMBINED_LOT),
            bindField("p_LOT_VALUE", &TDealInfo::p_LOT_VALUE),
            bindField("p_PRICE", &TDealInfo::p_PRICE),
            bindField("p_SUM_DEAL", &TDealInfo::p_SUM_DEAL),
            bindField("p_PRICE_STEP", &TDealInfo::p_PRICE_STEP),
            bindField("p_PRICE_ED_IZM", &TDealInfo::p_PRICE_ED_IZM),
            bindField("p_REG_NUMBER", &TDealInfo::p_REG_NUMBER),
            bindField("p_ADD_INFORMATION", &TDealInfo::p_ADD_INFORMATION),
            bindField("p_STANDART", &TDealInfo::p_STANDART),
            bindField("p_LOCATION", &TDealInfo::p_LOCATION),
            bindField("p_NAME_GOOD", &TDealInfo::p_NAME_GOOD),
            bindField("p_CODE_TNVED", &TDealInfo::p_CODE_TNVED),
            bindField("p_MARKA", &TDealInfo::p_MARKA),
            bindField("p_DELIVERY_CONDITION", &TDealInfo::p_DELIVERY_CONDITION),
            bindField("p_SIZE_GOOD", &TDealInfo::p_SIZE_GOOD),
            bindField("p_DELIVERY_PERIOD", &TDealInfo::p_DELIVERY_PERIOD),
            bindField("p_USL_OPL", &TDealInfo::p_USL_OPL),
            bindField("p_NAME_ED_IZM", &TDealInfo::p_NAME_ED_IZM),
            bindField("p_ED_IZM", &TDealInfo::p_ED_IZM),
            bindField("p_WOOD", &TDealInfo::p_WOOD),
            bindField("p_DIAMETER", &TDealInfo::p_DIAMETER),
            bindField("p_COMBINED_SORT", &TDealInfo::p_COMBINED_SORT),
            bindField("p_SORT", &TDealInfo::p_SORT),
            bindField("p_VALUTA", &TDealInfo::p_VALUTA),
            bindField("p_INCOTERM_DELIVERY", &TDealInfo::p_INCOTERM_DELIVERY),
            bindField("p_FULL_NAME", &TDealInfo::p_FULL_NAME),
            bindField("p_Name_Fund", &TDealInfo::p_Name_Fund),
            bindField("p_ACT_Value", &TDealInfo::p_ACT_Value),
            bindField("p_SUM_ACT", &TDealInfo::p_SUM_ACT),
            bindField("p_NAME_FINANCE", &TDealInfo::p_NAME_FINANCE),
            bindField("p_OKSMT_MADE", &TDealInfo::p_OKSMT_MADE),
            bindField("p_RATE_BONUS_DISCOUNT", &TDealInfo::p_RATE_BONUS_DISCOUNT),
            bindField("p_PRICE_QUOTA", &TDealInfo::p_PRICE_QUOTA),
            bindField("p_NAME_VAL_QUOTA", &TDealInfo::p_NAME_VAL_QUOTA),
            bindField("p_IS_Trade_Analogues", &TDealInfo::p_IS_Trade_Analogues),
            bindField("p_CODE_COUNTRY", &TDealInfo::p_CODE_COUNTRY),
            bindField("p_NAME_COUNTRY", &TDealInfo::p_NAME_COUNTRY),
        });
    return b;
}

// Pairs the names of the payment terms with their members, the two dates included.
// ResetPaymentCondition is declared to keep those dates, so a record reset to nothing chosen can
// still present earlier dates through this binding.
const soap::RecordBinding<TPaymentCondition> &TPaymentCondition::soapBinding()
{
    static const soap::RecordBinding<TPaymentCondition> b(
        kPolevodClassesNs, QStringLiteral("TPaymentCondition"),
        {
            bindField("p_ID_GOOD", &TPaymentCondition::p_ID_GOOD),
            bindField("p_DELIVERIES", &TPaymentCondition::p_DELIVERIES),
            bindField("p_PREPAYMENT", &TPaymentCondition::p_PREPAYMENT),
            bindField("p_PREPAYMENT_TERM", &TPaymentCondition::p_PREPAYMENT_TERM),
            bindField("p_PREPAYMENT_MOMENT", &TPaymentCondition::p_PREPAYMENT_MOMENT),
            bindField("p_PREPAYMENT_DAY", &TPaymentCondition::p_PREPAYMENT_DAY),
            bindField("p_DEFERRED_1", &TPaymentCondition::p_DEFERRED_1),
            bindField("p_DEFERRED_TERM_1", &TPaymentCondition::p_DEFERRED_TERM_1),
            bindField("p_DEFERRED_2", &TPaymentCondition::p_DEFERRED_2),
            bindField("p_DEFERRED_TERM_2", &TPaymentCondition::p_DEFERRED_TERM_2),
            bindField("p_DEFERRED_MOMENT", &TPaymentCondition::p_DEFERRED_MOMENT),
            bindField("p_DEFERRED_DAY", &TPaymentCondition::p_DEFERRED_DAY),
            bindField("p_PREPAYMENT_DATE", &TPaymentCondition::p_PREPAYMENT_DATE),
            bindField("p_DEFERRED_DATE", &TPaymentCondition::p_DEFERRED_DATE),
            bindField("p_ID_APPLICATION", &TPaymentCondition::p_ID_APPLICATION),
            bindField("p_P_C_TEXT", &TPaymentCondition::p_P_C_TEXT),
        });
    return b;
}

// Pairs the delivery period's names with its members. It is bound as a record of its own:
// p_DELIVERY_PERIOD in the demand and deal bindings is attached without any reference to this
// description.
const soap::RecordBinding<TDeliveryPeriod> &TDeliveryPeriod::soapBinding()
{
    static const soap::RecordBinding<TDeliveryPeriod> b(
        kPolevodClassesNs, QStringLiteral("TDeliveryPeriod"),
        {
            bindField("p_STAT_TERM", &TDeliveryPeriod::p_STAT_TERM),
            bindField("p_DELIVERY_METHOD", &TDeliveryPeriod::p_DELIVERY_METHOD),
            bindField("p_DELIVERY_DATE_BEGIN", &TDeliveryPeriod::p_DELIVERY_DATE_BEGIN),
            bindField("p_DELIVERY_DATE_END", &TDeliveryPeriod::p_DELIVERY_DATE_END),
            bindField("p_D_P_TEXT", &TDeliveryPeriod::p_D_P_TEXT),
        });
    return b;
}

/*
 * Resets both records in place: -1 marks a number or date as not chosen, and the texts become
 * empty.
 */
#include "client/core/ZDMisc.h"

void ResetPaymentCondition(TPaymentCondition &pc)
{
    pc.p_ID_GOOD = -1;
    pc.p_DELIVERIES = -1;
    pc.p_PREPAYMENT = -1;
    pc.p_PREPAYMENT_TERM = -1;
    pc.p_PREPAYMENT_MOMENT = -1;
    pc.p_PREPAYMENT_DAY = -1;
    pc.p_DEFERRED_1 = -1;
    pc.p_DEFERRED_TERM_1 = -1;
    pc.p_DEFERRED_2 = -1;
    pc.p_DEFERRED_TERM_2 = -1;
    pc.p_DEFERRED_MOMENT = -1;
    pc.p_DEFERRED_DAY = -1;
    // Goes back to 6, so a test for -1 never finds it unset after a reset.
    pc.p_ID_APPLICATION = 6;
    pc.p_P_C_TEXT.clear();
}

void ResetDeliveryPeriod(TDeliveryPeriod &dp)
{
    dp.p_STAT_TERM = -1;
    dp.p_DELIVERY_METHOD = -1;
    dp.p_DELIVERY_DATE_BEGIN = -1.0;
    dp.p_DELIVERY_DATE_END = -1.0;
    dp.p_D_P_TEXT.clear();
}

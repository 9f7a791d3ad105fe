#pragma once

#include "client/core/PolevodClasses.h"

// Puts payment terms into their state of nothing chosen; the two dates keep their values.
void ResetPaymentCondition(TPaymentCondition &pc);
// Puts a delivery period into its state of nothing chosen.
void ResetDeliveryPeriod(TDeliveryPeriod &dp);

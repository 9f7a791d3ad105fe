#include "client/core/ZDConst.h"

// The page size is a divisor before the first resize sets it.
int DemandsPageSize = 1;
int SessionID = 0;
int SessionType = 0;
int TraderDirection = 0;
QString OutputCurrencyCode;
int AnalogMode = 0;
bool IsSpecialFirstPeriod = false;
int PressedButtonID = 0;
int IsFixedDelivCondition = 0;
int IsGroupAnalogues = 0;
int NewMessageCount = 0;
int PendingDemandFilterIndex = 0;
int PendingDemandFilterThirdIndex = 0;
double CargoTotalValue = 0.0;
int CargoCount = 0;

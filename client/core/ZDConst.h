#pragma once

#include <QString>

// Values that describe the chosen session and carry choices between screens. They belong to the
// main thread: workers take the ones they need with their request parameters, copied on the main
// thread before each request.

extern int DemandsPageSize;               // rows per page of the demand lists, at least 1
extern int SessionID;                     // the chosen session
extern int SessionType;                   // s_ID_Session_Type of the chosen session
extern int TraderDirection;               // effective direction: 1 buyer, 2 seller
extern QString OutputCurrencyCode;        // display currency of the demand lists; "000" = each demand's own
extern int AnalogMode;                    // 1 while the demands screen works on an analogue demand
extern bool IsSpecialFirstPeriod;         // the current period is the special first period
extern int PressedButtonID;               // the demands-screen button that opened the analogues form
extern int IsFixedDelivCondition;         // 1 when the shown lot's delivery condition is fixed
extern int IsGroupAnalogues;              // analogue-grouping flag of the chosen session
extern int NewMessageCount;               // unread messages shown on the messages tab
extern int PendingDemandFilterIndex;      // filter for the demands screen; 0 = nothing pending
extern int PendingDemandFilterThirdIndex; // filter for the corrections screen; 0 = nothing pending
extern double CargoTotalValue;            // total quantity of the shown lot's consignees
extern int CargoCount;                    // number of the shown lot's consignees

// The client's window messages (user-message base 1024).
constexpr int WM_GET_PERIOD_STATE = 1024 + 1;
constexpr int WM_REFRESH_DATA = 1024 + 2;
constexpr int WM_ERROR_STOP = 1024 + 3;
constexpr int WM_SHOW_STATUS = 1024 + 4;
constexpr int WM_CLEAR_DATA = 1024 + 5;
constexpr int WM_NEW_MESSAGES = 1024 + 6;

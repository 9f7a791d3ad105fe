#pragma once

#include <QString>
#include <utility>

// Values that describe the chosen session and carry choices between screens. The global data
// module owns the one object of a run and the screens get it in their context. It belongs to the
// main thread: workers take the values they need with their request parameters, copied on the
// main thread before each request.
struct TSessionState
{
    // One object of a run: a copy would stop seeing what the screens hand each other.
    TSessionState() = default;
    TSessionState(const TSessionState &) = delete;
    TSessionState &operator=(const TSessionState &) = delete;

    int DemandsPageSize = 0;           // rows per page of the demand lists; 0 until a list's grid is laid out
    int SessionID = 0;                 // the chosen session
    int SessionType = 0;               // s_ID_Session_Type of the chosen session
    int TraderDirection = 0;           // effective direction: 1 buyer, 2 seller
    QString OutputCurrencyCode;        // display currency of the demand lists; "000" = each demand's own
    int AnalogMode = 0;                // 1 while the demands screen works on an analogue demand
    bool IsSpecialFirstPeriod = false; // the current period is the special first period
    int PressedButtonID = 0;           // the demands screen's card view, as the analogues form shows it
    int IsFixedDelivCondition = 0;     // 1 when the shown lot's delivery condition is fixed
    int IsGroupAnalogues = 0;          // analogue-grouping flag of the chosen session
    int NewMessageCount = 0;           // unread messages shown on the messages tab
    int PendingDemandFilterIndex = 0;  // filter for the demands screen; 0 = nothing pending
    int PendingDemandFilterThirdIndex = 0; // filter for the corrections screen; 0 = nothing pending
    double CargoTotalValue = 0.0;          // total quantity of the shown lot's consignees
    int CargoCount = 0;                    // number of the shown lot's consignees

    // One screen hands the other the filter its list is to show when the trader next opens it.
    void HandDemandFilterToDemands(int AIndex) { PendingDemandFilterIndex = AIndex; }
    void HandDemandFilterToCorrections(int AIndex) { PendingDemandFilterThirdIndex = AIndex; }
    // The pending filter of a screen, taken once (0 = nothing pending).
    int TakePendingDemandFilter() { return std::exchange(PendingDemandFilterIndex, 0); }
    int TakePendingDemandFilterThird() { return std::exchange(PendingDemandFilterThirdIndex, 0); }
};

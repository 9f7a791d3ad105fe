#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// Stages of a trading session (the session record's s_ID_Stage_Session) that the main window acts
// on; other values change nothing.
enum class TSessionStage : std::int32_t
{
    Trading = 15,           // trading: polled every minute, the screens refresh
    Finished = 20,          // the session is over: the client logs off and closes
    TradingFrequent = 24,   // trading: polled every 15 s, the screens refresh
    DealsConfirmation = 25, // buyers confirm the deals: polled every minute, the screens rest
};

// Period types (the period record's per_ID_Type_Period); each shows its own trading tabs.
enum class TPeriodType : std::int32_t
{
    None = 0,
    PreTrading = 1,        // demands
    ClosedTrading = 2,     // demands and deals
    Correction = 3,        // corrections and deals
    TradingAndResults = 4, // demands and deals
    Addressed = 5,         // addressed demands
};

// The screens the rules name.
enum class TTradingScreen
{
    None,
    Demands,
    Corrections,
    Deals
};

// Pages of the main window's page control.
enum TMainPage : int
{
    pgDemands = 0,
    pgCorrections = 1,
    pgDeals = 2,
    pgDeposit = 3,
    pgMessages = 4
};

// What the main window does with one period-data message, as decided by the stage and period
// rules; the window applies it in this order (after starting its polling timer).
struct TPeriodDataPlan
{
    // 1. The stage.
    std::optional<int> Interval{}; // the new polling base interval
    bool CanRefreshFrames = false;
    bool EndSession = false; // stop polling, error stop, log off, the closing message, close

    // 2. The period type (the refresh only while the screens may refresh).
    TTradingScreen Refresh = TTradingScreen::None;
    TTradingScreen PendingFilter = TTradingScreen::None; // Demands or Corrections
    std::optional<std::array<bool, 3>> TradingTabs{};    // pages 0, 1 and 2 shown
    QString DemandsCaption{};                            // empty: unchanged

    // 3. (The deposits and messages tabs are shown and the messages screen refreshed always.)

    // 4. A change of period type.
    std::optional<int> ActivatePage{};
    TTradingScreen RefreshOnChange = TTradingScreen::None; // whether or not the screens may refresh
    TTradingScreen ResetCurrency = TTradingScreen::None;   // its currency box and OutputCurrencyCode := "000"

    bool operator==(const TPeriodDataPlan &) const = default;
};

// The rules of the main window for one period-data message: `stage` and `type` as the records
// say, `previousType` the type seen last (FIDTypePeriod), `activePage` the page shown when the
// message arrived, `canRefreshFrames` whether the screens may refresh so far. Pure: no widgets.
TPeriodDataPlan PlanPeriodData(TSessionStage stage, TPeriodType type, TPeriodType previousType,
                               int activePage, bool canRefreshFrames);

// The main window's stage and period-type rules as a table, without widgets.
#include "client/core/ZDMainFormPlan.h"

#include <gtest/gtest.h>
#include <ostream>

// Lets GoogleTest print a plan when a comparison fails. It stands outside the unnamed namespace
// because GoogleTest finds the operator through the argument's type. An unset interval or page
// prints as -1, which is a display value only.
std::ostream &operator<<(std::ostream &os, const TPeriodDataPlan &p)
{
    // One digit for each tab flag, so {true, false, true} prints as 101; a dash means that the
    // plan leaves the tabs alone.
    const auto tabs = p.TradingTabs ? QStringLiteral("%1%2%3")
                                          .arg(int((*p.TradingTabs)[0]))
                                          .arg(int((*p.TradingTabs)[1]))
                                          .arg(int((*p.TradingTabs)[2]))
                                    : QStringLiteral("-");
    return os << "{interval " << p.Interval.value_or(-1) << ", may refresh " << p.CanRefreshFrames << ", end "
              << p.EndSession << ", refresh " << int(p.Refresh) << ", pending " << int(p.PendingFilter)
              << ", tabs " << tabs.toStdString() << ", caption \"" << p.DemandsCaption.toStdString()
              << "\", page " << p.ActivatePage.value_or(-1) << ", refresh on change "
              << int(p.RefreshOnChange) << ", currency " << int(p.ResetCurrency) << "}";
}

namespace {

using S = TTradingScreen;
using T = TPeriodType;
using Tabs = std::array<bool, 3>;

// The caption expected for the known period types except addressed demands. Corrections set it
// too, so leaving addressed demands puts the ordinary caption back.
const QString kDemands = QStringLiteral("Заявки");

// One row of the table: the arguments of PlanPeriodData and the whole plan it must return.
struct Case
{
    const char *what;
    // A plain number, turned into TSessionStage at the call, so a row can use any stage without a
    // named constant.
    std::int32_t stage;
    // When the two differ, the rows for known types expect a page to be activated and its screen
    // refreshed; when they are equal, those fields stay unset.
    T type, previous;
    int active;
    // The permission to refresh as it stood before the call. Stages 15 and 24 grant it, stages 20
    // and 25 withdraw it, and stage 14 passes it on unchanged.
    bool canRefresh;
    // Fields left out of a row keep their defaults and are compared as well, so a row also states
    // what must not happen. A new field in TPeriodDataPlan needs a look at each row.
    TPeriodDataPlan expected;
};

TEST(MainFormPlan, StageAndPeriodTypeRules)
{
    // Stage and period type act separately. The stage sets the interval (60000 for 15 and 25,
    // 15000 for 24, none for 14 and 20) and the permission; the type sets the tabs, caption and
    // pending filter. The immediate refresh needs both the new permission and an active page that
    // belongs to the type: in the first row stage 15 turns false into true and the demands are
    // refreshed in the same call, while corrections with the demands page active refresh nothing.
    const Case cases[] = {
        {"first data of a trading session: demands shown, refreshed, currency back to 000",
         15,
         T::PreTrading,
         T::None,
         pgDemands,
         false,
         {.Interval = 60000,
          .CanRefreshFrames = true,
          .Refresh = S::Demands,
          .PendingFilter = S::Demands,
          .TradingTabs = Tabs{true, false, false},
          .DemandsCaption = kDemands,
          .ActivatePage = pgDemands,
          .RefreshOnChange = S::Demands,
          .ResetCurrency = S::Demands}},
        {"before stage 15 or 24 the active screen is not refreshed",
         14,
         T::ClosedTrading,
         T::ClosedTrading,
         pgDeals,
         false,
         {.PendingFilter = S::Demands, .TradingTabs = Tabs{true, false, true}, .DemandsCaption = kDemands}},
        {"stage 24 polls every 15 s and refreshes the deals when their page is active",
         24,
         T::ClosedTrading,
         T::ClosedTrading,
         pgDeals,
         false,
         {.Interval = 15000,
          .CanRefreshFrames = true,
          .Refresh = S::Deals,
          .PendingFilter = S::Demands,
          .TradingTabs = Tabs{true, false, true},
          .DemandsCaption = kDemands}},
        {"another stage keeps the permission to refresh",
         14,
         T::TradingAndResults,
         T::TradingAndResults,
         pgDemands,
         true,
         {.CanRefreshFrames = true,
          .Refresh = S::Demands,
          .PendingFilter = S::Demands,
          .TradingTabs = Tabs{true, false, true},
          .DemandsCaption = kDemands}},
        {"deposits active: no list screen refreshed",
         15,
         T::TradingAndResults,
         T::TradingAndResults,
         pgDeposit,
         true,
         {.Interval = 60000,
          .CanRefreshFrames = true,
          .PendingFilter = S::Demands,
          .TradingTabs = Tabs{true, false, true},
          .DemandsCaption = kDemands}},
        {"stage 25 stops the refresh; a new type still refreshes its screen",
         25,
         T::TradingAndResults,
         T::ClosedTrading,
         pgDemands,
         true,
         {.Interval = 60000,
          .PendingFilter = S::Demands,
          .TradingTabs = Tabs{true, false, true},
          .DemandsCaption = kDemands,
          .ActivatePage = pgDemands,
          .RefreshOnChange = S::Demands,
          .ResetCurrency = S::Demands}},
        {"stage 20 ends the session; the rest of the rules still apply",
         20,
         T::Correction,
         T::ClosedTrading,
         pgCorrections,
         true,
         {.EndSession = true,
          .PendingFilter = S::Corrections,
          .TradingTabs = Tabs{false, true, true},
          .DemandsCaption = kDemands,
          .ActivatePage = pgCorrections,
          .RefreshOnChange = S::Corrections,
          .ResetCurrency = S::Corrections}},
        {"corrections: their own page",
         15,
         T::Correction,
         T::Correction,
         pgCorrections,
         true,
         {.Interval = 60000,
          .CanRefreshFrames = true,
          .Refresh = S::Corrections,
          .PendingFilter = S::Corrections,
          .TradingTabs = Tabs{false, true, true},
          .DemandsCaption = kDemands}},
        {"corrections: the deals",
         15,
         T::Correction,
         T::Correction,
         pgDeals,
         true,
         {.Interval = 60000,
          .CanRefreshFrames = true,
          .Refresh = S::Deals,
          .PendingFilter = S::Corrections,
          .TradingTabs = Tabs{false, true, true},
          .DemandsCaption = kDemands}},
        {"corrections: the demands page is not theirs",
         15,
         T::Correction,
         T::Correction,
         pgDemands,
         true,
         {.Interval = 60000,
          .CanRefreshFrames = true,
          .PendingFilter = S::Corrections,
          .TradingTabs = Tabs{false, true, true},
          .DemandsCaption = kDemands}},
        {"addressed demands keep the display currency and take no pending filter",
         15,
         T::Addressed,
         T::PreTrading,
         pgDemands,
         true,
         {.Interval = 60000,
          .CanRefreshFrames = true,
          .Refresh = S::Demands,
          .TradingTabs = Tabs{true, false, false},
          .DemandsCaption = QStringLiteral("Адресные заявки"),
          .ActivatePage = pgDemands,
          .RefreshOnChange = S::Demands}},
        {"an unknown period type changes no tab and activates nothing",
         15,
         TPeriodType(7),
         T::PreTrading,
         pgDemands,
         true,
         {.Interval = 60000, .CanRefreshFrames = true}},
    };
    for (const Case &c : cases) {
        // Adds the row's description to a failure message, since all rows share one assertion.
        SCOPED_TRACE(c.what);
        // The assertion is not fatal, so the remaining rows still run after a mismatch. The
        // canRefresh value comes from the row, not from the plan before it, which keeps the rows
        // independent of their order.
        EXPECT_EQ(PlanPeriodData(TSessionStage(c.stage), c.type, c.previous, c.active, c.canRefresh),
                  c.expected);
    }
}

} // namespace

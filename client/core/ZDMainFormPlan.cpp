/*
 * Builds the plan in three steps: the stage sets the polling interval and the right to refresh,
 * the period type picks the screen, tabs and caption, and a change of type adds a page switch.
 * Nothing is remembered between calls, so the caller supplies the previous type and refresh flag.
 */
#include "client/core/ZDMainFormPlan.h"

TPeriodDataPlan PlanPeriodData(TSessionStage stage, TPeriodType type, TPeriodType previousType,
                               int activePage, bool canRefreshFrames)
{
    using S = TTradingScreen;
    TPeriodDataPlan plan;

    // This value survives only for a stage the switch does not list; the listed ones overwrite it.
    plan.CanRefreshFrames = canRefreshFrames;
    switch (stage) {
    case TSessionStage::Trading:
        plan.Interval = 60000;
        plan.CanRefreshFrames = true;
        break;
    case TSessionStage::TradingFrequent:
        plan.Interval = 15000;
        plan.CanRefreshFrames = true;
        break;
    case TSessionStage::DealsConfirmation:
        plan.Interval = 60000;
        plan.CanRefreshFrames = false;
        break;
    case TSessionStage::Finished:
        plan.CanRefreshFrames = false;
        plan.EndSession = true;
        break;
    }

    // The active list screen of the period: its own page, or the deals.
    const auto activeOf = [activePage](int ownPage, S own) {
        if (activePage == ownPage)
            return own;
        return activePage == pgDeals ? S::Deals : S::None;
    };
    S refresh = S::None;
    switch (type) {
    case TPeriodType::PreTrading:
        // Chosen whatever page is active, as this period shows no deals tab.
        refresh = S::Demands;
        plan.PendingFilter = S::Demands;
        plan.TradingTabs = {true, false, false};
        plan.DemandsCaption = QStringLiteral("Заявки");
        break;
    case TPeriodType::ClosedTrading:
    case TPeriodType::TradingAndResults:
        refresh = activeOf(pgDemands, S::Demands);
        plan.PendingFilter = S::Demands;
        plan.TradingTabs = {true, false, true};
        plan.DemandsCaption = QStringLiteral("Заявки");
        break;
    case TPeriodType::Addressed:
        refresh = activeOf(pgDemands, S::Demands);
        plan.TradingTabs = {true, false, false};
        plan.DemandsCaption = QStringLiteral("Адресные заявки");
        break;
    case TPeriodType::Correction:
        refresh = activeOf(pgCorrections, S::Corrections);
        plan.PendingFilter = S::Corrections;
        plan.TradingTabs = {false, true, true};
        plan.DemandsCaption = QStringLiteral("Заявки");
        break;
    case TPeriodType::None:
        break;
    }
    // Only the refresh is held back: in DealsConfirmation the tabs, caption and pending filter are
    // still set.
    if (plan.CanRefreshFrames)
        plan.Refresh = refresh;

    // Compares exact types, so going from ClosedTrading to TradingAndResults counts as a change
    // although their tabs are equal. RefreshOnChange is set here without looking at
    // CanRefreshFrames.
    if (type != previousType) {
        switch (type) {
        case TPeriodType::PreTrading:
        case TPeriodType::ClosedTrading:
        case TPeriodType::TradingAndResults:
            plan.ActivatePage = pgDemands;
            plan.RefreshOnChange = S::Demands;
            plan.ResetCurrency = S::Demands;
            break;
        case TPeriodType::Correction:
            plan.ActivatePage = pgCorrections;
            plan.RefreshOnChange = S::Corrections;
            plan.ResetCurrency = S::Corrections;
            break;
        case TPeriodType::Addressed: // the display currency stays
            plan.ActivatePage = pgDemands;
            plan.RefreshOnChange = S::Demands;
            break;
        case TPeriodType::None:
            break;
        }
    }
    return plan;
}

#include "client/demands/ZDCardViewPlan.h"

namespace card_plan {

TCardRequestPlan PlanCardRequest(TDemandScreen AScreen, TCardTrigger ATrigger, const TCardState &AShown,
                                 std::int32_t AIdDemand, std::int32_t AView)
{
    const bool demands = AScreen == TDemandScreen::Demands;
    TCardRequestPlan plan;
    if (ATrigger == TCardTrigger::Sent) {
        plan.take = true;
        plan.card = TCardRequestPlan::Card::Fetch;
        plan.lookUpConditions = demands && AView == cvCounter;
        return plan;
    }
    // The counter demand's rows came while the queue emptied: no own card to show beside them.
    if (ATrigger == TCardTrigger::CounterRows && !AShown.queueHasRows) {
        plan.card = TCardRequestPlan::Card::Empty;
        return plan;
    }
    // The queue's view asks again for its button; on the corrections screen for every request,
    // whose card brings the queue with it.
    const bool queueAgain = AView == cvQueue && (!demands || ATrigger != TCardTrigger::Follow);
    if ((AShown.demand > 0 || AIdDemand > 0) &&
        (AIdDemand != AShown.demand || AShown.sentAwaited || AView != AShown.view || queueAgain)) {
        plan.take = true;
        // On the demands screen the queue's own card follows its queue: with none, nothing to show.
        const bool fetch = demands && ATrigger == TCardTrigger::Follow && AView == cvQueue ? AShown.queueHasRows
                                                                                          : AIdDemand >= 1;
        plan.card = fetch ? TCardRequestPlan::Card::Fetch : TCardRequestPlan::Card::Empty;
        plan.tellEmptied = !demands && !fetch;
    }
    const std::int32_t view = plan.take ? AView : AShown.view;
    plan.lookUpConditions = !demands || ATrigger != TCardTrigger::Follow || view == cvCounter;
    return plan;
}

namespace {

using S = TCardStep;

std::vector<TCardStep> DemandsViewButton(const TCardFacts &f)
{
    std::vector<TCardStep> p;
    const std::int32_t v = f.view;
    const bool type4 = f.sessionType == 4;
    const bool same = f.panelOpen && f.openView == v;
    const bool wasClosed = !f.panelOpen;

    // Before.
    switch (v) {
    case cvCorrect:
        p.push_back(S::HideDestinationList);
        if (type4)
            p.push_back(S::RefreshCargo);
        p.insert(p.end(), {S::AnalogModeOff, S::ForgetAnalog, S::HideAnalogButton, S::LayOut});
        break;
    case cvNewDemand:
        p.push_back(S::AnalogModeOn);
        if (type4)
            p.push_back(S::RefreshCargo);
        p.insert(p.end(), {S::LayOut, S::FundRowBySession});
        break;
    case cvCounter:
        p.push_back(S::HideDestinationList);
        if (type4)
            p.push_back(S::RefreshCargo);
        p.insert(p.end(), {S::AnalogModeOff, S::LayOut, S::HideFundRow});
        if (f.destinationVis)
            p.push_back(S::ShowDestination);
        break;
    case cvInfo:
        p.insert(p.end(), {S::HideDestinationList, S::AnalogModeOff, S::ForgetAnalog});
        if (type4)
            p.push_back(S::RefreshCargo);
        p.insert(p.end(), {S::HideCargoButton, S::AnalogRule, S::ViewAnalogCaption, S::LayOut});
        break;
    case cvQueue:
        p.insert(p.end(), {S::HideDestinationList, S::AnalogModeOff, S::LayOut, S::ForgetAnalog, S::AnalogRule,
                           S::ViewAnalogCaption, S::HideFundRow, S::OpenCounterCard});
        break;
    default: return {};
    }

    // The same view again closes the panel.
    if (same) {
        p.insert(p.end(), {S::ClosePanel, S::HideCargoButton});
        if (v == cvNewDemand || v == cvCounter)
            p.insert(p.end(), {S::ViewAnalogCaption, S::AnalogRule});
        if (v == cvCounter)
            p.push_back(S::PressedView4);
        if (v == cvQueue)
            p.push_back(S::HideDelAlter);
        return p;
    }

    if (wasClosed)
        p.push_back(S::OpenPanel);
    p.push_back(v == cvQueue ? S::FetchQueue : S::FetchCard);
    p.push_back(S::ShowCargoButton);
    if (v == cvNewDemand || v == cvCounter) {
        if (v == cvCounter || !wasClosed)
            p.push_back(S::IncotermLink);
        p.insert(p.end(), {S::OfferAnalogCaption, S::AnalogRule});
        if (v == cvNewDemand) {
            p.push_back(S::Destinations);
            if (wasClosed)
                p.push_back(S::IncotermLink);
        }
    } else if (v == cvCorrect && wasClosed) {
        p.push_back(S::IncotermLink);
    }

    // After.
    switch (v) {
    case cvCorrect:
        if (f.destinationVis)
            p.push_back(S::ShowDestination);
        p.push_back(S::CloseCounterCard);
        break;
    case cvNewDemand:
        p.push_back(S::CloseCounterCard);
        if (f.destinationVis)
            p.push_back(S::ShowDestination);
        break;
    case cvCounter: p.insert(p.end(), {S::SetView, S::DeliveryConditionEditor, S::CloseCounterCard}); break;
    case cvInfo: p.insert(p.end(), {S::SetView, S::IncotermLink, S::FollowCard, S::CloseCounterCard}); break;
    case cvQueue:
        if (type4)
            p.push_back(S::RefreshCargo);
        break;
    default: break;
    }
    p.push_back(S::SetView);
    return p;
}

std::vector<TCardStep> CorrectionsViewButton(const TCardFacts &f)
{
    const std::int32_t v = f.view;
    if (v != cvCorrect && v != cvQueue)
        return {};
    const bool type4 = f.sessionType == 4;
    std::vector<TCardStep> p{S::LayOut};
    if (v == cvCorrect && type4)
        p.push_back(S::RefreshCargo);
    if (f.panelOpen && f.openView == v) {
        p.insert(p.end(), {S::ClosePanel, S::HideCargoButton});
        return p;
    }
    if (f.panelOpen) {
        if (v == cvCorrect) {
            p.insert(p.end(), {S::CloseCounterCard, S::FetchCard});
        } else {
            p.insert(p.end(), {S::OpenCounterCard, S::FetchCard});
            if (type4)
                p.push_back(S::RefreshCargoAlter);
        }
    } else {
        p.push_back(S::OpenPanel);
        if (v == cvCorrect) {
            // The counter card opens and closes: the module forgets the card before the view's.
            p.insert(p.end(), {S::OpenCounterCard, S::CloseCounterCard, S::IncotermLink, S::FetchCard});
        } else {
            p.insert(p.end(), {S::IncotermLink, S::FetchCard});
            if (type4)
                p.push_back(S::RefreshCargoAlter);
            p.push_back(S::OpenCounterCard);
        }
    }
    p.insert(p.end(), {S::ShowCargoButton, S::SetDestination, S::SetView, S::DeliveryConditionEditor});
    return p;
}

std::vector<TCardStep> DemandsFocusMove(const TCardFacts &f)
{
    if (!f.panelOpen || !f.onRow)
        return {};
    std::vector<TCardStep> p;
    const bool changed = f.changed;
    switch (f.view) {
    case cvCorrect:
        p.push_back(S::HideDestinationList);
        if (changed)
            p.insert(p.end(), {S::RefreshCargo, S::IncotermLink, S::FollowCard});
        p.insert(p.end(), {S::ShowCargoButton, S::SendCaption, S::OwnDemandEditing});
        break;
    case cvNewDemand:
        if (changed)
            p.insert(p.end(), {S::FollowCard, S::RefreshCargo, S::LoadAnalogues, S::AnalogRule, S::ShowCargoButton,
                               S::OfferAnalogCaption, S::Destinations});
        p.push_back(S::SendCaption);
        break;
    case cvCounter:
        p.push_back(S::HideDestinationList);
        if (changed)
            p.insert(p.end(), {S::RefreshCargo, S::LayOut, S::ShowCargoButton, S::IncotermLink, S::FollowCard,
                               S::DeliveryConditionEditor, S::AnalogRule, S::OfferAnalogCaption});
        break;
    case cvInfo:
        p.push_back(S::HideDestinationList);
        // The same lot again asks the server nothing: an idle open card stays quiet.
        if (changed)
            p.insert(p.end(), {S::RefreshCargo, S::IncotermLink, S::FollowCard, S::ViewAnalogCaption,
                               S::ShowCargoButton, S::AnalogRule});
        break;
    case cvQueue:
        p.push_back(S::HideDestinationList);
        if (changed)
            p.insert(p.end(), {S::LayOut, S::FetchQueue, S::AnalogRule, S::ViewAnalogCaption, S::RefreshCargo});
        break;
    default: break;
    }
    return p;
}

std::vector<TCardStep> CorrectionsFocusMove(const TCardFacts &f)
{
    if (!f.panelOpen)
        return f.changed || f.first ? std::vector<TCardStep>{S::IncotermLink} : std::vector<TCardStep>{};
    if (!f.onRow || f.first)
        return {};
    std::vector<TCardStep> p{S::MarkCounterCard};
    if (!f.changed)
        return p;
    if (f.direction == 2) {
        p.insert(p.end(), {S::IncotermLink, S::FollowCard, S::InitialGoodRule,
                           f.view == cvQueue ? S::RefreshCargoAlter : S::RefreshCargo, S::ShowCargoButton,
                           S::DeliveryConditionEditor, S::DecisionColumns});
    } else if (f.direction == 1) {
        p.insert(p.end(), {S::IncotermLink, S::FollowCard, S::RefreshCargo, S::ShowCargoButton});
    }
    return p;
}

} // namespace

std::vector<TCardStep> PlanViewButton(const TCardFacts &AFacts)
{
    return AFacts.screen == TDemandScreen::Demands ? DemandsViewButton(AFacts) : CorrectionsViewButton(AFacts);
}

std::vector<TCardStep> PlanFocusMove(const TCardFacts &AFacts)
{
    return AFacts.screen == TDemandScreen::Demands ? DemandsFocusMove(AFacts) : CorrectionsFocusMove(AFacts);
}

} // namespace card_plan

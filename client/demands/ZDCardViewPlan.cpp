/*
 * Decides what a demand card has to do, as plain data, without touching any window or server
 * itself. Given facts about the screen, the view and the session, it returns whether to take a new
 * card, the ordered steps for a view button or a move to another row, or the look of the rows and
 * columns. The results depend only on the arguments and no state is kept between calls. The order
 * of the steps is part of the result: the caller has to carry them out as listed. The demands and
 * the corrections screens follow different rules, so most plans split on the screen first.
 */
#include "client/demands/ZDCardViewPlan.h"

#include <initializer_list>

namespace card_plan {

TCardRequestPlan PlanCardRequest(TDemandScreen AScreen, TCardTrigger ATrigger, const TCardState &AShown,
                                 std::int32_t AIdDemand, std::int32_t AView)
{
    const bool demands = AScreen == TDemandScreen::Demands;
    TCardRequestPlan plan;
    // After a sent demand the card is fetched whatever is on show, even the same demand in the
    // same view. The conditions are looked up only for the counter view of the demands screen.
    if (ATrigger == TCardTrigger::Sent) {
        plan.take = true;
        plan.card = TCardRequestPlan::Card::Fetch;
        plan.lookUpConditions = demands && AView == cvCounter;
        return plan;
    }
    // The counter demand's rows came while the queue emptied: no own card to show beside them.
    if (ATrigger == TCardTrigger::CounterRows && !AShown.queueHasRows) {
        // Returns with take left at its default, so the card is emptied without the request being
        // taken over as the shown one.
        plan.card = TCardRequestPlan::Card::Empty;
        return plan;
    }
    // The queue's view asks again for its button; on the corrections screen for every request,
    // whose card brings the queue with it.
    const bool queueAgain = AView == cvQueue && (!demands || ATrigger != TCardTrigger::Follow);
    // With no demand on show and none asked for, there is nothing to do. Otherwise one difference
    // is enough. Demand 7 asked for while 7 is shown in the same view, with nothing awaited and no
    // queue to repeat, is not taken; going from 7 to 0 is taken, and empties the card because 0 is
    // no demand.
    if ((AShown.demand > 0 || AIdDemand > 0) &&
        (AIdDemand != AShown.demand || AShown.sentAwaited || AView != AShown.view || queueAgain)) {
        plan.take = true;
        // On the demands screen the queue's own card follows its queue: with none, nothing to show.
        const bool fetch = demands && ATrigger == TCardTrigger::Follow && AView == cvQueue
                               ? AShown.queueHasRows
                               : AIdDemand >= 1;
        plan.card = fetch ? TCardRequestPlan::Card::Fetch : TCardRequestPlan::Card::Empty;
        // Only the corrections screen is told that its card became empty; on the demands screen
        // the flag stays false.
        plan.tellEmptied = !demands && !fetch;
    }
    // A request that was not taken leaves the old view on show, so the rule below must judge by
    // that one and not by the view asked for.
    const std::int32_t view = plan.take ? AView : AShown.view;
    // On the demands screen, merely following the focus looks the conditions up in the counter
    // view alone. Any other trigger that gets this far, and the corrections screen, looks them up
    // in each view.
    plan.lookUpConditions = !demands || ATrigger != TCardTrigger::Follow || view == cvCounter;
    return plan;
}

namespace {

using S = TCardStep;

// Room for the longest plan, taken at once: the steps are then appended without a reallocation
// in between, which also lets the optimiser see that every append stays within the buffer.
constexpr std::size_t kPlanRoom = 48;

// The room is reserved before the first steps go in. It is no limit: a longer plan would still be
// correct, only with a reallocation.
std::vector<TCardStep> Steps(std::initializer_list<TCardStep> first = {})
{
    std::vector<TCardStep> p;
    p.reserve(kPlanRoom);
    p.insert(p.end(), first);
    return p;
}

// Arguments left out stay unset, which differs from false: Look(false) hides an item and says
// nothing about editing it.
TItemLook Look(std::optional<bool> shown, std::optional<bool> editable = std::nullopt,
               TItemLook::Style style = TItemLook::Style::Keep)
{
    TItemLook l;
    l.shown = shown;
    l.editable = editable;
    l.style = style;
    return l;
}

// Builds the plan in three parts: steps before the panel changes, the opening and fetching, and
// steps after it. The first part runs even when the press only closes the panel. For the
// information view with session type 4, already open, the plan is the eight steps of its first
// part followed by ClosePanel and HideCargoButton.
std::vector<TCardStep> DemandsViewButton(const TCardFacts &f)
{
    std::vector<TCardStep> p = Steps();
    const std::int32_t v = f.view;
    const bool type4 = f.sessionType == 4;
    // The open view counts only while the panel is open. After a close, pressing the same button
    // opens the view again.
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
        // Unlike the other views, this one does not refresh the cargo here; for session type 4
        // that comes last but one, after the queue has been fetched.
        p.insert(p.end(), {S::HideDestinationList, S::AnalogModeOff, S::LayOut, S::ForgetAnalog,
                           S::AnalogRule, S::ViewAnalogCaption, S::HideFundRow, S::OpenCounterCard});
        break;
    default:
        // An unknown view gives an empty plan, so the panel keeps its state.
        return {};
    }

    // The same view again closes the panel.
    if (same) {
        // Closing ends the plan here, with no fetch and no SetView. The views that had changed the
        // analogue caption or the pressed button put them back first.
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
    // The queue view fetches its queue in place of the card. The panel, if closed, is opened
    // before either fetch.
    p.push_back(v == cvQueue ? S::FetchQueue : S::FetchCard);
    p.push_back(S::ShowCargoButton);
    if (v == cvNewDemand || v == cvCounter) {
        // IncotermLink moves with the case. The counter view has it here in any case; a new demand
        // has it here when the panel was already open, and after Destinations when it was closed.
        // Either way it comes once.
        if (v == cvCounter || !wasClosed)
            p.push_back(S::IncotermLink);
        p.insert(p.end(), {S::OfferAnalogCaption, S::AnalogRule});
        if (v == cvNewDemand) {
            p.push_back(S::Destinations);
            if (wasClosed)
                p.push_back(S::IncotermLink);
        }
    } else if (v == cvCorrect && wasClosed) {
        // A correction chosen while another view is open gets no IncotermLink; only opening the
        // panel brings it.
        p.push_back(S::IncotermLink);
    }

    // After.
    switch (v) {
    case cvCorrect:
        // The destination is shown before the counter card closes, while a new demand does these
        // two the other way round.
        if (f.destinationVis)
            p.push_back(S::ShowDestination);
        p.push_back(S::CloseCounterCard);
        break;
    case cvNewDemand:
        p.push_back(S::CloseCounterCard);
        if (f.destinationVis)
            p.push_back(S::ShowDestination);
        break;
    case cvCounter:
        // SetView stands ahead of the steps that follow it here and in the information view, and
        // comes once more as the common last step.
        p.insert(p.end(), {S::SetView, S::DeliveryConditionEditor, S::CloseCounterCard});
        break;
    case cvInfo:
        p.insert(p.end(), {S::SetView, S::IncotermLink, S::FollowCard, S::CloseCounterCard});
        break;
    case cvQueue:
        if (type4)
            p.push_back(S::RefreshCargo);
        break;
    default:
        break;
    }
    p.push_back(S::SetView);
    return p;
}

// This screen has only the correction and the queue view; any other view gives an empty plan.
// LayOut comes first in each case, even when the press closes the panel.
std::vector<TCardStep> CorrectionsViewButton(const TCardFacts &f)
{
    const std::int32_t v = f.view;
    if (v != cvCorrect && v != cvQueue)
        return {};
    const bool type4 = f.sessionType == 4;
    std::vector<TCardStep> p = Steps({S::LayOut});
    if (v == cvCorrect && type4)
        p.push_back(S::RefreshCargo);
    if (f.panelOpen && f.openView == v) {
        p.insert(p.end(), {S::ClosePanel, S::HideCargoButton});
        return p;
    }
    // Switching views in an open panel moves the counter card before the fetch and needs no
    // IncotermLink. For session type 4 the queue then refreshes RefreshCargoAlter after the fetch,
    // while the correction has already had RefreshCargo at the start.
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
            // Opening straight into the queue fetches first and opens the counter card last, the
            // reverse of switching to it in an open panel.
            p.insert(p.end(), {S::IncotermLink, S::FetchCard});
            if (type4)
                p.push_back(S::RefreshCargoAlter);
            p.push_back(S::OpenCounterCard);
        }
    }
    p.insert(p.end(), {S::ShowCargoButton, S::SetDestination, S::SetView, S::DeliveryConditionEditor});
    return p;
}

// Plans the move to another row while a view is open; with the panel closed or no row under the
// focus nothing happens. Most steps depend on the lot having changed. A move within the same lot
// leaves a new demand with SendCaption alone, and the queue with HideDestinationList alone. Unlike
// the view buttons, the cargo refresh here does not ask for the session type.
std::vector<TCardStep> DemandsFocusMove(const TCardFacts &f)
{
    if (!f.panelOpen || !f.onRow)
        return {};
    std::vector<TCardStep> p = Steps();
    const bool changed = f.changed;
    switch (f.view) {
    case cvCorrect:
        p.push_back(S::HideDestinationList);
        if (changed)
            p.insert(p.end(), {S::RefreshCargo, S::IncotermLink, S::FollowCard});
        // These run even for an unchanged lot: two rows of one lot can differ in whose demand they
        // hold, and the caption and the editing depend on that.
        p.insert(p.end(), {S::ShowCargoButton, S::SendCaption, S::OwnDemandEditing});
        break;
    case cvNewDemand:
        if (changed)
            p.insert(p.end(), {S::FollowCard, S::RefreshCargo, S::LoadAnalogues, S::AnalogRule,
                               S::ShowCargoButton, S::OfferAnalogCaption, S::Destinations});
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
            p.insert(p.end(),
                     {S::LayOut, S::FetchQueue, S::AnalogRule, S::ViewAnalogCaption, S::RefreshCargo});
        break;
    default:
        break;
    }
    return p;
}

// With the panel closed, a changed lot or the first move only sets IncotermLink. With it open, the
// first move is ignored, as is a move off the rows. An unchanged lot still marks the counter card,
// since the focus may have gone to another row of the queue.
std::vector<TCardStep> CorrectionsFocusMove(const TCardFacts &f)
{
    if (!f.panelOpen)
        return f.changed || f.first ? std::vector<TCardStep>{S::IncotermLink} : std::vector<TCardStep>{};
    if (!f.onRow || f.first)
        return {};
    std::vector<TCardStep> p = Steps({S::MarkCounterCard});
    if (!f.changed)
        return p;
    // Direction 2 gets the full set, with the cargo step chosen by the view; direction 1 gets the
    // short one with the plain cargo refresh. Any other direction stops at the mark.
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

namespace {

// Views 1 and 5 of the corrections screen: the trader of direction 2 corrects, direction 1 looks.
TViewLayout CorrectionsLayout(const TLayoutFacts &f)
{
    using St = TItemLook::Style;
    const TItemLook edit = Look(true, true, St::Edit);
    const TItemLook readOnly = Look(true, false, St::ReadOnly);
    TViewLayout l;
    l.queue = f.view == cvQueue;
    const bool corrects = f.direction == 2;
    const bool type4 = f.sessionType == 4;
    const bool baseGood0 = f.baseGood == 0;
    // Entries are appended in the order written. A row that no branch names gets no entry, which
    // is not the same as hiding it.
    const auto row = [&l](const char *name, const TItemLook &look) {
        l.rows.emplace_back(QLatin1String(name), look);
    };
    l.columns.emplace_back(QStringLiteral("LotValueAlter"), Look(l.queue));
    l.columns.emplace_back(QStringLiteral("CurPriceAlter"), Look(l.queue));
    // In the queue the good's name is read-only for both directions. In the correction view it
    // becomes editable only when direction 2, base good 0, session type 4 and prAnalog 1 come
    // together; if one is missing, the row gets no entry at all.
    if (l.queue) {
        row("GridDemandThirdInfoNameGood", readOnly);
        l.plainNameEditor = true;
    } else if (corrects && baseGood0 && type4 && f.prAnalog == 1) {
        row("GridDemandThirdInfoNameGood", edit);
    }
    if (!corrects)
        row("GridDemandThirdInfoMultiEditorLotValue", readOnly);
    // Direction 2 sees these two rows but cannot edit them; for other directions they are hidden.
    for (const char *r : {"GridDemandThirdInfoCodeClient", "GridDemandThirdInfoBranch"})
        row(r, Look(corrects, false, St::ReadOnly));
    for (const char *r :
         {"GridDemandThirdInfoCost", "GridDemandThirdInfoMultiEditorUslPost", "GridDemandThirdInfoUslOpl",
          "GridDemandThirdInfoSrokPost", "GridDemandThirdInfoLocation"})
        row(r, corrects ? edit : readOnly);
    // One condition opens both the Act and the NameVal row. Direction 2 with base good 0 and
    // session type 4 may edit them; with session type 0 they are shown read-only.
    const bool vatEditable = corrects && baseGood0 && type4;
    row("GridDemandThirdInfoAct", vatEditable ? edit : readOnly);
    if (corrects) {
        row("GridDemandThirdInfoNameVal", vatEditable ? edit : readOnly);
        // Typing a price needs the same condition and the queue view as well. Outside direction 2
        // the field keeps its default.
        l.priceTyping = l.queue && baseGood0 && type4;
    }
    l.decisionColumns = l.queue;
    if (corrects)
        l.inSight = {QStringLiteral("GridDemandThirdInfoCodeClient"),
                     QStringLiteral("GridDemandThirdInfoCost"), QStringLiteral("GridDemandThirdInfoAct")};
    return l;
}

} // namespace

// Describes how a view looks on either screen; the corrections screen has its own rules and leaves
// at once. For the demands screen the title and the common columns are set first, then the rows
// and columns of the view, and last the settings that follow from the session or from what the
// view has set.
TViewLayout PlanViewLayout(const TLayoutFacts &AFacts)
{
    const TLayoutFacts &f = AFacts;
    if (f.screen == TDemandScreen::Corrections)
        return CorrectionsLayout(f);
    using St = TItemLook::Style;
    const TItemLook keep{};
    const TItemLook hidden = Look(false);
    const TItemLook shown = Look(true);
    const TItemLook edit = Look(true, true, St::Edit);
    const TItemLook readOnly = Look(true, false, St::ReadOnly);
    TViewLayout l;
    const std::int32_t v = f.view;
    const bool type4 = f.sessionType == 4;
    // Session type 4 sells and any other type buys, so the counter view's title ends in "продажу"
    // for 4 and in "покупку" for 0.
    const QString side = type4 ? QStringLiteral("продажу") : QStringLiteral("покупку");
    switch (v) {
    case cvCorrect:
        l.title = QStringLiteral("Корректировка заявки");
        break;
    case cvNewDemand:
        l.title = QStringLiteral("Заявка на ") + side;
        break;
    case cvCounter:
        l.title = QStringLiteral("Встречная заявка на ") + side;
        break;
    // The information and the queue view share this title; a view with an unknown number gets it
    // too.
    default:
        l.title = QStringLiteral("Информация по заявке");
        break;
    }
    l.queue = v == cvQueue;
    l.headerCaption = l.queue ? QStringLiteral("ВСТРЕЧНАЯ   ") : QString();
    // Needs all three: the queue view, period type 2 and direction 1.
    l.delAlter = l.queue && f.periodType == 2 && f.direction == 1;

    const auto row = [&l](const char *name, const TItemLook &look) {
        l.rows.emplace_back(QLatin1String(name), look);
    };
    const auto column = [&l](const char *name, const TItemLook &look) {
        l.columns.emplace_back(QLatin1String(name), look);
    };
    // The delivery and payment rows change together in each view. The second loop hides its two
    // rows in any case and marks them editable only when the look passed is the edit look, which
    // happens only in the counter view with noOrg 0. GridDemandInfoMultiEditorUslPost is in both
    // loops, so the order of its two entries matters.
    const auto terms = [&](const TItemLook &look) {
        for (const char *r : {"GridDemandInfoDBMultiEditorRow1", "GridDemandInfoMultiEditorUslPost",
                              "GridDemandInfoUslOpl", "GridDemandInfoSrokPost"})
            row(r, look);
        // The hidden twins follow the visible delivery-term row but never show.
        for (const char *r : {"GridDemandInfoMultiEditorUslPost", "GridDemandInfoGoodAnalog"})
            row(r, Look(false, look == edit));
    };
    column("LotValueAlter", Look(l.queue));
    column("CurPriceAlter", Look(l.queue));
    // The destination column needs both the new demand view and a visible destination; in the
    // other views it is hidden even if the flag is set.
    column("DestComb", Look(v == cvNewDemand && f.destinationVis));
    const QString costCaption = QStringLiteral("Стоимость (с учётом НДС)");
    const QString offerCaption = QStringLiteral("Стоимость предложения (с учётом НДС)");
    // Only editing is switched off; whether the column shows is left unset.
    const TItemLook readOnlyColumn{std::nullopt, false};

    switch (v) {
    case cvCorrect:
        row("GridDemandInfoCodeClient", readOnly);
        row("GridDemandInfoBranch", readOnly);
        row("GridDemandInfoFunds", Look(type4));
        row("GridDemandInfoCost", edit);
        row("GridDemandInfoPriceOffer", hidden);
        row("GridDemandInfoAct", readOnly);
        row("GridDemandInfoPriceStep", shown);
        row("GridDemandInfoLocation", edit);
        terms(readOnly);
        column("StartPrice", shown);
        column("PriceOffer", Look(false, false));
        column("LotValue", readOnlyColumn);
        l.costCaption = costCaption;
        // sendEnabled is not touched in this view, unlike the two below, because the correction
        // has a rule of its own for it.
        l.sendShown = true;
        break;
    case cvNewDemand:
        row("GridDemandInfoCodeClient", edit);
        row("GridDemandInfoBranch", edit);
        // Session type 0 edits the funds here; for the other types the entry is present but asks
        // for no change.
        row("GridDemandInfoFunds", f.sessionType == 0 ? edit : keep);
        row("GridDemandInfoCost", hidden);
        row("GridDemandInfoPriceOffer", edit);
        row("GridDemandInfoAct", readOnly);
        row("GridDemandInfoNameVal", readOnly);
        row("GridDemandInfoPriceStep", shown);
        row("GridDemandInfoLocation", readOnly);
        terms(readOnly);
        column("StartPrice", hidden);
        column("PriceOffer", Look(true, false));
        column("LotValue", readOnlyColumn);
        column("CurPrice", readOnlyColumn);
        l.costCaption = offerCaption;
        l.sendShown = true;
        // Only the correction's rule disables it for another trader's lot; these views send on any.
        l.sendEnabled = true;
        break;
    case cvCounter:
        // With the no-organisation flag neither 0 nor 1 only the rows outside both blocks change.
        if (f.noOrg == 0 || f.noOrg == 1) {
            row("GridDemandInfoCodeClient", edit);
            column("PriceOffer", Look(true, true));
        }
        if (f.noOrg == 0) {
            row("GridDemandInfoBranch", edit);
            row("GridDemandInfoCost", hidden);
            row("GridDemandInfoPriceOffer", edit);
            row("GridDemandInfoAct", readOnly);
            // Editable only for base good 0 with session type 4, the same pair that the
            // corrections screen asks for.
            row("GridDemandInfoNameVal", f.baseGood == 0 && type4 ? edit : readOnly);
            row("GridDemandInfoPriceStep", shown);
            row("GridDemandInfoLocation", edit);
            terms(edit);
            column("StartPrice", hidden);
            // One volume cannot be typed for a lot shared by several consignees: with a cargoCount
            // of 1 the column is editable, with 2 it is not.
            column("LotValue", Look(std::nullopt, f.cargoCount < 2));
            column("CurPrice", readOnlyColumn);
            l.costCaption = offerCaption;
        } else if (f.noOrg == 1) {
            // With noOrg 1 the offer price, the location and the terms are locked. The client code
            // row and the offer price column were already made editable by the block above, which
            // serves both values.
            row("GridDemandInfoPriceOffer", Look(std::nullopt, false, St::ReadOnly));
            row("GridDemandInfoLocation", readOnly);
            terms(readOnly);
        }
        l.sendShown = true;
        l.sendEnabled = true;
        break;
    // The two views differ in the rows for funds and price step, which can show only in the
    // information view. The rest is common: what is shown is read-only, and there is no send
    // button.
    case cvInfo:
    case cvQueue:
        row("GridDemandInfoCodeClient", hidden);
        row("GridDemandInfoBranch", hidden);
        if (v == cvInfo)
            row("GridDemandInfoFunds", type4 && f.idNaprav == 1 ? readOnly : hidden);
        // With noOrg other than 0 the row is only locked, and its visibility and style are left as
        // they are.
        row("GridDemandInfoCost", f.noOrg == 0 ? readOnly : Look(std::nullopt, false));
        row("GridDemandInfoPriceOffer", hidden);
        row("GridDemandInfoAct", readOnly);
        row("GridDemandInfoNameVal", readOnly);
        row("GridDemandInfoPriceStep", v == cvInfo && f.noOrg == 0 ? shown : hidden);
        row("GridDemandInfoLocation", readOnly);
        terms(readOnly);
        column("StartPrice", Look(f.noOrg == 0));
        column("PriceOffer", Look(false, false));
        column("LotValue", readOnlyColumn);
        column("CurPrice", readOnlyColumn);
        l.costCaption = costCaption;
        l.sendShown = false;
        break;
    default:
        break;
    }
    // The leading good shows only in the information view, on the own lot of a selling buyer.
    if (v != cvCorrect)
        row("GridDemandInfoNameGoodSAler", Look(v == cvInfo && f.own && f.idNaprav == 1 && type4));
    l.countryRows = type4;
    l.countryColumn = f.sessionType == 0;
    // The analogue mode is on in the new demand view alone, in line with the AnalogModeOn step
    // that only its button plan contains.
    l.analogMode = v == cvNewDemand ? 1 : 0;
    l.ownEditing = v == cvCorrect;
    // An unknown view leaves sendShown unset, and that counts as not shown. The list is filled
    // only for views with a send button, where these rows take part in the demand.
    if (l.sendShown.value_or(false))
        l.inSight = {QStringLiteral("GridDemandInfoCodeClient"), QStringLiteral("GridDemandInfoCost"),
                     QStringLiteral("GridDemandInfoPriceOffer"), QStringLiteral("GridDemandInfoAct")};
    return l;
}

// Any screen other than Demands is planned as the corrections screen, so a new kind of screen
// would need its own branch here and in PlanFocusMove().
std::vector<TCardStep> PlanViewButton(const TCardFacts &AFacts)
{
    return AFacts.screen == TDemandScreen::Demands ? DemandsViewButton(AFacts)
                                                   : CorrectionsViewButton(AFacts);
}

std::vector<TCardStep> PlanFocusMove(const TCardFacts &AFacts)
{
    return AFacts.screen == TDemandScreen::Demands ? DemandsFocusMove(AFacts) : CorrectionsFocusMove(AFacts);
}

} // namespace card_plan

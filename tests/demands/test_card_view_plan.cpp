// The card panel's plans without widgets: when a card is asked for, and what a view button and a
// move of the focused lot do on each screen, step by step.
#include "client/demands/ZDCardViewPlan.h"

#include <gtest/gtest.h>
#include <ostream>
#include <set>

namespace card_plan {
// Readable failures: a step by its number in TCardStep, a request plan by its fields.
void PrintTo(TCardStep s, std::ostream *os)
{
    *os << "step " << static_cast<int>(s);
}
// An unset flag prints as a dash, so a failure shows whether the plan said no or said nothing. A
// hidden row with editable unset, for example, begins as {shown no, editable -.
void PrintTo(const TItemLook &l, std::ostream *os)
{
    const auto opt = [os](const std::optional<bool> &b) { *os << (b ? (*b ? "yes" : "no") : "-"); };
    *os << "{shown ";
    opt(l.shown);
    *os << ", editable ";
    opt(l.editable);
    *os << ", style " << static_cast<int>(l.style) << "}";
}
// The card prints as the number of its enumerator, and the flags as 0 or 1.
void PrintTo(const TCardRequestPlan &p, std::ostream *os)
{
    *os << "{take " << p.take << ", card " << static_cast<int>(p.card) << ", tellEmptied " << p.tellEmptied
        << ", lookUp " << p.lookUpConditions << "}";
}
} // namespace card_plan

using namespace card_plan;

namespace {

using Card = TCardRequestPlan::Card;
using T = TCardTrigger;
constexpr TDemandScreen D = TDemandScreen::Demands;
constexpr TDemandScreen C = TDemandScreen::Corrections;

// A plan depends on what is shown, what is asked for and what triggered it. With demand 5001 shown
// in cvInfo, a Follow for 5001 in cvInfo expects the default plan, one for 5002 expects take with
// Card::Fetch, and one for 0 expects take with Card::Empty.
TEST(CardViewPlan, ACardIsAskedForOnlyWhenItsDemandOrViewReallyChanges)
{
    const struct
    {
        const char *what;
        TDemandScreen screen;
        // The trigger alone can change the answer. With 5001 shown in cvQueue and rows in the
        // queue, Follow for the same card expects nothing, while CounterRows expects the card to
        // be fetched again and the conditions looked up.
        TCardTrigger trigger;
        // The state before the request, written as demand and view. The two further flags can
        // overrule a plain comparison: with sentAwaited the card is fetched although 5001 is
        // already shown in cvInfo, and a move to cvQueue without queue rows expects Card::Empty
        // instead of a fetch.
        TCardState shown;
        // The demand and view asked for now; an id of 0 stands for no demand left.
        std::int32_t id, view;
        // take and card are separate answers. For a queue without rows, Follow from 5001 in cvInfo
        // expects take with Card::Empty, while CounterRows with no demand shown expects
        // Card::Empty without take.
        TCardRequestPlan plan;
    } cases[] = {
        {"nothing shown, nothing asked", D, T::Follow, {0, cvInfo}, 0, cvInfo, {}},
        {"the same demand in the same view", D, T::Follow, {5001, cvInfo}, 5001, cvInfo, {}},
        {"a sent demand waits for its card",
         D,
         T::Follow,
         {.demand = 5001, .view = cvInfo, .sentAwaited = true},
         5001,
         cvInfo,
         {.take = true, .card = Card::Fetch}},
        {"another view",
         D,
         T::Follow,
         {5001, cvInfo},
         5001,
         cvNewDemand,
         {.take = true, .card = Card::Fetch}},
        {"another demand", D, T::Follow, {5001, cvInfo}, 5002, cvInfo, {.take = true, .card = Card::Fetch}},
        {"the counter view looks up its conditions",
         D,
         T::Follow,
         {5001, cvCounter},
         5001,
         cvCounter,
         {.take = false, .card = Card::Keep, .tellEmptied = false, .lookUpConditions = true}},
        {"no demand left: the card empties",
         D,
         T::Follow,
         {5001, cvInfo},
         0,
         cvInfo,
         {.take = true, .card = Card::Empty}},
        {"a focus change in the queue's view, same demand",
         D,
         T::Follow,
         {.demand = 5001, .view = cvQueue, .sentAwaited = false, .queueHasRows = true},
         5001,
         cvQueue,
         {}},
        {"the queue's card waits for its queue",
         D,
         T::Follow,
         {.demand = 5001, .view = cvInfo, .sentAwaited = false, .queueHasRows = false},
         5001,
         cvQueue,
         {.take = true, .card = Card::Empty}},
        {"the queue's card with a queue",
         D,
         T::Follow,
         {.demand = 5001, .view = cvInfo, .sentAwaited = false, .queueHasRows = true},
         5001,
         cvQueue,
         {.take = true, .card = Card::Fetch}},
        {"a button: same card, conditions looked up",
         D,
         T::Button,
         {5001, cvCorrect},
         5001,
         cvCorrect,
         {.take = false, .card = Card::Keep, .tellEmptied = false, .lookUpConditions = true}},
        {"a button of another view",
         D,
         T::Button,
         {5001, cvInfo},
         5001,
         cvCorrect,
         {.take = true, .card = Card::Fetch, .tellEmptied = false, .lookUpConditions = true}},
        {"the counter demand's rows: the queue's card again",
         D,
         T::CounterRows,
         {.demand = 5001, .view = cvQueue, .sentAwaited = false, .queueHasRows = true},
         5001,
         cvQueue,
         {.take = true, .card = Card::Fetch, .tellEmptied = false, .lookUpConditions = true}},
        {"the counter demand's rows after the queue emptied",
         D,
         T::CounterRows,
         {.demand = 0, .view = cvInfo, .sentAwaited = false, .queueHasRows = false},
         5001,
         cvQueue,
         {.take = false, .card = Card::Empty}},
        {"a sent counter demand's card",
         D,
         T::Sent,
         {5001, cvCounter},
         5009,
         cvCounter,
         {.take = true, .card = Card::Fetch, .tellEmptied = false, .lookUpConditions = true}},
        {"a sent demand's card",
         D,
         T::Sent,
         {5001, cvNewDemand},
         5009,
         cvNewDemand,
         {.take = true, .card = Card::Fetch}},
        {"corrections: the queue's view always asks",
         C,
         T::Follow,
         {7001, cvQueue},
         7001,
         cvQueue,
         {.take = true, .card = Card::Fetch, .tellEmptied = false, .lookUpConditions = true}},
        {"corrections: the same card, conditions looked up",
         C,
         T::Follow,
         {7001, cvCorrect},
         7001,
         cvCorrect,
         {.take = false, .card = Card::Keep, .tellEmptied = false, .lookUpConditions = true}},
        {"corrections: no row, the screen hears of the empty card",
         C,
         T::Follow,
         {7001, cvCorrect},
         0,
         cvCorrect,
         {.take = true, .card = Card::Empty, .tellEmptied = true, .lookUpConditions = true}},
        {"corrections: a sent correction's card",
         C,
         T::Sent,
         {7001, cvCorrect},
         7009,
         cvCorrect,
         {.take = true, .card = Card::Fetch}},
    };
    // All cases fail on the same source line, so the case's text is what tells them apart.
    for (const auto &c : cases)
        EXPECT_EQ(PlanCardRequest(c.screen, c.trigger, c.shown, c.id, c.view), c.plan) << c.what;
}

using S = TCardStep;
using Steps = std::vector<TCardStep>;

// Fields not set here keep the defaults of TCardFacts. A case that needs a session type, a
// direction or a focus change sets it on the returned copy.
TCardFacts Facts(TDemandScreen screen, std::int32_t view, bool open, std::int32_t openView)
{
    TCardFacts f;
    f.screen = screen;
    f.view = view;
    f.panelOpen = open;
    f.openView = openView;
    return f;
}

// Pressing the view that is already open closes the panel, pressing another view switches it, and
// pressing with the panel closed opens it. So cvInfo with cvInfo open expects ClosePanel, and
// cvInfo with the panel closed and openView at cvCorrect expects OpenPanel.
TEST(CardViewPlan, ViewButtonsOpenSwitchAndCloseTheCardPanel)
{
    TCardFacts newClosed = Facts(D, cvNewDemand, false, cvInfo);
    // Both new-demand cases carry this flag, and both expect ShowDestination just before SetView.
    newClosed.destinationVis = true;
    // The same press with the panel already open on cvInfo. OpenPanel drops out, and IncotermLink
    // moves from after Destinations to right after ShowCargoButton.
    TCardFacts newOther = newClosed;
    newOther.panelOpen = true;
    // On the demands screen the queue expects FetchQueue, with OpenCounterCard before OpenPanel.
    // The queue case from the own demand on the corrections screen expects FetchCard instead.
    TCardFacts queueType4 = Facts(D, cvQueue, false, cvInfo);
    queueType4.sessionType = 4;
    // This case and the next are each other's way back. Going to the own demand expects
    // RefreshCargo, then CloseCounterCard and the fetch; going to the queue expects
    // OpenCounterCard, the fetch and then RefreshCargoAlter.
    TCardFacts correctType4 = Facts(C, cvCorrect, true, cvQueue);
    correctType4.sessionType = 4;
    TCardFacts queueOfCorrections = Facts(C, cvQueue, true, cvCorrect);
    queueOfCorrections.sessionType = 4;
    const struct
    {
        const char *what;
        TCardFacts facts;
        // Vectors are equal only with the same steps in the same order and number, so a repeated
        // step must be repeated by the plan: HideCargoButton comes twice when information closes,
        // and SetView twice when it opens.
        Steps steps;
    } cases[] = {
        {"a new demand, panel closed: its terms are looked up after the destinations",
         newClosed,
         {S::AnalogModeOn, S::LayOut, S::FundRowBySession, S::OpenPanel, S::FetchCard, S::ShowCargoButton,
          S::OfferAnalogCaption, S::AnalogRule, S::Destinations, S::IncotermLink, S::CloseCounterCard,
          S::ShowDestination, S::SetView}},
        {"a new demand from another view: its terms first",
         newOther,
         {S::AnalogModeOn, S::LayOut, S::FundRowBySession, S::FetchCard, S::ShowCargoButton, S::IncotermLink,
          S::OfferAnalogCaption, S::AnalogRule, S::Destinations, S::CloseCounterCard, S::ShowDestination,
          S::SetView}},
        {"information pressed again closes",
         Facts(D, cvInfo, true, cvInfo),
         {S::HideDestinationList, S::AnalogModeOff, S::ForgetAnalog, S::HideCargoButton, S::AnalogRule,
          S::ViewAnalogCaption, S::LayOut, S::ClosePanel, S::HideCargoButton}},
        {"information opens and asks once more",
         Facts(D, cvInfo, false, cvCorrect),
         {S::HideDestinationList, S::AnalogModeOff, S::ForgetAnalog, S::HideCargoButton, S::AnalogRule,
          S::ViewAnalogCaption, S::LayOut, S::OpenPanel, S::FetchCard, S::ShowCargoButton, S::SetView,
          S::IncotermLink, S::FollowCard, S::CloseCounterCard, S::SetView}},
        {"the counter demand pressed again closes and leaves the analogue form in view 4",
         Facts(D, cvCounter, true, cvCounter),
         {S::HideDestinationList, S::AnalogModeOff, S::LayOut, S::HideFundRow, S::ClosePanel,
          S::HideCargoButton, S::ViewAnalogCaption, S::AnalogRule, S::PressedView4}},
        {"the queue in a session of type 4",
         queueType4,
         {S::HideDestinationList, S::AnalogModeOff, S::LayOut, S::ForgetAnalog, S::AnalogRule,
          S::ViewAnalogCaption, S::HideFundRow, S::OpenCounterCard, S::OpenPanel, S::FetchQueue,
          S::ShowCargoButton, S::RefreshCargo, S::SetView}},
        {"corrections: the own demand, panel closed",
         Facts(C, cvCorrect, false, cvInfo),
         {S::LayOut, S::OpenPanel, S::OpenCounterCard, S::CloseCounterCard, S::IncotermLink, S::FetchCard,
          S::ShowCargoButton, S::SetDestination, S::SetView, S::DeliveryConditionEditor}},
        {"corrections: the own demand from the queue",
         correctType4,
         {S::LayOut, S::RefreshCargo, S::CloseCounterCard, S::FetchCard, S::ShowCargoButton,
          S::SetDestination, S::SetView, S::DeliveryConditionEditor}},
        {"corrections: the queue from the own demand",
         queueOfCorrections,
         {S::LayOut, S::OpenCounterCard, S::FetchCard, S::RefreshCargoAlter, S::ShowCargoButton,
          S::SetDestination, S::SetView, S::DeliveryConditionEditor}},
        {"corrections: the queue pressed again closes",
         Facts(C, cvQueue, true, cvQueue),
         {S::LayOut, S::ClosePanel, S::HideCargoButton}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlanViewButton(c.facts), c.steps) << c.what;
}

// Another lot is what brings FollowCard or, in the queue of the demands screen, FetchQueue. Cases
// with changed at false expect neither step.
TEST(CardViewPlan, TheFocusedLotMovingAsksTheServerOnlyForAnotherLot)
{
    // The open view is set to the same view as the current one, because a focus move presses no
    // button. first defaults to false and direction to 2, so the cases pass them just where they
    // matter.
    const auto focus = [](TDemandScreen screen, std::int32_t view, bool open, bool changed,
                          bool first = false, std::int32_t direction = 2) {
        TCardFacts f = Facts(screen, view, open, view);
        f.changed = changed;
        f.first = first;
        f.direction = direction;
        return f;
    };
    // The panel is open and the lot has changed, so the missing row alone has to empty the plan.
    TCardFacts noRow = focus(D, cvCorrect, true, true);
    noRow.onRow = false;
    const struct
    {
        const char *what;
        // On the corrections screen first works differently with the panel open and closed.
        // Closed, the first row expects IncotermLink and the same row later nothing; open, the
        // first row expects nothing and the same row later MarkCounterCard.
        TCardFacts facts;
        // Direction picks the steps too. Another row in the corrections queue expects
        // RefreshCargoAlter, InitialGoodRule and the delivery and decision steps for direction 2,
        // but plain RefreshCargo and none of those for direction 1.
        Steps steps;
    } cases[] = {
        {"panel closed: nothing", focus(D, cvInfo, false, true), {}},
        {"no focused row: nothing", noRow, {}},
        {"information, the same lot: no request", focus(D, cvInfo, true, false), {S::HideDestinationList}},
        {"information, another lot",
         focus(D, cvInfo, true, true),
         {S::HideDestinationList, S::RefreshCargo, S::IncotermLink, S::FollowCard, S::ViewAnalogCaption,
          S::ShowCargoButton, S::AnalogRule}},
        {"correcting, the same lot: the own rules only",
         focus(D, cvCorrect, true, false),
         {S::HideDestinationList, S::ShowCargoButton, S::SendCaption, S::OwnDemandEditing}},
        {"a new demand on another lot",
         focus(D, cvNewDemand, true, true),
         {S::FollowCard, S::RefreshCargo, S::LoadAnalogues, S::AnalogRule, S::ShowCargoButton,
          S::OfferAnalogCaption, S::Destinations, S::SendCaption}},
        {"the queue of another lot",
         focus(D, cvQueue, true, true),
         {S::HideDestinationList, S::LayOut, S::FetchQueue, S::AnalogRule, S::ViewAnalogCaption,
          S::RefreshCargo}},
        {"corrections, panel closed, first row", focus(C, cvCorrect, false, false, true), {S::IncotermLink}},
        {"corrections, panel closed, the same row", focus(C, cvCorrect, false, false), {}},
        {"corrections, the first row seen with the panel open", focus(C, cvCorrect, true, false, true), {}},
        {"corrections, the same row", focus(C, cvCorrect, true, false), {S::MarkCounterCard}},
        {"corrections, another row in the queue, direction 2",
         focus(C, cvQueue, true, true),
         {S::MarkCounterCard, S::IncotermLink, S::FollowCard, S::InitialGoodRule, S::RefreshCargoAlter,
          S::ShowCargoButton, S::DeliveryConditionEditor, S::DecisionColumns}},
        {"corrections, another row, direction 1",
         focus(C, cvQueue, true, true, false, 1),
         {S::MarkCounterCard, S::IncotermLink, S::FollowCard, S::RefreshCargo, S::ShowCargoButton}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlanFocusMove(c.facts), c.steps) << c.what;
}

// A row's or column's state after the layout's entries for it, applied in order.
TItemLook Final(const std::vector<std::pair<QString, TItemLook>> &items, const QString &name)
{
    // Starts from a look that says nothing, so a name without entries comes out equal to an empty
    // TItemLook.
    TItemLook result;
    for (const auto &[n, look] : items) {
        // One name may have several entries, so the loop runs to the end and lets a later entry
        // override an earlier one.
        if (n != name)
            continue;
        // The condition asks whether the flag is set, not whether it is true, so a later false
        // does hide a row shown before. An entry {true, unset, Keep} followed by {unset, false,
        // ReadOnly} gives {true, false, ReadOnly}.
        if (look.shown)
            result.shown = look.shown;
        if (look.editable)
            result.editable = look.editable;
        // Keep plays the part that an unset optional plays for the flags: the style of an earlier
        // entry stays.
        if (look.style != TItemLook::Style::Keep)
            result.style = look.style;
    }
    return result;
}

// Each case checks just the rows and columns it lists; the next test compares whole sets of
// editable rows. Looks are compared after Final, so the plan may reach them by one entry or by
// several.
TEST(CardViewPlan, EachViewShowsAndLetsEditItsOwnRows)
{
    using St = TItemLook::Style;
    // Expected where the view must leave a row or column as it was. A single flag set by the plan
    // for that name makes the comparison fail.
    const TItemLook keep{};
    // editable stays unset, so a row that the plan hides and also marks read only does not match
    // this look. Such rows are written out in full in the table.
    const TItemLook hidden{false, std::nullopt};
    const TItemLook edit{true, true, St::Edit};
    const TItemLook readOnly{true, false, St::ReadOnly};
    // The other fields of TLayoutFacts, screen and direction among them, stay at their defaults
    // unless they are set on the returned copy.
    const auto facts = [](std::int32_t view, std::int32_t sessionType, std::int32_t noOrg = 0) {
        TLayoutFacts f;
        f.view = view;
        f.sessionType = sessionType;
        f.noOrg = noOrg;
        return f;
    };
    // Two consignees take the volume out of editing: LotValue is expected not editable, while the
    // terms and the PriceOffer column stay editable.
    TLayoutFacts counterOfTwoConsignees = facts(cvCounter, 4);
    counterOfTwoConsignees.cargoCount = 2;
    // With these two fields set, information shows the GridDemandInfoNameGoodSAler row, which the
    // counter demand and the queue hide. The fund row is then read only, whereas information
    // without organisation hides it.
    TLayoutFacts infoOfOwnLot = facts(cvInfo, 4);
    infoOfOwnLot.own = true;
    infoOfOwnLot.idNaprav = 1;
    // Expects the LotValueAlter and CurPriceAlter columns to be shown. The same facts are used
    // again after the loop for the panel around the rows.
    TLayoutFacts queueOfType2 = facts(cvQueue, 0);
    queueOfType2.periodType = 2;
    queueOfType2.direction = 1;
    const struct
    {
        const char *what;
        TLayoutFacts facts;
        // Names must match the plan's exactly. A name that the plan does not mention gives an
        // empty look, which equals keep, so a mistyped name would pass in a keep entry and fail in
        // the others.
        std::vector<std::pair<QString, TItemLook>> rows, columns;
    } cases[] = {
        {"correcting: price and location editable, the terms read only",
         facts(cvCorrect, 4),
         {{"GridDemandInfoFunds", TItemLook{true, std::nullopt}},
          {"GridDemandInfoCost", edit},
          {"GridDemandInfoPriceOffer", hidden},
          {"GridDemandInfoLocation", edit},
          {"GridDemandInfoUslOpl", readOnly},
          {"GridDemandInfoMultiEditorUslPost", TItemLook{false, false, St::ReadOnly}},
          {"GridDemandInfoNameGoodSAler", keep}},
         {{"LotValue", TItemLook{std::nullopt, false}}, {"PriceOffer", TItemLook{false, false}}}},
        {"a new demand in a session of type 0: client and fund editable",
         facts(cvNewDemand, 0),
         {{"GridDemandInfoCodeClient", edit},
          {"GridDemandInfoFunds", edit},
          {"GridDemandInfoCost", hidden},
          {"GridDemandInfoPriceOffer", edit},
          {"GridDemandInfoLocation", readOnly}},
         {{"PriceOffer", TItemLook{true, false}}, {"DestComb", TItemLook{false, std::nullopt}}}},
        {"a new demand in a session of type 4 leaves the fund row",
         facts(cvNewDemand, 4),
         {{"GridDemandInfoFunds", keep}},
         {}},
        {"a counter demand: the terms editable, the volume not with two consignees",
         counterOfTwoConsignees,
         {{"GridDemandInfoNameVal", edit},
          {"GridDemandInfoDBMultiEditorRow1", edit},
          {"GridDemandInfoMultiEditorUslPost", TItemLook{false, true, St::Edit}},
          {"GridDemandInfoNameGoodSAler", hidden}},
         {{"LotValue", TItemLook{std::nullopt, false}}, {"PriceOffer", TItemLook{true, true}}}},
        {"a counter demand without organisation: the offer read only where it stands",
         facts(cvCounter, 0, 1),
         {{"GridDemandInfoPriceOffer", TItemLook{std::nullopt, false, St::ReadOnly}},
          {"GridDemandInfoBranch", keep},
          {"GridDemandInfoSrokPost", readOnly}},
         {}},
        {"a counter demand with another flag changes no block",
         facts(cvCounter, 0, 2),
         {{"GridDemandInfoCodeClient", keep}, {"GridDemandInfoLocation", keep}},
         {{"PriceOffer", keep}}},
        {"information without organisation: cost not editable, no price step",
         facts(cvInfo, 0, 1),
         {{"GridDemandInfoCost", TItemLook{std::nullopt, false}},
          {"GridDemandInfoPriceStep", hidden},
          {"GridDemandInfoFunds", hidden}},
         {{"StartPrice", TItemLook{false, std::nullopt}}}},
        {"information on the own lot of a selling buyer",
         infoOfOwnLot,
         {{"GridDemandInfoNameGoodSAler", TItemLook{true, std::nullopt}},
          {"GridDemandInfoFunds", readOnly},
          {"GridDemandInfoCodeClient", hidden}},
         {}},
        {"the queue",
         queueOfType2,
         {{"GridDemandInfoPriceStep", hidden}, {"GridDemandInfoNameGoodSAler", hidden}},
         {{"LotValueAlter", TItemLook{true, std::nullopt}},
          {"CurPriceAlter", TItemLook{true, std::nullopt}}}},
    };
    for (const auto &c : cases) {
        const TViewLayout l = PlanViewLayout(c.facts);
        for (const auto &[name, look] : c.rows)
            EXPECT_EQ(Final(l.rows, name), look) << c.what << ": " << name.toStdString();
        for (const auto &[name, look] : c.columns)
            EXPECT_EQ(Final(l.columns, name), look) << c.what << ": " << name.toStdString();
    }

    // The panel around the rows.
    const TViewLayout queue = PlanViewLayout(queueOfType2);
    EXPECT_TRUE(queue.queue && queue.delAlter);
    // The trailing blanks belong to the caption, and the comparison counts them.
    EXPECT_EQ(queue.headerCaption, "ВСТРЕЧНАЯ   ");
    EXPECT_EQ(queue.sendShown, false);
    const TViewLayout demand = PlanViewLayout(facts(cvNewDemand, 4));
    // Direction is left at its default here, so the title is pinned for that direction alone.
    EXPECT_EQ(demand.title, "Заявка на продажу");
    EXPECT_EQ(demand.analogMode, 1);
    EXPECT_EQ(demand.sendEnabled, true) << "a demand goes on any lot";
    // The two flags are checked as a pair: countries stand in rows of the card and not in a column
    // of the list.
    EXPECT_TRUE(demand.countryRows && !demand.countryColumn);
    const TViewLayout correct = PlanViewLayout(facts(cvCorrect, 0));
    EXPECT_TRUE(correct.ownEditing && !correct.sendEnabled) << "the own rules decide";
    // The caption says that the cost includes VAT; it is checked here for a session of type 0.
    EXPECT_EQ(correct.costCaption, "Стоимость (с учётом НДС)");
}

// The rows each view lets the trader edit, the whole set, as the views' table gives them: a row
// that a view shows read only and the plan made editable is caught, whichever it is.
TEST(CardViewPlan, EachViewLetsEditExactlyItsEditableRows)
{
    // Only the editable flag counts, and an unset one counts as no. shown is not looked at, so
    // GridDemandInfoMultiEditorUslPost of a counter demand belongs to the set although the test
    // above expects that row hidden.
    const auto editable = [](const TViewLayout &l) {
        std::set<QString> rows;
        // A row with several entries is judged by its final state each time it comes up, and the
        // set keeps it once. A row made editable first and read only later is therefore left out.
        for (const auto &[name, look] : l.rows)
            if (Final(l.rows, name).editable.value_or(false))
                rows.insert(name);
        return rows;
    };
    // baseGood defaults to 1. The cases named after a single good pass 0, and the one for a
    // combined lot passes 3.
    const auto facts = [](TDemandScreen screen, std::int32_t view, std::int32_t sessionType,
                          std::int32_t direction, std::int32_t baseGood = 1) {
        TLayoutFacts f;
        f.screen = screen;
        f.view = view;
        f.sessionType = sessionType;
        f.direction = direction;
        f.baseGood = baseGood;
        f.periodType = screen == C ? 3 : 2;
        return f;
    };
    const TDemandScreen D = TDemandScreen::Demands;
    const QString terms[] = {
        QStringLiteral("GridDemandInfoDBMultiEditorRow1"), QStringLiteral("GridDemandInfoMultiEditorUslPost"),
        QStringLiteral("GridDemandInfoGoodAnalog"), QStringLiteral("GridDemandInfoUslOpl"),
        QStringLiteral("GridDemandInfoSrokPost")};
    // The set comes in by value, so the shared sets below stay unchanged when a case adds rows to
    // them.
    const auto with = [](std::set<QString> rows, std::initializer_list<QString> more) {
        rows.insert(more);
        return rows;
    };
    // Nine rows: the five terms and four more. On a single good in a session of type 4
    // GridDemandInfoNameVal is added, which makes ten.
    const std::set<QString> counter =
        with({terms[0], terms[1], terms[2], terms[3], terms[4]},
             {QStringLiteral("GridDemandInfoCodeClient"), QStringLiteral("GridDemandInfoBranch"),
              QStringLiteral("GridDemandInfoPriceOffer"), QStringLiteral("GridDemandInfoLocation")});
    // The corrections screen has row names of its own, with Third in them, so none is shared with
    // the sets above. Its queue for a single good in a session of type 4 adds two rows to these
    // five.
    const std::set<QString> correcting{
        QStringLiteral("GridDemandThirdInfoCost"), QStringLiteral("GridDemandThirdInfoMultiEditorUslPost"),
        QStringLiteral("GridDemandThirdInfoUslOpl"), QStringLiteral("GridDemandThirdInfoSrokPost"),
        QStringLiteral("GridDemandThirdInfoLocation")};
    const struct
    {
        const char *what;
        TLayoutFacts facts;
        // An empty set is a full expectation too: information, the queue of the demands screen and
        // direction 1 on corrections must leave no row editable.
        std::set<QString> rows;
    } cases[] = {
        {"demands, correcting",
         facts(D, cvCorrect, 0, 2),
         {QStringLiteral("GridDemandInfoCost"), QStringLiteral("GridDemandInfoLocation")}},
        {"demands, a new demand in a session of type 0",
         facts(D, cvNewDemand, 0, 1),
         {QStringLiteral("GridDemandInfoCodeClient"), QStringLiteral("GridDemandInfoBranch"),
          QStringLiteral("GridDemandInfoFunds"), QStringLiteral("GridDemandInfoPriceOffer")}},
        {"demands, a new demand in a session of type 4",
         facts(D, cvNewDemand, 4, 1),
         {QStringLiteral("GridDemandInfoCodeClient"), QStringLiteral("GridDemandInfoBranch"),
          QStringLiteral("GridDemandInfoPriceOffer")}},
        {"demands, a counter demand", facts(D, cvCounter, 0, 1), counter},
        {"demands, a counter demand on a single good in a session of type 4", facts(D, cvCounter, 4, 1, 0),
         with(counter, {QStringLiteral("GridDemandInfoNameVal")})},
        {"demands, information", facts(D, cvInfo, 0, 1), {}},
        {"demands, the queue", facts(D, cvQueue, 0, 1), {}},
        {"corrections, direction 1", facts(C, cvCorrect, 4, 1, 0), {}},
        {"corrections, direction 1 in the queue", facts(C, cvQueue, 4, 1, 0), {}},
        {"corrections, correcting a combined lot", facts(C, cvCorrect, 0, 2, 3), correcting},
        {"corrections, the queue of a single good in a session of type 4", facts(C, cvQueue, 4, 2, 0),
         with(correcting,
              {QStringLiteral("GridDemandThirdInfoAct"), QStringLiteral("GridDemandThirdInfoNameVal")})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(editable(PlanViewLayout(c.facts)), c.rows) << c.what;
}

// Direction 1 expects read-only rows and direction 2 editable ones. Within direction 2 the lot and
// the session decide about the Act and NameVal rows: baseGood 0 in a session of type 4 makes them
// editable, and baseGood 3 in a session of type 0 shows them read only.
TEST(CardViewPlan, TheCorrectionsScreenLetsOnlyTheCorrectingTraderEdit)
{
    using St = TItemLook::Style;
    const TItemLook edit{true, true, St::Edit};
    const TItemLook readOnly{true, false, St::ReadOnly};
    // The arguments run view, direction, session type, while the helper of the previous test takes
    // the session type before the direction. They are all plain integers, so a swapped pair would
    // still compile.
    const auto facts = [](std::int32_t view, std::int32_t direction, std::int32_t sessionType,
                          std::int32_t baseGood, std::int32_t prAnalog) {
        TLayoutFacts f;
        f.screen = C;
        f.view = view;
        f.direction = direction;
        f.sessionType = sessionType;
        f.baseGood = baseGood;
        f.prAnalog = prAnalog;
        return f;
    };
    const struct
    {
        const char *what;
        TLayoutFacts facts;
        // Empty braces for a look mean that the plan must leave the row alone, which is not the
        // same as read only. GridDemandThirdInfoNameGood is left alone on the combined lot, but
        // set read only in the queue.
        std::vector<std::pair<QString, TItemLook>> rows;
        // Three states are told apart: unset for direction 1, false when direction 2 corrects, and
        // true in the queue of direction 2.
        std::optional<bool> priceTyping;
    } cases[] = {
        {"direction 1 looks only",
         facts(cvCorrect, 1, 4, 0, 1),
         {{"GridDemandThirdInfoCost", readOnly},
          {"GridDemandThirdInfoMultiEditorLotValue", readOnly},
          {"GridDemandThirdInfoCodeClient", TItemLook{false, false, St::ReadOnly}},
          {"GridDemandThirdInfoNameVal", {}},
          {"GridDemandThirdInfoNameGood", {}}},
         std::nullopt},
        {"direction 2 corrects, VAT and the initial good of a single analogue lot too",
         facts(cvCorrect, 2, 4, 0, 1),
         {{"GridDemandThirdInfoCost", edit},
          {"GridDemandThirdInfoAct", edit},
          {"GridDemandThirdInfoNameVal", edit},
          {"GridDemandThirdInfoNameGood", edit},
          {"GridDemandThirdInfoMultiEditorLotValue", {}}},
         false},
        {"direction 2 on a combined lot of a session of type 0",
         facts(cvCorrect, 2, 0, 3, 1),
         {{"GridDemandThirdInfoAct", readOnly},
          {"GridDemandThirdInfoNameVal", readOnly},
          {"GridDemandThirdInfoNameGood", {}}},
         false},
        {"the queue: the name read only, the price typed",
         facts(cvQueue, 2, 4, 0, 1),
         {{"GridDemandThirdInfoNameGood", readOnly}},
         true},
    };
    for (const auto &c : cases) {
        const TViewLayout l = PlanViewLayout(c.facts);
        for (const auto &[name, look] : c.rows)
            EXPECT_EQ(Final(l.rows, name), look) << c.what << ": " << name.toStdString();
        // An unset value does not equal false, so the case of direction 1 passes only if the plan
        // says nothing about typing the price.
        EXPECT_EQ(l.priceTyping, c.priceTyping) << c.what;
        EXPECT_EQ(l.queue, c.facts.view == cvQueue) << c.what;
        // In the queue both flags must be on; outside it one of them being off is enough.
        EXPECT_EQ(l.plainNameEditor && l.decisionColumns, c.facts.view == cvQueue) << c.what;
        // shown is an optional compared with a plain bool, and an unset optional does not equal
        // false. Outside the queue the plan must therefore hide LotValueAlter by an entry of its
        // own; leaving the column out would fail.
        EXPECT_EQ(Final(l.columns, QStringLiteral("LotValueAlter")).shown, c.facts.view == cvQueue) << c.what;
    }
}

} // namespace

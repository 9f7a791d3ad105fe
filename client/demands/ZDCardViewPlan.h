#pragma once

#include "client/demands/ZDDemandShapes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The card panel's views and what changing them does, as functions of values, so they are
// checked without widgets: the screens apply the plans these functions return.

// The views of the card panel (the card panel's FPrButton, the data module's FBtnID, the analogues
// form's PressedButtonID). The corrections screen uses cvCorrect and cvQueue.
enum TCardView : std::int32_t
{
    cvCorrect = 1,   // correct the own demand
    cvNewDemand = 2, // a demand on the shown lot
    cvCounter = 3,   // a counter demand
    cvInfo = 4,      // information only; the initial view
    cvQueue = 5,     // the counter-demand queue of the lot
};

namespace card_plan {

// What asks for a card.
enum class TCardTrigger
{
    Follow,      // the focused lot moved, a list page came, or view 4 asks once more
    Button,      // a view button (the queue's view then asks again even for the same demand)
    CounterRows, // the rows of the queue's counter demand came: the own card of view 5
    Sent,        // the card of a sent demand: always asked
};

// The card the data module holds or has asked for.
struct TCardState
{
    std::int32_t demand = 0;    // FIdDemand
    std::int32_t view = cvInfo; // FBtnID
    bool sentAwaited = false;   // a sent demand waits for its card (FIdNewDemand)
    bool queueHasRows = false;  // the counter-demand queue holds a row
};

struct TCardRequestPlan
{
    bool take = false; // the demand and the view become the module's
    enum class Card
    {
        Keep,
        Fetch, // the card worker asks the server
        Empty, // the card and its lot rows are emptied
    };
    Card card = Card::Keep;
    bool tellEmptied = false;      // the screen hears that the card was emptied
    bool lookUpConditions = false; // the delivery-condition texts of the list lot
    bool operator==(const TCardRequestPlan &) const = default;
};

// Whether a request for the card of `AIdDemand` in `AView` asks the server: only when the demand
// or the view really changed, or a sent demand waits for its card.
TCardRequestPlan PlanCardRequest(TDemandScreen AScreen, TCardTrigger ATrigger, const TCardState &AShown,
                                 std::int32_t AIdDemand, std::int32_t AView);

// ---- View changes and focus changes ----

// The steps a screen takes, in the order of the plan. "The view" is the plan's view.
enum class TCardStep
{
    OpenPanel,
    ClosePanel,
    SetView,           // FPrButton := the view
    LayOut,            // the rows and columns of the view
    FetchCard,         // the card of the view (a view button's request)
    FollowCard,        // the card of the view (a focus change's request)
    FetchQueue,        // the counter-demand queue of the lot
    RefreshCargo,      // the consignees of the lot
    RefreshCargoAlter, // the consignees of the lot and of the queue's counter demand
    ShowCargoButton,   // shown when there are consignees
    HideCargoButton,
    IncotermLink, // the standard delivery terms of the lot
    DeliveryConditionEditor,
    AnalogModeOn,
    AnalogModeOff,
    ForgetAnalog, // the module's PrAnalog := false
    HideAnalogButton,
    AnalogRule,         // the analogue rule of the view
    PressedView4,       // PressedButtonID := 4
    OfferAnalogCaption, // "Предложить аналог"
    ViewAnalogCaption,  // "Просмотреть аналоги"
    LoadAnalogues,      // the analogue goods of the view
    HideDestinationList,
    ShowDestination,  // "Место назначения"
    SetDestination,   // "Место назначения" shown or hidden by the lot
    Destinations,     // the buyer's destination lists of view 2
    FundRowBySession, // "Источник финансирования" shown only in sessions of type 0
    HideFundRow,
    OpenCounterCard,
    CloseCounterCard,
    HideDelAlter,
    SendCaption,
    OwnDemandEditing,
    MarkCounterCard,
    InitialGoodRule,
    DecisionColumns,
};

// What is known when the view or the focused lot changes.
struct TCardFacts
{
    TDemandScreen screen = TDemandScreen::Demands;
    std::int32_t view = cvInfo; // the view asked for (a button) or open (a focus change)
    bool panelOpen = false;
    std::int32_t openView = cvInfo; // FPrButton
    std::int32_t sessionType = 0;
    std::int32_t direction = 0;  // TraderDirection
    bool destinationVis = false; // the lot's DestinationVis is 1
    // Focus changes: whether the focus is on a row, and whether it moved to another demand than
    // the one seen last (`first`: no row was seen before).
    bool onRow = true;
    bool changed = false;
    bool first = false;
};

// A view button pressed (`AFacts.view` the button's view).
std::vector<TCardStep> PlanViewButton(const TCardFacts &AFacts);
// The focused lot of the list moved (`AFacts.view` the open view).
std::vector<TCardStep> PlanFocusMove(const TCardFacts &AFacts);

// ---- The rows and columns of a view ----

// How a card row or a lot-row column is set; nullopt and Keep leave it as it is.
struct TItemLook
{
    std::optional<bool> shown;
    std::optional<bool> editable;
    enum class Style
    {
        Keep,
        Edit,     // StyleEdit
        ReadOnly, // cxStyle15
    };
    Style style = Style::Keep;
    bool operator==(const TItemLook &) const = default;
};

struct TLayoutFacts
{
    TDemandScreen screen = TDemandScreen::Demands;
    std::int32_t view = cvInfo;
    std::int32_t sessionType = 0;
    std::int32_t noOrg = 0; // the session's s_IsCpNoOrg
    std::int32_t periodType = 0;
    std::int32_t direction = 0;  // TraderDirection
    std::int32_t idNaprav = 0;   // the header's ID_Naprav
    bool own = false;            // the focused lot is the own trader's
    std::int32_t baseGood = 0;   // the focused lot's BaseGood
    bool destinationVis = false; // the focused lot's DestinationVis is 1
    std::int32_t cargoCount = 0; // CargoCount
    std::int32_t prAnalog = 0;   // the focused lot's pr_analog
};

struct TViewLayout
{
    QString title;         // lblNameInfo
    QString headerCaption; // the panel's header
    bool queue = false;    // the queue panel, its close button and the counter card, in place of ">"
    bool delAlter = false; // cxBtnDelAlter
    // The own card's rows and the lot rows' columns by object name (the columns without their
    // grid's prefix), set in this order.
    std::vector<std::pair<QString, TItemLook>> rows;
    std::vector<std::pair<QString, TItemLook>> columns;
    QString costCaption; // the caption of the lot rows' cost column; empty: unchanged
    std::optional<bool> sendShown;
    std::optional<bool> sendEnabled;
    bool countryRows = false;   // "Страна происхождения" of both cards
    bool countryColumn = false; // the lot rows' "Страна происхождения"
    std::int32_t analogMode = 0;
    bool ownEditing = false; // the own-demand rules follow
    // The corrections screen's own: the name row's button off, typing into the price spin, and
    // the admit and reject columns' rule.
    bool plainNameEditor = false;
    std::optional<bool> priceTyping;
    bool decisionColumns = false;
    // The own card's rows the trader edits or sends in a view that sends (the client, the offer
    // or the cost with VAT, the VAT rate): the card keeps them in sight.
    QStringList inSight;
};

TViewLayout PlanViewLayout(const TLayoutFacts &AFacts);

} // namespace card_plan

#pragma once

#include "client/demands/ZDCardViewPlan.h"
#include "client/demands/ZDDemandModuleContext.h"
#include "client/polevod/PolevodClasses.h"
#include "platform/thread/AutoResetEvent.h"
#include "platform/thread/Worker.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

// The card of a demand screen and what comes with it: the shown demand's card, its lot rows,
// currencies and terms, the counter-demand queue of its lot and the rows of one counter demand,
// the delivery lookups of the list lot, and the three workers that fetch them. Which card is
// shown or asked for, and whether a sent demand still waits for its card, is held here.
// Everything but the workers' requests runs on the main thread. Each worker starts with its first
// request, when the model is whole, and ends with the card fetch.
class TDemandCardFetch
{
public:
    // What the model does with each answer once it is known to be the one asked for last (the
    // queue and the counter rows are taken over before). The datasets and records are the
    // workers': a receiver copies what it keeps during the call.
    struct THooks
    {
        std::function<void(data::DataSet &ADemandInfoData, data::DataSet &ACombinedDemandData,
                           data::DataSet &ACurrencyData, const TPaymentCondition &APaymentCondition,
                           const TDeliveryPeriod &ADeliveryPeriod)>
            cardArrived;
        std::function<void()> queueArrived;
        std::function<void(const TPaymentCondition &AAlterPaymentCondition,
                           const TDeliveryPeriod &AAlterDeliveryPeriod)>
            counterRowsArrived;
        // A card fetch failed after the card was emptied, before the screen is told.
        std::function<void()> cardFetchFailed;
        // A card no longer wanted was dropped with no other card on its way after it.
        std::function<void()> cardNotComing;
    };

    // `AList`: the page of the list, whose current row is the list lot.
    TDemandCardFetch(TDemandModuleContext &AContext, const data::DataSet &AList, THooks AHooks);
    ~TDemandCardFetch();
    TDemandCardFetch(const TDemandCardFetch &) = delete;
    TDemandCardFetch &operator=(const TDemandCardFetch &) = delete;
    // Ends the three workers without waiting for them; nothing of them reaches the model afterwards.
    void Stop();

    // The card panel was closed: no demand, the information view; a screen locked for a sent
    // demand's card is unlocked.
    void SetDefaultDemandId();
    // Asks for the card of `AIdDemand` in view `AView` when the demand or the view really changed
    // (card_plan::PlanCardRequest decides, by the screen and what asks); an emptied card instead
    // when there is no demand to show; then the lot's delivery-condition texts where the plan says.
    void RequestCard(std::int32_t AIdDemand, std::int32_t AView, card_plan::TCardTrigger ATrigger);
    // Empties the card, the queue and the lot rows.
    void ClearDemandInfo();
    // Sum of the lot rows' volumes.
    double GetLotValue() const;
    // The id of a currency letter code among the lot's currencies; empty when the lot has none
    // of that code.
    QString GetCurrencyID(const QString &ACurrency) const;

    // ---- What belongs to what ----

    // A value of the list row of the shown card's demand: what the list says of the lot the card
    // shows, whatever row the list has moved to (the current row's without a card or when the
    // card's demand is not on the page).
    QVariant CardListValue(const data::FieldKey &AField) const;

    // The queue holds the counter demands of the shown card's lot, delivered for the lot asked
    // for last: no queue of another lot is on its way.
    bool QueueIsTheCardsLot() const;
    // The rows and terms of the queue's current counter demand have come (and no other counter
    // demand's are asked for).
    bool CounterRowsAreTheCurrentRows() const;
    // The card shown is the one asked for last, and no card of another demand is on its way.
    bool CardIsTheOneAskedFor() const;
    // A take-over of the current counter demand's terms, or a decision on a counter demand of the
    // queue, may act: the counter rows, the queue and the card belong together. Empty when it may,
    // else the reason for the trader.
    QString CounterDemandRefusal(bool ANeedsCounterRows) const;

    // ---- Lookups of the list lot (failures reach the caller) ----

    // The delivery terms of the list lot into the delivery-terms set, with the session state's
    // IsFixedDelivCondition.
    bool GetIncotermDeliveryLink();
    // The delivery-condition texts of a good and a delivery term.
    bool GetIncDelivCondLink(std::int32_t idgood, std::int32_t Iduslpost);

    // ---- The queue and the counter rows ----

    // The queue of the good `AIdGood` for the demand `AIdDemand`'s lot is asked for; the queue and
    // the counter rows of another lot go at once. True when the screen was told of that.
    bool AskForQueue(std::int32_t AIdGood, std::int32_t AIdDemand);
    // The queue asked for last is fetched.
    void FetchQueue();
    // The rows of the counter demand `AIdAlterDemand` are asked for; the counter prices shown
    // before go at once. Nothing is fetched for 0.
    void AskForCounterRows(std::int32_t AIdAlterDemand);
    // No queue is wanted any more (the view left it, the card moved to another lot): the queue,
    // the counter rows and the counter prices beside the lot rows go, and answers still on their
    // way are dropped. True when a queue or counter rows were shown and the screen was told.
    bool ForgetQueue();
    // The counter prices of the queue's current counter demand beside the own lot rows and its
    // totals in its queue row, computed from its own rows only; without them the lot rows' counter
    // columns are empty and the queue row keeps what it lists.
    void PutAlterPrices();
    // The card, its rows, currencies and terms taken over.
    void TakeCard(data::DataSet &ADemandInfoData, data::DataSet &ACombinedDemandData,
                  data::DataSet &ACurrencyData, const TPaymentCondition &APaymentCondition,
                  const TDeliveryPeriod &ADeliveryPeriod);

    // The module's own copies of the terms that go with the shown card. The screen hands the
    // records saved by the terms dialogs here.
    TPaymentCondition FPaymentCondition;
    TDeliveryPeriod FDeliveryPeriod;

    // Card and queue state. Each answer lands on what asked for it: a card on the demand and view
    // asked for last, a queue on the good asked for last, a counter demand's rows on the counter
    // demand asked for last; an answer overtaken by a later request is dropped.
    std::int32_t FIdDemand = 0;      // demand whose card is shown or asked for
    std::int32_t FIdAlterDemand = 0; // counter demand whose rows are asked for (0: none wanted)
    std::int32_t FIdNewDemand = 0;   // demand whose card is fetched after the next list page
    std::int32_t FIdGood = 0;        // good whose counter-demand queue is asked for (0: none wanted)
    std::int32_t FIdNewGood = 0;     // non-zero while a sent demand waits for its card
    // A sent demand waits for a card fetched after it: the screen stays locked until it comes.
    bool AwaitsCard() const { return FIdNewGood != 0; }
    std::int32_t FBtnID = cvInfo; // the open card view

    // The workers: each has its event, its handle and the running count it last reported (the
    // card worker's is consulted before a correction or a counter demand is sent).
    std::shared_ptr<zd::AutoResetEvent> FEventGetDemandInfo = std::make_shared<zd::AutoResetEvent>();
    std::shared_ptr<zd::AutoResetEvent> FEventGetAlterDemands = std::make_shared<zd::AutoResetEvent>();
    std::shared_ptr<zd::AutoResetEvent> FEventGetAlterDemandInfo = std::make_shared<zd::AutoResetEvent>();
    zd::WorkerHandle FGetDemandInfoThread;
    zd::WorkerHandle FGetAlterDemandsThread;
    zd::WorkerHandle FGetAlterDemandInfoThread;
    std::int32_t FDemandInfoIsRunning = 0;
    std::int32_t FAlterDemansIsRunning = 0;
    std::int32_t FAlterDemandInfoIsRunning = 0;

    // The datasets, under each screen's names (see TDemandDataSetNames).
    data::DataSet FCard;
    data::DataSet FLotRows;
    data::DataSet FCurrency;
    data::DataSet FQueue;
    data::DataSet FAlterRows;
    data::DataSet FUslPostLink;
    data::DataSet FIncUslPost;

    // The card requests started so far (a send knows which cards were asked for after it).
    std::uint64_t FCardFetches = 0;
    // The demand the card worker is fetching while it runs.
    std::int32_t FCardAskedFor = 0;
    // The counter demand whose rows and terms FAlterRows and the screen's counter terms hold
    // (0: none).
    std::int32_t FAlterDeliveredFor = 0;
    // The demand whose lot's queue is asked for or held, and the good whose queue FQueue holds
    // (0: none delivered).
    std::int32_t FQueueDemand = 0;
    std::int32_t FQueueGood = 0;

private:
    // The queue taken over with the current counter demand kept (the first row when it is gone).
    void TakeQueue(data::DataSet &AAlterDemandsData);
    // The counter demand's rows taken over.
    void TakeAlterRows(data::DataSet &AAlterCombinedDemandData);
    // Each worker starts with its first request.
    void WakeCardWorker();
    // Failures of the workers go to the screen; a failed card fetch first empties the card.
    void Failed(const std::exception &ErrorExc) const;

    TDemandModuleContext &FContext;
    const data::DataSet &FList;
    THooks FHooks;
};

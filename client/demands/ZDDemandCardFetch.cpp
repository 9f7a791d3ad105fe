/*
 * Keeps a demand's card, its counter-demand queue and the counter rows in step while three
 * background workers fetch them. A request stores the wanted ids in members and then sets the
 * worker's event; the worker reads those ids through a callback, and its answer is compared with
 * them again on arrival. FQueueGood and FAlterDeliveredFor record what was really delivered, and
 * the checks on what belongs together compare them with the wanted ids before prices are shown or
 * an action is allowed. AskForQueue therefore has to run before FetchQueue.
 */
#include "client/demands/ZDDemandCardFetch.h"

#include "client/demands/ZDGetAlterDemandInfoThread.h"
#include "client/demands/ZDGetAlterDemandsThread.h"
#include "client/demands/ZDGetDemandInfoThread.h"
#include "client/misc/ZDMisc.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Formats.h"

#include <QScopeGuard>
#include <utility>

using namespace demand_shapes;
using namespace demand_data;

TDemandCardFetch::TDemandCardFetch(TDemandModuleContext &AContext, const data::DataSet &AList, THooks AHooks)
    : FCard(AContext.FNames.Card), FLotRows(AContext.FNames.LotRows), FCurrency(AContext.FNames.Currency),
      FQueue(AContext.FNames.Queue), FAlterRows(AContext.FNames.AlterRows),
      FUslPostLink(AContext.FNames.UslPostLink), FIncUslPost(AContext.FNames.IncUslPost), FContext(AContext),
      FList(AList), FHooks(std::move(AHooks))
{
    const TDemandScreen screen = AContext.FScreen;
    demand_shapes::DefineDemandCard(FCard, screen);
    demand_shapes::DefineLotRows(FLotRows, screen);
    demand_shapes::DefineCurrency(FCurrency);
    demand_shapes::DefineQueue(FQueue, screen);
    demand_shapes::DefineAlterRows(FAlterRows);
    demand_shapes::DefineUslPostLink(FUslPostLink);
    demand_shapes::DefineIncUslPost(FIncUslPost);
    // PutAlterPrices edits rows of FLotRows and FQueue but writes none of these index fields, so
    // posting does not move a row under its loop.
    FLotRows.setIndexFieldNames(QStringLiteral("NumLot;IdGood"));
    FQueue.setIndexFieldNames(QStringLiteral("NumLot"));
    FAlterRows.setIndexFieldNames(QStringLiteral("IdGood"));
}

TDemandCardFetch::~TDemandCardFetch()
{
    // The worker callbacks capture this object, so the workers are ended before its members are
    // destroyed.
    Stop();
}

void TDemandCardFetch::Stop()
{
    // Terminating also sets each worker's event, so a waiting worker wakes up to end.
    FGetDemandInfoThread.terminate();
    FGetAlterDemandsThread.terminate();
    FGetAlterDemandInfoThread.terminate();
}

void TDemandCardFetch::Failed(const std::exception &ErrorExc) const
{
    if (FContext.FEvents.failed)
        FContext.FEvents.failed(ErrorExc);
}

void TDemandCardFetch::WakeCardWorker()
{
    // The worker is created once and reused. Its callbacks read the members when a request starts,
    // so a change of demand or view needs no new worker, just another signal.
    if (!FGetDemandInfoThread.valid()) {
        TDemandModuleContext &c = FContext;
        FGetDemandInfoThread = zd::startWorker<TGetDemandInfoThread>(
            FEventGetDemandInfo, c.FOwnAppSettings, c.FOwnSOAPHeader, c.FSessionState.SessionType,
            [this] {
                // Each card request is counted: a send knows which cards were asked for after it.
                FCardAskedFor = FIdDemand;
                ++FCardFetches;
                return TDemandCardParameters{FIdDemand, FBtnID, FContext.FSessionState.AnalogMode,
                                             FContext.FGlobal.cdsTraderClients.recordCount()};
            },
            [this](const TDemandCardParameters &asked, data::DataSet &card, data::DataSet &rows,
                   data::DataSet &currency, const TPaymentCondition &pc, const TDeliveryPeriod &dp) {
                // A card asked for before another demand's or another view's: the later one comes.
                if (asked.IdDemandInfo != FIdDemand || asked.BtnID != FBtnID) {
                    // An event that is still set means a further request is pending and its card
                    // will follow. If it is clear, the dropped answer was the last one, and
                    // whoever waits for a card has to be told.
                    if (!FEventGetDemandInfo->isSet() && FHooks.cardNotComing)
                        FHooks.cardNotComing();
                    return;
                }
                if (FHooks.cardArrived)
                    FHooks.cardArrived(card, rows, currency, pc, dp);
            },
            [this](int n) {
                FDemandInfoIsRunning = n;
                if (n > 0)
                    FCardAskedFor = FIdDemand;
            },
            [this](const std::exception &e) {
                // No stale card stays editable after a failed fetch.
                ClearDemandInfo();
                if (FHooks.cardFetchFailed)
                    FHooks.cardFetchFailed();
                Failed(e);
            },
            c.FScreen);
    }
    // Signalled after the ids are stored. Several signals before the worker wakes merge into one
    // request, which then reads the latest ids.
    FEventGetDemandInfo->set();
}

void TDemandCardFetch::FetchQueue()
{
    if (!FGetAlterDemandsThread.valid()) {
        TDemandModuleContext &c = FContext;
        FGetAlterDemandsThread = zd::startWorker<TGetAlterDemandsThread>(
            FEventGetAlterDemands, c.FOwnAppSettings, c.FOwnSOAPHeader, [this] { return FIdGood; },
            [this](std::int32_t good, data::DataSet &queue) {
                // The queue of a lot asked for before another's, or no longer wanted.
                if (good < 1 || good != FIdGood)
                    return;
                // Zero during the copy marks the queue as undelivered. If TakeQueue raises, the
                // marker stays 0 and QueueIsTheCardsLot keeps refusing; it is set before the hook
                // runs, so the hook already sees a delivered queue.
                FQueueGood = 0;
                TakeQueue(queue);
                FQueueGood = good;
                if (FHooks.queueArrived)
                    FHooks.queueArrived();
            },
            [this](int n) { FAlterDemansIsRunning = n; }, [this](const std::exception &e) { Failed(e); },
            c.FScreen);
    }
    FEventGetAlterDemands->set();
}

void TDemandCardFetch::AskForCounterRows(std::int32_t AIdAlterDemand)
{
    // Stored before PutAlterPrices, which compares it with FAlterDeliveredFor. Moving from counter
    // demand 7 to 9 makes them differ, so the old prices are blanked; asking for 7 again leaves
    // them equal, and the prices are recomputed if the queue still fits the card.
    FIdAlterDemand = AIdAlterDemand;
    // The counter prices of the counter demand shown before go at once.
    PutAlterPrices();
    if (FIdAlterDemand < 1)
        return;
    if (!FGetAlterDemandInfoThread.valid()) {
        TDemandModuleContext &c = FContext;
        FGetAlterDemandInfoThread = zd::startWorker<TGetAlterDemandInfoThread>(
            FEventGetAlterDemandInfo, c.FOwnAppSettings, c.FOwnSOAPHeader, [this] { return FIdAlterDemand; },
            [this](std::int32_t counter, data::DataSet &rows, const TPaymentCondition &pc,
                   const TDeliveryPeriod &dp) {
                // The rows of a counter demand the trader has moved away from, or no longer wanted.
                if (counter < 1 || counter != FIdAlterDemand)
                    return;
                // Cleared and set around the copy as FQueueGood is for the queue: a failed copy
                // leaves 0, so partly replaced rows are not used for prices.
                FAlterDeliveredFor = 0;
                TakeAlterRows(rows);
                FAlterDeliveredFor = counter;
                if (FHooks.counterRowsArrived)
                    FHooks.counterRowsArrived(pc, dp);
            },
            [this](int n) { FAlterDemandInfoIsRunning = n; }, [this](const std::exception &e) { Failed(e); });
    }
    FEventGetAlterDemandInfo->set();
}

void TDemandCardFetch::TakeCard(data::DataSet &ADemandInfoData, data::DataSet &ACombinedDemandData,
                                data::DataSet &ACurrencyData, const TPaymentCondition &APaymentCondition,
                                const TDeliveryPeriod &ADeliveryPeriod)
{
    // These guards last until the method returns, so the controls stay disabled until the three
    // sets and both terms records have been replaced together.
    const data::ControlsDisabled card(FCard);
    const data::ControlsDisabled rows(FLotRows);
    const data::ControlsDisabled currency(FCurrency);
    FCard.copyFrom(ADemandInfoData);
    FLotRows.copyFrom(ACombinedDemandData);
    FCurrency.copyFrom(ACurrencyData);
    FPaymentCondition = APaymentCondition;
    FDeliveryPeriod = ADeliveryPeriod;
}

void TDemandCardFetch::TakeQueue(data::DataSet &AAlterDemandsData)
{
    // The trader stays on the counter demand he was on, wherever the refreshed queue lists it.
    const QVariant counter = FQueue.isEmpty() ? QVariant() : FQueue.field(Queue::IdDemand).value();
    const data::ControlsDisabled quiet(FQueue);
    // A failed copy is held back so that the queue still gets a current row, then raised again
    // below. FetchQueue relies on that to leave FQueueGood at 0.
    std::exception_ptr failure;
    try {
        FQueue.copyFrom(AAlterDemandsData);
    } catch (...) {
        failure = std::current_exception();
    }
    // Positions from find count from 0 and record numbers from 1, so a match at position 2 becomes
    // record 3. An empty old queue or a vanished demand gives -1 and falls back to the first row.
    const int pos = counter.isValid() ? FQueue.find(Queue::IdDemand, counter) : -1;
    if (pos >= 0)
        FQueue.setRecNo(pos + 1);
    else
        FQueue.first();
    if (failure)
        std::rethrow_exception(failure);
}

void TDemandCardFetch::TakeAlterRows(data::DataSet &AAlterCombinedDemandData)
{
    const data::ControlsDisabled quiet(FAlterRows);
    FAlterRows.copyFrom(AAlterCombinedDemandData);
}

// ---- What belongs to what ----

QVariant TDemandCardFetch::CardListValue(const data::FieldKey &AField) const
{
    // Reads the row by position instead of moving the list to it, so the trader's current row is
    // not disturbed.
    const int pos = FCard.isEmpty() ? -1 : FList.find(List::IdDemand, FCard.field(Card::IdDemand).value());
    if (pos >= 0)
        return FList.valueAt(pos, FList.field(AField).index());
    return FList.isEmpty() ? QVariant() : FList.field(AField).value();
}

bool TDemandCardFetch::QueueIsTheCardsLot() const
{
    // The test for above zero matters after ForgetQueue, when both goods are 0 and would compare
    // equal. The demand is compared as well, because two demands can name the same good.
    return !FQueue.isEmpty() && !FCard.isEmpty() && FQueueGood > 0 && FQueueGood == FIdGood &&
           FQueueDemand == Int(FCard, Card::IdDemand);
}

bool TDemandCardFetch::CounterRowsAreTheCurrentRows() const
{
    // Two comparisons cover two moments. If the queue has moved from 7 to 9 but AskForCounterRows
    // has not run yet, the delivered and wanted ids are both 7, and just the comparison with the
    // queue row fails.
    return !FQueue.isEmpty() && FAlterDeliveredFor > 0 && FAlterDeliveredFor == FIdAlterDemand &&
           FAlterDeliveredFor == Int(FQueue, Queue::IdDemand);
}

bool TDemandCardFetch::CardIsTheOneAskedFor() const
{
    // An empty card counts as demand 0 and is refused. With 12 shown and wanted, a running refetch
    // of 12 does not block, but a running fetch of 15 does, even though 12 is wanted again.
    const std::int32_t shown = FCard.isEmpty() ? 0 : Int(FCard, Card::IdDemand);
    const bool fetching = FDemandInfoIsRunning != 0 && FCardAskedFor != shown;
    const bool asked = FEventGetDemandInfo->isSet() && FIdDemand != shown;
    return shown > 0 && shown == FIdDemand && !fetching && !asked;
}

QString TDemandCardFetch::CounterDemandRefusal(bool ANeedsCounterRows) const
{
    // The counter rows are tested on request, so a decision that does not use their terms can go
    // ahead while they are still being fetched.
    if (QueueIsTheCardsLot() && CardIsTheOneAskedFor() &&
        (!ANeedsCounterRows || CounterRowsAreTheCurrentRows()))
        return QString();
    return QStringLiteral("Данные встречной заявки обновляются. Действие не выполнено, повторите его");
}

// ---- Card and queue ----

bool TDemandCardFetch::AskForQueue(std::int32_t AIdGood, std::int32_t AIdDemand)
{
    // Compared before the assignments below, which must also follow ForgetQueue because it zeroes
    // both ids. With good 5 and demand 12 held, asking for the same pair keeps the queue on screen
    // during a refresh; asking for 5 and 13 empties it.
    const bool told = (AIdGood != FIdGood || AIdDemand != FQueueDemand) && ForgetQueue();
    FIdGood = AIdGood;
    FQueueDemand = AIdDemand;
    return told;
}

bool TDemandCardFetch::ForgetQueue()
{
    // Taken before the sets are emptied, since afterwards there is no telling whether anything was
    // on screen.
    const bool shown = !FQueue.isEmpty() || !FAlterRows.isEmpty();
    FIdGood = 0;
    FQueueGood = 0;
    FQueueDemand = 0;
    FIdAlterDemand = 0;
    FAlterDeliveredFor = 0;
    EmptyDataSet(FQueue);
    EmptyDataSet(FAlterRows);
    // With the ids zeroed and the queue empty, the checks inside fail and this call blanks the
    // counter columns of the lot rows.
    PutAlterPrices();
    if (shown && FContext.FEvents.counterCardChanged)
        FContext.FEvents.counterCardChanged();
    return shown && FContext.FEvents.counterCardChanged;
}

void TDemandCardFetch::PutAlterPrices()
{
    // The lot row the trader is on stays current (the counter columns do not reorder the rows).
    const int current = FLotRows.recNo();
    // Runs on every way out, including the early return and an exception, because both loops below
    // move the current row.
    const auto back = qScopeGuard([this, current] {
        if (current > 0)
            FLotRows.setRecNo(current);
    });
    // Only the counter demand's own rows beside the lot rows of the card of its queue's lot.
    if (!CounterRowsAreTheCurrentRows() || !QueueIsTheCardsLot()) {
        const int price = FLotRows.field(Rows::CurPriceAlter).index();
        const int value = FLotRows.field(Rows::LotValueAlter).index();
        for (int pos = 0; pos < FLotRows.recordCount(); ++pos) {
            // Rows that are already blank are skipped, so repeated calls do not edit and post rows
            // without need.
            if (FLotRows.valueAt(pos, price).isNull() && FLotRows.valueAt(pos, value).isNull())
                continue;
            FLotRows.setRecNo(pos + 1);
            FLotRows.edit();
            Set(FLotRows, Rows::CurPriceAlter, QVariant());
            Set(FLotRows, Rows::LotValueAlter, QVariant());
            FLotRows.post();
        }
        return;
    }
    // The VAT text and the currency come from the counter demand's queue row, not from the card,
    // as the totals below describe that counter demand.
    const QString vat = Text(FQueue, Queue::ActValue);
    const QString currency = Text(FQueue, Queue::Valuta);
    const zd::Formats regional = zd::regionalFormats();
    double totalVat = 0;
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        FLotRows.edit();
        // Rows are paired by good, so the counter demand may list its goods in another order or
        // leave some out.
        const int pos = FAlterRows.find(Rows::IdGood, FLotRows.field(Rows::IdGood).value());
        if (pos >= 0) {
            const data::Record alter = FAlterRows.recordAt(pos);
            Set(FLotRows, Rows::CurPriceAlter, alter.value(Rows::CurPrice));
            Set(FLotRows, Rows::LotValueAlter, alter.value(Rows::LotValue));
        } else {
            // The counter demand does not offer this good: nothing to show beside it.
            Set(FLotRows, Rows::CurPriceAlter, QVariant());
            Set(FLotRows, Rows::LotValueAlter, QVariant());
        }
        FLotRows.post();
        // GetVat returns text, read back with the regional formats. Text that is no number adds 0
        // instead of stopping the sum: "20", "-" and "5" give 25.
        totalVat += zd::StrToFloatDef(GetVat(vat, currency, false, Float(FLotRows, Rows::LotValueAlter),
                                             Float(FLotRows, Rows::CurPriceAlter)),
                                      0.0, regional);
    }
    double number = 0;
    // Just the success of this parse is used, to choose between the summed amount and a dash; the
    // parsed number itself goes nowhere.
    const bool vatIsNumber = zd::TryStrToFloat(vat, number, regional);
    FQueue.edit();
    // Has to come after the loop, since it adds up the counter prices the loop has just posted.
    const double total = ColumnTotal(Rows::CurPriceAlter, FLotRows, vat, currency);
    Set(FQueue, Queue::StartPrice, total);
    Set(FQueue, Queue::CurPrice, total);
    Set(FQueue, Queue::SumAct,
        vatIsNumber ? zd::FormatFloat(GetCurrencyDisplayFormat(currency), totalVat, regional).trimmed()
                    : QStringLiteral("-"));
    FQueue.post();
}

void TDemandCardFetch::SetDefaultDemandId()
{
    // The old card rows stay in FCard, but with the wanted demand at 0 CardIsTheOneAskedFor is
    // false, and a late answer for the closed demand no longer matches.
    FIdDemand = 0;
    FBtnID = cvInfo;
    ForgetQueue();
    // A sent demand waiting for its card: with the card forgotten it may never come (the card
    // worker skips a forgotten card), so the screen is unlocked now.
    if (FIdNewGood != 0) {
        // Cleared before the event, so a handler that asks AwaitsCard already gets false.
        FIdNewGood = 0;
        if (FContext.FEvents.sendLocked)
            FContext.FEvents.sendLocked(false);
    }
}

void TDemandCardFetch::RequestCard(std::int32_t AIdDemand, std::int32_t AView,
                                   card_plan::TCardTrigger ATrigger)
{
    using Card = card_plan::TCardRequestPlan::Card;
    // A card of another lot's demand in the queue's view, or a card of another view: the queue
    // shown goes at once, before the card.
    if (AView != cvQueue || (FQueueDemand != 0 && AIdDemand != FQueueDemand))
        ForgetQueue();
    // Planned after ForgetQueue, so the queue flag passed here tells what is left on screen, and
    // before the assignments below, so the plan can compare the old demand and view with the new
    // ones.
    const card_plan::TCardRequestPlan plan = card_plan::PlanCardRequest(
        FContext.FScreen, ATrigger, {FIdDemand, FBtnID, FIdNewDemand > 0, !FQueue.isEmpty()}, AIdDemand,
        AView);
    // The ids have to be in place before the worker is woken, because its request reads them from
    // these members.
    if (plan.take) {
        FIdDemand = AIdDemand;
        FBtnID = AView;
    }
    if (plan.card == Card::Fetch) {
        WakeCardWorker();
    } else if (plan.card == Card::Empty) {
        // The queue is not emptied here: where it had to go, ForgetQueue did that above. The
        // currencies and terms keep their last contents.
        EmptyDataSet(FCard);
        EmptyDataSet(FLotRows);
        if (plan.tellEmptied && FContext.FEvents.counterCardChanged)
            FContext.FEvents.counterCardChanged();
    }
    // Uses the list's current row, which can differ from the requested demand. A failure here
    // reaches the caller after the card request has already been made.
    if (plan.lookUpConditions)
        GetIncDelivCondLink(Int(FList, List::IdGood), Int(FList, List::IdUslPost));
}

void TDemandCardFetch::ClearDemandInfo()
{
    // The wanted ids and delivery markers are left alone. The checks on what belongs together
    // still fail, because they test for an empty card or queue as well.
    EmptyDataSet(FCard);
    EmptyDataSet(FQueue);
    EmptyDataSet(FLotRows);
}

double TDemandCardFetch::GetLotValue() const
{
    // The field index is looked up once and rows are read by position, so the current row stays
    // put. An empty volume counts as 0: 10, empty and 2.5 give 12.5.
    const int field = FLotRows.field(Rows::LotValue).index();
    double total = 0;
    for (int pos = 0; pos < FLotRows.recordCount(); ++pos)
        total += FLotRows.valueAt(pos, field).toDouble();
    return total;
}

QString TDemandCardFetch::GetCurrencyID(const QString &ACurrency) const
{
    // Letter case is ignored, so "usd" finds a row holding "USD".
    const int pos = FCurrency.find(Currency::Value, ACurrency, Qt::CaseInsensitive);
    return pos < 0 ? QString() : FCurrency.recordAt(pos).asString(Currency::ID);
}

// ---- Lookups ----

bool TDemandCardFetch::GetIncotermDeliveryLink()
{
    QString response;
    const TPolevodAnswer answer =
        FContext.FCaller.Call(&IPolevod::GetIncotermDeliveryLink, Int(FList, List::IdGood), response);
    if (!answer.ErrMsg.isEmpty())
        answer.Check();
    // Columns are taken by position, so this order has to match the one in the server's table.
    ReadLookup(FUslPostLink, response, [this](const soap::TextTable &t, int r) {
        Set(FUslPostLink, UslPostLink::IdEng, t.fieldString(r, 0));
        Set(FUslPostLink, UslPostLink::IdUslPost, t.fieldString(r, 1));
        Set(FUslPostLink, UslPostLink::is_fixed_deliv_condition_agri, t.fieldString(r, 2));
    });
    // A list row whose delivery term is no integer ends the method here, with the set filled and
    // the session's IsFixedDelivCondition unchanged.
    std::int32_t own = 0;
    if (!soap::TextTable::parseInt(Text(FList, List::IdUslPost), own))
        return answer.Result;
    // Ids are compared as integers, and a row whose id cannot be read is passed over. If several
    // rows match, the last one sets the flag; if none does, the flag keeps its earlier value.
    for (int pos = 0; pos < FUslPostLink.recordCount(); ++pos) {
        const data::Record row = FUslPostLink.recordAt(pos);
        std::int32_t id = 0;
        if (soap::TextTable::parseInt(row.asString(UslPostLink::IdUslPost), id) && id == own)
            FContext.FSessionState.IsFixedDelivCondition =
                row.asInteger(UslPostLink::is_fixed_deliv_condition_agri);
    }
    return answer.Result;
}

bool TDemandCardFetch::GetIncDelivCondLink(std::int32_t idgood, std::int32_t Iduslpost)
{
    QString response;
    const TPolevodAnswer answer =
        FContext.FCaller.Call(&IPolevod::GetIncDelivCondLink, idgood, Iduslpost, response);
    if (!answer.ErrMsg.isEmpty())
        answer.Check();
    // Unlike GetIncotermDeliveryLink, this fills its set from two columns and leaves the session
    // state alone.
    ReadLookup(FIncUslPost, response, [this](const soap::TextTable &t, int r) {
        Set(FIncUslPost, IncUslPost::deliv_condition, t.fieldString(r, 0));
        Set(FIncUslPost, IncUslPost::stat_agri_deliv_condition, t.fieldString(r, 1));
    });
    return answer.Result;
}

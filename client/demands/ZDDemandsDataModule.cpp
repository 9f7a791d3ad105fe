/*
 * Keeps the datasets behind the demands screen in step with the server and the trader: it takes
 * worker deliveries, counts lots down, recalculates prices and VAT, and sends demands. Deliveries
 * form a chain, in which an arrived queue asks for the rows of its current counter demand, and
 * those rows ask for a card. Edits of a lot row or of the card's volume come in through field
 * change handlers, which recompute row texts and card totals. The sending methods build a
 * TDemandInfo from the card and lot rows, then leave a wait in FCardFetch and FSendPath that the
 * next list page and card resolve. Code that writes row offers in a loop detaches the offer's
 * change handler first.
 */
#include "client/demands/ZDDemandsDataModule.h"

#include "client/core/ZDAppSettings.h"
#include "client/misc/ZDMisc.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Formats.h"
#include "platform/ui/MessageBox.h"

#include <QScopeGuard>
#include <algorithm>
#include <exception>
#include <unordered_map>
#include <vector>

using namespace demand_shapes;
using namespace demand_data;

TDemandsDataModule::TDemandsDataModule(const TScreenContext &AContext, TDemandsGlobalData AGlobal,
                                       TDemandEvents AEvents)
    : TDemandsDataModuleBase(AContext, std::move(AGlobal), std::move(AEvents), TDemandScreen::Demands)
{
    demand_shapes::DefineDatePost(cdsDatePost);
    demand_shapes::DefineLotDestination(cdsLotDestination);
    // The handlers ignore the field they are given and work on the current lot row and card
    // through this module, so they run on every write of these fields, whether by the trader or by
    // code. Loops that write such a field must detach its handler.
    FLotRows.field(Rows::CurPrice).setOnChange([this](data::Field &) { cdsCombinedDemandsCurPriceChange(); });
    FLotRows.field(Rows::LotValue).setOnChange([this](data::Field &) { cdsCombinedDemandsLotValueChange(); });
    FLotRows.field(Rows::PriceOffer).setOnChange([this](data::Field &) {
        cdsCombinedDemandsPriceOfferChange();
    });
    FCard.field(Card::LotValue).setOnChange([this](data::Field &) { cdsDemandInfoLotValueChange(); });
}

// The call has to stand here and not only in the base destructor: by then cdsDatePost and
// cdsLotDestination would be destroyed, and virtual calls would no longer reach this class's
// overrides.
TDemandsDataModule::~TDemandsDataModule()
{
    // Before any member goes: no worker's delivery may reach a half-destroyed module.
    DataModuleDestroy();
}

// ---- Worker deliveries ----

void TDemandsDataModule::ListPageTaken(const TDemandListPage &APage)
{
    // A failed copy of the countdown rows must not keep a sent demand's card from being fetched:
    // the screen would stay locked.
    std::exception_ptr failure;
    // The exception is held, not swallowed: the card step below runs first, then the same
    // exception goes on to the caller.
    try {
        cdsDatePost.copyFrom(APage.DatePost);
    } catch (...) {
        failure = std::current_exception();
    }
    // A sent demand waits for its fresh card in the open view.
    if (!FSendPath.FSending) {
        // While a send is still running, neither the fetch nor the reset happens, so FIdNewDemand
        // survives until a page that arrives after the send has ended.
        if (FCardFetch.AwaitsCard())
            FSendPath.FetchSentCard();
        FCardFetch.FIdNewDemand = 0;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TDemandsDataModule::GetDemandInfoProcedure(data::DataSet &ADemandInfoData,
                                                data::DataSet &ACombinedDemandData,
                                                data::DataSet &ACurrencyData,
                                                const TPaymentCondition &APaymentCondition,
                                                const TDeliveryPeriod &ADeliveryPeriod)
{
    // TakeCard comes first because everything after it, the counter prices as well as the values
    // handed to cardArrived, is read from the card it has just filled.
    FCardFetch.TakeCard(ADemandInfoData, ACombinedDemandData, ACurrencyData, APaymentCondition,
                        ADeliveryPeriod);
    if (FCardFetch.FBtnID == cvQueue)
        SetAlterPrices();
    // The card's limits and snapshot first; then the unlock of a sent demand's card, whose rules
    // decide again what may be sent (the corrections screen unlocks before its card's rules run).
    if (FContext.FEvents.cardArrived)
        FContext.FEvents.cardArrived(Float(FCard, Card::PriceStep), Text(FCard, Card::ActValue),
                                     Text(FCard, Card::Valuta));
    // SentCardArrived stands first in the condition, so it is called even when no sendLocked
    // handler is set.
    if (FSendPath.SentCardArrived() && FContext.FEvents.sendLocked)
        FContext.FEvents.sendLocked(false);
}

void TDemandsDataModule::GetAlterDemandsProcedure()
{
    // An id of 0 or less takes the clearing path in UpdateAlterDemandInfo, so that no card or rows
    // of an earlier counter demand stay on view.
    UpdateAlterDemandInfo(Int(FQueue, Queue::IdDemand));
}

void TDemandsDataModule::GetAlterDemandInfoProcedure(const TPaymentCondition &, const TDeliveryPeriod &)
{
    // The own card of the queue's lot beside the counter demand, whatever row the list is on now.
    FCardFetch.RequestCard(FCardFetch.FQueueDemand, cvQueue, card_plan::TCardTrigger::CounterRows);
}

// ---- Card and queue ----

void TDemandsDataModule::UpdateAlterDemands()
{
    // The queue is asked for on both paths. The result counts only on the clearing path, where
    // true suppresses counterCardChanged.
    const bool told = FCardFetch.AskForQueue(Int(FList, List::IdGood), Int(FList, List::IdDemand));
    if (FCardFetch.FIdGood > 0 && Int(FList, List::AlterDemand) > 0) {
        FCardFetch.FetchQueue();
        return;
    }
    // With no good or no counter demands on the lot nothing will be fetched, so all four datasets
    // are emptied here; otherwise they would go on showing the previous lot.
    EmptyDataSet(FQueue);
    EmptyDataSet(FCard);
    EmptyDataSet(FLotRows);
    EmptyDataSet(FAlterRows);
    if (!told && FContext.FEvents.counterCardChanged)
        FContext.FEvents.counterCardChanged();
}

void TDemandsDataModule::UpdateAlterDemandInfo(std::int32_t AIdAlterDemand)
{
    // The request is registered even for an id of 0 or less, before the clearing below. The queue
    // itself is kept here, unlike in UpdateAlterDemands, because only the counter demand's own
    // data is replaced.
    FCardFetch.AskForCounterRows(AIdAlterDemand);
    if (AIdAlterDemand > 0)
        return;
    EmptyDataSet(FCard);
    EmptyDataSet(FLotRows);
    EmptyDataSet(FAlterRows);
    if (FContext.FEvents.counterCardChanged)
        FContext.FEvents.counterCardChanged();
}

void TDemandsDataModule::ClearScreenDataSets()
{
    EmptyDataSet(cdsDatePost);
}

void TDemandsDataModule::UpdateTimeInDemands()
{
    if (cdsDatePost.isEmpty() || !FContext.FOwnPeriodData)
        return;
    // The exchange time, the offset, the lifetime and the DatePost value are all plain doubles in
    // one unit, so they can be added and subtracted directly.
    const double now = GetExchangeNow() + FContext.FOwnAppSettings.FDeltaTime;
    const double lifetime = FContext.FOwnPeriodData->per_Sound_Time_Begin;
    const zd::Formats regional = zd::regionalFormats();
    // The cursor returns to the very record it was on (two rows may share a lot number); writing
    // the countdown reorders nothing.
    const int current = FList.recNo();

    // The lots that count down, sorted for searching. Each is written on the first list row with
    // its number, as a search by lot number finds it; one walk down the list touches each row once.
    const int datePostLot = cdsDatePost.field(DatePost::NumLot).index();
    // For countdown lots 7, 3, 7 the vector becomes 3, 7. Walking list rows with lots 7, 5, 3, 7
    // then writes the first 7, skips 5, writes 3 and stops, since nothing is left; the second 7
    // stays untouched.
    std::vector<std::int32_t> lots;
    lots.reserve(std::size_t(cdsDatePost.recordCount()));
    for (int k = 0; k < cdsDatePost.recordCount(); ++k)
        lots.push_back(cdsDatePost.valueAt(k, datePostLot).toInt());
    std::sort(lots.begin(), lots.end());
    lots.erase(std::unique(lots.begin(), lots.end()), lots.end());
    // Runs parallel to `lots`, so it must be sized after the duplicates are erased. `left` counts
    // the lots still unwritten and ends the walk early.
    std::vector<bool> written(lots.size());
    std::size_t left = lots.size();

    // Bound controls stay quiet until the function returns, which covers both the cursor's jumps
    // from row to row and its return at the end.
    const data::ControlsDisabled quiet(FList);
    const int numLot = FList.field(List::NumLot).index();
    const data::Field &datePost = FList.field(List::DatePost);
    const data::Field &buyCount = FList.field(List::BuyCount);
    data::Field &time = FList.field(List::Time);
    for (int pos = 0; pos < FList.recordCount() && left > 0; ++pos) {
        const std::int32_t lot = FList.valueAt(pos, numLot).toInt();
        const auto at = std::lower_bound(lots.begin(), lots.end(), lot);
        if (at == lots.end() || *at != lot || written[std::size_t(at - lots.begin())])
            continue;
        written[std::size_t(at - lots.begin())] = true;
        --left;
        // Record numbers start at 1 while valueAt counts from 0. The field references below read
        // the current record, so the cursor must move before the post date and purchase count are
        // read.
        FList.setRecNo(pos + 1);
        // With a lifetime of 10 minutes, a lot posted 4 minutes ago has 6 left. One posted 12
        // minutes ago would give minus 2 and is held at 0, so an expired lot never shows a
        // negative time.
        const double remaining = std::max(0.0, lifetime - (now - datePost.asDateTime()));
        FList.edit();
        // The text joins the purchase count and the remaining time: 3 purchases give "3/" followed
        // by the time in the regional format.
        time.setAsString(QString::number(buyCount.asInteger()) + QLatin1Char('/') +
                         zd::TimeToStr(remaining, regional));
        FList.post();
    }
    // A record number below 1 means there was no current record to return to.
    if (current >= 1)
        FList.setRecNo(current);
}

// ---- Requests ----

void TDemandsDataModule::CheckPlaced(const TPolevodAnswer &answer, std::int32_t warningCode)
{
    // Callers depend on a real failure leaving here as an exception: it skips the lines that note
    // the new good and await the card. A warning returns normally, so those lines run as after a
    // success.
    if (answer.ErrCode == warningCode)
        ShowWarning(answer.ErrMsg);
    else
        answer.Check();
}

void TDemandsDataModule::AwaitPlacedCard()
{
    // ListPageTaken reads this wait and clears the id on the first page that arrives once the send
    // is over, so the two must be changed together.
    FCardFetch.FIdNewDemand = Int(FList, List::IdDemand);
    FSendPath.AwaitCard(Int(FCard, Card::IdGood));
}

void TDemandsDataModule::ShowWarning(const QString &text)
{
    ui::MessageRequest box;
    box.text = text;
    box.caption = QStringLiteral("Предупреждение");
    box.icon = ui::Icon::Warning;
    box.systemModal = true;
    ui::messageBoxes().show(box);
}

void TDemandsDataModule::UpdateEditDemand(const QString &AActValue)
{
    // BeginSend is matched by SendEnded after the catch block, not inside the try, so that a send
    // that throws a standard exception is still closed. Keep any new early exit from skipping it.
    FSendPath.BeginSend();
    try {
        TDemandInfo d = FSendPath.DemandFromCard(TDemandSendPath::TSendKind::Correction);
        // A correction sends the card's cost and the rows' current prices, the same pair that
        // RecalcPrices uses with `AEdit` set. The two other sends take the offer fields instead;
        // mixing the pairs would send a total that does not belong to its rows.
        d.p_PRICE = Float(FCard, Card::Cost);
        d.p_LOT_VALUE = FCardFetch.GetLotValue();
        d.p_ID_Fund = Int(FCard, Card::Fund);
        d.p_ACT_Value = AActValue;
        d.p_Arr_TGoodInfo = FSendPath.LotGoods(Rows::CurPrice);
        d.p_Arr_TFirmCargo = FSendPath.LotConsignees(false);
        FSendPath.SendCorrection(d);
        // Without a new id from the server the focused row's card is fetched.
        FSendPath.AwaitCard(Int(FCard, Card::IdGood));
    } catch (const std::exception &e) {
        FSendPath.SendFailed(e, 0);
    }
    FSendPath.SendEnded();
}

void TDemandsDataModule::UpdateAddDemand(const QString &AActValue)
{
    bool declined = false;
    FSendPath.BeginSend();
    try {
        // Each later check overwrites the text, so only the last missing term is named: with both
        // the delivery condition and the VAT rate missing, the message speaks of the VAT rate.
        QString errorText;
        TDemandInfo d;
        d.p_ID_Demand = Int(FCard, Card::IdDemand);
        d.p_ID_GOOD = Int(FCard, Card::IdGood);
        d.p_ID_Naprav = FSendPath.SendDirection(TDemandSendPath::TSendKind::DemandOrCounter);
        d.p_BASE_GOOD = Int(FCard, Card::BaseGood);
        d.p_NUM_LOT = Int(FCard, Card::NumLot);
        d.p_PRICE = Float(FCard, Card::PriceOffer);
        d.p_PRICE_STEP = Float(FCard, Card::PriceStep);
        d.p_LOT_VALUE = Float(FCard, Card::LotValue);
        d.p_CODE_TNVED = Text(FCard, Card::CodeTNVED);
        d.p_SORT = Text(FCard, Card::Sort);
        d.p_Location = Text(FCard, Card::Location);
        // The terms go as the trader wrote them; a missing one is named, and the demand is sent.
        if (FCard.field(Card::DeliveryCondition).isNull())
            errorText = QStringLiteral("Неверное значение условия поставки");
        else
            d.p_DELIVERY_CONDITION = Text(FCard, Card::DeliveryCondition);
        if (FCard.field(Card::DeliveryPeriod).isNull())
            errorText = QStringLiteral("Неверное значение срока поставки");
        else
            d.p_DELIVERY_PERIOD = Text(FCard, Card::DeliveryPeriod);
        if (FCard.field(Card::UslOpl).isNull())
            errorText = QStringLiteral("Неверное значение условия оплаты");
        else
            d.p_USL_OPL = Text(FCard, Card::UslOpl);
        d.p_ADD_INFORMATION = Text(FCard, Card::AddInformation);
        d.p_NAME_GOOD = Text(FCard, Card::NameGoodRef);
        d.p_NAME_SH = Text(FCard, Card::EdIzm);
        d.p_NAME_ENG = Text(FCard, Card::Valuta);
        d.p_RegNumClient = Text(FCard, Card::IdClient);
        d.p_ID_CLIENT = Int(FCard, Card::IdClient);
        d.p_ID_FIRM_BRANCH_BUYER = Int(FCard, Card::BranchID);
        d.p_CODE_COUNTRY = Text(FCard, Card::CodeCountry);
        d.p_NAME_COUNTRY = Text(FCard, Card::NameCountry);
        if (FCard.field(Card::IdUslPost).isNull())
            errorText = QStringLiteral("Неверное значение условия поставки (стд.)");
        else
            d.p_CUR_INCOTERM_DELIVERY = Text(FCard, Card::IdUslPost);
        d.p_ID_Fund = Int(FCard, Card::Fund);
        if (AActValue.isEmpty())
            errorText = QStringLiteral("Неверное значение ставки НДС");
        else
            d.p_ACT_Trader_Value = AActValue;
        d.p_Leading = 0;
        d.p_Arr_TGoodInfo = FSendPath.LotGoods(Rows::PriceOffer);
        // Goods are matched to rows by position, so this relies on LotGoods giving one entry per
        // lot row in row order. Reading through recordAt leaves the cursor where it is.
        if (Int(FList, List::DestinationVis) == 1) {
            for (int pos = 0; pos < FLotRows.recordCount(); ++pos) {
                const data::Record row = FLotRows.recordAt(pos);
                d.p_Arr_TGoodInfo[std::size_t(pos)].p_ID_DESTINATION =
                    row.asInteger(Rows::CodeDestinationBuy);
                d.p_Arr_TGoodInfo[std::size_t(pos)].p_PLACE_DESTINATION = row.asString(Rows::DestinationBuy);
            }
        }
        if (!errorText.isEmpty()) {
            ui::MessageRequest box;
            box.text = errorText;
            box.caption = QStringLiteral("Ошибка");
            box.icon = ui::Icon::Error;
            box.systemModal = true;
            ui::messageBoxes().show(box);
        }

        // The period state first: a closed period stops the demand with the server's code.
        TPeriodData period;
        // The period returned is not read. The call matters for its failure, which jumps to the
        // catch block before any demand has gone out.
        FContext.FCaller.Request(&IPolevod::GetPeriodState, period);

        TPolevodAnswer answer;
        std::int32_t newGood = 0;
        std::int32_t newDemand = 0;
        // The first pass sends with p_Leading 0. Code 241 puts the server's question; Yes sets
        // p_Leading to 1 and sends the same demand once more, and any other code leaves the loop.
        // Each attempt is announced by its own RequestGoesOut.
        for (;;) {
            FSendPath.RequestGoesOut();
            // A base good below 1 marks a single-good lot here: 0 goes to AddOppositeDemand, 12 to
            // AddOppositeCombDemand.
            answer = d.p_BASE_GOOD < 1
                         ? FContext.FCaller.Call(&IPolevod::AddOppositeDemand, d, newGood, newDemand)
                         : FContext.FCaller.Call(&IPolevod::AddOppositeCombDemand, d, newGood, newDemand);
            if (answer.ErrCode != 241)
                break;
            // The server asks; only the trader's Yes sends the demand again.
            ui::MessageRequest question;
            question.text = answer.ErrMsg;
            question.caption = QStringLiteral("Заявки");
            question.icon = ui::Icon::Information;
            question.buttons = ui::Buttons::YesNo;
            question.defaultAnswer = ui::Answer::No;
            question.systemModal = true;
            if (ui::messageBoxes().show(question) != ui::Answer::Yes) {
                // Clearing the code lets CheckPlaced pass, so a No is not reported as an error.
                // The steps after the loop still run, and the card is awaited as after a placed
                // demand.
                answer.ErrCode = 0;
                answer.ErrMsg.clear();
                declined = true;
                break;
            }
            d.p_Leading = 1;
        }
        CheckPlaced(answer, 375);
        FCardFetch.FIdNewGood = newGood;
        AwaitPlacedCard();
    } catch (const std::exception &e) {
        FSendPath.SendFailed(e, Int(FList, List::IdDemand));
    }
    // Raised outside the try, so that an exception from the screen's handler is not taken for a
    // failed send, and before SendEnded closes the send.
    if (declined && FContext.FEvents.sendDeclined)
        FContext.FEvents.sendDeclined();
    FSendPath.SendEnded();
}

void TDemandsDataModule::UpdateAddAlterDemand(const QString &AActValue)
{
    FSendPath.BeginSend();
    try {
        // The shared fields come from DemandFromCard; the lines below add or replace what a
        // counter demand needs, so they must follow it.
        TDemandInfo d = FSendPath.DemandFromCard(TDemandSendPath::TSendKind::DemandOrCounter);
        d.p_PRICE = Float(FCard, Card::PriceOffer);
        d.p_LOT_VALUE = Float(FCard, Card::LotValue);
        d.p_ID_FIRM_BRANCH_BUYER = Int(FCard, Card::BranchID);
        d.p_ACT_Trader_Value = AActValue;
        FSendPath.PutCardGoodFields(d);
        d.p_CODE_COUNTRY = Text(FCard, Card::CodeCountry);
        d.p_Arr_TGoodInfo = FSendPath.LotGoods(Rows::PriceOffer);
        d.p_Arr_TFirmCargo = FSendPath.LotConsignees(false);
        // Comes before RequestGoesOut, so a refusal leaves through the catch block without a
        // request having been made.
        FSendPath.RefuseWhileAnotherCardIsFetched();
        std::int32_t newGood = 0;
        std::int32_t newDemand = 0;
        FSendPath.RequestGoesOut();
        // The same split by base good as in UpdateAddDemand. These calls also carry the module's
        // payment condition and delivery period as separate arguments.
        const TPolevodAnswer answer =
            d.p_BASE_GOOD < 1 ? FContext.FCaller.Call(&IPolevod::AddAlterDemand, d, FPaymentCondition,
                                                      FDeliveryPeriod, newGood, newDemand)
                              : FContext.FCaller.Call(&IPolevod::AddAlterCombDemand, d, FPaymentCondition,
                                                      FDeliveryPeriod, newGood, newDemand);
        CheckPlaced(answer, 385);
        FCardFetch.FIdNewGood = newGood;
        AwaitPlacedCard();
    } catch (const std::exception &e) {
        FSendPath.SendFailed(e, Int(FList, List::IdDemand));
    }
    FSendPath.SendEnded();
}

bool TDemandsDataModule::DelAlterDemand()
{
    return DelAlterDemand(Int(FQueue, Queue::IdDemand));
}

bool TDemandsDataModule::DelAlterDemand(std::int32_t AIdDemand)
{
    // The list and the queue are read again also after a failure: a withdrawal that took
    // effect shows.
    const auto reread = qScopeGuard([this] {
        // The guard runs after the request has given its result, and also while an exception from
        // it is on its way to the caller. It works from a destructor that does not let exceptions
        // out, so whatever is added here must not throw.
        FDemandList.UpdateDemands(FDemandList.FFrameNum);
        UpdateAlterDemands();
    });
    return FContext.FCaller.Request(&IPolevod::DelAlterDemand, AIdDemand);
}

bool TDemandsDataModule::GoodsAnalog(std::int32_t pr_button)
{
    QString response;
    const std::int32_t session = FContext.FOwnSOAPHeader.Session_ID;
    const std::int32_t trader = FContext.FOwnSOAPHeader.ID_Trader;
    const bool fields = pr_button == cvCounter;
    const bool result =
        fields ? FContext.FCaller.Request(&IPolevod::GetAnalogFieldsList, session, Int(FList, List::IdDemand),
                                          Int(FList, List::IdGood), trader, response)
               : FContext.FCaller.Request(&IPolevod::GetGoodsAnalogList, session, Int(FList, List::IdDemand),
                                          Int(FList, List::IdGood), trader, response);
    data::DataSet &analog = FContext.FGlobal.cdsGoodAnalog;
    // The unit is read once from the list row and written to each analogue, since the reply's
    // columns are not used for it.
    const QString edIzm = Text(FList, List::EdIzm);
    ReadLookup(analog, response, [&](const soap::TextTable &t, int r) {
        ReadGoodFields(analog, t, r);
        SetGood(analog, Good::NameEdIzmBuy, edIzm);
        SetGood(analog, Good::ID_COUNTRY, t.fieldString(r, 8));
        SetGood(analog, Good::CodeCountry, t.fieldString(r, 8));
        SetGood(analog, Good::NameCountry, t.fieldString(r, 9));
        // The two replies place the country differently. The analogue fields keep code and name
        // from columns 8 and 9 set above; the goods list replaces them with columns 10 and 11,
        // showing "-" for an empty name. ID_COUNTRY stays at column 8 in both.
        if (!fields) {
            const QString country = t.fieldString(r, 11);
            SetGood(analog, Good::NameCountry, country.isEmpty() ? QStringLiteral("-") : country);
            SetGood(analog, Good::CodeCountry, t.fieldString(r, 10));
        }
    });
    return result;
}

bool TDemandsDataModule::GEtLotDest()
{
    QString response;
    const bool result =
        FContext.FCaller.Request(&IPolevod::GetCombDemandInfoAnalog, Int(FList, List::IdGood), response);
    ReadLookup(cdsLotDestination, response, [this](const soap::TextTable &t, int r) {
        Set(cdsLotDestination, Destination::Destination, t.fieldString(r, 26));
        Set(cdsLotDestination, Destination::CodeDestination, t.fieldString(r, 27));
        Set(cdsLotDestination, Destination::BidDestination, t.fieldString(r, 28));
    });
    return result;
}

// ---- Card rules ----

void TDemandsDataModule::RecalcPrices(bool AEdit, const QString &AActValue)
{
    // The row price and the card total switch together: current prices add up into the cost,
    // offers into the card's offer.
    RecalcLot(AEdit ? Rows::CurPrice : Rows::PriceOffer, AEdit ? Card::Cost : Card::PriceOffer, AEdit,
              AActValue);
}

void TDemandsDataModule::cdsCombinedDemandsCurPriceChange()
{
    CurPriceChanged();
}

void TDemandsDataModule::cdsCombinedDemandsLotValueChange()
{
    // The same chain as for a changed offer, with SetNewLotValue in front. The prices are copied
    // only after the recalculation, and PriceStepChanged comes last so that it meets the finished
    // values.
    SetNewLotValue();
    RecalcPrices(false, Text(FCard, Card::ActValue));
    SetNewPriceOffer();
    PriceStepChanged();
}

void TDemandsDataModule::cdsCombinedDemandsPriceOfferChange()
{
    RecalcPrices(false, Text(FCard, Card::ActValue));
    SetNewPriceOffer();
    PriceStepChanged();
}

void TDemandsDataModule::cdsDemandInfoLotValueChange()
{
    // Putting the volume into the row would otherwise fire the row's own handler and run its whole
    // chain inside this one. The recalculation is done once below instead.
    const data::HandlerDetach detached = FLotRows.field(Rows::LotValue).detachOnChange();
    if (!PutCardVolumeIntoFirstRow())
        return;
    RecalcPrices(false, Text(FCard, Card::ActValue));
    // Copies the card's offer, which RecalcPrices has just rewritten; called earlier it would keep
    // the total of the old volume.
    SetNewPrice();
    SetNewPriceOffer();
}

void TDemandsDataModule::ShowPriceRefusal(const QString &text)
{
    ui::MessageRequest box;
    box.text = text;
    box.caption = FContext.FOwnAppSettings.FAppCaption;
    box.icon = ui::Icon::Information;
    box.systemModal = true;
    ui::messageBoxes().show(box);
}

void TDemandsDataModule::ChangePriceOfferInCombinedLot(std::int32_t ARatio, double Price, bool ACheckMaxCost)
{
    // Only a rise is checked. With a maximum cost of 1000 and a `Price` of 1010, a ratio of 1
    // returns without a change while a ratio of -1 goes on.
    if (ACheckMaxCost && ARatio > 0 && Float(FCard, Card::MaxCost) < Price)
        return;
    // Without this each write of an offer would run the change handler, whose SetNewPriceOffer
    // walks the same dataset from its first row and would pull the cursor out from under this
    // loop.
    const data::HandlerDetach detached = FLotRows.field(Rows::PriceOffer).detachOnChange();
    const TLotRowKeeper keep(FLotRows);
    const QString vat = Text(FCard, Card::ActValue);
    const QString currency = Text(FCard, Card::Valuta);
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        FLotRows.edit();
        // Each row moves by its own step: an offer of 100 with step 5 and ratio -2 becomes 90,
        // while an offer of 10 becomes 0 and is refused below.
        const double offer = RoundCurrency(currency, Float(FLotRows, Rows::PriceOffer) +
                                                         Float(FLotRows, Rows::PriceStep) * ARatio);
        Set(FLotRows, Rows::PriceOffer, offer);
        if (offer <= 0) {
            // The row must be posted before the refusal, because SetMaxCurPrice walks all rows
            // again. It also resets the rows this loop had already moved.
            FLotRows.post();
            ShowPriceRefusal(
                QStringLiteral("Цена одного или нескольких товаров в лоте становится меньше либо равна 0. "
                               "Заявка не может быть подана"));
            SetMaxCurPrice();
            return;
        }
        const double value = Float(FLotRows, Rows::LotValue);
        Set(FLotRows, Rows::SumAct, GetVat(vat, currency, true, value, offer));
        Set(FLotRows, Rows::CostWithAct, GetCostWithVat(vat, currency, true, value, offer));
        FLotRows.post();
    }
    if (FCard.isEmpty())
        return;
    FCard.edit();
    // Taken after the loop, when all rows hold their new VAT texts. A refused change returns
    // before reaching this.
    Set(FCard, Card::SumAct, CardVatTotal());
    FCard.post();
}

void TDemandsDataModule::SetMaxCost(const QString &AActValue)
{
    {
        // The enclosing block limits the detachment to the loop; the handler is back in place
        // before the final recalculation.
        const data::HandlerDetach detached = FLotRows.field(Rows::PriceOffer).detachOnChange();
        const QString currency = Text(FCard, Card::Valuta);
        const double maxCost = Float(FCard, Card::MaxCost);
        double total = Float(FCard, Card::PriceOffer);
        // Each pass lowers all rows by one step of their own and adds up their costs with VAT.
        // With a maximum of 1100, rows costing 700 and 500 make 1200 and bring another pass; 650
        // and 440 make 1090 and end it. A card already within its maximum changes no offer.
        while (total > maxCost) {
            total = 0;
            bool lowered = false;
            bool refused = false;
            for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
                FLotRows.edit();
                const double before = Float(FLotRows, Rows::PriceOffer);
                const double offer = RoundCurrency(currency, before - Float(FLotRows, Rows::PriceStep));
                // One row that moved is enough for another pass, so rows with a zero step do not
                // stop the others. If no row moves, the total could never fall, and the loop has
                // to end.
                lowered = lowered || offer != before;
                Set(FLotRows, Rows::PriceOffer, offer);
                // An offer of exactly 0 is accepted here, unlike in ChangePriceOfferInCombinedLot.
                // After a refusal the sum is incomplete, but it is not used, as the loop is left
                // below.
                if (offer < 0) {
                    FLotRows.post();
                    refused = true;
                    break;
                }
                const double value = Float(FLotRows, Rows::LotValue);
                Set(FLotRows, Rows::Price, offer);
                Set(FLotRows, Rows::SumAct, GetVat(AActValue, currency, true, value, offer));
                const QString cost = GetCostWithVat(AActValue, currency, true, value, offer);
                Set(FLotRows, Rows::CostWithAct, cost);
                FLotRows.post();
                // The cost comes back as display text, so grouping spaces are removed before
                // parsing: "1 250" is read as 1250. Text that still cannot be parsed counts as 0.
                QString digits = cost;
                digits.removeIf([](QChar c) { return c.isSpace(); });
                total += zd::StrToFloatDef(digits, 0.0, zd::regionalFormats());
            }
            // With no price step that moves the lot it can never get within its maximum cost: the
            // demand cannot be placed, as when an offer would fall below 0.
            if (refused || !lowered) {
                ShowPriceRefusal(
                    QStringLiteral("При указанном значении ставки НДС цена одного или нескольких товаров в "
                                   "лоте становится меньше 0. Заявка не может быть подана"));
                SetMaxCurPrice();
                break;
            }
            // Costs are whole currency units: compare their exact sum.
            total = RoundCurrency(currency, total);
        }
    }
    // Runs on each way out of the loop, including a refusal, and uses the rate passed in rather
    // than the one stored in the card.
    RecalcPrices(false, AActValue);
}

void TDemandsDataModule::SetMaxCurPrice()
{
    const data::HandlerDetach detached = FLotRows.field(Rows::PriceOffer).detachOnChange();
    // The reset goes one step below the reference only when a new demand is being prepared on a
    // lot that already has purchases; otherwise the reference price itself is the offer. The step
    // is read once, before the walk moves the cursor.
    const double step =
        FCardFetch.CardListValue(List::BuyCount).toInt() > 0 && FCardFetch.FBtnID == cvNewDemand
            ? Float(FLotRows, Rows::PriceStep)
            : 0.0;
    const QString currency = Text(FCard, Card::Valuta);
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        FLotRows.edit();
        const double reference = Float(FLotRows, Rows::MaxCurPrice);
        // A reference of 100 with step 5 gives 95. A reference of 4 would give -1, so the offer
        // stays at 4: the step is dropped rather than letting the price reach 0.
        const double below = RoundCurrency(currency, reference - step);
        const double offer = below > 0 ? below : reference;
        Set(FLotRows, Rows::PriceOffer, offer);
        Set(FLotRows, Rows::Price, offer);
        FLotRows.post();
    }
}

void TDemandsDataModule::SaveMaxCurPrice()
{
    // Stores the current prices as the reference that SetMaxCurPrice later resets from, so it has
    // to run before the trader's changes if a reset is to return to the starting prices.
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        FLotRows.edit();
        Set(FLotRows, Rows::MaxCurPrice, FLotRows.field(Rows::CurPrice).value());
        FLotRows.post();
    }
}

void TDemandsDataModule::SetNewPriceOffer()
{
    // Price has no change handler set by this module, so no detachment is needed here. The walk
    // does move the cursor of the lot rows, which a caller in a loop of its own must allow for.
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        FLotRows.edit();
        Set(FLotRows, Rows::Price, FLotRows.field(Rows::PriceOffer).value());
        FLotRows.post();
    }
}

void TDemandsDataModule::SetNewPrice()
{
    if (FCard.isEmpty())
        return;
    FCard.edit();
    Set(FCard, Card::Price, FCard.field(Card::PriceOffer).value());
    FCard.post();
}

void TDemandsDataModule::UpdateGoodAnalog()
{
    const data::DataSet &analog = FContext.FGlobal.cdsGoodAnalog;
    if (analog.isEmpty() || FCard.isEmpty())
        return;
    // The check stands before the first write, so a refused good leaves the card as it was.
    RefuseGoodOfAnotherLot();
    // No edit is opened here for the country fields and the post below: they depend on
    // PutGoodIntoCard leaving the card in edit mode.
    PutGoodIntoCard(analog, QString());
    Set(FCard, Card::CodeCountry, GoodText(analog, Good::CodeCountry));
    Set(FCard, Card::NameCountry, GoodText(analog, Good::NameCountry));
    FCard.post();
    if (FLotRows.isEmpty())
        return;
    // Only the current lot row receives the country, not the whole lot.
    FLotRows.edit();
    Set(FLotRows, Rows::CodeCountry, GoodText(analog, Good::CodeCountry));
    FLotRows.post();
}

void TDemandsDataModule::SaveInfoDemand()
{
    // CheckDemandBeforAdd compares against the same offer field; a different field in one of the
    // two places would report a change the trader never made.
    SaveCardSnapshot(Card::PriceOffer);
    FDemandInfoClass.FPrice = Float(FCard, Card::Price);
}

bool TDemandsDataModule::CheckDemandBeforAdd(std::int32_t AButton)
{
    const TDemandInfoClass &s = FDemandInfoClass;
    // Exact comparison of doubles works because the snapshot is a plain copy: an untouched field
    // compares equal.
    if (CardDiffersFromSnapshot(Card::PriceOffer) || Float(FCard, Card::Price) != s.FPrice ||
        Float(FCard, Card::Cost) != s.FCost)
        return true;
    // A correction compares current prices with their base values, any other button the offers
    // with the current prices. An offer of 95 beside a current price of 100 therefore differs,
    // while an offer left at 100 does not.
    return AButton == cvCorrect ? LotRowsChanged(Rows::CurPrice, Rows::CurPriceBase)
                                : LotRowsChanged(Rows::PriceOffer, Rows::CurPrice);
}

bool TDemandsDataModule::ChechDemandOnNull()
{
    return TermsFilled();
}

void TDemandsDataModule::SetAlterPrices()
{
    FCardFetch.PutAlterPrices();
}

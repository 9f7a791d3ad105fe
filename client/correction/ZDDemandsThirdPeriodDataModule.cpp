/*
 * Keeps the data of the corrections screen: the shown demand's card and lot rows, the queue of
 * counter demands, and the requests that correct, withdraw or decide on demands. Worker deliveries
 * enter through the methods ending in Procedure, which update the datasets and tell the screen
 * through FContext.FEvents. Edits of prices and volumes fire change handlers that recalculate the
 * lot, so ApplyAlterDemand detaches them while it writes. A correction is sent through FSendPath,
 * and the arrival of its card, or a refusal, unlocks the screen.
 */
#include "client/correction/ZDDemandsThirdPeriodDataModule.h"

#include "client/misc/ZDMisc.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Exception.h"

#include <utility>

using namespace demand_shapes;
using namespace demand_data;

TDemandsThirdPeriodDataModule::TDemandsThirdPeriodDataModule(const TScreenContext &AContext,
                                                             TDemandsGlobalData AGlobal,
                                                             TDemandEvents AEvents)
    : TDemandsDataModuleBase(AContext, std::move(AGlobal), std::move(AEvents), TDemandScreen::Corrections)
{
    demand_shapes::DefineGoodAnalog(cdsGoodAnalog);
    demand_shapes::DefineGoodOriginal(cdsGoodOriginal);
    // Three edits set off a recalculation: a lot row's price, a lot row's volume and the card's
    // volume. Code that writes these fields in bulk must detach the handlers first, or each write
    // recalculates a half-filled lot.
    FLotRows.field(Rows::CurPrice).setOnChange([this](data::Field &) { CurPriceChanged(); });
    FLotRows.field(Rows::LotValue).setOnChange([this](data::Field &) {
        cdsCombinedDemandsThirdLotValueChange();
    });
    FCard.field(Card::LotValue).setOnChange([this](data::Field &) { cdsDemandThirdInfoLotValueChange(); });
}

TDemandsThirdPeriodDataModule::~TDemandsThirdPeriodDataModule()
{
    // Before any member goes: no worker's delivery may reach a half-destroyed module.
    DataModuleDestroy();
}

// ---- Worker deliveries ----

void TDemandsThirdPeriodDataModule::ListPageTaken(const TDemandListPage &)
{
    // After a correction the server took, its card: its arrival unlocks the screen.
    if (FCardFetch.AwaitsCard() && !FSendPath.FSending)
        FSendPath.FetchSentCard();
}

void TDemandsThirdPeriodDataModule::GetDemandInfoProcedure(data::DataSet &ADemandInfoData,
                                                           data::DataSet &ACombinedDemandData,
                                                           data::DataSet &ACurrencyData,
                                                           const TPaymentCondition &APaymentCondition,
                                                           const TDeliveryPeriod &ADeliveryPeriod)
{
    // The card goes in first: the queue request below and cardArrived both read FCard.
    FCardFetch.TakeCard(ADemandInfoData, ACombinedDemandData, ACurrencyData, APaymentCondition,
                        ADeliveryPeriod);
    if (FCardFetch.FBtnID == cvQueue) {
        // The new lot rows' counter columns show only what their counter demand's rows bring.
        FCardFetch.PutAlterPrices();
        // Starts a chain: the queue's delivery comes to GetAlterDemandsProcedure, which asks for
        // the counter demand's rows, and those end in GetAlterDemandInfoProcedure.
        UpdateAlterDemandsThird();
    }
    // The unlock of a corrected demand's card first, so that the card's own-demand rules, which
    // run with its arrival, may enable what may be sent (the demands screen applies its card's
    // limits first and its rules again with the unlock).
    if (FSendPath.SentCardArrived() && FContext.FEvents.sendLocked)
        FContext.FEvents.sendLocked(false);
    if (FContext.FEvents.cardArrived)
        FContext.FEvents.cardArrived(Float(FCard, Card::PriceStep), Text(FCard, Card::ActValue),
                                     Text(FCard, Card::Valuta));
}

void TDemandsThirdPeriodDataModule::GetAlterDemandsProcedure()
{
    UpdateAlterDemandThirdInfo();
}

void TDemandsThirdPeriodDataModule::GetAlterDemandInfoProcedure(
    const TPaymentCondition &AAlterPaymentCondition, const TDeliveryPeriod &AAlterDeliveryPeriod)
{
    // Only kept aside here; ApplyAlterDemand moves them into the card's own FPaymentCondition and
    // FDeliveryPeriod when the trader takes the counter demand's terms.
    FAlterPaymentConditionThird = AAlterPaymentCondition;
    FAlterDeliveryPeriodThird = AAlterDeliveryPeriod;
    SetCurPriceAlter();
}

// ---- List, card and queue ----

void TDemandsThirdPeriodDataModule::UpdateAlterDemandsThird()
{
    // The queue of the shown card's lot (the list's lot while no card is shown).
    if (FCard.isEmpty())
        FCardFetch.AskForQueue(Int(FList, List::IdGood), Int(FList, List::IdDemand));
    else
        FCardFetch.AskForQueue(Int(FCard, Card::IdGood), Int(FCard, Card::IdDemand));
    // Without a good no queue is fetched, so no delivery would replace the old rows; they are
    // emptied here and the screen is told at once.
    if (FCardFetch.FIdGood > 0) {
        FCardFetch.FetchQueue();
        return;
    }
    EmptyDataSet(FQueue);
    if (FContext.FEvents.counterCardChanged)
        FContext.FEvents.counterCardChanged();
}

void TDemandsThirdPeriodDataModule::UpdateAlterDemandThirdInfo()
{
    // An empty queue counts as counter demand 0. With a positive id the method ends early, because
    // the rows' delivery will tell the screen through SetCurPriceAlter; with 0 the old rows are
    // cleared and the screen told here.
    const std::int32_t counter = FQueue.isEmpty() ? 0 : Int(FQueue, Queue::IdDemand);
    FCardFetch.AskForCounterRows(counter);
    if (counter > 0)
        return;
    EmptyDataSet(FAlterRows);
    if (FContext.FEvents.counterCardChanged)
        FContext.FEvents.counterCardChanged();
}

// ---- Card rules ----

void TDemandsThirdPeriodDataModule::RecalcPrices(const QString &AActValue)
{
    RecalcLot(Rows::CurPrice, Card::Cost, true, AActValue);
}

void TDemandsThirdPeriodDataModule::cdsCombinedDemandsThirdLotValueChange()
{
    SetNewLotValue();
    RecalcPrices(Text(FCard, Card::ActValue));
    SetNewPrice();
    PriceStepChanged();
}

void TDemandsThirdPeriodDataModule::cdsDemandThirdInfoLotValueChange()
{
    // PutCardVolumeIntoFirstRow writes a row volume, which would otherwise run
    // cdsCombinedDemandsThirdLotValueChange in the middle of this method. The handler stays
    // detached through the recalculation too, until the method returns.
    const data::HandlerDetach detached = FLotRows.field(Rows::LotValue).detachOnChange();
    if (!PutCardVolumeIntoFirstRow())
        return;
    RecalcPrices(Text(FCard, Card::ActValue));
    SetNewPrice();
}

void TDemandsThirdPeriodDataModule::SetAct()
{
    if (FCard.isEmpty())
        return;
    FCard.edit();
    if (Int(FCard, Card::BaseGood) == 0 && FContext.FSessionState.SessionType == 4) {
        // A single-good lot of a session of type 4: no VAT rate in the default currency, 0 in others.
        const bool home = Text(FCard, Card::Valuta) == GetDefaultCurrency();
        // The null is more than a display matter: ChechDemandOnNull answers false while Act is
        // null, whereas 0 passes its test.
        Set(FCard, Card::Act, home ? QVariant() : QVariant(0));
        Set(FCard, Card::ActValue, home ? QStringLiteral("-") : QStringLiteral("0"));
    }
    FCard.post();
    RecalcPrices(Text(FCard, Card::ActValue));
    SetNewPrice();
}

void TDemandsThirdPeriodDataModule::SetCurPriceAlter()
{
    FCardFetch.PutAlterPrices();
    if (!FQueue.isEmpty() && FContext.FEvents.counterCardChanged)
        FContext.FEvents.counterCardChanged();
}

// Returns the reason for a refusal, or an empty string once the terms are on the card. The refusal
// is settled before the first write, so a refused call leaves card and rows as they were.
QString TDemandsThirdPeriodDataModule::ApplyAlterDemand()
{
    // Only the terms of the counter demand the trader looks at, on the card of its own lot.
    const QString refusal = FCardFetch.CounterDemandRefusal(true);
    if (!refusal.isEmpty())
        return refusal;
    const data::HandlerDetach card = FCard.field(Card::LotValue).detachOnChange();
    const data::HandlerDetach price = FLotRows.field(Rows::CurPrice).detachOnChange();
    const data::HandlerDetach value = FLotRows.field(Rows::LotValue).detachOnChange();
    // The rows beside the own ones are those of the same counter demand.
    FCardFetch.PutAlterPrices();

    FCard.edit();
    Set(FCard, Card::LotValue, Float(FQueue, Queue::LotValue));
    Set(FCard, Card::Cost, Float(FQueue, Queue::Cost));
    for (const auto &[to, from] :
         {std::pair{&Card::Valuta, &Queue::Valuta}, std::pair{&Card::Location, &Queue::Location},
          std::pair{&Card::IdUslPost, &Queue::IdUslPost},
          std::pair{&Card::DeliveryCondition, &Queue::DeliveryCondition},
          std::pair{&Card::UslOpl, &Queue::UslOpl}, std::pair{&Card::DeliveryPeriod, &Queue::DeliveryPeriod},
          std::pair{&Card::ActValue, &Queue::ActValue}, std::pair{&Card::CodeCountry, &Queue::CodeCountry}})
        Set(FCard, *to, Text(FQueue, *from));
    // Copied as a raw value, not through Int, so that a null rate stays null.
    Set(FCard, Card::Act, FQueue.field(Queue::Act).value());
    FPaymentCondition = FAlterPaymentConditionThird;
    FDeliveryPeriod = FAlterDeliveryPeriodThird;
    FCard.post();

    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        // A good the counter demand does not offer keeps the own price and volume.
        if (FLotRows.field(Rows::CurPriceAlter).isNull())
            continue;
        FLotRows.edit();
        Set(FLotRows, Rows::CurPrice, FLotRows.field(Rows::CurPriceAlter).value());
        Set(FLotRows, Rows::LotValue, FLotRows.field(Rows::LotValueAlter).value());
        FLotRows.post();
    }
    // The handlers are still detached, so the recalculation that the new volume would have set off
    // is called by hand, once, after all the rows have their new prices and volumes.
    RecalcPrices(Text(FCard, Card::ActValue));
    cdsDemandThirdInfoLotValueChange();
    return QString();
}

void TDemandsThirdPeriodDataModule::UpdateGoodOriginal()
{
    if (cdsGoodOriginal.isEmpty() || FCard.isEmpty())
        return;
    RefuseGoodOfAnotherLot();
    // PutGoodIntoCard has to leave the card in edit mode, since the writes and the post() below
    // have no edit() of their own. The unit fields cross over: the card's EdIzm holds the name,
    // which the good keeps in NameEdIzm, and its CodeEdIzm holds the good's EdIzm.
    PutGoodIntoCard(cdsGoodOriginal, QStringLiteral(". "));
    Set(FCard, Card::EdIzm, Text(cdsGoodOriginal, Good::NameEdIzm));
    Set(FCard, Card::CodeEdIzm, Text(cdsGoodOriginal, Good::EdIzm));
    FCard.post();
}

// Takes the snapshot that CheckDemandBeforAdd compares with. A field added to one of the two must
// be added to the other, or its change goes unnoticed or is reported without cause.
void TDemandsThirdPeriodDataModule::SaveInfoDemand()
{
    SaveCardSnapshot(Card::Price);
    TDemandInfoClass &s = FDemandInfoClass;
    s.FValuta = Text(FCard, Card::Valuta);
    s.FPriceStep = Float(FCard, Card::PriceStep);
    s.FAct = Int(FCard, Card::Act);
    s.FNAME_COUNTRY = Text(FCard, Card::NameCountry);
}

// True when the card or its rows differ from the saved state. It compares values, not edits: a
// price step changed from 0.5 to 0.6 gives true, and set back to 0.5 it no longer counts.
bool TDemandsThirdPeriodDataModule::CheckDemandBeforAdd()
{
    const TDemandInfoClass &s = FDemandInfoClass;
    return CardDiffersFromSnapshot(Card::Price) || Float(FCard, Card::PriceStep) != s.FPriceStep ||
           Text(FCard, Card::Valuta) != s.FValuta || Int(FCard, Card::Act) != s.FAct ||
           Text(FCard, Card::NameCountry) != s.FNAME_COUNTRY ||
           LotRowsChanged(Rows::CurPrice, Rows::CurPriceBase);
}

bool TDemandsThirdPeriodDataModule::CheckLotValueByGoods(QString &AErrorMsg)
{
    return TDemandsDataModuleBase::CheckLotValueByGoods(Rows::CurPrice, QStringLiteral("Текущая цена"),
                                                        AErrorMsg);
}

bool TDemandsThirdPeriodDataModule::ChechDemandOnNull()
{
    return TermsFilled() && !FCard.field(Card::Act).isNull();
}

// ---- Requests ----

void TDemandsThirdPeriodDataModule::ReportFailure(const std::exception &e)
{
    if (FContext.FEvents.failed)
        FContext.FEvents.failed(e);
}

// The demand is built inside the try, so an exception while reading the card is handled like a
// refusal by the server. AwaitCard comes only after SendCorrection has returned, so a refused
// correction waits for no card and the catch can unlock the screen. If a card is awaited all the
// same, the lock is left for its arrival to lift. SendEnded runs after success and failure alike.
void TDemandsThirdPeriodDataModule::UpdateEditDemand(const QString &AActValue)
{
    FSendPath.BeginSend();
    try {
        TDemandInfo d = FSendPath.DemandFromCard(TDemandSendPath::TSendKind::Correction);
        d.p_PRICE = Float(FCard, Card::Cost);
        d.p_CUR_PRICE = Float(FCard, Card::CurPrice);
        d.p_LOT_VALUE = FCardFetch.GetLotValue();
        d.p_ACT_Value = AActValue;
        FSendPath.PutCardGoodFields(d);
        d.p_Is_Original = Int(FCard, Card::IsOriginal);
        d.p_NAME_COUNTRY = Text(FCard, Card::NameCountry);
        d.p_Arr_TGoodInfo = FSendPath.LotGoods(Rows::CurPrice);
        d.p_Arr_TFirmCargo = FSendPath.LotConsignees(true);
        FSendPath.SendCorrection(d);
        FSendPath.AwaitCard(Int(FList, List::IdGood));
    } catch (const std::exception &e) {
        FSendPath.SendFailed(e, 0);
        // A refused correction leaves the card as the trader left it, to be mended and sent again.
        if (!FCardFetch.AwaitsCard() && FContext.FEvents.sendLocked)
            FContext.FEvents.sendLocked(false);
    }
    FSendPath.SendEnded();
}

void TDemandsThirdPeriodDataModule::DecideOnCounterDemand(
    bool (IPolevod::*AOperation)(std::int32_t, QString &, std::int32_t &), std::int32_t id)
{
    // Without a counter demand there is nothing to decide on.
    if (id < 1)
        return;
    try {
        // The queue decided on is the shown card's lot's, with nothing of another lot on its way.
        const QString refusal = FCardFetch.CounterDemandRefusal(false);
        // Thrown rather than returned, so that a local refusal reaches the screen by the same path
        // as a failed request.
        if (!refusal.isEmpty())
            throw zd::Exception(refusal);
        FContext.FCaller.Request(AOperation, id);
    } catch (const std::exception &e) {
        ReportFailure(e);
    }
    // Asked for again after a failure too, so that the screen does not go on showing a queue the
    // server no longer has.
    UpdateAlterDemandsThird();
}

void TDemandsThirdPeriodDataModule::DopuskDemandCrossAnalog()
{
    // Decides on the row the queue stands on now; the overload with an id is for a caller that has
    // already fixed which demand it means.
    DopuskDemandCrossAnalog(Int(FQueue, Queue::IdDemand));
}

void TDemandsThirdPeriodDataModule::DeleteDemandCrossAnalog()
{
    DeleteDemandCrossAnalog(Int(FQueue, Queue::IdDemand));
}

void TDemandsThirdPeriodDataModule::DopuskDemandCrossAnalog(std::int32_t AIdDemand)
{
    DecideOnCounterDemand(&IPolevod::AcceptAlterDemand, AIdDemand);
}

void TDemandsThirdPeriodDataModule::DeleteDemandCrossAnalog(std::int32_t AIdDemand)
{
    DecideOnCounterDemand(&IPolevod::RejectAlterDemand, AIdDemand);
}

void TDemandsThirdPeriodDataModule::DeleteDemand()
{
    try {
        // Withdraws the demand of the list's current row, whichever card is shown.
        FContext.FCaller.Request(&IPolevod::WithdrawDemand, Int(FList, List::IdDemand));
    } catch (const std::exception &e) {
        ReportFailure(e);
    }
    // Runs after success and failure alike and reloads the same page, so the trader keeps their
    // place in the list.
    UpdateDemandsThird(FDemandList.FFrameNum);
}

// Shared by both lists of goods, whose operations take the same arguments. A non-zero code is
// raised by Request before ds is touched, so the former rows stay, and the exception goes on to
// the caller, for nothing is caught here.
bool TDemandsThirdPeriodDataModule::ReadGoods(
    bool (IPolevod::*AOperation)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, QString &, QString &,
                                 std::int32_t &),
    data::DataSet &ds, const std::function<void(const soap::TextTable &, int)> &AMore)
{
    QString response;
    const bool result =
        FContext.FCaller.Request(AOperation, FContext.FOwnSOAPHeader.Session_ID, Int(FList, List::IdDemand),
                                 Int(FList, List::IdGood), FContext.FOwnSOAPHeader.ID_Trader, response);
    // Runs for a row of the answer: the common columns first, then AMore, which adds its own
    // fields to the same record. An empty AMore is skipped, as GoodsOriginal relies on.
    ReadLookup(ds, response, [&](const soap::TextTable &t, int r) {
        ReadGoodFields(ds, t, r);
        Set(ds, Good::EdIzm, t.fieldString(r, 8));
        Set(ds, Good::NameEdIzm, t.fieldString(r, 9));
        if (AMore)
            AMore(t, r);
    });
    return result;
}

bool TDemandsThirdPeriodDataModule::GoodsAnalog()
{
    // Read once before the request, so all the rows get the same unit even if the list moves to
    // another demand meanwhile.
    const QString edIzm = Text(FList, List::EdIzm);
    return ReadGoods(&IPolevod::GetGoodsAnalogList, cdsGoodAnalog, [&](const soap::TextTable &t, int r) {
        Set(cdsGoodAnalog, Good::NameEdIzmBuy, edIzm);
        Set(cdsGoodAnalog, Good::NameCountry, t.fieldString(r, 11));
        Set(cdsGoodAnalog, Good::CodeCountry, t.fieldString(r, 10));
    });
}

bool TDemandsThirdPeriodDataModule::GoodsOriginal()
{
    return ReadGoods(&IPolevod::GetAnalogFieldsListOriginal, cdsGoodOriginal, {});
}

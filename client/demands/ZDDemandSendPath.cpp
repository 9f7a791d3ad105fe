#include "client/demands/ZDDemandSendPath.h"

#include "client/core/ZDReferenceShapes.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Exception.h"

#include <utility>

using namespace demand_shapes;
using namespace demand_data;
namespace Cargo = reference_shapes::Cargo;

TDemandSendPath::TDemandSendPath(TDemandModuleContext &AContext, TDemandList &AList, TDemandCardFetch &ACards)
    : FContext(AContext), FListPart(AList), FCards(ACards)
{}

void TDemandSendPath::CardNotComing()
{
    if (SentCardArrived() && FContext.FEvents.sendLocked)
        FContext.FEvents.sendLocked(false);
}

// ---- Building a request from the card ----

std::int32_t TDemandSendPath::SendDirection(TSendKind AKind) const
{
    if (FContext.FSessionState.SessionType == 0)
        return AKind == TSendKind::Correction ? 2 : 1;
    if (FContext.FSessionState.SessionType == 4)
        return AKind == TSendKind::Correction ? 1 : 2;
    return 0;
}

QString TDemandSendPath::OneLine(const QString &AText)
{
    return QString(AText).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

std::vector<TGoodInfo> TDemandSendPath::LotGoods(const data::FieldKey &APriceField) const
{
    std::vector<TGoodInfo> goods;
    for (int pos = 0; pos < FCards.FLotRows.recordCount(); ++pos) {
        const data::Record row = FCards.FLotRows.recordAt(pos);
        TGoodInfo g;
        g.p_ID_GOOD = row.asInteger(Rows::IdGood);
        g.p_LOT_VALUE = row.asFloat(Rows::LotValue);
        g.p_PRICE = row.asFloat(APriceField);
        g.p_Code_Country = row.asString(Rows::CodeCountry);
        g.p_NAME_GOOD = Text(FCards.FCard, Card::NameGoodRef);
        g.p_WOOD = Text(FCards.FCard, Card::Wood);
        g.p_MARKA = Text(FCards.FCard, Card::marka);
        g.p_SIZE_GOOD = Text(FCards.FCard, Card::SizeGood);
        g.p_SORT = Text(FCards.FCard, Card::Sort);
        g.p_STANDART = Text(FCards.FCard, Card::Standart);
        g.p_PACKET = Text(FCards.FCard, Card::packet);
        g.p_CODE_TNVED = Text(FCards.FCard, Card::CodeTNVED);
        g.p_ED_IZM = Text(FCards.FCard, Card::CodeEdIzm);
        goods.push_back(g);
    }
    return goods;
}

std::vector<TFirmCargo> TDemandSendPath::Consignees(bool ASingleTakesLotValue) const
{
    // The consignees that are not deleted, read in place: the screen's consignee list keeps its
    // rows and its cursor.
    const data::DataSet &cargo = FContext.FGlobal.cdsCargo;
    std::vector<TFirmCargo> out;
    for (int pos = 0; pos < cargo.recordCount(); ++pos) {
        const data::Record row = cargo.recordAt(pos);
        if (row.asInteger(Cargo::CARGO_DELETE) != 0)
            continue;
        TFirmCargo c;
        c.p_ID_GOOD = row.asInteger(Cargo::ID_GOOD);
        c.p_ID_FIRM = row.asInteger(Cargo::ID_FIRM);
        c.p_LOCATION = row.asString(Cargo::LOCATION);
        c.p_CARGO_VALUE = row.asFloat(Cargo::CARGO_VALUE);
        c.p_ID_FINANCE = row.asInteger(Cargo::ID_FINANCE);
        c.p_ID_DOCUM_INVENTORY = row.asInteger(Cargo::ID_DOCUM_INVENTORY);
        out.push_back(c);
    }
    if (ASingleTakesLotValue && out.size() == 1)
        out.front().p_CARGO_VALUE = FCards.GetLotValue();
    return out;
}

QString TDemandSendPath::CardCurrencyID() const
{
    const QString currency = Text(FCards.FCard, Card::Valuta);
    QString id = FCards.GetCurrencyID(currency);
    if (id.isEmpty())
        throw zd::Exception(
            QStringLiteral("Валюта \"%1\" не найдена среди валют лота. Заявка не отправлена").arg(currency));
    return id;
}

void TDemandSendPath::RefuseWhileAnotherCardIsFetched() const
{
    // The same demand's card may be on its way: what is sent is all of the card shown. Nor may
    // a queue of another lot be asked for or shown beside it.
    const std::int32_t shown = FCards.FCard.isEmpty() ? 0 : Int(FCards.FCard, Card::IdDemand);
    const bool fetching = FCards.FDemandInfoIsRunning != 0 && FCards.FCardAskedFor != shown;
    const bool asked = FCards.FEventGetDemandInfo->isSet() && FCards.FIdDemand != shown;
    const bool otherQueue = (FCards.FIdGood != 0 || !FCards.FQueue.isEmpty()) && FCards.FQueueDemand != shown;
    if (fetching || asked || otherQueue)
        throw zd::Exception(
            QStringLiteral("Данные заявки обновляются. Заявка не отправлена, повторите отправку"));
}

TDemandInfo TDemandSendPath::DemandFromCard(TSendKind AKind) const
{
    TDemandInfo d;
    d.p_ID_Demand = Int(FCards.FCard, Card::IdDemand);
    d.p_ID_GOOD = Int(FCards.FCard, Card::IdGood);
    d.p_ID_Naprav = SendDirection(AKind);
    d.p_BASE_GOOD = Int(FCards.FCard, Card::BaseGood);
    d.p_NUM_LOT = Int(FCards.FCard, Card::NumLot);
    d.p_PRICE_STEP = Float(FCards.FCard, Card::PriceStep);
    d.p_CODE_TNVED = Text(FCards.FCard, Card::CodeTNVED);
    d.p_SORT = Text(FCards.FCard, Card::Sort);
    d.p_Location = Text(FCards.FCard, Card::Location);
    d.p_DELIVERY_CONDITION = OneLine(Text(FCards.FCard, Card::DeliveryCondition));
    d.p_DELIVERY_PERIOD = OneLine(Text(FCards.FCard, Card::DeliveryPeriod));
    d.p_USL_OPL = OneLine(Text(FCards.FCard, Card::UslOpl));
    d.p_ADD_INFORMATION = Text(FCards.FCard, Card::AddInformation);
    d.p_NAME_GOOD = Text(FCards.FCard, Card::NameGoodRef);
    d.p_NAME_SH = Text(FCards.FCard, Card::EdIzm);
    d.p_NAME_ENG = Text(FCards.FCard, Card::Valuta);
    d.p_CODE_VAL = CardCurrencyID();
    d.p_RegNumClient = Text(FCards.FCard, Card::IdClient);
    d.p_CUR_INCOTERM_DELIVERY = Text(FCards.FCard, Card::IdUslPost);
    return d;
}

void TDemandSendPath::PutCardGoodFields(TDemandInfo &d) const
{
    d.p_WOOD = Text(FCards.FCard, Card::Wood);
    d.p_MARKA = Text(FCards.FCard, Card::marka);
    d.p_SIZE_GOOD = Text(FCards.FCard, Card::SizeGood);
    d.p_STANDART = Text(FCards.FCard, Card::Standart);
    d.p_ED_IZM = Text(FCards.FCard, Card::CodeEdIzm);
}

void TDemandSendPath::SendCorrection(const TDemandInfo &d)
{
    RefuseWhileAnotherCardIsFetched();
    std::int32_t newGood = 0;
    std::int32_t newDemand = 0;
    RequestGoesOut();
    if (d.p_BASE_GOOD < 1)
        FContext.FCaller.Request(&IPolevod::EditEngDemand, d, FCards.FPaymentCondition,
                                 FCards.FDeliveryPeriod, newGood, newDemand);
    else
        FContext.FCaller.Request(&IPolevod::EditEngCombinedDemand, d, FCards.FPaymentCondition,
                                 FCards.FDeliveryPeriod, newGood, newDemand);
    FCards.FIdNewGood = newGood;
    FCards.FIdNewDemand = newDemand;
}

std::vector<TFirmCargo> TDemandSendPath::LotConsignees(bool ASingleTakesLotValue)
{
    // The global set may hold another lot's consignees (the focus moved on while a panel showed
    // them): those of the card's own good go out.
    const std::int32_t good = Int(FCards.FCard, Card::IdGood);
    if (good > 0 && FContext.FGlobal.EnsureCargoOf)
        FContext.FGlobal.EnsureCargoOf(good);
    return Consignees(ASingleTakesLotValue);
}

// ---- One state-changing send ----

void TDemandSendPath::BeginSend()
{
    FSending = true;
    FRequestSent = false;
    if (FContext.FEvents.sendLocked)
        FContext.FEvents.sendLocked(true);
}

void TDemandSendPath::AwaitCard(std::int32_t AGood)
{
    if (FCards.FIdNewGood == 0)
        FCards.FIdNewGood = AGood;
    // Waiting all the same when no good is known.
    if (FCards.FIdNewGood == 0)
        FCards.FIdNewGood = -1;
}

void TDemandSendPath::SendFailed(const std::exception &e, std::int32_t AIdDemand)
{
    const bool unknown = FRequestSent && (dynamic_cast<const soap::HttpError *>(&e) != nullptr ||
                                          dynamic_cast<const soap::SoapFault *>(&e) != nullptr);
    FCards.FIdNewGood = 0;
    FCards.FIdNewDemand = 0;
    if (unknown) {
        // The server may have applied it: no second send until its state is read again.
        FCards.FIdNewDemand = AIdDemand;
        AwaitCard(Int(FCards.FCard, Card::IdGood));
    }
    if (FContext.FEvents.failed)
        FContext.FEvents.failed(e);
}

void TDemandSendPath::SendEnded()
{
    FSending = false;
    FCardFetchesAtSend = FCards.FCardFetches;
    FListPart.UpdateDemands(FListPart.FFrameNum);
}

void TDemandSendPath::FetchSentCard()
{
    // The demands screen fetches the sent demand wherever it stands; the corrections screen shows
    // the list's row, moved to the corrected demand when the page has it.
    std::int32_t id = Int(FListPart.FList, List::IdDemand);
    if (FCards.FIdNewDemand > 0 && (FContext.FScreen == TDemandScreen::Demands ||
                                    FListPart.FList.locate(List::IdDemand, FCards.FIdNewDemand)))
        id = FCards.FIdNewDemand;
    FCards.FIdNewDemand = 0;
    if (id > 0) {
        FCards.RequestCard(id, FCards.FBtnID, card_plan::TCardTrigger::Sent);
        return;
    }
    // Nothing left to show: no card will come, so the screen is unlocked here.
    FCards.FIdNewGood = 0;
    EmptyDataSet(FCards.FCard);
    EmptyDataSet(FCards.FLotRows);
    if (FContext.FEvents.sendLocked)
        FContext.FEvents.sendLocked(false);
}

bool TDemandSendPath::SentCardArrived()
{
    // A card asked for before the send ended may show the server's state before it.
    if (!FCards.AwaitsCard() || FSending || FCards.FCardFetches <= FCardFetchesAtSend)
        return false;
    FCards.FIdNewGood = 0;
    return true;
}

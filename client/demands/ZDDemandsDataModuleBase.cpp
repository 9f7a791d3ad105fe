/*
 * Keeps a demand card and its lot rows consistent, and connects the list, the card fetch and the
 * send path to the hooks a derived module implements. Arriving data reaches those hooks through
 * callbacks set up in the constructor. Price changes run from rows to card: the rows' VAT and cost
 * come first, the card's totals are summed from them, and the base prices are copied last. A
 * snapshot of the card, saved by one method and compared by another, tells whether the trader
 * changed anything.
 */
#include "client/demands/ZDDemandsDataModuleBase.h"

#include "client/misc/ZDMisc.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <QScopeGuard>
#include <utility>

using namespace demand_shapes;
using namespace demand_data;

namespace {

bool IsNumber(const QString &text)
{
    double v = 0;
    return zd::TryStrToFloat(text, v, zd::regionalFormats());
}

} // namespace

TDemandsDataModuleBase::TLotRowKeeper::TLotRowKeeper(data::DataSet &rows) : m_rows(rows)
{
    // An empty dataset has no current record to remember: the key stays empty and the destructor
    // leaves the cursor alone. Otherwise the values must keep the order of the rows' index, lot
    // number before good.
    if (!rows.isEmpty())
        m_key = QVariantList{rows.field(Rows::NumLot).value(), rows.field(Rows::IdGood).value()};
}

TDemandsDataModuleBase::TLotRowKeeper::~TLotRowKeeper()
{
    if (m_key.isEmpty())
        return;
    // An exception that leaves a destructor ends the program, so whatever findKey throws stops
    // here.
    try {
        m_rows.findKey(m_key);
    } catch (...) { // a pending edit that cannot be posted: that failure is already on its way
    }
}

// The initialisers lean on the declaration order in the class: FCardFetch takes FDemandList.FList,
// FSendPath takes both parts before it, and the references bind to datasets inside those parts.
// Moving a member in the class changes that order, whatever is written here. The lambdas may name
// FSendPath before it is built, because creating them does not run them.
TDemandsDataModuleBase::TDemandsDataModuleBase(const TScreenContext &AContext, TDemandsGlobalData AGlobal,
                                               TDemandEvents AEvents, TDemandScreen AScreen)
    : FContext(AContext, std::move(AGlobal), std::move(AEvents), AScreen),
      FDemandList(FContext, [this](const TDemandListPage &page) { ListPageTaken(page); }),
      FCardFetch(
          FContext, FDemandList.FList,
          {.cardArrived =
               [this](data::DataSet &card, data::DataSet &rows, data::DataSet &currency,
                      const TPaymentCondition &pc,
                      const TDeliveryPeriod &dp) { GetDemandInfoProcedure(card, rows, currency, pc, dp); },
           .queueArrived = [this] { GetAlterDemandsProcedure(); },
           .counterRowsArrived = [this](const TPaymentCondition &pc,
                                        const TDeliveryPeriod &dp) { GetAlterDemandInfoProcedure(pc, dp); },
           // When it was the card a send waits for, the wait ends: the screen says why and
           // is unlocked.
           .cardFetchFailed = [this] { FSendPath.SentCardArrived(); },
           .cardNotComing = [this] { FSendPath.CardNotComing(); }}),
      FSendPath(FContext, FDemandList, FCardFetch), FList(FDemandList.FList), FCard(FCardFetch.FCard),
      FLotRows(FCardFetch.FLotRows), FCurrency(FCardFetch.FCurrency), FQueue(FCardFetch.FQueue),
      FAlterRows(FCardFetch.FAlterRows), FUslPostLink(FCardFetch.FUslPostLink),
      FIncUslPost(FCardFetch.FIncUslPost), FPaymentCondition(FCardFetch.FPaymentCondition),
      FDeliveryPeriod(FCardFetch.FDeliveryPeriod)
{}

TDemandsDataModuleBase::~TDemandsDataModuleBase()
{
    DataModuleDestroy();
}

void TDemandsDataModuleBase::DataModuleDestroy()
{
    FDemandList.Stop();
    FCardFetch.Stop();
}

void TDemandsDataModuleBase::ClearAllDataSets()
{
    FDemandList.Clear();
    EmptyDataSet(FCard);
    EmptyDataSet(FQueue);
    EmptyDataSet(FLotRows);
    ClearScreenDataSets();
    // Comes after the derived module's extra datasets are emptied, so the screen draws the empty
    // state.
    if (FContext.FEvents.pageShown)
        FContext.FEvents.pageShown();
}

QString TDemandsDataModuleBase::CardVatTotal()
{
    const QString vat = Text(FCard, Card::ActValue);
    const QString currency = Text(FCard, Card::Valuta);
    if (!IsNumber(vat))
        return QStringLiteral("-");
    return zd::FormatFloat(GetCurrencyDisplayFormat(currency),
                           ColumnTotal(Rows::SumAct, FLotRows, vat, currency), zd::regionalFormats())
        .trimmed();
}

// Works on the rows first and the card second, because the card's totals are sums over columns the
// loop has just rewritten. The rate may be new and reaches the card only after the loop, so the
// rows use AActValue and not the card's field. An empty card leaves the rows untouched too.
void TDemandsDataModuleBase::RecalcLot(const data::FieldKey &APriceField, const data::FieldKey &ATargetField,
                                       bool ACurPriceTotal, const QString &AActValue)
{
    if (FCard.isEmpty())
        return;
    const QString currency = Text(FCard, Card::Valuta);
    data::Field &price = FLotRows.field(APriceField);
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        FLotRows.edit();
        const double value = Float(FLotRows, Rows::LotValue);
        Set(FLotRows, Rows::SumAct, GetVat(AActValue, currency, true, value, price.asFloat()));
        Set(FLotRows, Rows::CostWithAct, GetCostWithVat(AActValue, currency, true, value, price.asFloat()));
        FLotRows.post();
    }
    FCard.edit();
    // The rate has to be in the card before CardVatTotal runs, because that method reads it from
    // there and takes no parameter.
    Set(FCard, Card::ActValue, AActValue);
    const QString vat = Text(FCard, Card::ActValue);
    if (ACurPriceTotal)
        Set(FCard, Card::CurPrice, ColumnTotal(Rows::CurPrice, FLotRows, vat, currency));
    Set(FCard, Card::SumAct, CardVatTotal());
    FCard.field(ATargetField).setAsFloat(ColumnTotal(Rows::CostWithAct, FLotRows, vat, currency));
    FCard.post();
}

// Each row moves by the same number of steps but by its own step size: a price of 100 with a step
// of 5 and ARatio -2 becomes 100 + 5 * -2 = 90 before rounding. VAT and cost use the rounded
// price, so the fields of a row agree. The card's totals are not updated here.
void TDemandsDataModuleBase::ChangeCurPriceInCombinedLot(std::int32_t ARatio)
{
    // Keeps the field's change handler from running for each price written in the loop. It is
    // declared before the row keeper and so destroyed after it: the cursor returns to its row
    // while the handler is still off.
    const data::HandlerDetach detached = FLotRows.field(Rows::CurPrice).detachOnChange();
    const TLotRowKeeper keep(FLotRows);
    const QString vat = Text(FCard, Card::ActValue);
    const QString currency = Text(FCard, Card::Valuta);
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        FLotRows.edit();
        const double price = RoundCurrency(currency, Float(FLotRows, Rows::CurPrice) +
                                                         Float(FLotRows, Rows::PriceStep) * ARatio);
        const double value = Float(FLotRows, Rows::LotValue);
        Set(FLotRows, Rows::CurPrice, price);
        Set(FLotRows, Rows::SumAct, GetVat(vat, currency, true, value, price));
        Set(FLotRows, Rows::CostWithAct, GetCostWithVat(vat, currency, true, value, price));
        FLotRows.post();
    }
}

void TDemandsDataModuleBase::SetNewLotValue()
{
    if (FCard.isEmpty())
        return;
    // The volume comes from the rows here; with the handler running, the write would count as an
    // edit of the card's own volume.
    const data::HandlerDetach detached = FCard.field(Card::LotValue).detachOnChange();
    FCard.edit();
    Set(FCard, Card::LotValue, FCardFetch.GetLotValue());
    FCard.post();
}

// An empty card skips only the first half; the rows are still updated. The loop ends behind the
// last row, so a caller that needs the current row has to keep it.
void TDemandsDataModuleBase::SetNewCost()
{
    if (!FCard.isEmpty()) {
        FCard.edit();
        Set(FCard, Card::Price, FCard.field(Card::Cost).value());
        FCard.post();
    }
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        FLotRows.edit();
        Set(FLotRows, Rows::Price, FLotRows.field(Rows::CurPrice).value());
        FLotRows.post();
    }
}

void TDemandsDataModuleBase::PriceStepChanged()
{
    if (FContext.FEvents.cardChanged && !FCard.isEmpty())
        FContext.FEvents.cardChanged(Float(FCard, Card::PriceStep), Text(FCard, Card::ActValue),
                                     Text(FCard, Card::Valuta));
}

void TDemandsDataModuleBase::CurPriceChanged()
{
    // The order carries the result: RecalcLot puts the new total into the card's cost, SetNewCost
    // copies that cost into the card's price, and only then is the screen told.
    RecalcLot(Rows::CurPrice, Card::Cost, true, Text(FCard, Card::ActValue));
    SetNewCost();
    PriceStepChanged();
}

bool TDemandsDataModuleBase::PutCardVolumeIntoFirstRow()
{
    // A combined lot's volume is the sum of its rows: the card's own volume does not go to them.
    if (Int(FList, List::BaseGood) != 0 || FLotRows.isEmpty())
        return false;
    const double value = Float(FCard, Card::LotValue);
    FLotRows.first();
    FLotRows.edit();
    Set(FLotRows, Rows::LotValue, value);
    FLotRows.post();
    return true;
}

void TDemandsDataModuleBase::PutGoodIntoCard(const data::DataSet &AGood, const QString &ANameEnd)
{
    const auto a = [&AGood](const data::FieldKey &field) { return GoodText(AGood, field); };
    FCard.edit();
    // Single spaces join the four parts, while ANameEnd is added without one, so the caller
    // supplies any separator. The bare name goes into NameGoodRef.
    Set(FCard, Card::NameGood,
        a(Good::NameGood) + QLatin1Char(' ') + a(Good::Wood) + QLatin1Char(' ') + a(Good::Marka) +
            QLatin1Char(' ') + a(Good::Size_Good) + ANameEnd);
    Set(FCard, Card::Wood, a(Good::Wood));
    Set(FCard, Card::marka, a(Good::Marka));
    Set(FCard, Card::SizeGood, a(Good::Size_Good));
    Set(FCard, Card::Sort, a(Good::Sort));
    Set(FCard, Card::Standart, a(Good::standart));
    Set(FCard, Card::CodeTNVED, a(Good::CodeTNVED));
    Set(FCard, Card::packet, a(Good::packet));
    Set(FCard, Card::NameGoodRef, a(Good::NameGood));
}

void TDemandsDataModuleBase::RefuseGoodOfAnotherLot() const
{
    // An empty list, or a list lot whose number is not positive, gives nothing to compare with and
    // the good passes. With demand 15 in the list and demand 14 in the card, the call throws.
    const std::int32_t listed = FList.isEmpty() ? 0 : Int(FList, List::IdDemand);
    if (listed > 0 && Int(FCard, Card::IdDemand) != listed)
        throw zd::Exception(QStringLiteral("Карточка заявки обновляется. Товар не изменён, повторите выбор"));
}

QString TDemandsDataModuleBase::GoodText(const data::DataSet &AGood, const data::FieldKey &AField)
{
    return AGood.fieldByName(QString(AField.name())).asString();
}

void TDemandsDataModuleBase::SetGood(data::DataSet &AGood, const data::FieldKey &AField,
                                     const QVariant &AValue)
{
    AGood.fieldByName(QString(AField.name())).setValue(AValue);
}

void TDemandsDataModuleBase::ReadGoodFields(data::DataSet &ds, const soap::TextTable &t, int r)
{
    // The position counts the table's columns, so the order of the keys is the column order:
    // NameGood comes from column 0, packet from column 7. Adding or swapping a key shifts what the
    // later ones read.
    int pos = 0;
    for (const data::FieldKey *f : {&Good::NameGood, &Good::Wood, &Good::Marka, &Good::CodeTNVED,
                                    &Good::Size_Good, &Good::Sort, &Good::standart, &Good::packet})
        SetGood(ds, *f, t.fieldString(r, pos++));
}

// Whichever card field holds the price, it lands in FPriceOffer. CardDiffersFromSnapshot must get
// the same APriceField as this call, otherwise it compares two different prices.
void TDemandsDataModuleBase::SaveCardSnapshot(const data::FieldKey &APriceField)
{
    TDemandInfoClass &s = FDemandInfoClass;
    s.FLotValue = Float(FCard, Card::LotValue);
    s.FIdClient = Text(FCard, Card::IdClient);
    s.FPriceOffer = Float(FCard, APriceField);
    s.FIdUslPost = Text(FCard, Card::IdUslPost);
    s.FDeliveryCondition = Text(FCard, Card::DeliveryCondition);
    s.FUslOpl = Text(FCard, Card::UslOpl);
    s.FDeliveryPeriod = Text(FCard, Card::DeliveryPeriod);
    s.FLocation = Text(FCard, Card::Location);
    // Saved but not compared by CardDiffersFromSnapshot: a cost that moved alone does not count as
    // a change.
    s.FCost = Float(FCard, Card::Cost);
    s.FFundID = Int(FCard, Card::Fund);
    s.fNameGood = Text(FCard, Card::NameGood);
    s.FSort = Text(FCard, Card::Sort);
    s.FStandart = Text(FCard, Card::Standart);
    s.FPacket = Text(FCard, Card::packet);
    s.FCodeTNVED = Text(FCard, Card::CodeTNVED);
}

bool TDemandsDataModuleBase::CardDiffersFromSnapshot(const data::FieldKey &APriceField) const
{
    const TDemandInfoClass &s = FDemandInfoClass;
    return Float(FCard, Card::LotValue) != s.FLotValue || Text(FCard, Card::IdClient) != s.FIdClient ||
           Float(FCard, APriceField) != s.FPriceOffer || Text(FCard, Card::IdUslPost) != s.FIdUslPost ||
           Text(FCard, Card::DeliveryCondition) != s.FDeliveryCondition ||
           Text(FCard, Card::UslOpl) != s.FUslOpl || Text(FCard, Card::DeliveryPeriod) != s.FDeliveryPeriod ||
           Text(FCard, Card::Location) != s.FLocation || Int(FCard, Card::Fund) != s.FFundID ||
           Text(FCard, Card::NameGood) != s.fNameGood || Text(FCard, Card::Sort) != s.FSort ||
           Text(FCard, Card::Standart) != s.FStandart || Text(FCard, Card::packet) != s.FPacket ||
           Text(FCard, Card::CodeTNVED) != s.FCodeTNVED;
}

bool TDemandsDataModuleBase::LotRowsChanged(const data::FieldKey &APriceField,
                                            const data::FieldKey &ABaseField) const
{
    // Columns are looked up once and rows are read by position, so the check does not walk the
    // cursor and the current row stays. With no rows the answer is false.
    const int price = FLotRows.field(APriceField).index();
    const int base = FLotRows.field(ABaseField).index();
    const int value = FLotRows.field(Rows::LotValue).index();
    const int valueBase = FLotRows.field(Rows::LotValueBase).index();
    for (int pos = 0; pos < FLotRows.recordCount(); ++pos) {
        if (FLotRows.valueAt(pos, price).toDouble() != FLotRows.valueAt(pos, base).toDouble() ||
            FLotRows.valueAt(pos, value).toDouble() != FLotRows.valueAt(pos, valueBase).toDouble())
            return true;
    }
    return false;
}

bool TDemandsDataModuleBase::TermsFilled() const
{
    return !Text(FCard, Card::DeliveryCondition).isEmpty() && !Text(FCard, Card::IdUslPost).isEmpty() &&
           !Text(FCard, Card::UslOpl).isEmpty() && !Text(FCard, Card::DeliveryPeriod).isEmpty();
}

void TDemandsDataModuleBase::SetPaymentCondition()
{
    if (FCard.isEmpty())
        return;
    FCard.edit();
    Set(FCard, Card::UslOpl, FPaymentCondition.p_P_C_TEXT);
    FCard.post();
}

void TDemandsDataModuleBase::SetDeliveryPeriod()
{
    if (FCard.isEmpty())
        return;
    FCard.edit();
    Set(FCard, Card::DeliveryPeriod, FDeliveryPeriod.p_D_P_TEXT);
    FCard.post();
}

bool TDemandsDataModuleBase::CheckLotValueByGoods(const data::FieldKey &APriceField,
                                                  const QString &AFieldCaption, QString &AErrorMsg)
{
    return CheckLotValues(FLotRows.field(APriceField), AFieldCaption, AErrorMsg);
}

bool TDemandsDataModuleBase::CheckLotValues(const data::Field &price, const QString &AFieldCaption,
                                            QString &AErrorMsg)
{
    AErrorMsg.clear();
    // The cursor stays on the first good that fails, so the screen shows it.
    for (FLotRows.first(); !FLotRows.eof(); FLotRows.next()) {
        const double value = Float(FLotRows, Rows::LotValue);
        // The conditions are negated so that a value that is not a number fails too, since
        // comparisons with it are false. With a base volume of 10, a volume of 10 passes, 12 gives
        // the first message and 0 the second. The price is looked at only when the volume is
        // right.
        if (!(Float(FLotRows, Rows::LotValueBase) >= value))
            AErrorMsg = QStringLiteral("Количество товара больше допустимого");
        else if (!(value > 0))
            AErrorMsg = QStringLiteral("Количество товара должно быть больше 0");
        else if (!(price.asFloat() > 0))
            AErrorMsg = AFieldCaption + QStringLiteral(" должна быть больше 0");
        if (!AErrorMsg.isEmpty())
            return false;
    }
    return true;
}

// ---- Requests ----

bool TDemandsDataModuleBase::SetObservedDemand(std::int32_t p_Add_Del_Sign)
{
    return SetObservedDemand(Int(FList, List::IdDemand), p_Add_Del_Sign);
}

bool TDemandsDataModuleBase::SetObservedDemand(std::int32_t AIdDemand, std::int32_t p_Add_Del_Sign)
{
    // The guard runs when the function is left, after the request has returned or thrown, and asks
    // for the page number held at that moment.
    const auto reread = qScopeGuard([this] { FDemandList.UpdateDemands(FDemandList.FFrameNum); });
    return FContext.FCaller.Request(&IPolevod::SetObservedDemand, AIdDemand, p_Add_Del_Sign);
}

/*
 * Builds a one-row deal card and the list of goods in its lot, both in datasets owned by the
 * object. The constructor declares the fields, GetDealInfo then fills the card from the deal
 * record, and GetCombinedDeals adds the goods and replaces the card's price and sums with totals
 * over them. The order matters, because the goods step takes the VAT text and currency from the
 * card row and edits that same row.
 */
#include "client/account/ZDGetDealInfoDataModuleThread.h"

#include "client/account/ZDDealShapes.h"
#include "client/misc/ZDMisc.h"
#include "client/misc/ZDTableReading.h"

using data::FieldType;
using namespace deal_shapes;
using table_reading::Joined;
using table_reading::ReadRows;
using table_reading::TRowReader;

TGetDealInfoDataModuleThread::TGetDealInfoDataModuleThread()
{
    DefineDealInfo(cdsDealInfoThread);
    DefineCombinedDeals(cdsCombinedDealsThread);
}

// Touches no member of the object, so it can shape a dataset owned elsewhere. A field that
// GetDealInfo or GetCombinedDeals writes to the card has to be declared here first.
void TGetDealInfoDataModuleThread::DefineDealInfo(data::DataSet &ds)
{
    ds.addField(Card::NumDeal, FieldType::Integer);
    ds.addField(Card::RegNumber, FieldType::String, 20);
    ds.addField(Card::LotValue, FieldType::Float);
    ds.addField(Card::AddInformation, FieldType::String, 4000);
    ds.addField(Card::Standart, FieldType::String, 200);
    ds.addField(Card::Location, FieldType::String, 200);
    ds.addField(Card::NameGood, FieldType::String, 400);
    ds.addField(Card::CodeTNVED, FieldType::String, 20);
    ds.addField(Card::PriceReal, FieldType::Float);
    ds.addField(Card::Marka, FieldType::String, 100);
    ds.addField(Card::DeliveryCondition, FieldType::String, 400);
    ds.addField(Card::SizeGood, FieldType::String, 120);
    ds.addField(Card::DeliveryPeriod, FieldType::String, 300);
    ds.addField(Card::UslOpl, FieldType::String, 600);
    ds.addField(Card::SumDeal, FieldType::Float);
    ds.addField(Card::EdIzm, FieldType::String, 20);
    ds.addField(Card::Valuta, FieldType::String, 20);
    ds.addField(Card::PriceWithAct, FieldType::Float);
    ds.addField(Card::CodeEdIzm, FieldType::String, 20);
    ds.addField(Card::PriceEdIzm, FieldType::String, 20);
    // Holds p_COMBINED_LOT unchanged; GetDealInfo treats a value below 1 as a single good.
    ds.addField(Card::BaseGood, FieldType::Integer);
    ds.addField(Card::Wood, FieldType::String, 200);
    ds.addField(Card::Diameter, FieldType::String, 200);
    ds.addField(Card::CombinedSort, FieldType::String, 200);
    ds.addField(Card::Sort, FieldType::String, 100);
    ds.addField(Card::IdGood, FieldType::Integer);
    ds.addField(Card::IdUslPost, FieldType::String, 20);
    ds.addField(Card::PriceStep, FieldType::Float);
    ds.addField(Card::NameFund, FieldType::String, 250);
    ds.addField(Card::Act, FieldType::Integer);
    ds.addField(Card::ActValue, FieldType::String, 16);
    // Text rather than a number, because GetCombinedDeals stores "-" here when the VAT text is not
    // numeric. GetDealInfo leaves this field unset.
    ds.addField(Card::SumAct, FieldType::String, 32);
}

// The goods counterpart of DefineDealInfo, also free of object state. SumAct and CostWithAct are
// text here, while the prices and the lot value are floats; ColumnTotal still yields a number from
// either kind for the card.
void TGetDealInfoDataModuleThread::DefineCombinedDeals(data::DataSet &ds)
{
    ds.addField(Goods::AddGood, FieldType::Integer);
    ds.addField(Goods::IdGood, FieldType::Integer);
    ds.addField(Goods::NumLot, FieldType::Integer);
    ds.addField(Goods::NameGood, FieldType::String, 400);
    ds.addField(Goods::Description, FieldType::String, 400);
    ds.addField(Goods::CodeTNVED, FieldType::String, 20);
    ds.addField(Goods::Sort, FieldType::String, 100);
    ds.addField(Goods::StartPrice, FieldType::Float);
    ds.addField(Goods::CurPrice, FieldType::Float);
    ds.addField(Goods::LotValue, FieldType::Float);
    ds.addField(Goods::SumAct, FieldType::String, 32);
    ds.addField(Goods::CostWithAct, FieldType::String, 32);
}

// Starts a new deal: goods of the previous one are dropped even if no goods answer follows, so the
// card never stands beside another deal's goods.
void TGetDealInfoDataModuleThread::GetDealInfo(const TDealInfo &ADealInfo)
{
    const TDealInfo &d = ADealInfo;
    data::DataSet &ds = cdsDealInfoThread;
    // Holds for the whole method and ends on return, so the emptying and the refill are not shown
    // step by step.
    data::ControlsDisabled quiet(ds);
    ds.empty();
    cdsCombinedDealsThread.empty();
    // Decides two card fields. With p_COMBINED_LOT 0 the name is the good, wood, marka and size
    // joined by spaces and the sort is p_SORT; with 1 or more the name is p_NAME_GOOD alone and
    // the sort is p_COMBINED_SORT.
    const bool single = d.p_COMBINED_LOT < 1;
    const auto set = [&ds](const data::FieldKey &field, const QVariant &v) { ds.field(field).setValue(v); };
    ds.append();
    set(Card::NumDeal, d.p_NUM_DEAL);
    set(Card::RegNumber, d.p_REG_NUMBER);
    set(Card::LotValue, d.p_LOT_VALUE);
    set(Card::AddInformation, d.p_ADD_INFORMATION);
    set(Card::Standart, d.p_STANDART);
    set(Card::Location, d.p_LOCATION);
    set(Card::NameGood,
        single ? QStringList{d.p_NAME_GOOD, d.p_WOOD, d.p_MARKA, d.p_SIZE_GOOD}.join(u' ') : d.p_NAME_GOOD);
    set(Card::CodeTNVED, d.p_CODE_TNVED);
    set(Card::PriceReal, d.p_PRICE);
    set(Card::Marka, d.p_MARKA);
    set(Card::DeliveryCondition, d.p_DELIVERY_CONDITION);
    set(Card::SizeGood, d.p_SIZE_GOOD);
    set(Card::DeliveryPeriod, d.p_DELIVERY_PERIOD);
    set(Card::UslOpl, d.p_USL_OPL);
    set(Card::SumDeal, d.p_SUM_DEAL);
    set(Card::EdIzm, d.p_NAME_ED_IZM);
    set(Card::Valuta, d.p_VALUTA);
    set(Card::BaseGood, d.p_COMBINED_LOT);
    set(Card::Wood, d.p_WOOD);
    set(Card::Diameter, d.p_DIAMETER);
    set(Card::CombinedSort, d.p_COMBINED_SORT);
    set(Card::Sort, single ? d.p_SORT : d.p_COMBINED_SORT);
    set(Card::IdUslPost, d.p_INCOTERM_DELIVERY);
    set(Card::PriceStep, d.p_PRICE_STEP);
    set(Card::NameFund, d.p_Name_Fund);
    set(Card::Act, d.p_ACT);
    set(Card::ActValue, d.p_ACT_Value);
    ds.post();
}

// Needs the card row from GetDealInfo. Each good gets its VAT and its cost with VAT from the
// card's rate and currency, then the column totals overwrite PriceReal, SumAct and SumDeal. The
// two unnamed parameters are ignored.
void TGetDealInfoDataModuleThread::GetCombinedDeals(const QString &ACombinedDeals, double, double,
                                                    const zd::Formats &formats)
{
    // The card then keeps the price and sum of the deal record.
    if (ACombinedDeals.isEmpty())
        return;
    data::DataSet &card = cdsDealInfoThread;
    data::DataSet &goods = cdsCombinedDealsThread;
    // Both are read before the loop, since one VAT text and one currency apply to all goods of the
    // lot.
    const QString vat = card.field(Card::ActValue).asString();
    const QString code = card.field(Card::Valuta).asString();

    data::ControlsDisabled quietGoods(goods);
    data::ControlsDisabled quietCard(card);
    // The numbers are column positions in the server's table, which do not follow the order of the
    // dataset's fields; a change in the answer's layout has to be matched here.
    ReadRows(goods, ACombinedDeals, formats, [&](TRowReader &row, int r) {
        // Price and value are read once because they fill their own fields and also feed both VAT
        // calculations below.
        const double price = row.number(5);
        const double value = row.number(18);
        row.set(Goods::AddGood, row.intOr0(1));
        row.set(Goods::IdGood, row.intOr0(0));
        // Numbers the goods from 1 in the order of the answer, so row 0 becomes lot 1.
        row.set(Goods::NumLot, r + 1);
        row.set(Goods::NameGood,
                Joined({row.text(19), row.text(9), row.text(10), row.text(25)}, QStringLiteral(", ")));
        row.set(Goods::Description, row.text(8));
        row.set(Goods::CodeTNVED, row.text(2));
        row.set(Goods::Sort, row.text(7));
        row.set(Goods::StartPrice, row.number(3));
        row.set(Goods::CurPrice, price);
        row.set(Goods::LotValue, value);
        row.set(Goods::SumAct, GetVat(vat, code, true, price, value));
        row.set(Goods::CostWithAct, GetCostWithVat(vat, code, true, price, value));
    });

    double rate = 0;
    // Only the success of the parse matters; the parsed rate is not used afterwards. The VAT text
    // is read in regional formats, unlike the table's floats, which use the caller's formats.
    const bool vatIsNumber = zd::TryStrToFloat(vat, rate, zd::regionalFormats());
    card.edit();
    // The price column is totalled with "0" in place of the VAT text, while the VAT and cost
    // totals receive the card's own.
    card.field(Card::PriceReal).setAsFloat(ColumnTotal(Goods::CurPrice, goods, QStringLiteral("0"), code));
    // A VAT text such as "20" gives the total in the currency's display format, trimmed; a text
    // that is no number gives "-".
    card.field(Card::SumAct)
        .setAsString(vatIsNumber ? zd::FormatFloat(GetCurrencyDisplayFormat(code),
                                                   ColumnTotal(Goods::SumAct, goods, vat, code),
                                                   zd::regionalFormats())
                                       .trimmed()
                                 : QStringLiteral("-"));
    // Replaces the sum GetDealInfo took from the deal record with the goods' total including VAT.
    card.field(Card::SumDeal).setAsFloat(ColumnTotal(Goods::CostWithAct, goods, vat, code));
    card.post();
    // Leaves the goods on their first row for the next reader.
    goods.first();
}

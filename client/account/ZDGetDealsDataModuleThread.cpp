/*
 * Fills two in-memory datasets, the deals and their units, from text-table answers. The
 * constructor gives both their fields once; a reading then empties its dataset and refills it row
 * by row, taking each field from a fixed column position of the answer. The two readings share no
 * state, so either can run first or alone. The field declarations are static, so that another
 * dataset can be given exactly the same shape.
 */
#include "client/account/ZDGetDealsDataModuleThread.h"

#include "client/account/ZDDealShapes.h"
#include "client/misc/ZDTableReading.h"

using data::FieldType;
using namespace deal_shapes;
using table_reading::Joined;
using table_reading::ReadRows;
using table_reading::TRowReader;

TGetDealsDataModuleThread::TGetDealsDataModuleThread()
{
    DefineDeals(cdsDealsThread);
    DefineDealUnits(cdsDealUnitsThread);
}

void TGetDealsDataModuleThread::DefineDeals(data::DataSet &ds)
{
    ds.addField(Deals::IS_Trade_Analogues, FieldType::Integer);
    ds.addField(Deals::IS_Group_Analogues, FieldType::Integer);
    ds.addField(Deals::IdDeal, FieldType::Integer);
    ds.addField(Deals::NumLot, FieldType::Integer);
    ds.addField(Deals::RegNumber, FieldType::String, 20);
    ds.addField(Deals::LotValue, FieldType::Float);
    ds.addField(Deals::PriceReal, FieldType::Float);
    ds.addField(Deals::IdTraderBuy, FieldType::Integer);
    ds.addField(Deals::IdTraderSale, FieldType::Integer);
    ds.addField(Deals::NameGood, FieldType::String, 400);
    ds.addField(Deals::CodeTNVED, FieldType::String, 20);
    ds.addField(Deals::SumDeal, FieldType::Float);
    ds.addField(Deals::EdIzm, FieldType::String, 20);
    ds.addField(Deals::Valuta, FieldType::String, 20);
    ds.addField(Deals::BaseGood, FieldType::Integer);
    ds.addField(Deals::Sort, FieldType::String, 100);
    ds.addField(Deals::PriceWithAct, FieldType::String, 20);
    ds.addField(Deals::GoodPrice, FieldType::String, 32);
    ds.addIndex(QStringLiteral("cdsDealsIndex1"), QStringLiteral("NumLot"));
    ds.addIndex(QStringLiteral("cdsDealsIndex2"), QStringLiteral("IdDeal"));
    // Deals of one lot stand together, ordered by deal within it: lot 5 deal 30 comes before lot 7
    // deal 3.
    ds.setIndexFieldNames(QStringLiteral("NumLot; IdDeal"));
}

void TGetDealsDataModuleThread::DefineDealUnits(data::DataSet &ds)
{
    ds.addField(Units::UnitID, FieldType::String, 4);
    ds.addField(Units::UnitName, FieldType::String, 15);
}

void TGetDealsDataModuleThread::GetAllDeals(const QString &ADealsString, const zd::Formats &formats)
{
    data::DataSet &ds = cdsDealsThread;
    // Held until the method returns or throws, so it covers the emptying and the whole refill.
    data::ControlsDisabled quiet(ds);
    ds.empty();
    ReadRows(ds, ADealsString, formats, kMaxDeals, [](TRowReader &row, int) {
        // Read first because it decides two fields below. With 0, which is also what a non-number
        // gives, the name joins columns 7, 15, 16 and 17 and the sort is column 14; with 3 they
        // are columns 7 and 13.
        const std::int32_t baseGood = row.intOr0(12);
        // A single good's name carries its details; a combined lot's is its name alone.
        row.set(Deals::IS_Trade_Analogues, row.intOr0(22));
        // The numbers are positions in the answer, not in the dataset. Column 23 is read for every
        // row, so a row needs at least 24 columns; 20 and 21 are not used.
        row.set(Deals::IS_Group_Analogues, row.intOr0(23));
        row.set(Deals::IdDeal, row.intOr0(0));
        row.set(Deals::NumLot, row.intOr0(1));
        row.set(Deals::RegNumber, row.text(2));
        row.set(Deals::LotValue, row.number(3));
        row.set(Deals::PriceReal, row.number(4));
        row.set(Deals::IdTraderBuy, row.intOr0(5));
        row.set(Deals::IdTraderSale, row.intOr0(6));
        row.set(Deals::NameGood,
                baseGood < 1
                    ? Joined({row.text(7), row.text(15), row.text(16), row.text(17)}, QStringLiteral(" "))
                    : row.text(7));
        row.set(Deals::CodeTNVED, row.text(8));
        row.set(Deals::SumDeal, row.number(9));
        row.set(Deals::EdIzm, row.text(10));
        row.set(Deals::Valuta, row.text(11));
        row.set(Deals::BaseGood, baseGood);
        row.set(Deals::Sort, baseGood < 1 ? row.text(14) : row.text(13));
        row.set(Deals::PriceWithAct, row.text(18));
        row.set(Deals::GoodPrice, row.text(19));
    });
}

void TGetDealsDataModuleThread::GetDealUnits(const QString &ADealUnitsString)
{
    data::DataSet &ds = cdsDealUnitsThread;
    data::ControlsDisabled quiet(ds);
    ds.empty();
    // Both columns are taken as text, so default formats are enough.
    ReadRows(ds, ADealUnitsString, zd::Formats(), kMaxDealUnits, [](TRowReader &row, int) {
        row.set(Units::UnitID, row.text(0));
        row.set(Units::UnitName, row.text(1));
    });
}

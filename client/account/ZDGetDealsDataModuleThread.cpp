#include "client/account/ZDGetDealsDataModuleThread.h"

#include "client/misc/ZDTableReading.h"

using data::FieldType;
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
    ds.addField(QStringLiteral("IS_Trade_Analogues"), FieldType::Integer);
    ds.addField(QStringLiteral("IS_Group_Analogues"), FieldType::Integer);
    ds.addField(QStringLiteral("IdDeal"), FieldType::Integer);
    ds.addField(QStringLiteral("NumLot"), FieldType::Integer);
    ds.addField(QStringLiteral("RegNumber"), FieldType::String, 20);
    ds.addField(QStringLiteral("LotValue"), FieldType::Float);
    ds.addField(QStringLiteral("PriceReal"), FieldType::Float);
    ds.addField(QStringLiteral("IdTraderBuy"), FieldType::Integer);
    ds.addField(QStringLiteral("IdTraderSale"), FieldType::Integer);
    ds.addField(QStringLiteral("NameGood"), FieldType::String, 400);
    ds.addField(QStringLiteral("CodeTNVED"), FieldType::String, 20);
    ds.addField(QStringLiteral("SumDeal"), FieldType::Float);
    ds.addField(QStringLiteral("EdIzm"), FieldType::String, 20);
    ds.addField(QStringLiteral("Valuta"), FieldType::String, 20);
    ds.addField(QStringLiteral("BaseGood"), FieldType::Integer);
    ds.addField(QStringLiteral("Sort"), FieldType::String, 100);
    ds.addField(QStringLiteral("PriceWithAct"), FieldType::String, 20);
    ds.addField(QStringLiteral("GoodPrice"), FieldType::String, 32);
    ds.addIndex(QStringLiteral("cdsDealsIndex1"), QStringLiteral("NumLot"));
    ds.addIndex(QStringLiteral("cdsDealsIndex2"), QStringLiteral("IdDeal"));
    ds.setIndexFieldNames(QStringLiteral("NumLot; IdDeal"));
}

void TGetDealsDataModuleThread::DefineDealUnits(data::DataSet &ds)
{
    ds.addField(QStringLiteral("UnitID"), FieldType::String, 4);
    ds.addField(QStringLiteral("UnitName"), FieldType::String, 15);
}

void TGetDealsDataModuleThread::GetAllDeals(const QString &ADealsString, const zd::Formats &formats)
{
    data::DataSet &ds = cdsDealsThread;
    data::ControlsDisabled quiet(ds);
    ds.empty();
    ReadRows(ds, ADealsString, formats, kMaxDeals, [](TRowReader &row, int) {
        const std::int32_t baseGood = row.intOr0(12);
        // A single good's name carries its details; a combined lot's is its name alone.
        row.set("IS_Trade_Analogues", row.intOr0(22));
        row.set("IS_Group_Analogues", row.intOr0(23));
        row.set("IdDeal", row.intOr0(0));
        row.set("NumLot", row.intOr0(1));
        row.set("RegNumber", row.text(2));
        row.set("LotValue", row.number(3));
        row.set("PriceReal", row.number(4));
        row.set("IdTraderBuy", row.intOr0(5));
        row.set("IdTraderSale", row.intOr0(6));
        row.set("NameGood", baseGood < 1 ? Joined({row.text(7), row.text(15), row.text(16), row.text(17)},
                                                  QStringLiteral(" "))
                                         : row.text(7));
        row.set("CodeTNVED", row.text(8));
        row.set("SumDeal", row.number(9));
        row.set("EdIzm", row.text(10));
        row.set("Valuta", row.text(11));
        row.set("BaseGood", baseGood);
        row.set("Sort", baseGood < 1 ? row.text(14) : row.text(13));
        row.set("PriceWithAct", row.text(18));
        row.set("GoodPrice", row.text(19));
    });
}

void TGetDealsDataModuleThread::GetDealUnits(const QString &ADealUnitsString)
{
    data::DataSet &ds = cdsDealUnitsThread;
    data::ControlsDisabled quiet(ds);
    ds.empty();
    ReadRows(ds, ADealUnitsString, zd::Formats(), kMaxDealUnits, [](TRowReader &row, int) {
        row.set("UnitID", row.text(0));
        row.set("UnitName", row.text(1));
    });
}

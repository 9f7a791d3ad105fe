#include "client/account/ZDGetDealsDataModuleThread.h"

#include "platform/soap/TextTable.h"

using data::FieldType;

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
    if (ADealsString.isEmpty())
        return;
    const soap::TextTable t(ADealsString);
    for (int r = 0; r < t.rowCount(); ++r) {
        const auto integer = [&](int col) { return t.intFieldDef(r, col, 0); };
        const auto number = [&](int col) { return zd::StrToFloatDef(t.fieldString(r, col), 0, formats); };
        const auto text = [&](int col) { return t.fieldString(r, col); };
        const std::int32_t baseGood = integer(12);
        // A single good's name carries its details; a combined lot's is its name alone.
        const QString name = baseGood < 1 ? QStringList{text(7), text(15), text(16), text(17)}.join(u' ') : text(7);
        const QString sort = baseGood < 1 ? text(14) : text(13);
        const auto set = [&ds](const char *field, const QVariant &v) { ds.fieldByName(QLatin1String(field)).setValue(v); };
        ds.append();
        set("IS_Trade_Analogues", integer(22));
        set("IS_Group_Analogues", integer(23));
        set("IdDeal", integer(0));
        set("NumLot", integer(1));
        set("RegNumber", text(2));
        set("LotValue", number(3));
        set("PriceReal", number(4));
        set("IdTraderBuy", integer(5));
        set("IdTraderSale", integer(6));
        set("NameGood", name);
        set("CodeTNVED", text(8));
        set("SumDeal", number(9));
        set("EdIzm", text(10));
        set("Valuta", text(11));
        set("BaseGood", baseGood);
        set("Sort", sort);
        set("PriceWithAct", text(18));
        set("GoodPrice", text(19));
        ds.post();
    }
    ds.first();
}

void TGetDealsDataModuleThread::GetDealUnits(const QString &ADealUnitsString)
{
    data::DataSet &ds = cdsDealUnitsThread;
    data::ControlsDisabled quiet(ds);
    ds.empty();
    const soap::TextTable t(ADealUnitsString);
    for (int r = 0; r < t.rowCount(); ++r) {
        const QString id = t.fieldString(r, 0);
        const QString name = t.fieldString(r, 1);
        ds.append();
        ds.fieldByName(QStringLiteral("UnitID")).setAsString(id);
        ds.fieldByName(QStringLiteral("UnitName")).setAsString(name);
        ds.post();
    }
    ds.first();
}

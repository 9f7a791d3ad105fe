#include "client/account/ZDGetDealInfoDataModuleThread.h"

#include "client/misc/ZDMisc.h"
#include "client/misc/ZDTableReading.h"

using data::FieldType;
using table_reading::Joined;
using table_reading::ReadRows;
using table_reading::TRowReader;

TGetDealInfoDataModuleThread::TGetDealInfoDataModuleThread()
{
    DefineDealInfo(cdsDealInfoThread);
    DefineCombinedDeals(cdsCombinedDealsThread);
}

void TGetDealInfoDataModuleThread::DefineDealInfo(data::DataSet &ds)
{
    ds.addField(QStringLiteral("NumDeal"), FieldType::Integer);
    ds.addField(QStringLiteral("RegNumber"), FieldType::String, 20);
    ds.addField(QStringLiteral("LotValue"), FieldType::Float);
    ds.addField(QStringLiteral("AddInformation"), FieldType::String, 4000);
    ds.addField(QStringLiteral("Standart"), FieldType::String, 200);
    ds.addField(QStringLiteral("Location"), FieldType::String, 200);
    ds.addField(QStringLiteral("NameGood"), FieldType::String, 400);
    ds.addField(QStringLiteral("CodeTNVED"), FieldType::String, 20);
    ds.addField(QStringLiteral("PriceReal"), FieldType::Float);
    ds.addField(QStringLiteral("Marka"), FieldType::String, 100);
    ds.addField(QStringLiteral("DeliveryCondition"), FieldType::String, 400);
    ds.addField(QStringLiteral("SizeGood"), FieldType::String, 120);
    ds.addField(QStringLiteral("DeliveryPeriod"), FieldType::String, 300);
    ds.addField(QStringLiteral("UslOpl"), FieldType::String, 600);
    ds.addField(QStringLiteral("SumDeal"), FieldType::Float);
    ds.addField(QStringLiteral("EdIzm"), FieldType::String, 20);
    ds.addField(QStringLiteral("Valuta"), FieldType::String, 20);
    ds.addField(QStringLiteral("PriceWithAct"), FieldType::Float);
    ds.addField(QStringLiteral("CodeEdIzm"), FieldType::String, 20);
    ds.addField(QStringLiteral("PriceEdIzm"), FieldType::String, 20);
    ds.addField(QStringLiteral("BaseGood"), FieldType::Integer);
    ds.addField(QStringLiteral("Wood"), FieldType::String, 200);
    ds.addField(QStringLiteral("Diameter"), FieldType::String, 200);
    ds.addField(QStringLiteral("CombinedSort"), FieldType::String, 200);
    ds.addField(QStringLiteral("Sort"), FieldType::String, 100);
    ds.addField(QStringLiteral("IdGood"), FieldType::Integer);
    ds.addField(QStringLiteral("IdUslPost"), FieldType::String, 20);
    ds.addField(QStringLiteral("PriceStep"), FieldType::Float);
    ds.addField(QStringLiteral("NameFund"), FieldType::String, 250);
    ds.addField(QStringLiteral("Act"), FieldType::Integer);
    ds.addField(QStringLiteral("ActValue"), FieldType::String, 16);
    ds.addField(QStringLiteral("SumAct"), FieldType::String, 32);
}

void TGetDealInfoDataModuleThread::DefineCombinedDeals(data::DataSet &ds)
{
    ds.addField(QStringLiteral("AddGood"), FieldType::Integer);
    ds.addField(QStringLiteral("IdGood"), FieldType::Integer);
    ds.addField(QStringLiteral("NumLot"), FieldType::Integer);
    ds.addField(QStringLiteral("NameGood"), FieldType::String, 400);
    ds.addField(QStringLiteral("Description"), FieldType::String, 400);
    ds.addField(QStringLiteral("CodeTNVED"), FieldType::String, 20);
    ds.addField(QStringLiteral("Sort"), FieldType::String, 100);
    ds.addField(QStringLiteral("StartPrice"), FieldType::Float);
    ds.addField(QStringLiteral("CurPrice"), FieldType::Float);
    ds.addField(QStringLiteral("LotValue"), FieldType::Float);
    ds.addField(QStringLiteral("SumAct"), FieldType::String, 32);
    ds.addField(QStringLiteral("CostWithAct"), FieldType::String, 32);
}

void TGetDealInfoDataModuleThread::GetDealInfo(const TDealInfo &d)
{
    data::DataSet &ds = cdsDealInfoThread;
    data::ControlsDisabled quiet(ds);
    ds.empty();
    cdsCombinedDealsThread.empty();
    const bool single = d.p_COMBINED_LOT < 1;
    const auto set = [&ds](const char *field, const QVariant &v) {
        ds.fieldByName(QLatin1String(field)).setValue(v);
    };
    ds.append();
    set("NumDeal", d.p_NUM_DEAL);
    set("RegNumber", d.p_REG_NUMBER);
    set("LotValue", d.p_LOT_VALUE);
    set("AddInformation", d.p_ADD_INFORMATION);
    set("Standart", d.p_STANDART);
    set("Location", d.p_LOCATION);
    set("NameGood",
        single ? QStringList{d.p_NAME_GOOD, d.p_WOOD, d.p_MARKA, d.p_SIZE_GOOD}.join(u' ') : d.p_NAME_GOOD);
    set("CodeTNVED", d.p_CODE_TNVED);
    set("PriceReal", d.p_PRICE);
    set("Marka", d.p_MARKA);
    set("DeliveryCondition", d.p_DELIVERY_CONDITION);
    set("SizeGood", d.p_SIZE_GOOD);
    set("DeliveryPeriod", d.p_DELIVERY_PERIOD);
    set("UslOpl", d.p_USL_OPL);
    set("SumDeal", d.p_SUM_DEAL);
    set("EdIzm", d.p_NAME_ED_IZM);
    set("Valuta", d.p_VALUTA);
    set("BaseGood", d.p_COMBINED_LOT);
    set("Wood", d.p_WOOD);
    set("Diameter", d.p_DIAMETER);
    set("CombinedSort", d.p_COMBINED_SORT);
    set("Sort", single ? d.p_SORT : d.p_COMBINED_SORT);
    set("IdUslPost", d.p_INCOTERM_DELIVERY);
    set("PriceStep", d.p_PRICE_STEP);
    set("NameFund", d.p_Name_Fund);
    set("Act", d.p_ACT);
    set("ActValue", d.p_ACT_Value);
    ds.post();
}

void TGetDealInfoDataModuleThread::GetCombinedDeals(const QString &ACombinedDeals, double, double,
                                                    const zd::Formats &formats)
{
    if (ACombinedDeals.isEmpty())
        return;
    data::DataSet &card = cdsDealInfoThread;
    data::DataSet &goods = cdsCombinedDealsThread;
    const QString vat = card.fieldByName(QStringLiteral("ActValue")).asString();
    const QString code = card.fieldByName(QStringLiteral("Valuta")).asString();

    data::ControlsDisabled quietGoods(goods);
    data::ControlsDisabled quietCard(card);
    ReadRows(goods, ACombinedDeals, formats, [&](TRowReader &row, int r) {
        const double price = row.number(5);
        const double value = row.number(18);
        row.set("AddGood", row.intOr0(1));
        row.set("IdGood", row.intOr0(0));
        row.set("NumLot", r + 1);
        row.set("NameGood",
                Joined({row.text(19), row.text(9), row.text(10), row.text(25)}, QStringLiteral(", ")));
        row.set("Description", row.text(8));
        row.set("CodeTNVED", row.text(2));
        row.set("Sort", row.text(7));
        row.set("StartPrice", row.number(3));
        row.set("CurPrice", price);
        row.set("LotValue", value);
        row.set("SumAct", GetVat(vat, code, true, price, value));
        row.set("CostWithAct", GetCostWithVat(vat, code, true, price, value));
    });

    double rate = 0;
    const bool vatIsNumber = zd::TryStrToFloat(vat, rate, zd::regionalFormats());
    card.edit();
    card.fieldByName(QStringLiteral("PriceReal"))
        .setAsFloat(ColumnTotal(QStringLiteral("CurPrice"), goods, QStringLiteral("0"), code));
    card.fieldByName(QStringLiteral("SumAct"))
        .setAsString(vatIsNumber ? zd::FormatFloat(GetCurrencyDisplayFormat(code),
                                                   ColumnTotal(QStringLiteral("SumAct"), goods, vat, code),
                                                   zd::regionalFormats())
                                       .trimmed()
                                 : QStringLiteral("-"));
    card.fieldByName(QStringLiteral("SumDeal"))
        .setAsFloat(ColumnTotal(QStringLiteral("CostWithAct"), goods, vat, code));
    card.post();
    goods.first();
}

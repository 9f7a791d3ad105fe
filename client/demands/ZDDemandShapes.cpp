#include "client/demands/ZDDemandShapes.h"

using data::FieldType;

namespace {

struct FieldDecl
{
    const char *name;
    FieldType type;
    int size = 0;
};

constexpr FieldType I = FieldType::Integer;
constexpr FieldType F = FieldType::Float;
constexpr FieldType S = FieldType::String;
constexpr FieldType D = FieldType::DateTime;

void define(data::DataSet &ds, std::initializer_list<FieldDecl> fields)
{
    for (const FieldDecl &f : fields)
        ds.addField(QString::fromLatin1(f.name), f.type, f.size);
}

// The goods rows of a lot and of a counter demand: the good and its prices and volumes, then
// (after the demands screen's offer) the counter prices and the VAT texts.
void defineGoodsRowHead(data::DataSet &ds)
{
    define(ds, {{"AddGood", I},
                {"IdGood", I},
                {"NumLot", I},
                {"NameGood", S, 400},
                {"Description", S, 400},
                {"CodeTNVED", S, 20},
                {"Sort", S, 100},
                {"StartPrice", F},
                {"CurPrice", F},
                {"CurPriceBase", F},
                {"LotValue", F},
                {"LotValueBase", F},
                {"LotValueAlter", F}});
}

void defineGoodsRowTail(data::DataSet &ds)
{
    define(ds, {{"CurPriceAlter", F}, {"SumAct", S, 32}, {"CostWithAct", S, 32}, {"Price", F}});
}

bool demands(TDemandScreen screen)
{
    return screen == TDemandScreen::Demands;
}

// A good as the analogue and original-good lists describe it.
void defineGood(data::DataSet &ds, int standartSize)
{
    define(ds, {{"CodeTNVED", S, 20},
                {"NameGood", S, 400},
                {"Wood", S, 200},
                {"Marka", S, 100},
                {"Size_Good", S, 100},
                {"Sort", S, 100},
                {"standart", S, standartSize},
                {"packet", S, 100},
                {"EdIzm", S, 20},
                {"NameEdIzm", S, 30}});
}

} // namespace

namespace demand_shapes {

void DefineDemandList(data::DataSet &ds, TDemandScreen screen)
{
    if (demands(screen))
        define(ds, {{"ADDR_STATUS", S, 20}});
    else
        define(ds, {{"PrObserved", I}});
    define(ds, {{"DestinationVis", I},
                {"IS_Group_Analogues", I},
                {"PR_ANALOG", S, 20},
                {"IdImage", I},
                {"IdGood", I},
                {"IdDemand", I},
                {"IdStatus", I},
                {"DatePost", D},
                {"DateRas", D},
                {"NumLot", I},
                {"NameGood", S, 400},
                {"Sort", S, 100},
                {"PrCorrect", I},
                {"BaseGood", I},
                {"DeliveryCondition", S, demands(screen) ? 299 : 400},
                {"LotValue", F},
                {"IdTrader", I},
                {"Valuta", S, 20},
                {"EdIzm", S, 20},
                {"CrossDemandCount", I},
                {"BuyCount", I},
                {"IdTraderBuy", I},
                {"AlterDemand", I},
                {"Price", F},
                {"Cost", F}});
    if (demands(screen))
        define(ds, {{"Time", S, 20}});
    define(ds, {{"IdUslPost", S, 20}, {"PriceWithAct", S, 20}, {"GoodPrice", S, 32}});
    if (demands(screen))
        define(ds, {{"PrObserved", I}});
    ds.addIndex(QStringLiteral("IdxNumLot"), QStringLiteral("NumLot"));
    ds.addIndex(QStringLiteral("IdxIdGood"), QStringLiteral("IdGood"));
}

void DefineDatePost(data::DataSet &ds)
{
    define(ds, {{"NumLot", I}, {"IdGood", I}, {"NameGood", S, 400}, {"Sort", S, 50}, {"Price", F}, {"LotValue", F}});
}

void DefineDemandCard(data::DataSet &ds, TDemandScreen screen)
{
    if (demands(screen))
        define(ds, {{"CodeCountry", S, 20}, {"NameCountry", S, 200}, {"NameBuyAdr", S, 500}});
    else
        define(ds, {{"CodeEdIzm", S, 20}});
    define(ds, {{"marka", S, 100},
                {"packet", S, 200},
                {"SizeGood", S, 100},
                {"Wood", S, 200},
                {"NameGoodRef", S, 400},
                {"IdDemand", I},
                {"IdGood", I},
                {"CodeTNVED", S, 20},
                {"StartPrice", F},
                {"CurPrice", F},
                {"PriceStep", F},
                {"Sort", S, 100},
                {"DeliveryCondition", S, demands(screen) ? 299 : 400},
                {"DeliveryPeriod", S, 300},
                {"UslOpl", S, 600},
                {"AddInformation", S, 4000},
                {"BaseGood", I},
                {"NumLot", I},
                {"NameGood", S, 400},
                {"EdIzm", S, 20},
                {"LotValue", F},
                {"IdClient", S, 20},
                {"IdUslPost", S, 20},
                {"Valuta", S, 20},
                {"Price", F},
                {"Location", S, 255},
                {"PriceOffer", F},
                {"Cost", F},
                {"Standart", S, 200},
                {"Fund", I},
                {"BranchID", I},
                {"Act", I},
                {"ActValue", S, 16}});
    if (demands(screen)) {
        define(ds, {{"BaseActValue", S, 16},
                    {"SumAct", S, 100},
                    {"MaxCost", F},
                    {"CodeEdIzm", S, 20},
                    {"NameGoodSaler", S, 400},
                    {"p_Is_First_Rate", I}});
    } else {
        define(ds, {{"SumAct", S, 32}, {"CodeCountry", S, 20}, {"NameCountry", S, 200}, {"IsOriginal", I}});
    }
}

void DefineLotRows(data::DataSet &ds, TDemandScreen screen)
{
    define(ds, {{"Destination", S, demands(screen) ? 2000 : 200}, {"PriceStep", F}});
    defineGoodsRowHead(ds);
    if (demands(screen))
        define(ds, {{"PriceOffer", F}});
    defineGoodsRowTail(ds);
    if (demands(screen)) {
        define(ds, {{"MaxCurPrice", F},
                    {"StartPrice1", S, 20},
                    {"CodeDestination", S, 200},
                    {"DestinationBuy", S, 2000},
                    {"CodeDestinationBuy", I},
                    {"BidDestination", S, 250},
                    {"BidCodeDestination", I},
                    {"CodeCountry", S, 20},
                    {"NameCountry", S, 50}});
    } else {
        define(ds, {{"StartPrice1", S, 20}, {"CodeCountry", S, 20}, {"NameCountry", S, 20}});
    }
    ds.addIndex(QStringLiteral("IdxNumLot"), QStringLiteral("NumLot"));
    ds.addIndex(QStringLiteral("IdxIdGood"), QStringLiteral("IdGood"));
}

void DefineCurrency(data::DataSet &ds)
{
    define(ds, {{"ID", S, 32}, {"Value", S, 32}});
}

void DefineQueue(data::DataSet &ds, TDemandScreen screen)
{
    define(ds, {{"CodeCountry", S, 20}, {"NameCountry", S, 200}});
    if (!demands(screen))
        define(ds, {{"StatusDemand", S, 20}, {"NameGoodRef", S, 400}, {"CodeEdIzm", S, 20}, {"packet", S, 200}});
    define(ds, {{"IdDemand", I},
                {"IdGood", I},
                {"AddGood", I},
                {"CodeTNVED", S, 20},
                {"StartPrice", F},
                {"CurPrice", F},
                {"PriceStep", F},
                {"Sort", S, 100},
                {"SizeGood", S, 120},
                {"Wood", S, 200},
                {"Marka", S, 100},
                {"DeliveryCondition", S, demands(screen) ? 299 : 400},
                {"DeliveryPeriod", S, 300},
                {"UslOpl", S, 600},
                {"AddInformation", S, 4000},
                {"BaseGood", I},
                {"NumLot", I},
                {"IdUslPost", S, 20},
                {"LotValue", F},
                {"NameGood", S, 400},
                {"EdIzm", S, 20},
                {"Valuta", S, 20},
                {"IdTrader", I},
                {"Location", S, 200},
                {"Cost", F},
                {"Standart", S, 200},
                {"Act", I},
                {"ActValue", S, 16},
                {"SumAct", S, 32}});
    if (demands(screen))
        define(ds, {{"sum_without_NDS", S, 20}});
    define(ds, {{"NumLot1", S, 20}});
    if (demands(screen))
        define(ds, {{"packet", S, 200}, {"status", S, 20}});
    define(ds, {{"IdGoodAlter", I}});
}

void DefineAlterRows(data::DataSet &ds)
{
    defineGoodsRowHead(ds);
    define(ds, {{"PriceOffer", F}});
    defineGoodsRowTail(ds);
    define(ds, {{"MaxCurPrice", F}});
}

void DefineUslPostLink(data::DataSet &ds)
{
    define(ds, {{"IdUslPost", S, 30}, {"IdEng", S, 30}, {"is_fixed_deliv_condition_agri", I}});
}

void DefineIncUslPost(data::DataSet &ds)
{
    define(ds, {{"deliv_condition", S, 200}, {"stat_agri_deliv_condition", I}});
}

void DefineLotDestination(data::DataSet &ds)
{
    define(ds, {{"Destination", S, 2000}, {"CodeDestination", S, 200}, {"BidDestination", S, 2000}});
}

void DefineGoodOriginal(data::DataSet &ds)
{
    defineGood(ds, 100);
}

void DefineGoodAnalog(data::DataSet &ds)
{
    defineGood(ds, 200);
    define(ds, {{"NameCountry", S, 50}, {"ID_COUNTRY", S, 20}, {"CodeCountry", S, 20}, {"NameEdIzmBuy", S, 20}});
}

} // namespace demand_shapes

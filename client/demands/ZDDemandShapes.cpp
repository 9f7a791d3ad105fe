/*
 * Declares, field by field, the datasets that the demand screens exchange with their workers. Each
 * public function appends fields to the dataset it is given, through one helper that keeps the
 * order of the tables below. Where the two screens differ, a function splits its table and puts
 * the screen's own fields between the shared parts, so the same field can stand at another
 * position or with another size. Nothing is kept between calls: the result depends on the screen
 * passed in and on what the dataset already holds.
 */
#include "client/demands/ZDDemandShapes.h"

using data::FieldType;
using namespace demand_shapes;

namespace {

// One row of a field table. The key is held by reference, so a row is meant to live no longer than
// the `define` call it is written in. Size matters for strings; the other types leave it at 0.
struct FieldDecl
{
    const data::FieldKey &key;
    FieldType type = FieldType::String;
    int size = 0;
};

// Short names that keep the tables below to one field per line.
constexpr FieldType I = FieldType::Integer;
constexpr FieldType F = FieldType::Float;
constexpr FieldType S = FieldType::String;
constexpr FieldType D = FieldType::DateTime;

// Adds to what the dataset already has and clears nothing, so several calls in a row build one
// shape and their order is the field order.
void define(data::DataSet &ds, std::initializer_list<FieldDecl> fields)
{
    for (const FieldDecl &f : fields)
        ds.addField(f.key, f.type, f.size);
}

// The goods rows of a lot and of a counter demand: the good and its prices and volumes, then
// (after the demands screen's offer) the counter prices and the VAT texts.
void defineGoodsRowHead(data::DataSet &ds)
{
    // Both the card's lot rows and the counter demand's rows start from these 13 fields; a change
    // here alters both shapes.
    define(ds, {{Rows::AddGood, I},
                {Rows::IdGood, I},
                {Rows::NumLot, I},
                {Rows::NameGood, S, 400},
                {Rows::Description, S, 400},
                {Rows::CodeTNVED, S, 20},
                {Rows::Sort, S, 100},
                {Rows::StartPrice, F},
                {Rows::CurPrice, F},
                {Rows::CurPriceBase, F},
                {Rows::LotValue, F},
                {Rows::LotValueBase, F},
                {Rows::LotValueAlter, F}});
}

// Separate from the head because `PriceOffer` goes between the two. The corrections screen's lot
// rows have no such field, so there the tail follows the head directly.
void defineGoodsRowTail(data::DataSet &ds)
{
    define(ds,
           {{Rows::CurPriceAlter, F}, {Rows::SumAct, S, 32}, {Rows::CostWithAct, S, 32}, {Rows::Price, F}});
}

// Any value other than `Demands` takes the corrections branch, so a third screen added to the enum
// would silently get the corrections shapes.
bool demands(TDemandScreen screen)
{
    return screen == TDemandScreen::Demands;
}

// A good as the analogue and original-good lists describe it.
void defineGood(data::DataSet &ds, int standartSize)
{
    // Ten fields common to both lists; the width of `standart` is the one thing the caller
    // chooses, 100 for the original good and 200 for an analogue.
    define(ds, {{Good::CodeTNVED, S, 20},
                {Good::NameGood, S, 400},
                {Good::Wood, S, 200},
                {Good::Marka, S, 100},
                {Good::Size_Good, S, 100},
                {Good::Sort, S, 100},
                {Good::standart, S, standartSize},
                {Good::packet, S, 100},
                {Good::EdIzm, S, 20},
                {Good::NameEdIzm, S, 30}});
}

} // namespace

namespace demand_shapes {

void DefineDemandList(data::DataSet &ds, TDemandScreen screen)
{
    // `PrObserved` exists on both screens but comes first for corrections and last for demands, so
    // it has to be read by key, not by position. `ADDR_STATUS` and `Time` are for demands alone:
    // 31 fields there, 29 for corrections.
    if (demands(screen))
        define(ds, {{List::ADDR_STATUS, S, 20}});
    else
        define(ds, {{List::PrObserved, I}});
    define(ds, {{List::DestinationVis, I},
                {List::IS_Group_Analogues, I},
                {List::PR_ANALOG, S, 20},
                {List::IdImage, I},
                {List::IdGood, I},
                {List::IdDemand, I},
                {List::IdStatus, I},
                {List::DatePost, D},
                {List::DateRas, D},
                {List::NumLot, I},
                {List::NameGood, S, 400},
                {List::Sort, S, 100},
                {List::PrCorrect, I},
                {List::BaseGood, I},
                {List::DeliveryCondition, S, demands(screen) ? 299 : 400},
                {List::LotValue, F},
                {List::IdTrader, I},
                {List::Valuta, S, 20},
                {List::EdIzm, S, 20},
                {List::CrossDemandCount, I},
                {List::BuyCount, I},
                {List::IdTraderBuy, I},
                {List::AlterDemand, I},
                {List::Price, F},
                {List::Cost, F}});
    if (demands(screen))
        define(ds, {{List::Time, S, 20}});
    define(ds, {{List::IdUslPost, S, 20}, {List::PriceWithAct, S, 20}, {List::GoodPrice, S, 32}});
    if (demands(screen))
        define(ds, {{List::PrObserved, I}});
    // Index fields are named by plain strings, which the compiler does not check against the keys:
    // renaming a key means changing these too.
    ds.addIndex(QStringLiteral("IdxNumLot"), QStringLiteral("NumLot"));
    ds.addIndex(QStringLiteral("IdxIdGood"), QStringLiteral("IdGood"));
}

void DefineDatePost(data::DataSet &ds)
{
    // The six names and types repeat those of the demand list, but the keys belong to a separate
    // shape, so code reading these rows uses the `DatePost` keys.
    define(ds, {{DatePost::NumLot, I},
                {DatePost::IdGood, I},
                {DatePost::NameGood, S, 400},
                {DatePost::Sort, S, 50},
                {DatePost::Price, F},
                {DatePost::LotValue, F}});
}

void DefineDemandCard(data::DataSet &ds, TDemandScreen screen)
{
    // `CodeCountry`, `NameCountry` and `CodeEdIzm` are on both cards, at opposite ends: what one
    // screen declares here the other declares in the last block. `NameBuyAdr` is on the demands
    // card only.
    if (demands(screen))
        define(ds, {{Card::CodeCountry, S, 20}, {Card::NameCountry, S, 200}, {Card::NameBuyAdr, S, 500}});
    else
        define(ds, {{Card::CodeEdIzm, S, 20}});
    define(ds, {{Card::marka, S, 100},
                {Card::packet, S, 200},
                {Card::SizeGood, S, 100},
                {Card::Wood, S, 200},
                {Card::NameGoodRef, S, 400},
                {Card::IdDemand, I},
                {Card::IdGood, I},
                {Card::CodeTNVED, S, 20},
                {Card::StartPrice, F},
                {Card::CurPrice, F},
                {Card::PriceStep, F},
                {Card::Sort, S, 100},
                {Card::DeliveryCondition, S, demands(screen) ? 299 : 400},
                {Card::DeliveryPeriod, S, 300},
                {Card::UslOpl, S, 600},
                {Card::AddInformation, S, 4000},
                {Card::BaseGood, I},
                {Card::NumLot, I},
                {Card::NameGood, S, 400},
                {Card::EdIzm, S, 20},
                {Card::LotValue, F},
                {Card::IdClient, S, 20},
                {Card::IdUslPost, S, 20},
                {Card::Valuta, S, 20},
                {Card::Price, F},
                {Card::Location, S, 255},
                {Card::PriceOffer, F},
                {Card::Cost, F},
                {Card::Standart, S, 200},
                {Card::Fund, I},
                {Card::BranchID, I},
                {Card::Act, I},
                {Card::ActValue, S, 16}});
    // `SumAct` is on both cards, 100 wide for demands and 32 for corrections. Of the other fields
    // here, `IsOriginal` is for corrections only, while `BaseActValue`, `MaxCost`, `NameGoodSaler`
    // and `p_Is_First_Rate` are for demands only.
    if (demands(screen)) {
        define(ds, {{Card::BaseActValue, S, 16},
                    {Card::SumAct, S, 100},
                    {Card::MaxCost, F},
                    {Card::CodeEdIzm, S, 20},
                    {Card::NameGoodSaler, S, 400},
                    {Card::p_Is_First_Rate, I}});
    } else {
        define(ds, {{Card::SumAct, S, 32},
                    {Card::CodeCountry, S, 20},
                    {Card::NameCountry, S, 200},
                    {Card::IsOriginal, I}});
    }
}

void DefineLotRows(data::DataSet &ds, TDemandScreen screen)
{
    // The demands screen ends with 29 fields (2 here, 13 head, 1 offer, 4 tail, 9 of its own), the
    // corrections screen with 22 (2, 13, 4 and 3).
    define(ds, {{Rows::Destination, S, demands(screen) ? 2000 : 200}, {Rows::PriceStep, F}});
    defineGoodsRowHead(ds);
    if (demands(screen))
        define(ds, {{Rows::PriceOffer, F}});
    defineGoodsRowTail(ds);
    // `StartPrice1` is text, unlike the numeric `StartPrice` of the head. Code that serves both
    // screens cannot read `MaxCurPrice` or the buy and bid destinations, which corrections rows
    // lack.
    if (demands(screen)) {
        define(ds, {{Rows::MaxCurPrice, F},
                    {Rows::StartPrice1, S, 20},
                    {Rows::CodeDestination, S, 200},
                    {Rows::DestinationBuy, S, 2000},
                    {Rows::CodeDestinationBuy, I},
                    {Rows::BidDestination, S, 250},
                    {Rows::BidCodeDestination, I},
                    {Rows::CodeCountry, S, 20},
                    {Rows::NameCountry, S, 50}});
    } else {
        define(ds, {{Rows::StartPrice1, S, 20}, {Rows::CodeCountry, S, 20}, {Rows::NameCountry, S, 20}});
    }
    ds.addIndex(QStringLiteral("IdxNumLot"), QStringLiteral("NumLot"));
    ds.addIndex(QStringLiteral("IdxIdGood"), QStringLiteral("IdGood"));
}

void DefineCurrency(data::DataSet &ds)
{
    // The id is text too, so it is handled as a string and not as a number.
    define(ds, {{Currency::ID, S, 32}, {Currency::Value, S, 32}});
}

void DefineQueue(data::DataSet &ds, TDemandScreen screen)
{
    define(ds, {{Queue::CodeCountry, S, 20}, {Queue::NameCountry, S, 200}});
    // `packet` is on both screens, declared here for corrections and near the end for demands.
    // `StatusDemand` here and `status` there are two distinct keys, each present on one screen
    // only.
    if (!demands(screen))
        define(ds, {{Queue::StatusDemand, S, 20},
                    {Queue::NameGoodRef, S, 400},
                    {Queue::CodeEdIzm, S, 20},
                    {Queue::packet, S, 200}});
    // This shape spells the key `Marka`, the card spells it `marka`; copying between them by name
    // has to allow for that.
    define(ds, {{Queue::IdDemand, I},
                {Queue::IdGood, I},
                {Queue::AddGood, I},
                {Queue::CodeTNVED, S, 20},
                {Queue::StartPrice, F},
                {Queue::CurPrice, F},
                {Queue::PriceStep, F},
                {Queue::Sort, S, 100},
                {Queue::SizeGood, S, 120},
                {Queue::Wood, S, 200},
                {Queue::Marka, S, 100},
                {Queue::DeliveryCondition, S, demands(screen) ? 299 : 400},
                {Queue::DeliveryPeriod, S, 300},
                {Queue::UslOpl, S, 600},
                {Queue::AddInformation, S, 4000},
                {Queue::BaseGood, I},
                {Queue::NumLot, I},
                {Queue::IdUslPost, S, 20},
                {Queue::LotValue, F},
                {Queue::NameGood, S, 400},
                {Queue::EdIzm, S, 20},
                {Queue::Valuta, S, 20},
                {Queue::IdTrader, I},
                {Queue::Location, S, 200},
                {Queue::Cost, F},
                {Queue::Standart, S, 200},
                {Queue::Act, I},
                {Queue::ActValue, S, 16},
                {Queue::SumAct, S, 32}});
    if (demands(screen))
        define(ds, {{Queue::sum_without_NDS, S, 20}});
    define(ds, {{Queue::NumLot1, S, 20}});
    if (demands(screen))
        define(ds, {{Queue::packet, S, 200}, {Queue::status, S, 20}});
    define(ds, {{Queue::IdGoodAlter, I}});
}

void DefineAlterRows(data::DataSet &ds)
{
    // Takes no screen, so both screens get the same 19 fields, in the order the demands screen's
    // lot rows have them from `AddGood` to `MaxCurPrice`. Unlike lot rows, these get no index.
    defineGoodsRowHead(ds);
    define(ds, {{Rows::PriceOffer, F}});
    defineGoodsRowTail(ds);
    define(ds, {{Rows::MaxCurPrice, F}});
}

void DefineUslPostLink(data::DataSet &ds)
{
    // `IdUslPost` is text here as in the list, card and queue, so the ids can be compared without
    // conversion.
    define(ds, {{UslPostLink::IdUslPost, S, 30},
                {UslPostLink::IdEng, S, 30},
                {UslPostLink::is_fixed_deliv_condition_agri, I}});
}

void DefineIncUslPost(data::DataSet &ds)
{
    define(ds, {{IncUslPost::deliv_condition, S, 200}, {IncUslPost::stat_agri_deliv_condition, I}});
}

void DefineLotDestination(data::DataSet &ds)
{
    // `Destination` and `CodeDestination` have the widths of the demands screen's lot rows, 2000
    // and 200.
    define(ds, {{Destination::Destination, S, 2000},
                {Destination::CodeDestination, S, 200},
                {Destination::BidDestination, S, 2000}});
}

void DefineGoodOriginal(data::DataSet &ds)
{
    defineGood(ds, 100);
}

void DefineGoodAnalog(data::DataSet &ds)
{
    defineGood(ds, 200);
    // These four fields follow the ten shared ones; an original good lacks them, so code handling
    // both lists must keep to the first ten.
    define(ds, {{Good::NameCountry, S, 50},
                {Good::ID_COUNTRY, S, 20},
                {Good::CodeCountry, S, 20},
                {Good::NameEdIzmBuy, S, 20}});
}

} // namespace demand_shapes

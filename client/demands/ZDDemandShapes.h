#pragma once

#include "client/misc/ZDMisc.h"
#include "platform/data/DataSet.h"
#include "platform/sys/Formats.h"

// The shapes of the datasets that the demands screen and the corrections screen share with their
// workers. A worker's dataset and the screen model's copy of it are declared by the same function,
// so the copy takes the worker's contents as they are. The corrections screen differs in a few
// fields; its shapes are the same functions with TDemandScreen::Corrections.

enum class TDemandScreen
{
    Demands,     // period types 1, 2, 4 and 5
    Corrections, // period type 3
};

namespace demand_shapes {

// The keys of the shapes' fields, spelled as the fields are declared. A variant of a shape may
// lack a few of them (see the Define functions); such a key is refused by that dataset.

// The list page.
namespace List {
inline const data::Shape kShape{"DemandList"};
DATA_FIELD_KEY(kShape, ADDR_STATUS);
DATA_FIELD_KEY(kShape, PrObserved);
DATA_FIELD_KEY(kShape, DestinationVis);
DATA_FIELD_KEY(kShape, IS_Group_Analogues);
DATA_FIELD_KEY(kShape, PR_ANALOG);
DATA_FIELD_KEY(kShape, IdImage);
DATA_FIELD_KEY(kShape, IdGood);
DATA_FIELD_KEY(kShape, IdDemand);
DATA_FIELD_KEY(kShape, IdStatus);
DATA_FIELD_KEY(kShape, DatePost);
DATA_FIELD_KEY(kShape, DateRas);
DATA_FIELD_KEY(kShape, NumLot);
DATA_FIELD_KEY(kShape, NameGood);
DATA_FIELD_KEY(kShape, Sort);
DATA_FIELD_KEY(kShape, PrCorrect);
DATA_FIELD_KEY(kShape, BaseGood);
DATA_FIELD_KEY(kShape, DeliveryCondition);
DATA_FIELD_KEY(kShape, LotValue);
DATA_FIELD_KEY(kShape, IdTrader);
DATA_FIELD_KEY(kShape, Valuta);
DATA_FIELD_KEY(kShape, EdIzm);
DATA_FIELD_KEY(kShape, CrossDemandCount);
DATA_FIELD_KEY(kShape, BuyCount);
DATA_FIELD_KEY(kShape, IdTraderBuy);
DATA_FIELD_KEY(kShape, AlterDemand);
DATA_FIELD_KEY(kShape, Price);
DATA_FIELD_KEY(kShape, Cost);
DATA_FIELD_KEY(kShape, Time);
DATA_FIELD_KEY(kShape, IdUslPost);
DATA_FIELD_KEY(kShape, PriceWithAct);
DATA_FIELD_KEY(kShape, GoodPrice);
} // namespace List

// The countdown rows.
namespace DatePost {
inline const data::Shape kShape{"DatePost"};
DATA_FIELD_KEY(kShape, NumLot);
DATA_FIELD_KEY(kShape, IdGood);
DATA_FIELD_KEY(kShape, NameGood);
DATA_FIELD_KEY(kShape, Sort);
DATA_FIELD_KEY(kShape, Price);
DATA_FIELD_KEY(kShape, LotValue);
} // namespace DatePost

// The card.
namespace Card {
inline const data::Shape kShape{"DemandCard"};
DATA_FIELD_KEY(kShape, CodeCountry);
DATA_FIELD_KEY(kShape, NameCountry);
DATA_FIELD_KEY(kShape, NameBuyAdr);
DATA_FIELD_KEY(kShape, CodeEdIzm);
DATA_FIELD_KEY(kShape, marka);
DATA_FIELD_KEY(kShape, packet);
DATA_FIELD_KEY(kShape, SizeGood);
DATA_FIELD_KEY(kShape, Wood);
DATA_FIELD_KEY(kShape, NameGoodRef);
DATA_FIELD_KEY(kShape, IdDemand);
DATA_FIELD_KEY(kShape, IdGood);
DATA_FIELD_KEY(kShape, CodeTNVED);
DATA_FIELD_KEY(kShape, StartPrice);
DATA_FIELD_KEY(kShape, CurPrice);
DATA_FIELD_KEY(kShape, PriceStep);
DATA_FIELD_KEY(kShape, Sort);
DATA_FIELD_KEY(kShape, DeliveryCondition);
DATA_FIELD_KEY(kShape, DeliveryPeriod);
DATA_FIELD_KEY(kShape, UslOpl);
DATA_FIELD_KEY(kShape, AddInformation);
DATA_FIELD_KEY(kShape, BaseGood);
DATA_FIELD_KEY(kShape, NumLot);
DATA_FIELD_KEY(kShape, NameGood);
DATA_FIELD_KEY(kShape, EdIzm);
DATA_FIELD_KEY(kShape, LotValue);
DATA_FIELD_KEY(kShape, IdClient);
DATA_FIELD_KEY(kShape, IdUslPost);
DATA_FIELD_KEY(kShape, Valuta);
DATA_FIELD_KEY(kShape, Price);
DATA_FIELD_KEY(kShape, Location);
DATA_FIELD_KEY(kShape, PriceOffer);
DATA_FIELD_KEY(kShape, Cost);
DATA_FIELD_KEY(kShape, Standart);
DATA_FIELD_KEY(kShape, Fund);
DATA_FIELD_KEY(kShape, BranchID);
DATA_FIELD_KEY(kShape, Act);
DATA_FIELD_KEY(kShape, ActValue);
DATA_FIELD_KEY(kShape, BaseActValue);
DATA_FIELD_KEY(kShape, SumAct);
DATA_FIELD_KEY(kShape, MaxCost);
DATA_FIELD_KEY(kShape, NameGoodSaler);
DATA_FIELD_KEY(kShape, p_Is_First_Rate);
DATA_FIELD_KEY(kShape, IsOriginal);
} // namespace Card

// The goods rows of a lot (the card's) and of a counter demand.
namespace Rows {
inline const data::Shape kShape{"GoodsRows"};
DATA_FIELD_KEY(kShape, Destination);
DATA_FIELD_KEY(kShape, PriceStep);
DATA_FIELD_KEY(kShape, AddGood);
DATA_FIELD_KEY(kShape, IdGood);
DATA_FIELD_KEY(kShape, NumLot);
DATA_FIELD_KEY(kShape, NameGood);
DATA_FIELD_KEY(kShape, Description);
DATA_FIELD_KEY(kShape, CodeTNVED);
DATA_FIELD_KEY(kShape, Sort);
DATA_FIELD_KEY(kShape, StartPrice);
DATA_FIELD_KEY(kShape, CurPrice);
DATA_FIELD_KEY(kShape, CurPriceBase);
DATA_FIELD_KEY(kShape, LotValue);
DATA_FIELD_KEY(kShape, LotValueBase);
DATA_FIELD_KEY(kShape, LotValueAlter);
DATA_FIELD_KEY(kShape, PriceOffer);
DATA_FIELD_KEY(kShape, CurPriceAlter);
DATA_FIELD_KEY(kShape, SumAct);
DATA_FIELD_KEY(kShape, CostWithAct);
DATA_FIELD_KEY(kShape, Price);
DATA_FIELD_KEY(kShape, MaxCurPrice);
DATA_FIELD_KEY(kShape, StartPrice1);
DATA_FIELD_KEY(kShape, CodeDestination);
DATA_FIELD_KEY(kShape, DestinationBuy);
DATA_FIELD_KEY(kShape, CodeDestinationBuy);
DATA_FIELD_KEY(kShape, BidDestination);
DATA_FIELD_KEY(kShape, BidCodeDestination);
DATA_FIELD_KEY(kShape, CodeCountry);
DATA_FIELD_KEY(kShape, NameCountry);
} // namespace Rows

// The currencies.
namespace Currency {
inline const data::Shape kShape{"Currency"};
DATA_FIELD_KEY(kShape, ID);
DATA_FIELD_KEY(kShape, Value);
} // namespace Currency

// The counter-demand queue.
namespace Queue {
inline const data::Shape kShape{"Queue"};
DATA_FIELD_KEY(kShape, CodeCountry);
DATA_FIELD_KEY(kShape, NameCountry);
DATA_FIELD_KEY(kShape, StatusDemand);
DATA_FIELD_KEY(kShape, NameGoodRef);
DATA_FIELD_KEY(kShape, CodeEdIzm);
DATA_FIELD_KEY(kShape, packet);
DATA_FIELD_KEY(kShape, IdDemand);
DATA_FIELD_KEY(kShape, IdGood);
DATA_FIELD_KEY(kShape, AddGood);
DATA_FIELD_KEY(kShape, CodeTNVED);
DATA_FIELD_KEY(kShape, StartPrice);
DATA_FIELD_KEY(kShape, CurPrice);
DATA_FIELD_KEY(kShape, PriceStep);
DATA_FIELD_KEY(kShape, Sort);
DATA_FIELD_KEY(kShape, SizeGood);
DATA_FIELD_KEY(kShape, Wood);
DATA_FIELD_KEY(kShape, Marka);
DATA_FIELD_KEY(kShape, DeliveryCondition);
DATA_FIELD_KEY(kShape, DeliveryPeriod);
DATA_FIELD_KEY(kShape, UslOpl);
DATA_FIELD_KEY(kShape, AddInformation);
DATA_FIELD_KEY(kShape, BaseGood);
DATA_FIELD_KEY(kShape, NumLot);
DATA_FIELD_KEY(kShape, IdUslPost);
DATA_FIELD_KEY(kShape, LotValue);
DATA_FIELD_KEY(kShape, NameGood);
DATA_FIELD_KEY(kShape, EdIzm);
DATA_FIELD_KEY(kShape, Valuta);
DATA_FIELD_KEY(kShape, IdTrader);
DATA_FIELD_KEY(kShape, Location);
DATA_FIELD_KEY(kShape, Cost);
DATA_FIELD_KEY(kShape, Standart);
DATA_FIELD_KEY(kShape, Act);
DATA_FIELD_KEY(kShape, ActValue);
DATA_FIELD_KEY(kShape, SumAct);
DATA_FIELD_KEY(kShape, sum_without_NDS);
DATA_FIELD_KEY(kShape, NumLot1);
DATA_FIELD_KEY(kShape, status);
DATA_FIELD_KEY(kShape, IdGoodAlter);
} // namespace Queue

// Delivery terms of a lot.
namespace UslPostLink {
inline const data::Shape kShape{"UslPostLink"};
DATA_FIELD_KEY(kShape, IdUslPost);
DATA_FIELD_KEY(kShape, IdEng);
DATA_FIELD_KEY(kShape, is_fixed_deliv_condition_agri);
} // namespace UslPostLink

// Delivery-condition texts.
namespace IncUslPost {
inline const data::Shape kShape{"IncUslPost"};
DATA_FIELD_KEY(kShape, deliv_condition);
DATA_FIELD_KEY(kShape, stat_agri_deliv_condition);
} // namespace IncUslPost

// The destinations of a lot.
namespace Destination {
inline const data::Shape kShape{"LotDestination"};
DATA_FIELD_KEY(kShape, Destination);
DATA_FIELD_KEY(kShape, CodeDestination);
DATA_FIELD_KEY(kShape, BidDestination);
} // namespace Destination

// A good of the analogue and original-good lists.
namespace Good {
inline const data::Shape kShape{"Good"};
DATA_FIELD_KEY(kShape, CodeTNVED);
DATA_FIELD_KEY(kShape, NameGood);
DATA_FIELD_KEY(kShape, Wood);
DATA_FIELD_KEY(kShape, Marka);
DATA_FIELD_KEY(kShape, Size_Good);
DATA_FIELD_KEY(kShape, Sort);
DATA_FIELD_KEY(kShape, standart);
DATA_FIELD_KEY(kShape, packet);
DATA_FIELD_KEY(kShape, EdIzm);
DATA_FIELD_KEY(kShape, NameEdIzm);
DATA_FIELD_KEY(kShape, NameCountry);
DATA_FIELD_KEY(kShape, ID_COUNTRY);
DATA_FIELD_KEY(kShape, CodeCountry);
DATA_FIELD_KEY(kShape, NameEdIzmBuy);
} // namespace Good

// The list page (one row per lot).
void DefineDemandList(data::DataSet &ds, TDemandScreen screen);
// The rows with a running lot countdown (demands screen only).
void DefineDatePost(data::DataSet &ds);
// The card: one row, the demand as a whole.
void DefineDemandCard(data::DataSet &ds, TDemandScreen screen);
// The lot rows of the card, one per good.
void DefineLotRows(data::DataSet &ds, TDemandScreen screen);
// The currencies a lot may be priced in.
void DefineCurrency(data::DataSet &ds);
// The counter-demand queue of a good.
void DefineQueue(data::DataSet &ds, TDemandScreen screen);
// The goods rows of one counter demand.
void DefineAlterRows(data::DataSet &ds);
// Delivery terms of a lot, delivery-condition texts and the destinations of a lot.
void DefineUslPostLink(data::DataSet &ds);
void DefineIncUslPost(data::DataSet &ds);
void DefineLotDestination(data::DataSet &ds);
// The corrections screen's analogue goods of a lot and the original good of a demand.
void DefineGoodAnalog(data::DataSet &ds);
void DefineGoodOriginal(data::DataSet &ds);

} // namespace demand_shapes

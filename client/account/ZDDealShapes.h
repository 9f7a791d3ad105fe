#pragma once

#include "platform/data/DataSet.h"

// The shapes of the deals screen's datasets, which its workers fill and its data module copies:
// the keys of their fields, spelled as the fields are declared.
namespace deal_shapes {

// The deal list, one row per deal.
namespace Deals {
inline const data::Shape kShape{"DealList"};
DATA_FIELD_KEY(kShape, IS_Trade_Analogues);
DATA_FIELD_KEY(kShape, IS_Group_Analogues);
DATA_FIELD_KEY(kShape, IdDeal);
DATA_FIELD_KEY(kShape, NumLot);
DATA_FIELD_KEY(kShape, RegNumber);
DATA_FIELD_KEY(kShape, LotValue);
DATA_FIELD_KEY(kShape, PriceReal);
DATA_FIELD_KEY(kShape, IdTraderBuy);
DATA_FIELD_KEY(kShape, IdTraderSale);
DATA_FIELD_KEY(kShape, NameGood);
DATA_FIELD_KEY(kShape, CodeTNVED);
DATA_FIELD_KEY(kShape, SumDeal);
DATA_FIELD_KEY(kShape, EdIzm);
DATA_FIELD_KEY(kShape, Valuta);
DATA_FIELD_KEY(kShape, BaseGood);
DATA_FIELD_KEY(kShape, Sort);
DATA_FIELD_KEY(kShape, PriceWithAct);
DATA_FIELD_KEY(kShape, GoodPrice);
} // namespace Deals

// The units of measure of the listed deals.
namespace Units {
inline const data::Shape kShape{"DealUnits"};
DATA_FIELD_KEY(kShape, UnitID);
DATA_FIELD_KEY(kShape, UnitName);
} // namespace Units

// The card of a deal.
namespace Card {
inline const data::Shape kShape{"DealCard"};
DATA_FIELD_KEY(kShape, NumDeal);
DATA_FIELD_KEY(kShape, RegNumber);
DATA_FIELD_KEY(kShape, LotValue);
DATA_FIELD_KEY(kShape, AddInformation);
DATA_FIELD_KEY(kShape, Standart);
DATA_FIELD_KEY(kShape, Location);
DATA_FIELD_KEY(kShape, NameGood);
DATA_FIELD_KEY(kShape, CodeTNVED);
DATA_FIELD_KEY(kShape, PriceReal);
DATA_FIELD_KEY(kShape, Marka);
DATA_FIELD_KEY(kShape, DeliveryCondition);
DATA_FIELD_KEY(kShape, SizeGood);
DATA_FIELD_KEY(kShape, DeliveryPeriod);
DATA_FIELD_KEY(kShape, UslOpl);
DATA_FIELD_KEY(kShape, SumDeal);
DATA_FIELD_KEY(kShape, EdIzm);
DATA_FIELD_KEY(kShape, Valuta);
DATA_FIELD_KEY(kShape, PriceWithAct);
DATA_FIELD_KEY(kShape, CodeEdIzm);
DATA_FIELD_KEY(kShape, PriceEdIzm);
DATA_FIELD_KEY(kShape, BaseGood);
DATA_FIELD_KEY(kShape, Wood);
DATA_FIELD_KEY(kShape, Diameter);
DATA_FIELD_KEY(kShape, CombinedSort);
DATA_FIELD_KEY(kShape, Sort);
DATA_FIELD_KEY(kShape, IdGood);
DATA_FIELD_KEY(kShape, IdUslPost);
DATA_FIELD_KEY(kShape, PriceStep);
DATA_FIELD_KEY(kShape, NameFund);
DATA_FIELD_KEY(kShape, Act);
DATA_FIELD_KEY(kShape, ActValue);
DATA_FIELD_KEY(kShape, SumAct);
} // namespace Card

// The goods of a combined lot's deal.
namespace Goods {
inline const data::Shape kShape{"DealGoods"};
DATA_FIELD_KEY(kShape, AddGood);
DATA_FIELD_KEY(kShape, IdGood);
DATA_FIELD_KEY(kShape, NumLot);
DATA_FIELD_KEY(kShape, NameGood);
DATA_FIELD_KEY(kShape, Description);
DATA_FIELD_KEY(kShape, CodeTNVED);
DATA_FIELD_KEY(kShape, Sort);
DATA_FIELD_KEY(kShape, StartPrice);
DATA_FIELD_KEY(kShape, CurPrice);
DATA_FIELD_KEY(kShape, LotValue);
DATA_FIELD_KEY(kShape, SumAct);
DATA_FIELD_KEY(kShape, CostWithAct);
} // namespace Goods

} // namespace deal_shapes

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

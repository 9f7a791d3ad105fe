#pragma once

#include "platform/data/DataSet.h"

// The shapes of the reference datasets that the global data module keeps for the whole run (the
// reference-data worker fills them) and of the lot's consignees: the keys of their fields,
// spelled as the fields are declared.
namespace reference_shapes {

namespace TraderClients {
inline const data::Shape kShape{"TraderClients"};
DATA_FIELD_KEY(kShape, CodeClient);
DATA_FIELD_KEY(kShape, NameClient);
} // namespace TraderClients

namespace ClientBranches {
inline const data::Shape kShape{"ClientBranches"};
DATA_FIELD_KEY(kShape, CodeClient);
DATA_FIELD_KEY(kShape, BranchID);
DATA_FIELD_KEY(kShape, BranchName);
} // namespace ClientBranches

// The standard delivery terms.
namespace UslPost {
inline const data::Shape kShape{"UslPost"};
DATA_FIELD_KEY(kShape, IdUslPost);
DATA_FIELD_KEY(kShape, IdEng);
} // namespace UslPost

// The sources of financing.
namespace Funds {
inline const data::Shape kShape{"Funds"};
DATA_FIELD_KEY(kShape, IdF);
DATA_FIELD_KEY(kShape, NameF);
} // namespace Funds

// The VAT rates.
namespace Act {
inline const data::Shape kShape{"Act"};
DATA_FIELD_KEY(kShape, ID);
DATA_FIELD_KEY(kShape, Value);
DATA_FIELD_KEY(kShape, StrValue);
} // namespace Act

namespace PriceStep {
inline const data::Shape kShape{"PriceStep"};
DATA_FIELD_KEY(kShape, Value);
} // namespace PriceStep

namespace Location {
inline const data::Shape kShape{"Location"};
DATA_FIELD_KEY(kShape, ID);
DATA_FIELD_KEY(kShape, Name);
} // namespace Location

// The display currencies.
namespace Valuta {
inline const data::Shape kShape{"Valuta"};
DATA_FIELD_KEY(kShape, CodeVal);
DATA_FIELD_KEY(kShape, NameVal);
} // namespace Valuta

namespace Country {
inline const data::Shape kShape{"Country"};
DATA_FIELD_KEY(kShape, CodeCountry);
DATA_FIELD_KEY(kShape, NameCountry);
} // namespace Country

// The consignees of the shown lot (cdsCargo).
namespace Cargo {
inline const data::Shape kShape{"Cargo"};
DATA_FIELD_KEY(kShape, ID_GOOD);
DATA_FIELD_KEY(kShape, ID_FIRM);
DATA_FIELD_KEY(kShape, NAME_FIRM);
DATA_FIELD_KEY(kShape, LOCATION);
DATA_FIELD_KEY(kShape, CARGO_VALUE);
DATA_FIELD_KEY(kShape, ID_FINANCE);
DATA_FIELD_KEY(kShape, NAME_FINANCE);
DATA_FIELD_KEY(kShape, ID_DOCUM_INVENTORY);
DATA_FIELD_KEY(kShape, NAME_DOCUM_INVENTORY);
DATA_FIELD_KEY(kShape, CARGO_DELETE);
DATA_FIELD_KEY(kShape, CARGO_VALUE_OLD);
DATA_FIELD_KEY(kShape, Num);
} // namespace Cargo

} // namespace reference_shapes

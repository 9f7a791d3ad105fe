#pragma once

#include "client/misc/ZDTableReading.h"

// The demand readers read with the trading screens' shared row reader.
namespace demand_reading {
using table_reading::Joined;
using table_reading::ReadRows;
using table_reading::TRowReader;
} // namespace demand_reading

#pragma once

#include "client/polevod/PolevodIntf.h"
#include "sim/SoapService.h"

namespace sim {

// The trader header a call of the trading server carried (all zero when it carried none).
inline TTraderHeader traderHeaderOf(const Call &c)
{
    TTraderHeader h;
    if (c.header())
        TTraderHeader::soapBinding().fromValue(*c.header(), h);
    return h;
}

} // namespace sim

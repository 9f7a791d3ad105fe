#pragma once

#include "client/demands/ZDDemandShapes.h"

#include <limits>

// The list worker's datasets and the reader of a list page. The corrections screen's list reader
// is the same with TDemandScreen::Corrections: no countdown, no date-post rows, no `Time` and
// `ADDR_STATUS`, rows ordered by lot and demand.
class TGetDemandsDataModuleThread
{
public:
    explicit TGetDemandsDataModuleThread(TDemandScreen screen = TDemandScreen::Demands);

    // Reads a list page. `IdTrader`: the requesting trader (own rows get their own markers);
    // `DemandsCount`: the total of the filter, from the last row (0 for an empty page);
    // `TimeLifeDemand`: the lot lifetime; `IDState`: the period state (3 active, 2 pause: the
    // lots count down); `ARowsAsked`: the page size the request asked for.
    // A malformed page fails and leaves DemandsCount 0: a row shorter than 39 fields, an
    // `IS_Group_Analogues` text that is not an integer, more rows than asked for, a total that is
    // not a whole number of 0 or more, a demand listed twice or a text far beyond its field's
    // size. Texts that are only shown are held to their field's size.
    void GetAllDemands(const QString &DemandsString, std::int32_t IdTrader, std::int32_t &DemandsCount,
                       const zd::Formats &AFormats, double TimeLifeDemand, std::int32_t IDState,
                       std::int32_t ARowsAsked = std::numeric_limits<std::int32_t>::max());

    TDemandScreen screen() const { return m_screen; }

    data::DataSet cdsDemandsThread;
    data::DataSet cdsDatePostThread; // stays empty on the corrections screen

private:
    TDemandScreen m_screen;
};

#pragma once

#include "client/demands/ZDDemandShapes.h"
#include "client/polevod/PolevodClasses.h"

// The card worker's datasets and their readers: the card of one demand, the goods rows of its
// lot and the currencies it may be priced in. With TDemandScreen::Corrections the card keeps the
// demand's own VAT rate, seller side and price, and only its cost becomes the lot total.
class TGetDemandInfoDataModuleThread
{
public:
    explicit TGetDemandInfoDataModuleThread(TDemandScreen screen = TDemandScreen::Demands);

    // Empties the card and the goods rows and writes the card of `ADemandInfo` for the view
    // `ABtnID` (2: a new demand, which shows the trader's own VAT rate). `ANapravID` (the
    // header's direction) and `ATypeSession` choose the buyer's or the seller's client;
    // `ATraderClientsCount`: the trader's clients (a new demand names the client only when there
    // is one).
    void GetOwnDemandInfo(std::int32_t AIdDemand, std::int32_t ABtnID, std::int32_t ANapravID,
                          std::int32_t ATypeSession, std::int32_t ATraderClientsCount,
                          const TDemandInfo &ADemandInfo);
    // Adds the goods rows of a `GetCombDemandInfo` answer and completes the card with the lot's
    // totals; an empty answer leaves both as they are. `AAnalogMode`: the buyer's destinations.
    void GetOwnCombinedDemandInfo(std::int32_t ABtnID, const QString &ACombinedDemandsString,
                                  const zd::Formats &AFormats, bool AAnalogMode);
    // Fills the currencies from a `GetVal` answer.
    void GetOwnCurrency(const QString &CurrencyString);

    TDemandScreen screen() const { return m_screen; }

    data::DataSet cdsDemandInfoThread;
    data::DataSet cdsCombinedDemandsThread;
    data::DataSet cdsCurrencyThread;

private:
    TDemandScreen m_screen;
};

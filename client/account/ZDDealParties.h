#pragma once

#include <QString>

// The parties of a deal as the firms and traders texts name them (rows: kind, two values).
struct TDealParties
{
    struct Side
    {
        QString RegNumber;   // the participant's registration number
        QString Information; // the participant
        QString ClientRegNumber;
        QString ClientInformation;
        QString Subdivision; // the structural subdivision
        QString Trader;      // "name,  registration number"
    };
    Side Buyer;
    Side Seller;
};
// Reads the firms text (kinds 1 to 6) and the traders text (kinds 1 and 2); other kinds are
// ignored, the last row of a kind counts. Throws zd::Exception when a row lacks a value it needs.
TDealParties ReadDealParties(const QString &AFirms, const QString &ATraders);

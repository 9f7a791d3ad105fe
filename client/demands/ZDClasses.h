#pragma once

#include <QString>
#include <cstdint>

// The shown demand as it was when its card arrived; both demand screens compare the card with it
// to tell whether the trader changed anything.
class TDemandInfoClass
{
public:
    double FLotValue = 0;
    QString FIdClient;
    double FPriceOffer = 0; // the corrections screen keeps the card's price here
    QString FIdUslPost;
    QString FDeliveryCondition;
    QString FUslOpl;
    QString FDeliveryPeriod;
    double FPrice = 0;
    double FCost = 0;
    std::int32_t FFundID = 0;
    std::int32_t FAct = 0; // corrections screen only
    double FPriceStep = 0; // corrections screen only
    QString FValuta;       // corrections screen only
    QString FLocation;
    QString fNameGood;
    QString FSort;
    QString FStandart;
    QString FPacket;
    QString FCodeTNVED;
    std::int32_t Fp_Is_First_Rate = 0; // filled by neither screen
    QString Fp_NAME_GOOD_LEADER;       // filled by neither screen
    QString FNAME_COUNTRY;             // corrections screen only
};

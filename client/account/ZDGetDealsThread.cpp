#include "client/account/ZDGetDealsThread.h"

#include "client/account/ZDDealShapes.h"

void TGetDealsThread::Requests()
{
    const TDealsParameters &p = Asked();
    // Each answer starts from nothing: an io value left out of an answer must not bring back the
    // previous request's.
    FLocalDealsCount = 0;
    FSumDeal = 0;
    FSumLotValue = 0;

    QString units;
    Request(&IPolevod::GetDealsEdIzmList, p.DealsType, units);
    FDataModule.GetDealUnits(units);
    data::DataSet &unitsData = FDataModule.cdsDealUnitsThread;
    // With one unit listed, the totals are in that unit whatever was asked.
    QString unit = p.DealsUnit;
    if (unitsData.recordCount() == 1)
        unit = unitsData.field(deal_shapes::Units::UnitID).asString();

    Request(&IPolevod::GetDealsCount, p.DealsType, unit, p.DealsCurrency, FLocalDealsCount, FSumDeal,
            FSumLotValue);

    QString deals;
    Request(&IPolevod::GetDealsListNew, p.DealsType, p.DealsCurrency, deals);
    FDataModule.GetAllDeals(deals, FFormats);

    Deliver(FDataModule.cdsDealsThread, FDataModule.cdsDealUnitsThread, FLocalDealsCount, FSumLotValue,
            FSumDeal);
}

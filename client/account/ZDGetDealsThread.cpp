#include "client/account/ZDGetDealsThread.h"

#include "client/account/ZDDealShapes.h"

TGetDealsThread::TGetDealsThread(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
                                 const TTraderHeader &ASoapHeader, TDealsParametersFunction AParameters,
                                 TCallBackGetDealsProcedure ACallBackGetDealsProcedure,
                                 TCallBackThreadIsRunningProcedure ACallBackGetDealsIsRunningProcedure,
                                 TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure)
    : TTradingWorker(std::move(AEvent), TRetry::HttpFiveTimes, AAppSettings, ASoapHeader,
                     std::move(ACallBackGetDealsIsRunningProcedure),
                     std::move(ACallBackErrorThreadProcedure)),
      FParameters(std::move(AParameters)), FCallBackGetDealsProcedure(std::move(ACallBackGetDealsProcedure)),
      FFormats(AAppSettings.FFormatSettings)
{}

void TGetDealsThread::SyncCopyParameters()
{
    FRequest = FParameters();
}

void TGetDealsThread::Requests()
{
    // Each answer starts from nothing: an io value left out of an answer must not bring back the
    // previous request's.
    FLocalDealsCount = 0;
    FSumDeal = 0;
    FSumLotValue = 0;

    QString units;
    Request(&IPolevod::GetDealsEdIzmList, FRequest.DealsType, units);
    FDataModule.GetDealUnits(units);
    data::DataSet &unitsData = FDataModule.cdsDealUnitsThread;
    // With one unit listed, the totals are in that unit whatever was asked.
    if (unitsData.recordCount() == 1)
        FRequest.DealsUnit = unitsData.field(deal_shapes::Units::UnitID).asString();

    Request(&IPolevod::GetDealsCount, FRequest.DealsType, FRequest.DealsUnit, FRequest.DealsCurrency,
            FLocalDealsCount, FSumDeal, FSumLotValue);

    QString deals;
    Request(&IPolevod::GetDealsListNew, FRequest.DealsType, FRequest.DealsCurrency, deals);
    FDataModule.GetAllDeals(deals, FFormats);

    synchronize([this] {
        if (FCallBackGetDealsProcedure)
            FCallBackGetDealsProcedure(FDataModule.cdsDealsThread, FDataModule.cdsDealUnitsThread,
                                       FLocalDealsCount, FSumLotValue, FSumDeal);
    });
}

#pragma once

#include "client/core/ZDTradingWorker.h"
#include "client/demands/ZDGetDemandInfoDataModuleThread.h"

// The values of a card request as the owner holds them.
struct TDemandCardParameters
{
    std::int32_t IdDemandInfo = 0;       // the demand to fetch
    std::int32_t BtnID = 4;              // the card view the request is for
    std::int32_t AnalogMode = 0;         // 1: the analogue operations and the buyer's destinations
    std::int32_t TraderClientsCount = 0; // the trader's clients
};

// The card worker: one demand for the card panel each time its event is set: the demand, the
// currencies of its good, the buyer's fund, the goods of its lot. It hands over the card, its
// goods rows and currencies (the worker's datasets) and the demand's terms (the worker's records):
// the receiver copies all of them during the call. Every failure is reported at once. On the
// corrections screen it always uses the plain operations and a seller's fund is 0.
class TGetDemandInfoThread
    : public TRequestWorker<TDemandCardParameters,
                            void(data::DataSet &ADemandInfoData, data::DataSet &ACombinedDemandData,
                                 data::DataSet &ACurrencyData, const TPaymentCondition &APaymentCondition,
                                 const TDeliveryPeriod &ADeliveryPeriod),
                            TTradingWorker::TRetry::Never>
{
public:
    TGetDemandInfoThread(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
                         const TTraderHeader &ASoapHeader, std::int32_t ATypeSession,
                         TRequestFunction AParameters, TDelivery ADelivery,
                         TCallBackThreadIsRunningProcedure ACallBackIsRunning,
                         TCallBackErrorThreadProcedure ACallBackError,
                         TDemandScreen AScreen = TDemandScreen::Demands)
        : TRequestWorker(std::move(AEvent), AAppSettings, ASoapHeader, std::move(AParameters),
                         std::move(ADelivery), std::move(ACallBackIsRunning), std::move(ACallBackError)),
          FTypeSession(ATypeSession), FDataModule(AScreen)
    {}

protected:
    void Requests() override;

private:
    const std::int32_t FTypeSession;
    TGetDemandInfoDataModuleThread FDataModule;
    TDemandInfo FDemandInfo;
    TPaymentCondition FPayCondition;
    TDeliveryPeriod FDeliveryPeriod;
};

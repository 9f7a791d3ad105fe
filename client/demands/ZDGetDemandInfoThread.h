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
// Called on the main thread before each request.
using TDemandCardParametersFunction = std::function<TDemandCardParameters()>;

// The card, its goods rows and currencies (the worker's datasets) and the demand's terms (the
// worker's records), with the request they answer: the receiver copies all of them during the call.
using TCallBackGetDemandInfoProcedure =
    std::function<void(const TDemandCardParameters &AAsked, data::DataSet &ADemandInfoData,
                       data::DataSet &ACombinedDemandData, data::DataSet &ACurrencyData,
                       const TPaymentCondition &APaymentCondition, const TDeliveryPeriod &ADeliveryPeriod)>;

// The card worker: one demand for the card panel each time its event is set: the demand, the
// currencies of its good, the buyer's fund, the goods of its lot. Every failure is reported at
// once. On the corrections screen it always uses the plain operations and a seller's fund is 0.
class TGetDemandInfoThread : public TTradingWorker
{
public:
    TGetDemandInfoThread(std::shared_ptr<zd::AutoResetEvent> AEvent, const TAppSettings &AAppSettings,
                         const TTraderHeader &ASoapHeader, std::int32_t ATypeSession,
                         TDemandCardParametersFunction AParameters,
                         TCallBackGetDemandInfoProcedure ACallBackGetDemandInfoProcedure,
                         TCallBackThreadIsRunningProcedure ACallBackGetDemandInfoIsRunningProcedure,
                         TCallBackErrorThreadProcedure ACallBackErrorThreadProcedure,
                         TDemandScreen AScreen = TDemandScreen::Demands);

protected:
    void SyncCopyParameters() override;
    void Requests() override;

private:
    const std::int32_t FTypeSession;
    TDemandCardParametersFunction FParameters;
    TCallBackGetDemandInfoProcedure FCallBackGetDemandInfoProcedure;
    const zd::Formats FFormats;
    TGetDemandInfoDataModuleThread FDataModule;
    TDemandCardParameters FRequest;
    TDemandInfo FDemandInfo;
    TPaymentCondition FPayCondition;
    TDeliveryPeriod FDeliveryPeriod;
};

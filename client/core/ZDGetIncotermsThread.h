#pragma once

#include "client/core/PolevodIntf.h"
#include "client/core/ZDGetIncotermsDataModuleThread.h"
#include "platform/thread/Worker.h"

#include <functional>

class TAppSettings;

// The nine datasets and the five texts of the reference data, handed over by reference for the
// duration of the call.
using TCallBackGetIncotermsProcedure = std::function<void(
    data::DataSet &TraderClientsData, data::DataSet &ClientBranchesData, data::DataSet &UslPostData,
    data::DataSet &FundsData, data::DataSet &ActData, data::DataSet &PriceStepData, data::DataSet &LocationData,
    const QString &PaymentVolumes, const QString &PaymentMoments, const QString &PaymentConditions,
    const QString &DeliveryPeriodMethods, const QString &DeliveryPeriodTerms, data::DataSet &ValutaData,
    data::DataSet &Country)>;
using TCallBackErrorGetIncoterms = std::function<void(const std::exception &ErrorExc)>;

// Fetches the trading server's dictionaries once, after the session has been chosen, and hands
// them to the global data module on the main thread; then it ends.
class TGetIncotermsThread : public zd::Worker
{
public:
    TGetIncotermsThread(const TAppSettings &AAppSettings, const TTraderHeader &ASoapHeader,
                        const TSessionData &ASessionData, TCallBackGetIncotermsProcedure ACallBackGetIncotermsProcedure,
                        TCallBackErrorGetIncoterms ACallBackErrorGetIncoterms);

protected:
    void execute() override;

private:
    void SendLocalHeader() { SendTraderHeader(FHTTRIO, FLocalHeader); }
    // One request of the pass: header, call, error check.
    void Request(const std::function<bool(QString &, std::int32_t &)> &call);
    void HandleThreadException(const std::exception_ptr &e);

    const TTraderHeader &FGlobalHeader;
    TTraderHeader FLocalHeader;
    const TAppSettings &FAppSettings;
    const TSessionData &FSessionData; // kept, not read
    std::int32_t FSessionID;          // the chosen session, taken when the worker is created
    TGetIncotermsDataModuleThread FDataModule;
    TCallBackGetIncotermsProcedure FCallBackGetIncotermsProcedure;
    TCallBackErrorGetIncoterms FCallBackErrorGetIncoterms;
    soap::SoapClient FHTTRIO;
    IPolevod FPolevod{FHTTRIO};
    QString FVolumesString, FMomentsString, FConditionsString, FDeliveryMethodsString, FDeliveryTermsString;
};

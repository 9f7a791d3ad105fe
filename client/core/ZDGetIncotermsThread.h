#pragma once

#include "client/core/ZDGetIncotermsDataModuleThread.h"
#include "client/core/ZDTradingWorker.h"

// What the reference-data worker hands over: its nine datasets and five texts, by reference for
// the duration of the call (the receiver copies them).
struct TReferenceData
{
    data::DataSet &TraderClientsData;
    data::DataSet &ClientBranchesData;
    data::DataSet &UslPostData;
    data::DataSet &FundsData;
    data::DataSet &ActData;
    data::DataSet &PriceStepData;
    data::DataSet &LocationData;
    const QString &PaymentVolumes;
    const QString &PaymentMoments;
    const QString &PaymentConditions;
    const QString &DeliveryPeriodMethods;
    const QString &DeliveryPeriodTerms;
    data::DataSet &ValutaData;
    data::DataSet &Country;
};

using TCallBackGetIncotermsProcedure = std::function<void(const TReferenceData &AData)>;
using TCallBackErrorGetIncoterms = std::function<void(const std::exception &ErrorExc)>;

// Fetches the trading server's dictionaries once, after the session has been chosen, and hands
// them to the global data module on the main thread; then it ends.
class TGetIncotermsThread : public TTradingWorkerBase<zd::OneShotWorker>
{
public:
    TGetIncotermsThread(const TAppSettings &AAppSettings, const TTraderHeader &ASoapHeader,
                        const TSessionData &ASessionData, std::int32_t ASessionID,
                        TCallBackGetIncotermsProcedure ACallBackGetIncotermsProcedure,
                        TCallBackErrorGetIncoterms ACallBackErrorGetIncoterms);

protected:
    void run() override;
    void reportError(const std::exception &e) override;

private:
    // One request of the pass that the worker stops before once it is terminated.
    template<class... P, class... A> void RequestUnlessTerminated(bool (IPolevod::*op)(P...), A &&...args)
    {
        if (terminated())
            throw zd::WorkerAborted();
        Request(op, std::forward<A>(args)...);
    }

    [[maybe_unused]] const TSessionData &FSessionData; // kept, not read
    std::int32_t FSessionID;                           // the chosen session, taken when the worker is created
    TGetIncotermsDataModuleThread FDataModule;
    TCallBackGetIncotermsProcedure FCallBackGetIncotermsProcedure;
    TCallBackErrorGetIncoterms FCallBackErrorGetIncoterms;
    QString FVolumesString, FMomentsString, FConditionsString, FDeliveryMethodsString, FDeliveryTermsString;
};

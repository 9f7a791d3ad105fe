/*
 * Runs one pass of requests in a fixed order and delivers the whole set in a single callback at
 * the end. Most answers are parsed into FDataModule as soon as they arrive, while five are kept as
 * raw text for the receiver. Since delivery follows the last request, an exception on the way
 * leaves run() with nothing handed over, and reportError() is the route by which an error reaches
 * the owner.
 */
#include "client/core/ZDGetIncotermsThread.h"

TGetIncotermsThread::TGetIncotermsThread(const TAppSettings &AAppSettings, const TTraderHeader &ASoapHeader,
                                         const TSessionData &ASessionData, std::int32_t ASessionID,
                                         TCallBackGetIncotermsProcedure ACallBackGetIncotermsProcedure,
                                         TCallBackErrorGetIncoterms ACallBackErrorGetIncoterms)
    : TTradingWorkerBase(AAppSettings, ASoapHeader), FSessionData(ASessionData), FSessionID(ASessionID),
      FCallBackGetIncotermsProcedure(std::move(ACallBackGetIncotermsProcedure)),
      FCallBackErrorGetIncoterms(std::move(ACallBackErrorGetIncoterms))
{}

void TGetIncotermsThread::run()
{
    if (terminated())
        return;
    CopyGlobalHeader();
    TGetIncotermsDataModuleThread &dm = FDataModule;
    // Every request starts from an empty answer: the answer is an in-out parameter, and one
    // string reused would send the previous table back and, were the server to leave the answer
    // out, hand it to the next reader.
    const auto table = [this](auto op, auto &&...args) {
        QString response;
        // Once the worker is terminated this throws WorkerAborted, which passes through table()
        // and out of run(), so the reader waiting for the text is not called. The answer goes
        // last, after the request's own arguments such as FSessionID.
        RequestUnlessTerminated(op, args..., response);
        return response;
    };
    dm.GetOwnClients(table(&IPolevod::GetBuyerClients));
    dm.GetOwnClientBranches(table(&IPolevod::GetBranchesList));
    dm.GetOwnUslPost(table(&IPolevod::GetIncotermDelivery));
    dm.GetOwnFunds(table(&IPolevod::GetFunds, FSessionID));
    dm.GetAllAct(table(&IPolevod::GetNDS));
    dm.GetAllPriceStep(table(&IPolevod::GetStepPrice), FAppSettings);
    dm.GetAllLocation(table(&IPolevod::GetLocationList));
    FVolumesString = table(&IPolevod::GetVolumes);
    FMomentsString = table(&IPolevod::GetPaymentMoments);
    FConditionsString = table(&IPolevod::GetPaymentConditions);
    FDeliveryMethodsString = table(&IPolevod::GetDelivMethod);
    FDeliveryTermsString = table(&IPolevod::GetTerm);
    // The last two requests run whatever happened meanwhile: the pass is nearly done.
    QString currencies, countries;
    Request(&IPolevod::GetCurrencyListFiltr, currencies);
    dm.GetOwnValutaFiltr(currencies);
    Request(&IPolevod::GetCountry, 2, countries);
    dm.Getcountry(countries);

    synchronize([this, &dm] {
        // The braces fill TReferenceData by position. Neighbouring members share a type, so a
        // changed order would still compile and put data under the wrong name; keep it in step
        // with the struct.
        if (FCallBackGetIncotermsProcedure)
            FCallBackGetIncotermsProcedure({dm.cdsTraderClientsThread, dm.cdsClientBranchesThread,
                                            dm.cdsUslPostThread, dm.cdsFundsThread, dm.cdsActThread,
                                            dm.cdsPriceStepThread, dm.cdsLocationThread, FVolumesString,
                                            FMomentsString, FConditionsString, FDeliveryMethodsString,
                                            FDeliveryTermsString, dm.cdsValutaThread, dm.cdsCountryThread});
    });
}

void TGetIncotermsThread::reportError(const std::exception &e)
{
    if (FCallBackErrorGetIncoterms)
        FCallBackErrorGetIncoterms(e);
}

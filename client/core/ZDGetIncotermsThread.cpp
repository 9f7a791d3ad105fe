#include "client/core/ZDGetIncotermsThread.h"

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"

TGetIncotermsThread::TGetIncotermsThread(const TAppSettings &AAppSettings, const TTraderHeader &ASoapHeader,
                                         const TSessionData &ASessionData,
                                         TCallBackGetIncotermsProcedure ACallBackGetIncotermsProcedure,
                                         TCallBackErrorGetIncoterms ACallBackErrorGetIncoterms)
    : FGlobalHeader(ASoapHeader), FAppSettings(AAppSettings), FSessionData(ASessionData), FSessionID(SessionID),
      FCallBackGetIncotermsProcedure(std::move(ACallBackGetIncotermsProcedure)),
      FCallBackErrorGetIncoterms(std::move(ACallBackErrorGetIncoterms))
{
    FHTTRIO.url = AAppSettings.FServerURL;
    FHTTRIO.transport.proxy = AAppSettings.FProxyServer;
    FHTTRIO.transport.userName = AAppSettings.FProxyUser;
    FHTTRIO.transport.password = AAppSettings.FProxyPassword;
}

void TGetIncotermsThread::Request(const std::function<bool(QString &, std::int32_t &)> &call)
{
    if (terminated())
        throw zd::WorkerAborted();
    QString msg;
    std::int32_t code = 0;
    SendLocalHeader();
    call(msg, code);
    CheckError(code, msg);
}

void TGetIncotermsThread::execute()
{
    try {
        if (terminated())
            return;
        synchronize([this] { FLocalHeader = FGlobalHeader; });
        TGetIncotermsDataModuleThread &dm = FDataModule;
        QString r;
        using Msg = QString &;
        using Code = std::int32_t &;
        Request([&](Msg m, Code c) { return FPolevod.GetBuyerClients(r, m, c); });
        dm.GetOwnClients(r);
        Request([&](Msg m, Code c) { return FPolevod.GetBranchesList(r, m, c); });
        dm.GetOwnClientBranches(r);
        Request([&](Msg m, Code c) { return FPolevod.GetIncotermDelivery(r, m, c); });
        dm.GetOwnUslPost(r);
        Request([&](Msg m, Code c) { return FPolevod.GetFunds(FSessionID, r, m, c); });
        dm.GetOwnFunds(r);
        Request([&](Msg m, Code c) { return FPolevod.GetNDS(r, m, c); });
        dm.GetAllAct(r);
        Request([&](Msg m, Code c) { return FPolevod.GetStepPrice(r, m, c); });
        dm.GetAllPriceStep(r, FAppSettings);
        Request([&](Msg m, Code c) { return FPolevod.GetLocationList(r, m, c); });
        dm.GetAllLocation(r);
        Request([&](Msg m, Code c) { return FPolevod.GetVolumes(FVolumesString, m, c); });
        Request([&](Msg m, Code c) { return FPolevod.GetPaymentMoments(FMomentsString, m, c); });
        Request([&](Msg m, Code c) { return FPolevod.GetPaymentConditions(FConditionsString, m, c); });
        Request([&](Msg m, Code c) { return FPolevod.GetDelivMethod(FDeliveryMethodsString, m, c); });
        Request([&](Msg m, Code c) { return FPolevod.GetTerm(FDeliveryTermsString, m, c); });
        // The last two requests run whatever happened meanwhile: the pass is nearly done.
        QString msg;
        std::int32_t code = 0;
        SendLocalHeader();
        FPolevod.GetCurrencyListFiltr(r, msg, code);
        CheckError(code, msg);
        dm.GetOwnValutaFiltr(r);
        SendLocalHeader();
        FPolevod.GetCountry(2, r, msg, code);
        CheckError(code, msg);
        dm.Getcountry(r);

        synchronize([this, &dm] {
            if (FCallBackGetIncotermsProcedure)
                FCallBackGetIncotermsProcedure(dm.cdsTraderClientsThread, dm.cdsClientBranchesThread,
                                               dm.cdsUslPostThread, dm.cdsFundsThread, dm.cdsActThread,
                                               dm.cdsPriceStepThread, dm.cdsLocationThread, FVolumesString,
                                               FMomentsString, FConditionsString, FDeliveryMethodsString,
                                               FDeliveryTermsString, dm.cdsValutaThread, dm.cdsCountryThread);
        });
    } catch (...) {
        HandleThreadException(std::current_exception());
    }
}

void TGetIncotermsThread::HandleThreadException(const std::exception_ptr &e)
{
    try {
        try {
            std::rethrow_exception(e);
        } catch (const zd::WorkerAborted &) {
        } catch (const std::exception &ex) {
            synchronize([this, &ex] {
                if (FCallBackErrorGetIncoterms)
                    FCallBackErrorGetIncoterms(ex);
            });
        }
    } catch (...) {
        // terminated meanwhile: nobody to tell
    }
}

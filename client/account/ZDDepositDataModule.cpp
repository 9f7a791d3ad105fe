/*
 * Sends the deposits screen's requests through the base class's SOAP caller, each wrapped in
 * Guarded, whose first argument is what the method returns once a SOAP fault has gone to the error
 * callback.
 */
#include "client/account/ZDDepositDataModule.h"

TDepositDataModule::TDepositDataModule(const TTraderHeader &AOwnSoapHeader,
                                       const TAppSettings &AOwnAppSettings,
                                       TCallBackErrorProcedire ACallBackErrorProcedire)
    : TOwnClientDataModule(AOwnSoapHeader, AOwnAppSettings, std::move(ACallBackErrorProcedire))
{}

QString TDepositDataModule::GetFirmsDeposit(std::int32_t ASessionID, const QString &AFirmName,
                                            const QString &AClientName, std::int32_t APage,
                                            std::int32_t ACount)
{
    return Guarded(QString(), [&] {
        QString response;
        Caller().Request(&IPolevod::GetFirmDepositInfo, ASessionID, AFirmName, AClientName, APage, ACount,
                         response);
        return response;
    });
}

bool TDepositDataModule::SetSessionDepositControlState(std::int32_t ASessionID, std::int32_t AState)
{
    // The server's own answer is passed on, so false can mean a refusal as well as a fault.
    return Guarded(false, [&] { return Caller().Request(&IPolevod::SetControlDeposit, ASessionID, AState); });
}

bool TDepositDataModule::SetFirmDepositControlState(std::int32_t ASessionID, std::int32_t AFirmID,
                                                    std::int32_t AClientID, std::int32_t AState)
{
    // The answer of the request is not looked at: true means only that the call ended without a
    // fault.
    return Guarded(false, [&] {
        Caller().Request(&IPolevod::SetExcludedDepositFirm, ASessionID, AFirmID, AClientID, AState);
        return true;
    });
}

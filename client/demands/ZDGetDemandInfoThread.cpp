#include "client/demands/ZDGetDemandInfoThread.h"

#include "client/misc/ZDMisc.h"

void TGetDemandInfoThread::Requests()
{
    const TDemandCardParameters &asked = Asked();
    // The card was forgotten (the panel closed) after it was asked for and before this request
    // took its parameters: there is nothing to fetch, and demand 0 would come back as an error.
    if (asked.IdDemandInfo < 1)
        return;
    const bool demands = FDataModule.screen() == TDemandScreen::Demands;
    const bool analog = demands && asked.AnalogMode == 1;
    // Each request starts from empty records: the io records carry nothing of the last demand.
    FDemandInfo = TDemandInfo();
    ResetPaymentCondition(FPayCondition);
    ResetDeliveryPeriod(FDeliveryPeriod);
    std::int32_t fund = demands ? 1 : 0;

    if (analog)
        Request(&IPolevod::GetDemandInfoAnalog, asked.IdDemandInfo, FDemandInfo, FPayCondition,
                FDeliveryPeriod);
    else
        Request(&IPolevod::GetDemandInfo, asked.IdDemandInfo, FDemandInfo, FPayCondition, FDeliveryPeriod);

    QString currencies;
    Request(&IPolevod::GetVal, FDemandInfo.p_ID_GOOD, currencies);
    FDataModule.GetOwnCurrency(currencies);

    if (FLocalHeader.ID_Naprav == 1) {
        std::int32_t buyerFund = 0;
        Request(&IPolevod::GetBuyerFund, FDemandInfo.p_ID_GOOD, FLocalHeader.ID_Trader, buyerFund);
        fund = buyerFund;
    }
    FDemandInfo.p_ID_Fund = fund;
    FDataModule.GetOwnDemandInfo(asked.IdDemandInfo, asked.BtnID, FLocalHeader.ID_Naprav, FTypeSession,
                                 asked.TraderClientsCount, FDemandInfo);

    QString goods;
    if (analog)
        Request(&IPolevod::GetCombDemandInfoAnalog, FDemandInfo.p_ID_GOOD, goods);
    else
        Request(&IPolevod::GetCombDemandInfo, FDemandInfo.p_ID_GOOD, goods);
    FDataModule.GetOwnCombinedDemandInfo(asked.BtnID, goods, FFormats, analog);

    Deliver(FDataModule.cdsDemandInfoThread, FDataModule.cdsCombinedDemandsThread,
            FDataModule.cdsCurrencyThread, FPayCondition, FDeliveryPeriod);
}

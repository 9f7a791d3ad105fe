#pragma once

#include "client/demands/ZDDemandsDataModuleBase.h"

// The non-visual half of the demands screen (period types 1, 2, 4 and 5): the list page with its
// lot countdowns, the card of the shown demand with its lot rows, the counter-demand queue of a
// lot and the rows of one counter demand, the card rules and the trader's requests.
class TDemandsDataModule : public TDemandsDataModuleBase
{
public:
    TDemandsDataModule(const TScreenContext &AContext, TDemandsGlobalData AGlobal, TDemandEvents AEvents);
    ~TDemandsDataModule() override;

    // ---- Card and queue ----

    void UpdateDemandInfoForAddDemand(std::int32_t AIdDemand) { FCardFetch.FIdDemand = AIdDemand; }
    // The counter-demand queue of the list lot; the queue's arrival asks for the rows of its
    // current counter demand, whose arrival asks for the list demand's card in view 5.
    void UpdateAlterDemands();
    void UpdateAlterDemandInfo(std::int32_t AIdAlterDemand);
    // The one-second countdown step of the lots on the page.
    void UpdateTimeInDemands();

    // ---- Requests (main thread; each call is preceded by the header) ----

    // Sends the correction of the own demand (view 1). Failures go to the error callback.
    void UpdateEditDemand(const QString &AActValue);
    // Sends a demand on the shown lot (view 2) after the period state; the server's question 241
    // is put to the trader, its warning 375 shown. Failures go to the error callback.
    void UpdateAddDemand(const QString &AActValue);
    // Sends a counter demand (view 3); the server's warning 385 is shown. Failures go to the
    // error callback.
    void UpdateAddAlterDemand(const QString &AActValue);
    // Withdraws the current counter demand of the queue, or the counter demand `AIdDemand` the
    // trader was asked about; the list and the queue are read again, also after a failure, which
    // then reaches the caller.
    bool DelAlterDemand();
    bool DelAlterDemand(std::int32_t AIdDemand);
    // The analogue goods of the list demand into the global analogue list (`pr_button` 3: the
    // analogue fields). Failures reach the caller.
    bool GoodsAnalog(std::int32_t pr_button);
    // The destinations of the list lot into cdsLotDestination.
    bool GEtLotDest();
    // Observing and the delivery lookups: TDemandsDataModuleBase::SetObservedDemand,
    // GetIncotermDeliveryLink (into FUslPostLink) and GetIncDelivCondLink (into FIncUslPost).

    // ---- Card rules ----

    // The rows' VAT texts and the card totals for a VAT rate: from the current prices into the
    // card's cost (`AEdit`, correcting the own demand) or from the offers into the offer's cost.
    void RecalcPrices(bool AEdit, const QString &AActValue);
    // Moves every row's offer by `ARatio` price steps within the lot's maximum cost: a rise is
    // refused silently when `ACheckMaxCost` and the maximum cost is below `Price`; an offer that
    // would reach 0 is refused with a message and the offers are reset.
    void ChangePriceOfferInCombinedLot(std::int32_t ARatio, double Price, bool ACheckMaxCost);
    // Lowers the offers step by step until the lot's cost with VAT is within its maximum cost.
    void SetMaxCost(const QString &AActValue);
    // Resets every row's offer from its reference price.
    void SetMaxCurPrice();
    void SaveMaxCurPrice();
    void SetNewPriceOffer();
    void SetNewPrice();
    // Puts the analogue good chosen in the global analogue list into the card.
    void UpdateGoodAnalog();
    // Takes the snapshot of the card; CheckDemandBeforAdd tells whether the trader changed it.
    void SaveInfoDemand();
    bool CheckDemandBeforAdd(std::int32_t AButton);
    using TDemandsDataModuleBase::CheckLotValueByGoods;
    // True when the card's four terms fields are filled.
    bool ChechDemandOnNull();

    // Cleared by the screen when it opens some views; the module neither sets nor reads it.
    bool PrAnalog = false;

    // The demands screen's own datasets (the shared ones are the base's, named per screen).
    data::DataSet cdsDatePost{QStringLiteral("cdsDatePost")};
    data::DataSet cdsLotDestination{QStringLiteral("cdsLotDestination")};

protected:
    void ClearScreenDataSets() override;
    void ListPageTaken(const TDemandListPage &APage) override;
    void GetDemandInfoProcedure(data::DataSet &ADemandInfoData, data::DataSet &ACombinedDemandData,
                                data::DataSet &ACurrencyData, const TPaymentCondition &APaymentCondition,
                                const TDeliveryPeriod &ADeliveryPeriod) override;
    void GetAlterDemandsProcedure() override;
    void GetAlterDemandInfoProcedure(const TPaymentCondition &, const TDeliveryPeriod &) override;

private:
    // The counter demand's prices beside the own ones (view 5).
    void SetAlterPrices();
    void ShowWarning(const QString &text);
    // A sent demand's answer: the warning code shows the server's text (the demand is placed),
    // any other failure goes on.
    void CheckPlaced(const TPolevodAnswer &answer, std::int32_t warningCode);
    // The card to fetch with the next list page after a demand was sent.
    void AwaitPlacedCard();
    void ShowPriceRefusal(const QString &text);

    // Field change handlers.
    void cdsCombinedDemandsCurPriceChange();
    void cdsCombinedDemandsLotValueChange();
    void cdsCombinedDemandsPriceOfferChange();
    void cdsDemandInfoLotValueChange();
};

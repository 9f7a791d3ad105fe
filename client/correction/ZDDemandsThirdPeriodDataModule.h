#pragma once

#include "client/demands/ZDDemandsDataModuleBase.h"

// The corrections screen's failure callback takes the exception, as the demands screen's does.
using TCallBackErrorDemandsThirdFrameProcedure = TCallBackErrorDemandsFrameProcedure;

// The non-visual half of the corrections screen (period type 3): the page of demands, the card
// of the own demand with its lot rows, the counter-demand queue of the lot and the rows and terms
// of its current counter demand, the correction rules and the trader's requests. Built on the
// demand model the demands screen uses; everything runs on the main thread.
//
// The card views are 1 (the own demand) and 5 (the counter-demand queue). While a correction
// waits for its card (FCardFetch.FIdNewGood non-zero) the screen stays locked; the card's arrival unlocks it.
class TDemandsThirdPeriodDataModule : public TDemandsDataModuleBase
{
public:
    // `AGlobal.EnsureCargoOf` loads the consignees of the corrected lot before a correction.
    TDemandsThirdPeriodDataModule(const TScreenContext &AContext, TDemandsGlobalData AGlobal,
                                  TDemandEvents AEvents);
    ~TDemandsThirdPeriodDataModule() override;

    // ---- List, card and queue ----

    // The page `AFrameNum` (from 1; below 1 asks for the first) of the current filter.
    void UpdateDemandsThird(std::int32_t AFrameNum) { FDemandList.UpdateDemands(AFrameNum); }
    // The counter-demand queue of the list row's good; without a good the queue is emptied.
    void UpdateAlterDemandsThird();
    // The rows and terms of the queue's current counter demand; without one its rows are emptied.
    void UpdateAlterDemandThirdInfo();
    // ClearAllDataSets, FilterOwnDemands, FiltringData, SetOrderBy, SetFiltrCodeVal,
    // SetDefaultDemandId, ClearDemandInfo, GetLotValue, ChangeCurPriceInCombinedLot,
    // SetNewLotValue, SetPaymentCondition, SetDeliveryPeriod and SetObservedDemand: the base's.

    // Standard delivery terms of the list row's good (into FUslPostLink, with
    // the session state's IsFixedDelivCondition) and the delivery-condition texts (into FIncUslPost).
    // Failures reach the caller.
    bool GetIncotermDeliveryLinkThrid() { return FCardFetch.GetIncotermDeliveryLink(); }
    bool GetIncDelivCondLinkThrid(std::int32_t IdGood, std::int32_t IdUslPost)
    {
        return FCardFetch.GetIncDelivCondLink(IdGood, IdUslPost);
    }
    QString GetCurrencyThirdID(const QString &ACurrency) const { return FCardFetch.GetCurrencyID(ACurrency); }

    // ---- Card rules ----

    // The rows' VAT texts and the card's VAT total, current price and cost for a VAT rate.
    void RecalcPrices(const QString &AActValue);
    // The card's price := its cost, each lot row's price := its current price.
    void SetNewPrice() { SetNewCost(); }
    // The trader changed the card's currency: in sessions of type 4 a single-good lot in the
    // default currency has no VAT rate, in any other currency the rate 0; then the totals.
    void SetAct();
    // The counter demand's prices and volumes beside the own lot rows.
    void SetCurPriceAlter();
    // Takes the current counter demand's terms, prices and volumes into the own card (no
    // request). Does nothing unless the queue is the card's lot's and the rows and terms of its
    // current counter demand have come: the reason is returned (empty when taken over).
    QString ApplyAlterDemand();
    // The chosen original good (current row of cdsGoodOriginal) into the card.
    void UpdateGoodOriginal();
    // The snapshot of the card against which CheckDemandBeforAdd tells a change.
    void SaveInfoDemand();
    bool CheckDemandBeforAdd();
    // Each good within its base volume, above 0 and priced above 0; false with the text.
    bool CheckLotValueByGoods(QString &AErrorMsg);
    // The terms are filled and the VAT rate is set.
    bool ChechDemandOnNull();

    // ---- Requests (main thread; each call is preceded by the header) ----

    // Sends the correction of the own demand with the consignees of the corrected lot; refused
    // while another demand's card is being fetched, never repeated. A refusal goes to the error
    // callback and unlocks, the card staying as the trader left it; after a correction the server
    // took (or may have taken: the connection failed) the card is fetched after the next list
    // page, and its arrival unlocks.
    void UpdateEditDemand(const QString &AActValue);
    // Admits (AcceptAlterDemand) or rejects (RejectAlterDemand) the queue's current counter
    // demand, or the counter demand `AIdDemand` the trader was asked about, then fetches the
    // queue again. Refused while the queue is not the shown card's lot's. Failures go to the error
    // callback.
    void DopuskDemandCrossAnalog();
    void DeleteDemandCrossAnalog();
    void DopuskDemandCrossAnalog(std::int32_t AIdDemand);
    void DeleteDemandCrossAnalog(std::int32_t AIdDemand);
    // Withdraws the list row's demand (WithdrawDemand). Failures go to the error callback.
    void DeleteDemand();
    void DeleteCargo() {}
    // The list lot's analogue goods into cdsGoodAnalog and its original good into
    // cdsGoodOriginal. Failures reach the caller.
    bool GoodsAnalog();
    bool GoodsOriginal();

    // ---- Data under the screen's names ----
    data::DataSet cdsGoodAnalog{QStringLiteral("cdsGoodAnalog")};
    data::DataSet cdsGoodOriginal{QStringLiteral("cdsGoodOriginal")};

    // The terms of the own card (the terms dialogs hand theirs here) and copies of the shown
    // counter demand's terms, which ApplyAlterDemand takes over.
    TPaymentCondition FAlterPaymentConditionThird;
    TDeliveryPeriod FAlterDeliveryPeriodThird;

protected:
    void ListPageTaken(const TDemandListPage &APage) override;
    void GetDemandInfoProcedure(data::DataSet &ADemandInfoData, data::DataSet &ACombinedDemandData,
                                data::DataSet &ACurrencyData, const TPaymentCondition &APaymentCondition,
                                const TDeliveryPeriod &ADeliveryPeriod) override;
    void GetAlterDemandsProcedure() override;
    void GetAlterDemandInfoProcedure(const TPaymentCondition &AAlterPaymentCondition,
                                     const TDeliveryPeriod &AAlterDeliveryPeriod) override;

private:
    // An admit or reject decision on a counter demand of the queue.
    void DecideOnCounterDemand(bool (IPolevod::*AOperation)(std::int32_t, QString &, std::int32_t &),
                               std::int32_t id);
    // A goods list (analogues or the original good) of the list lot into `ds`.
    bool ReadGoods(bool (IPolevod::*AOperation)(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                                QString &, QString &, std::int32_t &),
                   data::DataSet &ds, const std::function<void(const soap::TextTable &, int)> &AMore);
    void ReportFailure(const std::exception &e);

    // Field change handlers.
    void cdsCombinedDemandsThirdLotValueChange();
    void cdsDemandThirdInfoLotValueChange();
};

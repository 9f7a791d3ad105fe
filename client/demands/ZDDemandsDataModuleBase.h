#pragma once

#include "client/demands/ZDClasses.h"
#include "client/demands/ZDDemandCardFetch.h"
#include "client/demands/ZDDemandList.h"
#include "client/demands/ZDDemandSendPath.h"
#include "client/polevod/PolevodClasses.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

namespace soap {
class TextTable;
}

// What the demands data module and the corrections data module share. It owns the parts a demand
// model is made of, each with one job and its own state: the context the screen hands in, the
// list with its filter, page and worker (FDemandList), the card, queue and counter rows with their
// workers (FCardFetch) and the send path, which takes the card it sends (FSendPath). Here beside
// them: the card rules that are the same on both screens and what empties all of it. Everything
// runs on the main thread; the workers start with their first request and end with the parts.
class TDemandsDataModuleBase
{
public:
    // `AContext`: the screen's context (settings, trader header, period record, main client and
    // header sender; held, not owned); `AGlobal`: the global data module's datasets.
    TDemandsDataModuleBase(const TScreenContext &AContext, TDemandsGlobalData AGlobal, TDemandEvents AEvents,
                           TDemandScreen AScreen);
    virtual ~TDemandsDataModuleBase();
    TDemandsDataModuleBase(const TDemandsDataModuleBase &) = delete;
    TDemandsDataModuleBase &operator=(const TDemandsDataModuleBase &) = delete;

    TDemandScreen Screen() const { return FContext.FScreen; }

    // Ends the four workers without waiting for them (they free themselves); none of their
    // callbacks reaches the module afterwards. The destructor does it too.
    void DataModuleDestroy();

    // Empties the list, the card, the queue and the lot rows (the main window's WM_CLEAR_DATA);
    // the next refresh asks for the first page.
    void ClearAllDataSets();

    // ---- Card rules shared by both screens ----

    // Moves every lot row's current price by `ARatio` price steps, rounded to the currency, with
    // the rows' VAT texts; the current row stays.
    void ChangeCurPriceInCombinedLot(std::int32_t ARatio);
    // Card volume := the lot rows' volumes (the card's own change handler does not run).
    void SetNewLotValue();
    // The card's price := its cost, every lot row's price := its current price.
    void SetNewCost();
    // The terms texts of the records the module holds into the card.
    void SetPaymentCondition();
    void SetDeliveryPeriod();
    // Per good: volume within its base volume and above 0, the price field above 0. False with
    // the first failure's text in `AErrorMsg`.
    bool CheckLotValueByGoods(const data::FieldKey &APriceField, const QString &AFieldCaption,
                              QString &AErrorMsg);

    // ---- Requests shared by both screens (failures reach the caller) ----

    // Adds (1) or removes (0) the list demand to or from the observed ones; the operation's result.
    bool SetObservedDemand(std::int32_t p_Add_Del_Sign);
    // The same for the demand `AIdDemand` that the trader was asked about. The list is asked for
    // again also when the request failed: an observation that took effect shows.
    bool SetObservedDemand(std::int32_t AIdDemand, std::int32_t p_Add_Del_Sign);

    // The card as it was when the snapshot was taken.
    TDemandInfoClass FDemandInfoClass;

    // ---- The parts ----
    TDemandModuleContext FContext;
    TDemandList FDemandList;
    TDemandCardFetch FCardFetch;
    TDemandSendPath FSendPath;

    // The parts' datasets and the card's terms, under the names the screens bind and the card
    // rules work on.
    data::DataSet &FList;
    data::DataSet &FCard;
    data::DataSet &FLotRows;
    data::DataSet &FCurrency;
    data::DataSet &FQueue;
    data::DataSet &FAlterRows;
    data::DataSet &FUslPostLink;
    data::DataSet &FIncUslPost;
    TPaymentCondition &FPaymentCondition;
    TDeliveryPeriod &FDeliveryPeriod;

protected:
    // What each screen's model does with what comes: a list page besides the list, a card, a
    // queue, a counter demand's rows (each once it is known to be what was asked for last).
    virtual void ListPageTaken(const TDemandListPage &APage) = 0;
    virtual void GetDemandInfoProcedure(data::DataSet &ADemandInfoData, data::DataSet &ACombinedDemandData,
                                        data::DataSet &ACurrencyData,
                                        const TPaymentCondition &APaymentCondition,
                                        const TDeliveryPeriod &ADeliveryPeriod) = 0;
    virtual void GetAlterDemandsProcedure() = 0;
    virtual void GetAlterDemandInfoProcedure(const TPaymentCondition &AAlterPaymentCondition,
                                             const TDeliveryPeriod &AAlterDeliveryPeriod) = 0;
    // Datasets a screen has besides the shared ones, emptied by ClearAllDataSets.
    virtual void ClearScreenDataSets() {}

    // The card snapshot that tells whether the trader changed anything: the fields both screens
    // compare, with the card's price field kept in FPriceOffer.
    void SaveCardSnapshot(const data::FieldKey &APriceField);
    bool CardDiffersFromSnapshot(const data::FieldKey &APriceField) const;
    // A lot row whose price (`APriceField`) differs from `ABaseField` or whose volume from its base.
    bool LotRowsChanged(const data::FieldKey &APriceField, const data::FieldKey &ABaseField) const;
    // The delivery condition, delivery term, payment terms and delivery period are filled.
    bool TermsFilled() const;
    // The good of the current row of `AGood` into the card (names as in the analogue lists),
    // which is left in edit for the caller's further fields; `ANameEnd` closes the shown name.
    void PutGoodIntoCard(const data::DataSet &AGood, const QString &ANameEnd);
    // The first eight fields of an analogue-goods row (name to packing).
    static void ReadGoodFields(data::DataSet &ds, const soap::TextTable &t, int r);
    // The goods lists are the list lot's: a good chosen among them goes only into that lot's card,
    // not into the card of the lot before while the list lot's is on its way (refused with the
    // reason).
    void RefuseGoodOfAnotherLot() const;
    // A good's field by the good key's name: the global data module's analogue list, which the
    // core declares, has no shape.
    static QString GoodText(const data::DataSet &AGood, const data::FieldKey &AField);
    static void SetGood(data::DataSet &AGood, const data::FieldKey &AField, const QVariant &AValue);
    bool CheckLotValues(const data::Field &price, const QString &AFieldCaption, QString &AErrorMsg);

    // Field change handlers' shared steps: after a current price moved, the card's totals, the
    // price and the screen's price step; the card's volume into a single-good lot's row (false
    // when the lot is combined or has no row).
    void CurPriceChanged();
    void PriceStepChanged();
    bool PutCardVolumeIntoFirstRow();

    // The rows' VAT texts and the card's VAT total and cost with VAT for a VAT rate, with the
    // lot rows' price in `APriceField`; the card's cost goes into `ATargetField`, and with
    // `ACurPriceTotal` the card's current price becomes the lot total as well.
    void RecalcLot(const data::FieldKey &APriceField, const data::FieldKey &ATargetField, bool ACurPriceTotal,
                   const QString &AActValue);
    // The card's VAT total text for its rate and currency.
    QString CardVatTotal();
    // Keeps the lot rows' current record: the good is found again through the rows' index (lot
    // number, good) when the keeper goes, also after a failure.
    class TLotRowKeeper
    {
    public:
        explicit TLotRowKeeper(data::DataSet &rows);
        ~TLotRowKeeper();
        TLotRowKeeper(const TLotRowKeeper &) = delete;
        TLotRowKeeper &operator=(const TLotRowKeeper &) = delete;

    private:
        data::DataSet &m_rows;
        QVariantList m_key;
    };
};

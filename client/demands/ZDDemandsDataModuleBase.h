#pragma once

#include "client/core/ZDScreenContext.h"
#include "client/demands/ZDCardViewPlan.h"
#include "client/demands/ZDClasses.h"
#include "client/demands/ZDDemandShapes.h"
#include "client/demands/ZDGetDemandsThread.h"
#include "client/polevod/PolevodClasses.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/thread/AutoResetEvent.h"
#include "platform/thread/Worker.h"

#include <QString>
#include <exception>
#include <functional>
#include <vector>

namespace soap {
class TextTable;
}

class TAppSettings;

// The screen's callbacks, run on the main thread.
using TCallBackRefreshIntarface = std::function<void()>;
using TCallBackGetAlterDemandInfo = std::function<void()>;
using TCallBackSetPriceStepProcedure = std::function<void(
    double AStep, const QString &AActValue, const QString &ACurrency, bool ANeedRefreshDemandInfo)>;
using TCallBackLockInterfaceProcedure = std::function<void(bool Lock)>;
using TCallBackErrorDemandsFrameProcedure = std::function<void(const std::exception &ErrorExc)>;
// A sending request ended without placing anything and without a failure (the trader declined
// the server's question): the screen drops the status it would show after the request.
using TCallBackCancelStatusProcedure = std::function<void()>;

struct TDemandsCallbacks
{
    TCallBackRefreshIntarface RefreshIntarface;
    TCallBackSetPriceStepProcedure SetPriceStep;
    TCallBackLockInterfaceProcedure LockInterface;
    TCallBackGetAlterDemandInfo GetAlterDemandInfo;
    TCallBackErrorDemandsFrameProcedure ErrorDemandsFrame;
    TCallBackCancelStatusProcedure CancelStatus;
};

// The datasets of the global data module that the demand screens read and fill.
struct TDemandsGlobalData
{
    data::DataSet &cdsCargo;         // consignees of the shown lot
    data::DataSet &cdsGoodAnalog;    // analogue goods (demands screen)
    data::DataSet &cdsTraderClients; // the trader's clients
    // Makes cdsCargo hold the consignees of a lot's good, loading them when it holds another
    // good's (the corrections screen sends the consignees of the lot it corrects).
    std::function<void(std::int32_t IdGood)> EnsureCargoOf = {};
};

// The object names of a screen's datasets.
struct TDemandDataSetNames
{
    QString List, Card, LotRows, Currency, Queue, AlterRows, UslPostLink, IncUslPost;

    static TDemandDataSetNames For(TDemandScreen screen);
};

// What the demands data module and the corrections data module share: their datasets (under
// each screen's own names), the list filter and page, the card and queue state, the screen's
// callbacks, the card rules that are the same on both screens and the main-thread call step.
// Everything runs on the main thread.
class TDemandsDataModuleBase
{
public:
    // `AContext`: the screen's context (settings, trader header, period record, main client and
    // header sender; held, not owned); `AGlobal`: the global data module's datasets.
    TDemandsDataModuleBase(const TScreenContext &AContext, TDemandsGlobalData AGlobal,
                           TDemandsCallbacks ACallbacks, TDemandScreen AScreen);
    virtual ~TDemandsDataModuleBase();
    TDemandsDataModuleBase(const TDemandsDataModuleBase &) = delete;
    TDemandsDataModuleBase &operator=(const TDemandsDataModuleBase &) = delete;

    TDemandScreen Screen() const { return FScreen; }

    // Ends the four workers without waiting for them (they free themselves); none of their
    // callbacks reaches the module afterwards. The destructor does it too.
    void DataModuleDestroy();

    // ---- List and filter (each asks the list worker for a page) ----

    // The page `AFrameNum` (from 1; below 1 asks for the first) of the current filter.
    void UpdateDemands(std::int32_t AFrameNum);
    void FilterOwnDemands(std::int32_t AIdTrader, std::int32_t AType, std::int32_t ATypeAnalog);
    // The display currency changed: page 1 again.
    void SetFiltrCodeVal();
    // The search fields: texts are matched anywhere ("%" + text + "%").
    void FiltringData(std::int32_t AFilterNumLot, const QString &AFilterNameGood, const QString &AFilterSort,
                      const QString &AFilterUslPost, const QString &AFilterUnit,
                      const QString &AFilterCurrency, double AFilterLotValue, double AFilterPrice,
                      std::int32_t AFilterOrderBy);
    void SetOrderBy(std::int32_t AOrderBy);
    // The card panel was closed: no demand, the information view; a screen locked for a sent
    // demand's card is unlocked.
    void SetDefaultDemandId();
    // Asks for the card of `AIdDemand` in view `AView` when the demand or the view really changed
    // (card_plan::PlanCardRequest decides, by the screen and what asks); an emptied card instead
    // when there is no demand to show; then the lot's delivery-condition texts where the plan says.
    void RequestCard(std::int32_t AIdDemand, std::int32_t AView, card_plan::TCardTrigger ATrigger);
    // Empties the list, the card, the queue and the lot rows (the main window's WM_CLEAR_DATA);
    // the next refresh asks for the first page.
    void ClearAllDataSets();

    // ---- Card rules shared by both screens ----

    // Sum of the lot rows' volumes.
    double GetLotValue() const;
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
    // The same with the price field by name, as the send rules name it.
    bool CheckLotValueByGoods(const QString &APriceField, const QString &AFieldCaption, QString &AErrorMsg);
    // The id of a currency letter code among the lot's currencies; empty when the lot has none
    // of that code.
    QString GetCurrencyID(const QString &ACurrency) const;
    // Empties the card, the queue and the lot rows.
    void ClearDemandInfo();

    // ---- Requests shared by both screens (failures reach the caller) ----

    // Adds (1) or removes (0) the list demand to or from the observed ones; the operation's result.
    bool SetObservedDemand(std::int32_t p_Add_Del_Sign);
    // The same for the demand `AIdDemand` that the trader was asked about. The list is asked for
    // again also when the request failed: an observation that took effect shows.
    bool SetObservedDemand(std::int32_t AIdDemand, std::int32_t p_Add_Del_Sign);
    // The delivery terms of the list lot into the delivery-terms set, with the session state's
    // IsFixedDelivCondition.
    bool GetIncotermDeliveryLink();
    // The delivery-condition texts of a good and a delivery term.
    bool GetIncDelivCondLink(std::int32_t idgood, std::int32_t Iduslpost);

    // The module's own copies of the terms that go with the shown card. The screen hands the
    // records saved by the terms dialogs here.
    TPaymentCondition FPaymentCondition;
    TDeliveryPeriod FDeliveryPeriod;
    TDemandInfoClass FDemandInfoClass;

    // Card and queue state.
    std::int32_t FIdDemand = 0;      // demand whose card is shown or asked for
    std::int32_t FIdAlterDemand = 0; // counter demand whose rows are asked for
    std::int32_t FIdNewDemand = 0;   // demand whose card is fetched after the next list page
    std::int32_t FIdGood = 0;        // good whose counter-demand queue is asked for
    std::int32_t FIdNewGood = 0;     // non-zero while a sent demand waits for its card
    // A sent demand waits for a card fetched after it: the screen stays locked until it comes.
    bool AwaitsCard() const { return FIdNewGood != 0; }
    std::int32_t FBtnID = cvInfo; // the open card view

    // List state and the list request's filter (the list worker copies them before a request).
    std::int32_t FDemandsCount = 0;    // demands matching the filter, as the server counts them
    std::int32_t FGetDemandsCount = 0; // rows on the page received
    std::int32_t FDemandType = 0;
    std::int32_t FDemandTypeAnalog = 0;
    std::int32_t FFrameNum = 1; // page, from 1
    std::int32_t FIdTrader = 0;
    std::int32_t FFilterNumLot = 0;
    QString FFilterNameGood = QStringLiteral("%%");
    QString FFilterSort = QStringLiteral("%%");
    QString FFilterUslPost = QStringLiteral("%%");
    QString FFilterUnit = QStringLiteral("%%");
    QString FFilterCurrency = QStringLiteral("%%");
    double FFilterLotValue = 0;
    double FFilterPrice = 0;
    std::int32_t FFilterOrderBy = 0;

    // The workers: each has its event, its handle and the running count it last reported (the
    // card worker's is consulted before a correction or a counter demand is sent).
    std::shared_ptr<zd::AutoResetEvent> FEventGetDemands = std::make_shared<zd::AutoResetEvent>();
    std::shared_ptr<zd::AutoResetEvent> FEventGetDemandInfo = std::make_shared<zd::AutoResetEvent>();
    std::shared_ptr<zd::AutoResetEvent> FEventGetAlterDemands = std::make_shared<zd::AutoResetEvent>();
    std::shared_ptr<zd::AutoResetEvent> FEventGetAlterDemandInfo = std::make_shared<zd::AutoResetEvent>();
    zd::WorkerHandle FGetDemandsThread;
    zd::WorkerHandle FGetDemandInfoThread;
    zd::WorkerHandle FGetAlterDemandsThread;
    zd::WorkerHandle FGetAlterDemandInfoThread;
    std::int32_t FDemandsIsRunning = 0;
    std::int32_t FDemandInfoIsRunning = 0;
    std::int32_t FAlterDemansIsRunning = 0;
    std::int32_t FAlterDemandInfoIsRunning = 0;

protected:
    // Starts the four workers; the derived module calls it at the end of its constructor.
    void StartWorkers();

    // What the workers deliver, on the main thread. The datasets and records are the workers':
    // a receiver copies what it keeps during the call.
    virtual void GetDemandsProcedure(data::DataSet &ADemandsData, data::DataSet &ADatePostData,
                                     std::int32_t ADemandsCount) = 0;
    virtual void GetDemandInfoProcedure(data::DataSet &ADemandInfoData, data::DataSet &ACombinedDemandData,
                                        data::DataSet &ACurrencyData,
                                        const TPaymentCondition &APaymentCondition,
                                        const TDeliveryPeriod &ADeliveryPeriod) = 0;
    virtual void GetAlterDemandsProcedure(data::DataSet &AAlterDemandsData) = 0;
    virtual void GetAlterDemandInfoProcedure(data::DataSet &AAlterCombinedDemandData,
                                             const TPaymentCondition &AAlterPaymentCondition,
                                             const TDeliveryPeriod &AAlterDeliveryPeriod) = 0;
    // Datasets a screen has besides the shared ones, emptied by ClearAllDataSets.
    virtual void ClearScreenDataSets() {}
    // Failures of the workers go to the screen; a failed card fetch first empties the card.
    void ErrorDemandsProcedure(const std::exception &ErrorExc);
    void ErrorDemandInfoProcedure(const std::exception &ErrorExc);
    void ErrorAlterDemandsProcedure(const std::exception &ErrorExc);
    void ErrorAlterDemandInfoProcedure(const std::exception &ErrorExc);

    // A list page taken over: the count, the page clamped to [1, pages], the page copied with
    // the current lot kept, `afterCopy` (also when the copy failed, whose failure then goes on),
    // the rows counted and the screen told.
    void TakeListPage(data::DataSet &ADemandsData, data::DataSet *ADatePostData,
                      data::DataSet *ADatePostTarget, std::int32_t ADemandsCount,
                      const std::function<void()> &AAfterCopy);
    // The card, its rows, currencies and terms taken over.
    void TakeCard(data::DataSet &ADemandInfoData, data::DataSet &ACombinedDemandData,
                  data::DataSet &ACurrencyData, const TPaymentCondition &APaymentCondition,
                  const TDeliveryPeriod &ADeliveryPeriod);
    // The queue taken over with the current counter demand kept.
    void TakeQueue(data::DataSet &AAlterDemandsData);
    // The counter demand's rows taken over.
    void TakeAlterRows(data::DataSet &AAlterCombinedDemandData);
    // The list request's values, for the list worker.
    TDemandListParameters ListParameters() const;
    void AskForPage();

    // ---- Building a request from the card ----

    enum class TSendKind
    {
        Correction,      // the own demand
        DemandOrCounter, // a demand on a lot, a counter demand
    };
    // The direction sent with a request: by the session type, 0 outside types 0 and 4.
    std::int32_t SendDirection(TSendKind AKind) const;
    // A text on one line: every CR LF pair becomes one blank.
    static QString OneLine(const QString &AText);
    // One good per lot row, in row order, priced from `APriceField`.
    std::vector<TGoodInfo> LotGoods(const data::FieldKey &APriceField) const;
    // The consignees that are not deleted (with `ASingleTakesLotValue` a single consignee takes
    // the lot's volume).
    std::vector<TFirmCargo> Consignees(bool ASingleTakesLotValue) const;
    // The id of the card's currency; a currency the lot does not offer fails the request.
    QString CardCurrencyID() const;
    // A correction or a counter demand is not sent while the card of another demand than the one
    // shown is being fetched (the card, its goods and its consignees could belong to two lots);
    // that is reported as the request's failure, so the screen shows no success.
    void RefuseWhileAnotherCardIsFetched() const;
    // The fields of a correction or a counter demand that both read from the card alike: ids,
    // direction, lot, price step, good texts, terms on one line, currency, client and delivery
    // term. Price, volume, VAT and the rest are the caller's.
    TDemandInfo DemandFromCard(TSendKind AKind) const;
    // The good's descriptive fields (wood, marka, size, standard, unit code) from the card.
    void PutCardGoodFields(TDemandInfo &d) const;
    // Sends a correction of the own demand with the module's terms, by the lot's kind (single or
    // combined); refused while another card is being fetched. Never repeated.
    void SendCorrection(const TDemandInfo &d);
    // The consignees of the card's lot (loaded when the global set holds another lot's).
    std::vector<TFirmCargo> LotConsignees(bool ASingleTakesLotValue);

    // ---- One state-changing send: lock, request, then what the server holds ----

    // Locks the screen for a send.
    void BeginSend();
    // Marks the state-changing call itself: a failure from here on may come after the server
    // applied the request.
    void RequestGoesOut() { FRequestSent = true; }
    // The server took the request: its card (`FIdNewDemand`, else the focused row's) is fetched
    // after the next page and unlocks the screen. `AGood` stands for the waiting good when the
    // answer named none.
    void AwaitCard(std::int32_t AGood);
    // A failed send, told to the screen. Refused (nothing went out, or the server answered with
    // an error code): the card stays as the trader left it, the screen is unlocked. Any other
    // failure after the request went out (the connection, a fault) leaves the outcome unknown:
    // the screen stays locked until the page and the card of `AIdDemand` (0: the focused row's)
    // show what the server holds.
    void SendFailed(const std::exception &e, std::int32_t AIdDemand);
    // Ends every send: the page is asked for; a card fetched from now on shows the send's effect.
    void SendEnded();
    // After a list page while a send waits: the card of the sent demand under its new id (on the
    // corrections screen when the page shows it), else the focused row's; with no row the screen
    // is unlocked at once.
    void FetchSentCard();
    // On a card's arrival: whether it is the card a send waited for (then the wait ends).
    bool SentCardArrived();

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
    // The rows of a text table into a dataset (emptied first), then its first record.
    static void ReadLookup(data::DataSet &ds, const QString &table,
                           const std::function<void(const soap::TextTable &, int)> &row);

    // The rows' VAT texts and the card's VAT total and cost with VAT for a VAT rate, with the
    // lot rows' price in `APriceField`; the card's cost goes into `ATargetField`, and with
    // `ACurPriceTotal` the card's current price becomes the lot total as well.
    void RecalcLot(const data::FieldKey &APriceField, const data::FieldKey &ATargetField, bool ACurPriceTotal,
                   const QString &AActValue);
    // The card's VAT total text for its rate and currency.
    QString CardVatTotal();
    // The counter demand's prices (current queue row) beside the own lot rows.
    void PutAlterPrices();
    // The send under way (its requests and their boxes), whether its state-changing call went
    // out, and the card requests started so far and when the last send ended.
    bool FSending = false;
    bool FRequestSent = false;
    std::uint64_t FCardFetches = 0;
    std::uint64_t FCardFetchesAtSend = 0;
    // The demand the card worker is fetching while it runs.
    std::int32_t FCardAskedFor = 0;
    // The counter demand whose rows and terms the counter-card worker is fetching, and the one
    // whose rows and terms arrived last (0: none).
    std::int32_t FAlterAskedFor = 0;
    std::int32_t FAlterDeliveredFor = 0;
    // Empties a dataset (the original "change log off, empty" of an open set).
    static void EmptyDataSet(data::DataSet &ds) { ds.empty(); }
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

    // Reads and writes on the current record, by key.
    static double Float(const data::DataSet &ds, const data::FieldKey &field)
    {
        return ds.field(field).asFloat();
    }
    static std::int32_t Int(const data::DataSet &ds, const data::FieldKey &field)
    {
        return ds.field(field).asInteger();
    }
    static QString Text(const data::DataSet &ds, const data::FieldKey &field)
    {
        return ds.field(field).asString();
    }
    static void Set(data::DataSet &ds, const data::FieldKey &field, const QVariant &value)
    {
        ds.field(field).setValue(value);
    }

    TAppSettings &FOwnAppSettings;
    const TTraderHeader &FOwnSOAPHeader;
    const TPeriodData *FOwnPeriodData;
    TSessionState &FSessionState;
    soap::SoapClient &FOWNHTTPRIO;
    TCallBackSendSOAPHeader FCallBackSendSOAPHeader;
    TDemandsCallbacks FCallBacks;
    TDemandsGlobalData FGlobal;
    // The main-thread request step on the main client: the header, the call, CheckError.
    TPolevodCaller FCaller;

    const TDemandScreen FScreen;
    const TDemandDataSetNames FNames;

public:
    // The datasets, under each screen's names (see TDemandDataSetNames).
    data::DataSet FList;
    data::DataSet FCard;
    data::DataSet FLotRows;
    data::DataSet FCurrency;
    data::DataSet FQueue;
    data::DataSet FAlterRows;
    data::DataSet FUslPostLink;
    data::DataSet FIncUslPost;
};

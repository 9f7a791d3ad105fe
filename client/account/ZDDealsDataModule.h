#pragma once

#include "client/account/ZDGetDealInfoThread.h"
#include "client/account/ZDGetDealsThread.h"
#include "client/core/ZDScreenContext.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/data/DataSet.h"
#include "platform/thread/Worker.h"

#include <functional>

using TCallBackRefreshInterfaceProcedure = std::function<void()>;
using TCallBackRefreshDealInfoProcedure = std::function<void()>;
using TCallBackErrorDealsFrameProcedure = std::function<void(const std::exception &ErrorExc)>;

// ---- Rules of the deals screen ----

// One item of a filter list: the text shown and the value it stands for.
struct TDealFilterItem
{
    QString Text;
    std::int32_t Value;
};
// The items of the deals filter; the first is selected after filling. A buyer in an address-deal
// session whose name holds "МОЛО" (any letter case) sees only his own deals.
std::vector<TDealFilterItem> DealFilterItems(const TSessionData &ASession, const TTraderHeader &AHeader);
// The items of the analogue filter.
std::vector<TDealFilterItem> DealAnalogFilterItems();
// The request type: the filter's value plus, when the analogue filter is shown, ten times its
// value.
std::int32_t DealsRequestType(std::int32_t AFilter, bool AAnalogShown, std::int32_t AAnalogFilter);
// Whether the analogue filter shows in a session: shown in type 4 with grouped analogues, left as
// it is in type 4 without, hidden in every other type.
enum class TAnalogFilterShown
{
    Shown,
    Unchanged,
    Hidden
};
TAnalogFilterShown AnalogFilterShown(std::int32_t ASessionType, std::int32_t AIsGroupAnalogues);
// The deals' total as the screen shows it: the amount, then " BYN" with the first currency item
// (each deal's own currency, summed in BYN) or a blank and the chosen currency's text.
QString DealsSumText(double ASum, bool AFirstCurrency, const QString &ACurrencyText);
// How a list row is painted: the trader's own deals (his purchases; a seller's sales) stand out,
// the focused row too; a row whose trader field is empty is painted normally.
enum class TDealRowLook
{
    Normal,
    Own,
    Focused,
    OwnFocused
};
TDealRowLook DealRowLook(const QVariant &AIdTraderBuy, const QVariant &AIdTraderSale,
                         const TTraderHeader &AHeader, bool AFocused);

// The model of the deals screen: the deals of the session for the chosen filter, display
// currency and unit, their count and totals, the units the volume total can be shown in, and the
// card of one deal with the goods of its lot. Two workers fetch them (the list, the card); their
// results replace the datasets on the main thread, and the screen hears of it through its
// callbacks. The per-deal report runs here, on the main thread and the main SOAP client.
// Main thread only.
class TDealsDataModule
{
public:
    // The context gives the settings, the shared trader header, the main SOAP client and the
    // global data module's header sender (the report's calls go through them).
    TDealsDataModule(const TScreenContext &AContext,
                     TCallBackRefreshInterfaceProcedure ACallBackRefreshInterfaceProcedure,
                     TCallBackRefreshDealInfoProcedure ACallBackRefreshDealInfoProcedure,
                     TCallBackErrorDealsFrameProcedure ACallBackErrorDealsFrameProcedure);
    // Ends both workers without waiting; none of their callbacks runs any more.
    ~TDealsDataModule();
    TDealsDataModule(const TDealsDataModule &) = delete;
    TDealsDataModule &operator=(const TDealsDataModule &) = delete;

    // Asks for the list of request type AType in the display currency ACurrency ("0" and "000":
    // each deal's own) with the volume total in the unit named AUnit (none when no listed unit
    // has that name). Requests made while the worker is busy come down to one more.
    void UpdateDeals(std::int32_t AType, const QString &ACurrency, const QString &AUnit);
    // Asks for the card of the current deal; without one the card is emptied.
    void UpdateDealInfo();
    // The per-deal report: the current deal (AAllRow false) or the listed deals from the first
    // (ALastRow - ABeginRow + 1 of them), each that concerns the trader; AExcel opens each file.
    // A failure of the server ends the run (files written stay) and reaches the caller.
    void PrepareDealAccountList(std::int32_t ABeginRow, std::int32_t ALastRow, bool AAllRow, bool AExcel);
    // Empties the list and the card (the units stay), sets the count and totals to 0.
    void ClearAllDataSets();

    // Whether the report covers a deal for this trader: a buyer's deals are those he bought, a
    // seller's those he sold, any other direction sees every deal.
    static bool DealConcernsTrader(std::int32_t AIdTraderBuy, std::int32_t AIdTraderSale,
                                   const TTraderHeader &AHeader);

    // The workers' deliveries (main thread).
    void ReceiveDeals(data::DataSet &ADealsData, data::DataSet &ADealUnitsData, std::int32_t ADealsCount,
                      double ASumLotValue, double ASumDeal);
    // The card of the deal `AIdDeal`; dropped when another deal's card has been asked for since.
    void ReceiveDealInfo(std::int32_t AIdDeal, data::DataSet &ADealInfoData,
                         data::DataSet &ACombinedDealsData);
    // The registration number of the deal whose card is shown (empty when none).
    QString ShownDealNumber() const;

    data::DataSet cdsDeals{QStringLiteral("cdsDeals")};
    data::DataSet cdsDealInfo{QStringLiteral("cdsDealInfo")};
    data::DataSet cdsCombinedDeals{QStringLiteral("cdsCombinedDeals")};
    data::DataSet cdsDealUnits{QStringLiteral("cdsDealUnits")};

    double FSumLotValue = 0;
    double FSumDeal = 0;
    std::int32_t FDealsCount = 0;
    // The request parameters, read by the workers on the main thread before each request.
    std::int32_t FDealsType = 0;
    QString FDealsCurrency;
    QString FDealsUnit;
    std::int32_t FIdDeal = 0;
    // The deal whose card cdsDealInfo holds (0: none).
    std::int32_t FShownDeal = 0;
    // What the workers last reported; nothing reads them.
    int FDealsIsRunning = 0;
    int FDealInfoIsRunning = 0;

private:
    void DealsThreadError(const std::exception &ErrorExc);
    void DealInfoThreadError(const std::exception &ErrorExc);

    const TScreenContext FContext;
    const TTraderHeader &FOwnSOAPHeader;
    TCallBackRefreshInterfaceProcedure FCallBackRefreshInterfaceProcedure;
    TCallBackRefreshDealInfoProcedure FCallBackRefreshDealInfoProcedure;
    TCallBackErrorDealsFrameProcedure FCallBackErrorDealsFrameProcedure;

    std::shared_ptr<zd::AutoResetEvent> FEventGetDeals = std::make_shared<zd::AutoResetEvent>();
    std::shared_ptr<zd::AutoResetEvent> FEventGetDealInfo = std::make_shared<zd::AutoResetEvent>();

public:
    // Last, so that they are ended before anything they report to goes.
    zd::WorkerHandle FGetDealsThread;
    zd::WorkerHandle FGetDealInfoThread;
};

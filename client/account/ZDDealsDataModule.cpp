/*
 * Holds the datasets behind the deals screen and keeps them filled through two workers, one for
 * the list with its units and totals, one for the card of the focused deal. An update stores the
 * request in members and then wakes its worker, which reads them through a lambda; the answer
 * comes back through a Receive method that copies it in and calls the screen. Failures of both
 * workers go to one error callback. Reports are made apart from the workers, by direct server
 * calls for each deal. The free functions before the class work out filters, the total's text and
 * row looks from their arguments alone.
 */
#include "client/account/ZDDealsDataModule.h"

#include "client/account/ZDDealShapes.h"
#include "client/account/ZDDealsList.h"
#include "client/core/ZDAppSettings.h"
#include "platform/sys/Formats.h"

using namespace deal_shapes;

namespace {} // namespace

std::vector<TDealFilterItem> DealFilterItems(const TSessionData &ASession, const TTraderHeader &AHeader)
{
    // All three conditions must hold for the short list, which offers no "all deals" choice. Every
    // value stays below 10, which DealsRequestType relies on.
    if (ASession.s_IsAddressDeals == 1 && AHeader.ID_Naprav == 1 &&
        ASession.s_NameSession.contains(QStringLiteral("МОЛО"), Qt::CaseInsensitive))
        return {{QStringLiteral("Свои"), 1}, {QStringLiteral("Свои за государственные средства"), 4}};
    return {{QStringLiteral("Все"), 0},
            {QStringLiteral("Свои"), 1},
            {QStringLiteral("За государственные средства"), 2}};
}

std::vector<TDealFilterItem> DealAnalogFilterItems()
{
    return {{QStringLiteral("Все"), 1}, {QStringLiteral("Изменен товар"), 2}};
}

std::int32_t DealsRequestType(std::int32_t AFilter, bool AAnalogShown, std::int32_t AAnalogFilter)
{
    // The tens digit carries the analogue filter and the units digit the deal filter: filter 2
    // with analogue filter 1 gives 12, and filter 0 with analogue filter 2 gives 20. With the
    // analogue filter hidden its value is left out, so 2 stays 2.
    return AAnalogShown ? AFilter + 10 * AAnalogFilter : AFilter;
}

TAnalogFilterShown AnalogFilterShown(std::int32_t ASessionType, std::int32_t AIsGroupAnalogues)
{
    if (ASessionType != 4)
        return TAnalogFilterShown::Hidden;
    // Unchanged is a separate answer from Hidden: in a session of type 4 without group analogues
    // the caller is told to leave the filter as it stands.
    return AIsGroupAnalogues == 1 ? TAnalogFilterShown::Shown : TAnalogFilterShown::Unchanged;
}

QString DealsSumText(double ASum, bool AFirstCurrency, const QString &ACurrencyText)
{
    const QString amount = zd::FormatFloat(QStringLiteral(",0.00"), ASum, zd::regionalFormats());
    return AFirstCurrency ? amount + QStringLiteral(" BYN") : amount + u' ' + ACurrencyText;
}

TDealRowLook DealRowLook(const QVariant &AIdTraderBuy, const QVariant &AIdTraderSale,
                         const TTraderHeader &AHeader, bool AFocused)
{
    // Direction 2 compares the seller's trader; every other direction compares the buyer's.
    const QVariant &trader = AHeader.ID_Naprav == 2 ? AIdTraderSale : AIdTraderBuy;
    // A row without a trader value looks normal even when focused. The test comes before toInt,
    // which would turn the missing value into 0 and compare that.
    if (!trader.isValid())
        return TDealRowLook::Normal;
    const bool own = trader.toInt() == AHeader.ID_Trader;
    if (AFocused)
        return own ? TDealRowLook::OwnFocused : TDealRowLook::Focused;
    return own ? TDealRowLook::Own : TDealRowLook::Normal;
}

TDealsDataModule::TDealsDataModule(const TScreenContext &AContext,
                                   TCallBackRefreshInterfaceProcedure ACallBackRefreshInterfaceProcedure,
                                   TCallBackRefreshDealInfoProcedure ACallBackRefreshDealInfoProcedure,
                                   TCallBackErrorDealsFrameProcedure ACallBackErrorDealsFrameProcedure)
    : FContext(AContext), FOwnSOAPHeader(*AContext.SOAPHeader),
      FCallBackRefreshInterfaceProcedure(std::move(ACallBackRefreshInterfaceProcedure)),
      FCallBackRefreshDealInfoProcedure(std::move(ACallBackRefreshDealInfoProcedure)),
      FCallBackErrorDealsFrameProcedure(std::move(ACallBackErrorDealsFrameProcedure))
{
    // The datasets get their fields before the workers start, since the workers' answers are
    // copied into them.
    TGetDealsDataModuleThread::DefineDeals(cdsDeals);
    TGetDealsDataModuleThread::DefineDealUnits(cdsDealUnits);
    TGetDealInfoDataModuleThread::DefineDealInfo(cdsDealInfo);
    TGetDealInfoDataModuleThread::DefineCombinedDeals(cdsCombinedDeals);

    FGetDealsThread = zd::startWorker<TGetDealsThread>(
        FEventGetDeals, *AContext.AppSettings, *AContext.SOAPHeader,
        [this] {
            return TDealsParameters{FDealsType, FDealsCurrency, FDealsUnit};
        },
        [this](const TDealsParameters &, data::DataSet &deals, data::DataSet &units, std::int32_t count,
               double sumLotValue,
               double sumDeal) { ReceiveDeals(deals, units, count, sumLotValue, sumDeal); },
        [this](int running) { FDealsIsRunning = running; },
        [this](const std::exception &e) { DealsThreadError(e); });
    // The deal's number travels with the request and comes back with the card, which lets
    // ReceiveDealInfo recognise an answer to an older request.
    FGetDealInfoThread = zd::startWorker<TGetDealInfoThread>(
        FEventGetDealInfo, *AContext.AppSettings, *AContext.SOAPHeader, [this] { return FIdDeal; },
        [this](std::int32_t deal, data::DataSet &card, data::DataSet &goods) {
            ReceiveDealInfo(deal, card, goods);
        },
        [this](int running) { FDealInfoIsRunning = running; },
        [this](const std::exception &e) { DealInfoThreadError(e); });
}

TDealsDataModule::~TDealsDataModule()
{
    // The workers' lambdas hold this object's pointer, so both workers are ended here, before the
    // members they use are destroyed.
    FGetDealsThread.terminate();
    FGetDealInfoThread.terminate();
}

void TDealsDataModule::UpdateDeals(std::int32_t AType, const QString &ACurrency, const QString &AUnit)
{
    FDealsType = AType;
    FDealsCurrency = ACurrency == QLatin1String("0") ? QStringLiteral("000") : ACurrency;
    // The screen passes the unit's name while the request needs its ID, so the name is looked up
    // in the units received last, ignoring case. A name not found there sends an empty ID.
    const int unit = cdsDealUnits.find(Units::UnitName, AUnit, Qt::CaseInsensitive);
    FDealsUnit = unit >= 0 ? cdsDealUnits.recordAt(unit).asString(Units::UnitID) : QString();
    // Woken last, so that the worker finds all three parameters already set.
    FGetDealsThread.wake();
}

void TDealsDataModule::ReceiveDeals(data::DataSet &ADealsData, data::DataSet &ADealUnitsData,
                                    std::int32_t ADealsCount, double ASumLotValue, double ASumDeal)
{
    FDealsCount = ADealsCount;
    FSumLotValue = ASumLotValue;
    FSumDeal = ASumDeal;
    const bool any = !cdsDeals.isEmpty();
    // The focused deal's lot and deal numbers are taken before copyFrom replaces the rows; an
    // empty list gives two zeros.
    const QVariantList focused{any ? cdsDeals.field(Deals::NumLot).asInteger() : 0,
                               any ? cdsDeals.field(Deals::IdDeal).asInteger() : 0};
    {
        // This guard spans the copy and the return to the focused deal, so the controls are not
        // led through the rows in between. Both guards have ended before the screen's callback
        // runs.
        data::ControlsDisabled quietDeals(cdsDeals);
        {
            data::ControlsDisabled quietUnits(cdsDealUnits);
            cdsDealUnits.copyFrom(ADealUnitsData);
            // A unit no longer listed gives way to the first one listed (none without units).
            if (cdsDealUnits.find(Units::UnitID, FDealsUnit, Qt::CaseInsensitive) < 0)
                FDealsUnit = cdsDealUnits.field(Units::UnitID).asString();
            cdsDeals.copyFrom(ADealsData);
        }
        // The deal in focus stays in focus while it is listed.
        cdsDeals.findKey(focused);
    }
    if (FCallBackRefreshInterfaceProcedure)
        FCallBackRefreshInterfaceProcedure();
}

void TDealsDataModule::UpdateDealInfo()
{
    // With no deal in focus the number becomes 0. That also makes ReceiveDealInfo drop a card
    // still on its way, so it cannot refill the datasets emptied below.
    FIdDeal = cdsDeals.isEmpty() ? 0 : cdsDeals.field(Deals::IdDeal).asInteger();
    if (FIdDeal > 0) {
        FGetDealInfoThread.wake();
        return;
    }
    FShownDeal = 0;
    cdsDealInfo.empty();
    cdsCombinedDeals.empty();
}

void TDealsDataModule::ReceiveDealInfo(std::int32_t AIdDeal, data::DataSet &ADealInfoData,
                                       data::DataSet &ACombinedDealsData)
{
    // A card that another deal's has overtaken: the one asked for last is on its way.
    if (AIdDeal != FIdDeal)
        return;
    // Zero while the two copies run, so ShownDealNumber gives no number for a half-replaced card;
    // the real number is set only after both have succeeded.
    FShownDeal = 0;
    cdsDealInfo.copyFrom(ADealInfoData);
    cdsCombinedDeals.copyFrom(ACombinedDealsData);
    FShownDeal = AIdDeal;
    if (FCallBackRefreshDealInfoProcedure)
        FCallBackRefreshDealInfoProcedure();
}

QString TDealsDataModule::ShownDealNumber() const
{
    if (FShownDeal < 1 || cdsDealInfo.isEmpty())
        return QString();
    // The list's number of the deal, as the list shows it; the card's own when the list has moved on.
    const int pos = cdsDeals.find(Deals::IdDeal, FShownDeal);
    // Looked up by the shown deal rather than the focused row, as the focus may already be on
    // another deal whose card has not arrived.
    return pos >= 0 ? cdsDeals.recordAt(pos).asString(Deals::RegNumber)
                    : cdsDealInfo.field(Card::RegNumber).asString();
}

void TDealsDataModule::ClearAllDataSets()
{
    // The units are not emptied here, so UpdateDeals can still turn a unit's name into its ID
    // afterwards.
    FShownDeal = 0;
    cdsDeals.empty();
    cdsDealInfo.empty();
    cdsCombinedDeals.empty();
    FDealsCount = 0;
    FSumLotValue = 0;
    FSumDeal = 0;
    if (FCallBackRefreshInterfaceProcedure)
        FCallBackRefreshInterfaceProcedure();
}

bool TDealsDataModule::DealConcernsTrader(std::int32_t AIdTraderBuy, std::int32_t AIdTraderSale,
                                          const TTraderHeader &AHeader)
{
    // Direction 1 needs the trader as buyer, direction 2 as seller, and any other direction
    // accepts every deal. For trader 7 in direction 1, a deal bought by 7 and sold by 9 passes,
    // while one bought by 9 and sold by 7 does not.
    return (AIdTraderBuy == AHeader.ID_Trader || AHeader.ID_Naprav != 1) &&
           (AIdTraderSale == AHeader.ID_Trader || AHeader.ID_Naprav != 2);
}

void TDealsDataModule::PrepareDealAccountList(std::int32_t ABeginRow, std::int32_t ALastRow, bool AAllRow,
                                              bool AExcel)
{
    // The deals as they stand now: a list that arrives while the run waits (in a box it shows)
    // neither skips nor repeats a deal.
    struct Deal
    {
        std::int32_t IdDeal, IdTraderBuy, IdTraderSale;
    };
    std::vector<Deal> deals;
    if (!cdsDeals.isEmpty()) {
        // Field indexes are found once, so reading each row needs no search by name.
        const int id = cdsDeals.field(Deals::IdDeal).index();
        const int buy = cdsDeals.field(Deals::IdTraderBuy).index();
        const int sale = cdsDeals.field(Deals::IdTraderSale).index();
        const auto at = [&](int pos) {
            return Deal{cdsDeals.valueAt(pos, id).toInt(), cdsDeals.valueAt(pos, buy).toInt(),
                        cdsDeals.valueAt(pos, sale).toInt()};
        };
        if (AAllRow) {
            // Widened to 64 bits before subtracting, so the row numbers cannot overflow. Rows 1 to
            // 12 over 10 records give 10 deals; a last row before the first gives none.
            const qint64 count = std::min<qint64>(qint64(ALastRow) - ABeginRow + 1, cdsDeals.recordCount());
            for (int pos = 0; pos < count; ++pos)
                deals.push_back(at(pos));
        } else {
            // Only the focused deal, whatever the row arguments say. The record number counts from
            // one, positions from zero.
            deals.push_back(at(cdsDeals.recNo() - 1));
        }
    }

    TPolevodCaller caller = FContext.Caller();
    // A call that returned true succeeded whatever its code; one that returned false fails the run
    // with its message, unless its code is 0.
    const auto succeeded = [](const TPolevodAnswer &a) {
        if (!a.Result)
            CheckError(a.ErrCode, a.ErrMsg);
        return a.Result;
    };
    // Folders of the reports the desktop could not open: told once, also when a failure ends the
    // run, so that the trader knows where the files written so far are.
    QStringList notOpened;
    const auto tellNotOpened = [&notOpened] {
        if (!notOpened.isEmpty())
            ShowDealReportsNotOpened(notOpened);
    };
    try {
        for (const Deal &deal : deals) {
            // Moves only the visible focus; the numbers used below come from the copied list, so a
            // deal that has left the dataset is still reported.
            if (AAllRow) // the focus follows the report
                cdsDeals.locate(Deals::IdDeal, deal.IdDeal);
            if (!DealConcernsTrader(deal.IdTraderBuy, deal.IdTraderSale, FOwnSOAPHeader))
                continue;
            QString firms, traders;
            // The results of these two calls are not tested: a refusal with code 0 still leads to
            // a report, while any other refusal code ends the run. The texts are declared inside
            // the loop, so one deal's parties cannot carry over to the next.
            succeeded(caller.Call(&IPolevod::GetFirmsParamsByDeal, deal.IdDeal, firms));
            succeeded(caller.Call(&IPolevod::GetTradersParamsByDeal, deal.IdDeal, traders));
            // Every deal starts from an empty record, and without the record there is no report.
            TDealInfo record;
            record.p_ID_Deal = deal.IdDeal;
            if (!succeeded(caller.Call(&IPolevod::GetDealParamsByID, deal.IdDeal, record)))
                continue;
            const TDealReportFile file =
                BuildDealReport(firms, traders, record, AExcel, FOwnSOAPHeader.Session_ID);
            // Several reports may share a folder, which is listed once.
            if (file.OpenFailed && !notOpened.contains(file.Folder))
                notOpened << file.Folder;
        }
    } catch (...) {
        tellNotOpened();
        // Rethrows the original failure, so the caller still learns why the run stopped.
        throw;
    }
    tellNotOpened();
}

void TDealsDataModule::DealsThreadError(const std::exception &ErrorExc)
{
    if (FCallBackErrorDealsFrameProcedure)
        FCallBackErrorDealsFrameProcedure(ErrorExc);
}

void TDealsDataModule::DealInfoThreadError(const std::exception &ErrorExc)
{
    if (FCallBackErrorDealsFrameProcedure)
        FCallBackErrorDealsFrameProcedure(ErrorExc);
}

#include "client/demands/ZDDemandList.h"

#include <algorithm>
#include <utility>

using namespace demand_shapes;

TDemandList::TDemandList(const TScreenContext &AContext, TDemandsGlobalData AGlobal,
                         TDemandsCallbacks ACallbacks, TDemandScreen AScreen)
    : TDemandModuleContext(AContext, std::move(AGlobal), std::move(ACallbacks), AScreen), FList(FNames.List)
{
    demand_shapes::DefineDemandList(FList, AScreen);
}

void TDemandList::StartListWorker()
{
    FGetDemandsThread = zd::startWorker<TGetDemandsThread>(
        FEventGetDemands, FOwnAppSettings, FOwnSOAPHeader, FSessionState, FOwnPeriodData,
        [this] { return ListParameters(); },
        [this](const TDemandListParameters &, const TDemandListPage &page) { TakeListPage(page); },
        [this](int n) { FDemandsIsRunning = n; },
        [this](const std::exception &e) { ErrorDemandsProcedure(e); }, FScreen);
}

void TDemandList::ErrorDemandsProcedure(const std::exception &ErrorExc)
{
    if (FCallBacks.ErrorDemandsFrame)
        FCallBacks.ErrorDemandsFrame(ErrorExc);
}

void TDemandList::TakeListPage(const TDemandListPage &APage)
{
    FDemandsCount = APage.Count;
    const std::int32_t pageSize = std::max(1, FSessionState.DemandsPageSize);
    const std::int32_t pages =
        std::max<std::int32_t>(1, APage.Count / pageSize + (APage.Count % pageSize ? 1 : 0));
    FFrameNum = std::clamp(FFrameNum, 1, pages);

    const QVariant lot = FList.isEmpty() ? QVariant() : FList.field(List::NumLot).value();
    std::exception_ptr failure;
    {
        const data::ControlsDisabled quiet(FList);
        try {
            FList.copyFrom(APage.Rows);
        } catch (...) {
            failure = std::current_exception();
        }
        // The lot the trader was on stays current; without it the first row is.
        if (lot.isValid() && !FList.locate(List::NumLot, lot))
            FList.first();
        ListPageTaken(APage);
    }
    if (failure)
        std::rethrow_exception(failure);
    FGetDemandsCount = FList.recordCount();
    if (FCallBacks.RefreshIntarface)
        FCallBacks.RefreshIntarface();
}

// ---- List and filter ----

TDemandListParameters TDemandList::ListParameters() const
{
    return {FFilter, std::max(1, FFrameNum)};
}

void TDemandList::AskForPage()
{
    // Until a list's grid has been laid out, the rows of a page are not known: the page is asked
    // for when they are (the screen's PageSizeChanged), never for a page of one row first.
    if (FSessionState.DemandsPageSize < 1)
        return;
    FEventGetDemands->set();
}

void TDemandList::UpdateDemands(std::int32_t AFrameNum)
{
    FFrameNum = std::max(1, AFrameNum);
    AskForPage();
}

void TDemandList::FilterOwnDemands(std::int32_t AIdTrader, std::int32_t AType, std::int32_t ATypeAnalog)
{
    FFilter.IdTrader = AIdTrader;
    FFilter.DemandsType = AType;
    FFilter.DemandsTypeAnalog = ATypeAnalog;
    FFrameNum = 1;
    AskForPage();
}

void TDemandList::SetFiltrCodeVal()
{
    FFrameNum = 1;
    AskForPage();
}

void TDemandList::FiltringData(std::int32_t AFilterNumLot, const QString &AFilterNameGood,
                               const QString &AFilterSort, const QString &AFilterUslPost,
                               const QString &AFilterUnit, const QString &AFilterCurrency,
                               double AFilterLotValue, double AFilterPrice, std::int32_t AFilterOrderBy)
{
    const auto anywhere = [](const QString &text) { return QLatin1Char('%') + text + QLatin1Char('%'); };
    FFrameNum = 1;
    FFilter.FilterNumLot = AFilterNumLot;
    FFilter.FilterNameGood = anywhere(AFilterNameGood);
    FFilter.FilterSort = anywhere(AFilterSort);
    FFilter.FilterUslPost = anywhere(AFilterUslPost);
    FFilter.FilterUnit = anywhere(AFilterUnit);
    FFilter.FilterCurrency = anywhere(AFilterCurrency);
    FFilter.FilterLotValue = AFilterLotValue;
    FFilter.FilterPrice = AFilterPrice;
    FFilter.FilterOrderBy = AFilterOrderBy;
    AskForPage();
}

void TDemandList::SetOrderBy(std::int32_t AOrderBy)
{
    FFilter.FilterOrderBy = AOrderBy;
    FFrameNum = 1;
    AskForPage();
}

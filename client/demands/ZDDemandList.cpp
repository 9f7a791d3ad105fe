#include "client/demands/ZDDemandList.h"

#include <algorithm>
#include <utility>

using namespace demand_shapes;

TDemandList::TDemandList(TDemandModuleContext &AContext, TPageTaken APageTaken)
    : FList(AContext.FNames.List), FContext(AContext), FPageTaken(std::move(APageTaken))
{
    demand_shapes::DefineDemandList(FList, AContext.FScreen);
}

TDemandList::~TDemandList()
{
    Stop();
}

void TDemandList::Stop()
{
    // Terminating also sets the worker's event, so a waiting worker wakes up to end.
    FGetDemandsThread.terminate();
}

void TDemandList::Clear()
{
    demand_data::EmptyDataSet(FList);
    FDemandsCount = 0;
    FGetDemandsCount = 0;
    // The page number never goes below 1: the next refresh asks for the first page.
    FFrameNum = 1;
}

void TDemandList::TakeListPage(const TDemandListPage &APage)
{
    FDemandsCount = APage.Count;
    const std::int32_t pageSize = std::max(1, FContext.FSessionState.DemandsPageSize);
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
        if (FPageTaken)
            FPageTaken(APage);
    }
    if (failure)
        std::rethrow_exception(failure);
    FGetDemandsCount = FList.recordCount();
    if (FContext.FEvents.pageShown)
        FContext.FEvents.pageShown();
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
    if (FContext.FSessionState.DemandsPageSize < 1)
        return;
    // The worker starts with the first page asked for, when the model is whole.
    if (!FGetDemandsThread.valid()) {
        TDemandModuleContext &c = FContext;
        FGetDemandsThread = zd::startWorker<TGetDemandsThread>(
            FEventGetDemands, c.FOwnAppSettings, c.FOwnSOAPHeader, c.FSessionState, c.FOwnPeriodData,
            [this] { return ListParameters(); },
            [this](const TDemandListParameters &, const TDemandListPage &page) { TakeListPage(page); },
            [this](int n) { FDemandsIsRunning = n; },
            [&c](const std::exception &e) {
                if (c.FEvents.failed)
                    c.FEvents.failed(e);
            },
            c.FScreen);
    }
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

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
        [this](data::DataSet &list, data::DataSet &datePost, std::int32_t count) {
            GetDemandsProcedure(list, datePost, count);
        },
        [this](int n) { FDemandsIsRunning = n; },
        [this](const std::exception &e) { ErrorDemandsProcedure(e); }, FScreen);
}

void TDemandList::ErrorDemandsProcedure(const std::exception &ErrorExc)
{
    if (FCallBacks.ErrorDemandsFrame)
        FCallBacks.ErrorDemandsFrame(ErrorExc);
}

void TDemandList::TakeListPage(data::DataSet &ADemandsData, data::DataSet *ADatePostData,
                               data::DataSet *ADatePostTarget, std::int32_t ADemandsCount,
                               const std::function<void()> &AAfterCopy)
{
    FDemandsCount = ADemandsCount;
    const std::int32_t pageSize = std::max(1, FSessionState.DemandsPageSize);
    const std::int32_t pages =
        std::max<std::int32_t>(1, ADemandsCount / pageSize + (ADemandsCount % pageSize ? 1 : 0));
    FFrameNum = std::clamp(FFrameNum, 1, pages);

    const QVariant lot = FList.isEmpty() ? QVariant() : FList.field(List::NumLot).value();
    std::exception_ptr failure;
    {
        const data::ControlsDisabled quiet(FList);
        try {
            FList.copyFrom(ADemandsData);
            if (ADatePostData && ADatePostTarget)
                ADatePostTarget->copyFrom(*ADatePostData);
        } catch (...) {
            failure = std::current_exception();
        }
        // The lot the trader was on stays current; without it the first row is.
        if (lot.isValid() && !FList.locate(List::NumLot, lot))
            FList.first();
        if (AAfterCopy)
            AAfterCopy();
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
    TDemandListParameters p;
    p.DemandsType = FDemandType;
    p.DemandsTypeAnalog = FDemandTypeAnalog;
    p.FrameNum = std::max(1, FFrameNum);
    p.IdTrader = FIdTrader;
    p.FilterNumLot = FFilterNumLot;
    p.FilterNameGood = FFilterNameGood;
    p.FilterSort = FFilterSort;
    p.FilterUslPost = FFilterUslPost;
    p.FilterUnit = FFilterUnit;
    p.FilterCurrency = FFilterCurrency;
    p.FilterLotValue = FFilterLotValue;
    p.FilterPrice = FFilterPrice;
    p.FilterOrderBy = FFilterOrderBy;
    return p;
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
    FIdTrader = AIdTrader;
    FDemandType = AType;
    FDemandTypeAnalog = ATypeAnalog;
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
    FFilterNumLot = AFilterNumLot;
    FFilterNameGood = anywhere(AFilterNameGood);
    FFilterSort = anywhere(AFilterSort);
    FFilterUslPost = anywhere(AFilterUslPost);
    FFilterUnit = anywhere(AFilterUnit);
    FFilterCurrency = anywhere(AFilterCurrency);
    FFilterLotValue = AFilterLotValue;
    FFilterPrice = AFilterPrice;
    FFilterOrderBy = AFilterOrderBy;
    AskForPage();
}

void TDemandList::SetOrderBy(std::int32_t AOrderBy)
{
    FFilterOrderBy = AOrderBy;
    FFrameNum = 1;
    AskForPage();
}

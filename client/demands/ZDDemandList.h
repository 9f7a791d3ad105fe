#pragma once

#include "client/demands/ZDDemandModuleContext.h"
#include "client/demands/ZDGetDemandsThread.h"
#include "platform/thread/AutoResetEvent.h"
#include "platform/thread/Worker.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <memory>

// The list of a demand screen: its page of demands, the filter and page it was asked with, the
// counts, and the list worker that asks the server for a page whenever the filter or the page
// changes. The worker starts with the first page asked for and ends with the list. Everything but
// the worker's request runs on the main thread.
class TDemandList
{
public:
    // What the model does with a page besides the list, within the page's taking over: the
    // page's other datasets are copied then, during the call.
    using TPageTaken = std::function<void(const TDemandListPage &APage)>;

    TDemandList(TDemandModuleContext &AContext, TPageTaken APageTaken);
    ~TDemandList();
    TDemandList(const TDemandList &) = delete;
    TDemandList &operator=(const TDemandList &) = delete;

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
    // Empties the page and its counts; the next refresh asks for the first page.
    void Clear();
    // Ends the list worker without waiting for it; nothing of it reaches the list afterwards.
    void Stop();

    // List state and the list request's filter (the list worker copies them before a request).
    std::int32_t FDemandsCount = 0;    // demands matching the filter, as the server counts them
    std::int32_t FGetDemandsCount = 0; // rows on the page received
    std::int32_t FFrameNum = 1;        // page, from 1
    // An empty search text matches everything.
    TDemandListFilter FFilter{.FilterNameGood = QStringLiteral("%%"),
                              .FilterSort = QStringLiteral("%%"),
                              .FilterUslPost = QStringLiteral("%%"),
                              .FilterUnit = QStringLiteral("%%"),
                              .FilterCurrency = QStringLiteral("%%")};

    // The list worker: its event, its handle and the running count it last reported.
    std::shared_ptr<zd::AutoResetEvent> FEventGetDemands = std::make_shared<zd::AutoResetEvent>();
    zd::WorkerHandle FGetDemandsThread;
    std::int32_t FDemandsIsRunning = 0;

    // The page, under the screen's name.
    data::DataSet FList;

    // A page from the list worker taken over, on the main thread: the count, the page clamped to
    // [1, pages], the rows copied with the current lot kept, the model's own part (also when the
    // copy failed, whose failure then goes on), the rows counted and the screen told.
    void TakeListPage(const TDemandListPage &APage);

private:
    // The list request's values, for the list worker.
    TDemandListParameters ListParameters() const;
    void AskForPage();

    TDemandModuleContext &FContext;
    TPageTaken FPageTaken;
};

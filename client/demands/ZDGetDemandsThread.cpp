/*
 * Fetches one page of the demand list and hands it to the receiver. A main-thread step first
 * copies the session and period values into members; the request step then works from those
 * copies: it chooses the operation, sends it, has the answer read into the datasets and delivers
 * them. The same page size goes into the request and to the reader as its row limit.
 */
#include "client/demands/ZDGetDemandsThread.h"

#include <algorithm>

TDemandListOperation ChooseDemandListOperation(TDemandScreen AScreen, std::int32_t AIdTrader,
                                               std::int32_t ADirection)
{
    if (AIdTrader == 0)
        return TDemandListOperation::GetFilterDemandsNew;
    // Tested before the screen, so direction 2 gives the seller's list on the corrections screen
    // too; any other direction there falls through to the buyer's.
    if (ADirection == 2)
        return TDemandListOperation::GetOwnFilterDemandsNew;
    if (ADirection == 1 || AScreen == TDemandScreen::Corrections)
        return TDemandListOperation::GetOwnBuyFilterDemandsNew;
    return TDemandListOperation::None;
}

void TGetDemandsThread::SyncCopyParameters()
{
    TRequestWorker::SyncCopyParameters();
    FFilterCodeVal = FSessionState.OutputCurrencyCode;
    // A page size of 0 or less becomes 1.
    FPageSize = std::max(1, FSessionState.DemandsPageSize);
    FDirection = FSessionState.TraderDirection;
    FSessionType = FSessionState.SessionType;
    // Without a period record the state is 0, for which the reader starts no countdown.
    FIdState = FPeriodData ? FPeriodData->per_ID_State : 0;
    FSoundTimeBegin = FPeriodData ? FPeriodData->per_Sound_Time_Begin : 0.0;
}

void TGetDemandsThread::Requests()
{
    const TDemandListFilter &p = Asked().Filter;
    const std::int32_t page = Asked().FrameNum;
    QString response;
    switch (ChooseDemandListOperation(FDataModule.screen(), p.IdTrader, FDirection)) {
    case TDemandListOperation::GetFilterDemandsNew:
        Request(&IPolevod::GetFilterDemandsNew, FPageSize, page, p.FilterNumLot, p.FilterOrderBy,
                p.DemandsType, p.DemandsTypeAnalog, p.FilterLotValue, p.FilterPrice, p.FilterNameGood,
                p.FilterSort, p.FilterUslPost, p.FilterUnit, p.FilterCurrency, FFilterCodeVal, response);
        break;
    case TDemandListOperation::GetOwnFilterDemandsNew:
        Request(&IPolevod::GetOwnFilterDemandsNew, FPageSize, p.IdTrader, page, p.FilterNumLot,
                p.FilterOrderBy, p.DemandsType, p.DemandsTypeAnalog, p.FilterLotValue, p.FilterPrice,
                p.FilterNameGood, p.FilterSort, p.FilterUslPost, p.FilterUnit, p.FilterCurrency,
                FFilterCodeVal, response);
        break;
    case TDemandListOperation::GetOwnBuyFilterDemandsNew:
        Request(&IPolevod::GetOwnBuyFilterDemandsNew, FPageSize, DemandListNaprav(FSessionType), p.IdTrader,
                page, p.FilterNumLot, p.FilterOrderBy, p.DemandsType, p.DemandsTypeAnalog, p.FilterLotValue,
                p.FilterPrice, p.FilterNameGood, p.FilterSort, p.FilterUslPost, p.FilterUnit,
                p.FilterCurrency, FFilterCodeVal, response);
        break;
    // Nothing is sent, but the empty response still goes through the reader, which clears the rows
    // of the previous page before the delivery.
    case TDemandListOperation::None:
        break;
    }
    FDemandsCount = 0;
    // Own rows are recognised by the header's trader, not the filter's, so they get their markers
    // in the list of all demands too, where `p.IdTrader` is 0.
    FDataModule.GetAllDemands(response, FLocalHeader.ID_Trader, FDemandsCount, FFormats, FSoundTimeBegin,
                              FIdState, FPageSize);
    Deliver({FDataModule.cdsDemandsThread, FDataModule.cdsDatePostThread, FDemandsCount});
}

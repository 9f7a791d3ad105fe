#include "client/demands/ZDDemandCardFetch.h"

#include "client/demands/ZDGetAlterDemandInfoThread.h"
#include "client/demands/ZDGetAlterDemandsThread.h"
#include "client/demands/ZDGetDemandInfoThread.h"
#include "platform/soap/TextTable.h"

#include <utility>

using namespace demand_shapes;

TDemandCardFetch::TDemandCardFetch(const TScreenContext &AContext, TDemandsGlobalData AGlobal,
                                   TDemandsCallbacks ACallbacks, TDemandScreen AScreen)
    : TDemandList(AContext, std::move(AGlobal), std::move(ACallbacks), AScreen), FCard(FNames.Card),
      FLotRows(FNames.LotRows), FCurrency(FNames.Currency), FQueue(FNames.Queue),
      FAlterRows(FNames.AlterRows), FUslPostLink(FNames.UslPostLink), FIncUslPost(FNames.IncUslPost)
{
    demand_shapes::DefineDemandCard(FCard, AScreen);
    demand_shapes::DefineLotRows(FLotRows, AScreen);
    demand_shapes::DefineCurrency(FCurrency);
    demand_shapes::DefineQueue(FQueue, AScreen);
    demand_shapes::DefineAlterRows(FAlterRows);
    demand_shapes::DefineUslPostLink(FUslPostLink);
    demand_shapes::DefineIncUslPost(FIncUslPost);
    FLotRows.setIndexFieldNames(QStringLiteral("NumLot;IdGood"));
    FQueue.setIndexFieldNames(QStringLiteral("NumLot"));
    FAlterRows.setIndexFieldNames(QStringLiteral("IdGood"));
}

void TDemandCardFetch::StartCardWorkers()
{
    FGetDemandInfoThread = zd::startWorker<TGetDemandInfoThread>(
        FEventGetDemandInfo, FOwnAppSettings, FOwnSOAPHeader, FSessionState.SessionType,
        [this] {
            // Each card request is counted: a send knows which cards were asked for after it.
            FCardAskedFor = FIdDemand;
            ++FCardFetches;
            return TDemandCardParameters{FIdDemand, FBtnID, FSessionState.AnalogMode,
                                         FGlobal.cdsTraderClients.recordCount()};
        },
        [this](data::DataSet &card, data::DataSet &rows, data::DataSet &currency, const TPaymentCondition &pc,
               const TDeliveryPeriod &dp) { GetDemandInfoProcedure(card, rows, currency, pc, dp); },
        [this](int n) {
            FDemandInfoIsRunning = n;
            if (n > 0)
                FCardAskedFor = FIdDemand;
        },
        [this](const std::exception &e) { ErrorDemandInfoProcedure(e); }, FScreen);
    FGetAlterDemandsThread = zd::startWorker<TGetAlterDemandsThread>(
        FEventGetAlterDemands, FOwnAppSettings, FOwnSOAPHeader, [this] { return FIdGood; },
        [this](data::DataSet &queue) { GetAlterDemandsProcedure(queue); },
        [this](int n) { FAlterDemansIsRunning = n; },
        [this](const std::exception &e) { ErrorAlterDemandsProcedure(e); }, FScreen);
    FGetAlterDemandInfoThread = zd::startWorker<TGetAlterDemandInfoThread>(
        FEventGetAlterDemandInfo, FOwnAppSettings, FOwnSOAPHeader,
        [this] {
            FAlterAskedFor = FIdAlterDemand;
            return FIdAlterDemand;
        },
        [this](data::DataSet &rows, const TPaymentCondition &pc, const TDeliveryPeriod &dp) {
            // The worker asks for the next counter demand only after this delivery has run.
            FAlterDeliveredFor = FAlterAskedFor;
            GetAlterDemandInfoProcedure(rows, pc, dp);
        },
        [this](int n) { FAlterDemandInfoIsRunning = n; },
        [this](const std::exception &e) { ErrorAlterDemandInfoProcedure(e); });
}

// ---- Worker deliveries ----

void TDemandCardFetch::ErrorDemandInfoProcedure(const std::exception &ErrorExc)
{
    // No stale card stays editable after a failed fetch.
    ClearDemandInfo();
    CardFetchFailed();
    if (FCallBacks.ErrorDemandsFrame)
        FCallBacks.ErrorDemandsFrame(ErrorExc);
}

void TDemandCardFetch::ErrorAlterDemandsProcedure(const std::exception &ErrorExc)
{
    if (FCallBacks.ErrorDemandsFrame)
        FCallBacks.ErrorDemandsFrame(ErrorExc);
}

void TDemandCardFetch::ErrorAlterDemandInfoProcedure(const std::exception &ErrorExc)
{
    if (FCallBacks.ErrorDemandsFrame)
        FCallBacks.ErrorDemandsFrame(ErrorExc);
}

void TDemandCardFetch::TakeCard(data::DataSet &ADemandInfoData, data::DataSet &ACombinedDemandData,
                                data::DataSet &ACurrencyData, const TPaymentCondition &APaymentCondition,
                                const TDeliveryPeriod &ADeliveryPeriod)
{
    const data::ControlsDisabled card(FCard);
    const data::ControlsDisabled rows(FLotRows);
    const data::ControlsDisabled currency(FCurrency);
    FCard.copyFrom(ADemandInfoData);
    FLotRows.copyFrom(ACombinedDemandData);
    FCurrency.copyFrom(ACurrencyData);
    FPaymentCondition = APaymentCondition;
    FDeliveryPeriod = ADeliveryPeriod;
}

void TDemandCardFetch::TakeQueue(data::DataSet &AAlterDemandsData)
{
    const QVariant lot = FQueue.isEmpty() ? QVariant() : FQueue.field(Queue::NumLot).value();
    const data::ControlsDisabled quiet(FQueue);
    std::exception_ptr failure;
    try {
        FQueue.copyFrom(AAlterDemandsData);
    } catch (...) {
        failure = std::current_exception();
    }
    if (lot.isValid() && !FQueue.findKey({lot}))
        FQueue.first();
    if (failure)
        std::rethrow_exception(failure);
}

void TDemandCardFetch::TakeAlterRows(data::DataSet &AAlterCombinedDemandData)
{
    const data::ControlsDisabled quiet(FAlterRows);
    FAlterRows.copyFrom(AAlterCombinedDemandData);
}

// ---- Card and queue ----

void TDemandCardFetch::SetDefaultDemandId()
{
    FIdDemand = 0;
    FBtnID = cvInfo;
    // A sent demand waiting for its card: with the card forgotten it may never come (the card
    // worker skips a forgotten card), so the screen is unlocked now.
    if (FIdNewGood != 0) {
        FIdNewGood = 0;
        if (FCallBacks.LockInterface)
            FCallBacks.LockInterface(false);
    }
}

void TDemandCardFetch::RequestCard(std::int32_t AIdDemand, std::int32_t AView,
                                   card_plan::TCardTrigger ATrigger)
{
    using Card = card_plan::TCardRequestPlan::Card;
    const card_plan::TCardRequestPlan plan = card_plan::PlanCardRequest(
        FScreen, ATrigger, {FIdDemand, FBtnID, FIdNewDemand > 0, !FQueue.isEmpty()}, AIdDemand, AView);
    if (plan.take) {
        FIdDemand = AIdDemand;
        FBtnID = AView;
    }
    if (plan.card == Card::Fetch) {
        FEventGetDemandInfo->set();
    } else if (plan.card == Card::Empty) {
        EmptyDataSet(FCard);
        EmptyDataSet(FLotRows);
        if (plan.tellEmptied && FCallBacks.GetAlterDemandInfo)
            FCallBacks.GetAlterDemandInfo();
    }
    if (plan.lookUpConditions)
        GetIncDelivCondLink(Int(FList, List::IdGood), Int(FList, List::IdUslPost));
}

void TDemandCardFetch::ClearDemandInfo()
{
    EmptyDataSet(FCard);
    EmptyDataSet(FQueue);
    EmptyDataSet(FLotRows);
}

double TDemandCardFetch::GetLotValue() const
{
    const int field = FLotRows.field(Rows::LotValue).index();
    double total = 0;
    for (int pos = 0; pos < FLotRows.recordCount(); ++pos)
        total += FLotRows.valueAt(pos, field).toDouble();
    return total;
}

QString TDemandCardFetch::GetCurrencyID(const QString &ACurrency) const
{
    const int pos = FCurrency.find(Currency::Value, ACurrency, Qt::CaseInsensitive);
    return pos < 0 ? QString() : FCurrency.recordAt(pos).asString(Currency::ID);
}

// ---- Lookups ----

bool TDemandCardFetch::GetIncotermDeliveryLink()
{
    QString response;
    const TPolevodAnswer answer =
        FCaller.Call(&IPolevod::GetIncotermDeliveryLink, Int(FList, List::IdGood), response);
    if (!answer.ErrMsg.isEmpty())
        answer.Check();
    ReadLookup(FUslPostLink, response, [this](const soap::TextTable &t, int r) {
        Set(FUslPostLink, UslPostLink::IdEng, t.fieldString(r, 0));
        Set(FUslPostLink, UslPostLink::IdUslPost, t.fieldString(r, 1));
        Set(FUslPostLink, UslPostLink::is_fixed_deliv_condition_agri, t.fieldString(r, 2));
    });
    std::int32_t own = 0;
    if (!soap::TextTable::parseInt(Text(FList, List::IdUslPost), own))
        return answer.Result;
    for (int pos = 0; pos < FUslPostLink.recordCount(); ++pos) {
        const data::Record row = FUslPostLink.recordAt(pos);
        std::int32_t id = 0;
        if (soap::TextTable::parseInt(row.asString(UslPostLink::IdUslPost), id) && id == own)
            FSessionState.IsFixedDelivCondition = row.asInteger(UslPostLink::is_fixed_deliv_condition_agri);
    }
    return answer.Result;
}

bool TDemandCardFetch::GetIncDelivCondLink(std::int32_t idgood, std::int32_t Iduslpost)
{
    QString response;
    const TPolevodAnswer answer = FCaller.Call(&IPolevod::GetIncDelivCondLink, idgood, Iduslpost, response);
    if (!answer.ErrMsg.isEmpty())
        answer.Check();
    ReadLookup(FIncUslPost, response, [this](const soap::TextTable &t, int r) {
        Set(FIncUslPost, IncUslPost::deliv_condition, t.fieldString(r, 0));
        Set(FIncUslPost, IncUslPost::stat_agri_deliv_condition, t.fieldString(r, 1));
    });
    return answer.Result;
}
